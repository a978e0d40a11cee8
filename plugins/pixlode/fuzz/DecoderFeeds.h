#pragma once

#include "RasterFormats.h"
#include "psd/FormatPSD_Loader.h"
#include "psd/PsdReader.h"

#include "PixlodeLimits.h"

#include "Exceptions.h"
#include "IImage.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

// What the fuzz targets do with one input. The replay test of the kept inputs includes this too, so an input meets
// the same calls there as in the fuzz run. Only the refusals each decoder documents are caught (our exceptions, and
// std::runtime_error from the PSD reader): anything else that leaves a decoder is a fault, reported by the fuzzer
// as a crash and by the test as a failure.
namespace DecoderFeeds {
struct sOutcome
{
    const char* decoderName = "";
    bool threw = false;
    QString errorText; // the exception's text
    // The picture's size; 0 when the decoder threw or gave no picture.
    qint64 width = 0;
    qint64 height = 0;
};

// A refusal, or a picture the caps allow: a decoder that gives no picture, or a larger one, has skipped a check.
inline bool IsSound(const sOutcome& outcome)
{
    return outcome.threw || PixlodeLimits::IsAcceptedSize(outcome.width, outcome.height);
}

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
        if (const std::shared_ptr<IImage> picture = loader.Load(data, manager, IImageLoader::DecoderCapsOnly)) {
            outcome.width = picture->GetWidth();
            outcome.height = picture->GetHeight();
        }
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

// The PSD reader, which refuses with std::runtime_error alone, and the PSD loader when the reader took the file.
inline std::vector<sOutcome> FeedPsd(const QByteArray& data, IImageManager* manager)
{
    std::vector<sOutcome> outcomes(1);
    outcomes[0].decoderName = "ParsePsd";
    try {
        const PsdPicture picture = ParsePsd(reinterpret_cast<const uchar*>(data.constData()), size_t(data.size()));
        outcomes[0].width = picture.width;
        outcomes[0].height = picture.height;
    } catch (const std::runtime_error& error) {
        outcomes[0].threw = true;
        outcomes[0].errorText = QString::fromLocal8Bit(error.what());
        return outcomes;
    }
    FeedLoader<FormatPSD_Loader>("PSD", data, manager, outcomes);
    return outcomes;
}
} // namespace DecoderFeeds
