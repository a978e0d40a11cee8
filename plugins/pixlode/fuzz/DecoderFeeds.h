#pragma once

#include "RasterFormats.h"
#include "psd/FormatPSD_Loader.h"

#include "Exceptions.h"
#include "IImage.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// What the fuzz targets do with one input. The replay test of the kept inputs includes this too, so an input meets
// the same calls there as in the fuzz run. Only our exceptions are caught: anything else that leaves a decoder is
// a fault, reported by the fuzzer as a crash and by the test as a failure.
namespace DecoderFeeds {
struct sOutcome
{
    const char* decoderName = "";
    std::shared_ptr<IImage> picture; // null when the decoder threw or gave none
    bool threw = false;
    QString errorText; // our exception's text
};

template <typename Loader>
void FeedLoader(const char* decoderName, const QByteArray& data, IImageManager* manager,
                std::vector<sOutcome>& outcomes)
{
    Loader loader;
    if (!loader.CanLoad(data))
        return;
    sOutcome outcome;
    outcome.decoderName = decoderName;
    try {
        outcome.picture = loader.Load(data, manager);
    } catch (const Exception& error) {
        outcome.threw = true;
        outcome.errorText = error.GetErrorText();
    }
    outcomes.push_back(outcome);
}

// Every raster loader whose signature test accepts the data, in the image manager's order.
inline std::vector<sOutcome> FeedRasterLoaders(const QByteArray& data, IImageManager* manager)
{
    std::vector<sOutcome> outcomes;
    FeedLoader<FormatBMP_Loader>("BMP", data, manager, outcomes);
    FeedLoader<FormatPNG_Loader>("PNG", data, manager, outcomes);
    FeedLoader<FormatJPG_Loader>("JPG", data, manager, outcomes);
    FeedLoader<FormatTIFF_Loader>("TIFF", data, manager, outcomes);
    FeedLoader<FormatHDR_Loader>("HDR", data, manager, outcomes);
    FeedLoader<FormatEXR_Loader>("EXR", data, manager, outcomes);
    return outcomes;
}

inline std::vector<sOutcome> FeedPsd(const QByteArray& data, IImageManager* manager)
{
    std::vector<sOutcome> outcomes;
    FeedLoader<FormatPSD_Loader>("PSD", data, manager, outcomes);
    return outcomes;
}
} // namespace DecoderFeeds
