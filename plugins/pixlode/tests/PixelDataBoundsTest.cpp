#include "PixlodeTestSupport.h"
#include "RasterFixtures.h"

#include "IImageLoader.h"
#include "IImageSaver.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tiffio.h>

#include <stdexcept>
#include <vector>

using namespace RasterFixtures;

namespace {

using PixelDataBounds = PixlodeTest;

// Sides that give every coding long runs, yet decode in moments.
constexpr int Side = 2048;

// A TIFF of one colour in a single strip, the densest layout libtiff writes for the compression: mid-grey in 8 bits,
// or white in 1.
QByteArray FlatTiff(int width, int height, uint16_t compression, uint16_t bitsPerSample = 8)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("flat.tif"));
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        throw std::runtime_error("libtiff could not write the fixture");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 uint16_t(bitsPerSample == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_ADOBE_DEFLATE)
        TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, 9);
    const size_t rowBytes = (size_t(width) * bitsPerSample + 7) / 8;
    std::vector<uint8_t> samples(rowBytes * size_t(height), bitsPerSample == 1 ? 0 : 128);
    const bool written = TIFFWriteEncodedStrip(tiff, 0, samples.data(), tmsize_t(samples.size())) >= 0;
    TIFFClose(tiff);
    QFile file(path);
    if (!written || !file.open(QIODevice::ReadOnly))
        throw std::runtime_error("libtiff could not write the fixture");
    return file.readAll();
}

struct sOutcome
{
    QSize size;             // of the picture, when there is one
    QString refusal;        // the exception's text, when there is none
    int pixelDecodings = 0; // loads that got as far as decoding their pixels
};

} // namespace

// Each bound is the densest coding of its format: single-colour pictures written as densely as the writers go load,
// and where the file is exactly that dense (uncompressed rows, Radiance's longest runs) a byte less is refused before
// anything is decoded.
TEST_F(PixelDataBounds, DensestFilesLoadAndAByteLessIsRefusedWhereTheBoundIsExact)
{
    const auto load = [this](const char* loaderKey, const QByteArray& file) {
        const PixelDecodingCounter decodings;
        sOutcome outcome;
        try {
            const std::shared_ptr<IImage> picture = Make<IImageLoader>(loaderKey)->Load(file, &m_manager);
            outcome.size = QSize(picture->GetWidth(), picture->GetHeight());
        } catch (const Exception& error) {
            outcome.refusal = error.GetErrorText();
        }
        outcome.pixelDecodings = decodings.Count();
        return outcome;
    };
    // Radiance's longest run is 127 pixels: these rows take exactly the fewest bytes a row can.
    const int radianceWidth = 127 * 8;
    const std::shared_ptr<IImage> radiance = MakeFloatPicture(
        m_manager, radianceWidth, 64, IImage::RGB, std::vector<float>(size_t(radianceWidth) * 64 * 3, 0.25f));
    // Rows of twelve bytes, so that none has padding to let off.
    const int bmpWidth = 4;
    const std::vector<uint8_t> bmpPixels(size_t(bmpWidth) * Side * 3, 77);
    sTiffStrip strip;
    strip.width = Side;
    strip.height = 16;
    strip.samples.assign(size_t(strip.width) * size_t(strip.height), 128);
    const struct
    {
        const char* name;
        const char* loaderKey;
        QByteArray file;
        QSize size;
        bool exact; // the file is as short as the bound allows
    } rows[] = {
        {"BMP",
         "images.loading.bmp",
         Write(MakeBitmap(bmpWidth, Side, 24, bmpPixels).get(), FIF_BMP),
         {bmpWidth, Side},
         true},
        // Black, so that the rows inflate to zero bytes alone, filter bytes included: deflate's densest case.
        {"PNG at zlib's best",
         "images.loading.png",
         Write(MakeBitmap(Side, Side, 8, std::vector<uint8_t>(size_t(Side) * Side, 0)).get(), FIF_PNG,
               PNG_Z_BEST_COMPRESSION),
         {Side, Side},
         false},
        {"JPEG at a bit a block", "images.loading.jpg", FlatGreyJpeg(Side, Side), {Side, Side}, false},
        {"TIFF uncompressed", "images.loading.tiff", StripTiff(strip), {strip.width, strip.height}, true},
        {"TIFF PackBits", "images.loading.tiff", FlatTiff(Side, Side, COMPRESSION_PACKBITS), {Side, Side}, false},
        {"TIFF LZW", "images.loading.tiff", FlatTiff(Side, Side, COMPRESSION_LZW), {Side, Side}, false},
        {"TIFF deflate", "images.loading.tiff", FlatTiff(Side, Side, COMPRESSION_ADOBE_DEFLATE), {Side, Side}, false},
        // A blank row below a blank row is one bit.
        {"TIFF fax group 4",
         "images.loading.tiff",
         FlatTiff(Side, Side, COMPRESSION_CCITTFAX4, 1),
         {Side, Side},
         false},
        {"Radiance",
         "images.loading.hdr",
         Make<IImageSaver>("images.saving.hdr")->Save(radiance, &m_manager, 0),
         {radianceWidth, 64},
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const sOutcome whole = load(row.loaderKey, row.file);
        EXPECT_EQ(whole.refusal, QString());
        EXPECT_EQ(whole.size, row.size);
        EXPECT_EQ(whole.pixelDecodings, 1);
        if (!row.exact)
            continue;
        const sOutcome cut = load(row.loaderKey, row.file.chopped(1));
        EXPECT_EQ(cut.refusal, QStringLiteral("FreeImage_LoadFromMemory failed"));
        EXPECT_EQ(cut.pixelDecodings, 0);
    }
}

// The JPEG fixture is as dense as the bound says a file can be: one bit a block, plus its headers.
TEST_F(PixelDataBounds, FlatJpegFixtureTakesABitABlock)
{
    const qint64 blockCount = qint64(Side / 8) * (Side / 8);
    const QByteArray file = FlatGreyJpeg(Side, Side);
    EXPECT_GE(file.size() * 8, blockCount);
    EXPECT_LT(file.size(), blockCount / 8 + 1024);
}
