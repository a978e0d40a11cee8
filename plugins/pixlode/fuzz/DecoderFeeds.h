#pragma once

#include "RasterFormats.h"
#include "pdf/PdfLoaders.h"
#include "psd/FormatPSD_Loader.h"
#include "psd/PsdReader.h"

#include "PixlodeLimits.h"

#include "Exceptions.h"
#include "IImage.h"
#include "IImageLoader.h"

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
    // For the decoders that document no picture as a refusal (the PDF loaders, for a file that does not open).
    bool nullRefuses = false;
};

// A refusal, or a picture the caps allow: a decoder that gives no picture without documenting it, or a larger one,
// has skipped a check.
inline bool IsSound(const sOutcome& outcome)
{
    const bool gaveNothing = !outcome.threw && outcome.width == 0 && outcome.height == 0;
    return outcome.threw || (gaveNothing && outcome.nullRefuses) ||
           PixlodeLimits::IsAcceptedSize(outcome.width, outcome.height);
}

template <typename Loader>
void FeedLoader(const char* decoderName, const QByteArray& data, IImageManager* manager, int maxSide,
                std::vector<sOutcome>& outcomes, bool nullRefuses = false)
{
    Loader loader;
    if (!loader.CanLoad(data))
        return;
    sOutcome outcome;
    outcome.decoderName = decoderName;
    outcome.nullRefuses = nullRefuses;
    try {
        // Through the interface, as the image manager calls it.
        if (const std::shared_ptr<IImage> picture = static_cast<IImageLoader&>(loader).Load(data, manager, maxSide)) {
            outcome.width = picture->GetWidth();
            outcome.height = picture->GetHeight();
        }
    } catch (const Exception& error) {
        outcome.threw = true;
        outcome.errorText = error.GetErrorText();
    }
    outcomes.push_back(outcome);
}

// Every raster loader whose signature test accepts the data, in the image manager's order. Each feed loads with the
// caller's limit maxSide, as the image manager passes it.
inline std::vector<sOutcome> FeedRasterLoaders(const QByteArray& data, IImageManager* manager, int maxSide)
{
    std::vector<sOutcome> outcomes;
    FeedLoader<FormatBMP_Loader>("BMP", data, manager, maxSide, outcomes);
    FeedLoader<FormatPNG_Loader>("PNG", data, manager, maxSide, outcomes);
    FeedLoader<FormatJPG_Loader>("JPG", data, manager, maxSide, outcomes);
    FeedLoader<FormatTIFF_Loader>("TIFF", data, manager, maxSide, outcomes);
    FeedLoader<FormatHDR_Loader>("HDR", data, manager, maxSide, outcomes);
    FeedLoader<FormatEXR_Loader>("EXR", data, manager, maxSide, outcomes);
    return outcomes;
}

// The PSD reader, which refuses with std::runtime_error alone, and the PSD loader when the reader took the file.
inline std::vector<sOutcome> FeedPsd(const QByteArray& data, IImageManager* manager, int maxSide)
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
    FeedLoader<FormatPSD_Loader>("PSD", data, manager, maxSide, outcomes);
    return outcomes;
}

// The PDF or the Illustrator loader, which draw the same first page on white and on transparency: the input's length
// chooses, so that its page is drawn once. Both give no picture for a file that does not open or has no page to draw.
inline std::vector<sOutcome> FeedPdf(const QByteArray& data, IImageManager* manager, int maxSide)
{
    std::vector<sOutcome> outcomes;
    if (data.size() % 2 == 0)
        FeedLoader<FormatPDF_Loader>("PDF", data, manager, maxSide, outcomes, true);
    else
        FeedLoader<FormatAI_Loader>("AI", data, manager, maxSide, outcomes, true);
    return outcomes;
}
} // namespace DecoderFeeds
