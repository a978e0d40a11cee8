#include "ExrBuilder.h"
#include "PdfFixtures.h"
#include "PixlodeTestSupport.h"
#include "PsdBuilder.h"
#include "RasterFixtures.h"

#include "IImageLoader.h"

#include <gtest/gtest.h>

#include <vector>

using namespace RasterFixtures;

namespace {

// The caller's limit in these tests: small enough that every format writes a picture one pixel longer in a moment.
constexpr int Cap = 16;

struct sOutcome
{
    bool tooLarge = false; // refused with ImageTooLargeException
    QString refusal;       // any refusal's text
    QSize size;            // of the picture, when there is one
};

class MaxSideTest : public PixlodeTest
{
protected:
    sOutcome Load(const char* loaderKey, const QByteArray& file, int maxSide)
    {
        sOutcome outcome;
        try {
            if (const std::shared_ptr<IImage> picture = Make<IImageLoader>(loaderKey)->Load(file, &m_manager, maxSide))
                outcome.size = QSize(picture->GetWidth(), picture->GetHeight());
        } catch (const ImageTooLargeException& error) {
            outcome.tooLarge = true;
            outcome.refusal = error.GetErrorText();
        } catch (const Exception& error) {
            outcome.refusal = error.GetErrorText();
        }
        return outcome;
    }
};

QByteArray Psd(int width, int height, const QByteArray& imageData)
{
    PsdBuilder::sPsdFile file;
    file.width = quint32(width);
    file.height = quint32(height);
    file.imageData = imageData;
    return file.Build();
}

QByteArray Radiance(int width, int height)
{
    return QStringLiteral("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %1 +X %2\n").arg(height).arg(width).toLatin1();
}

QByteArray Pdf(const char* widthPoints, const char* heightPoints)
{
    return PdfFixtures::PdfWithMediaBox(QByteArray("[0 0 ") + widthPoints + ' ' + heightPoints + ']');
}

} // namespace

// Each raster file beyond the limit claims its size in a header with little or nothing after it: the limit refuses it
// from that header alone, where without the limit the same bytes fail for another reason or decode. The drawings are
// refused before their page is drawn.
TEST_F(MaxSideTest, EveryLoaderRefusesALongerSideFromTheHeaderAndLoadsOneAtTheLimit)
{
    const std::vector<uint8_t> rowBytes(Cap * 3, 100);
    const std::vector<float> rowValues(Cap * 3, 0.5f);
    const PsdBuilder::Plane psdRow(Cap, 100.0);
    // At 300 dpi: 4 points give 17 pixels, 3.84 give 16.
    const char* const pointsOverCap = "4";
    const char* const pointsAtCap = "3.84";
    const struct
    {
        const char* name;
        const char* loaderKey;
        QByteArray overCap;
        QSize overSize;
        QByteArray atCap;
        QSize atSize;
    } rows[] = {
        {"PNG",
         "images.loading.png",
         PngHeader(Cap + 1, 1),
         {Cap + 1, 1},
         Write(MakeBitmap(Cap, 1, 24, rowBytes).get(), FIF_PNG),
         {Cap, 1}},
        {"BMP",
         "images.loading.bmp",
         BmpHeader(1, Cap + 1),
         {1, Cap + 1},
         Write(MakeBitmap(Cap, 1, 24, rowBytes).get(), FIF_BMP),
         {Cap, 1}},
        {"PSD",
         "images.loading.psd",
         Psd(Cap + 1, 1, {}),
         {Cap + 1, 1},
         Psd(Cap, 1, PsdBuilder::RawImageData(8, {psdRow, psdRow, psdRow})),
         {Cap, 1}},
        {"PSD, tall",
         "images.loading.psd",
         Psd(1, Cap + 1, {}),
         {1, Cap + 1},
         Psd(1, Cap, PsdBuilder::RawImageData(8, {psdRow, psdRow, psdRow})),
         {1, Cap}},
        {"EXR",
         "images.loading.exr",
         ExrBuilder::sExrFile{Cap + 1, 1, {}}.Header(),
         {Cap + 1, 1},
         Write(MakeFloatBitmap(Cap, 1, 3, rowValues).get(), FIF_EXR),
         {Cap, 1}},
        {"HDR",
         "images.loading.hdr",
         Radiance(1, Cap + 1),
         {1, Cap + 1},
         Write(MakeFloatBitmap(Cap, 1, 3, rowValues).get(), FIF_HDR),
         {Cap, 1}},
        {"PDF", "images.loading.pdf", Pdf(pointsOverCap, "1"), {Cap + 1, 4}, Pdf(pointsAtCap, "1"), {Cap, 4}},
        {"Illustrator", "images.loading.ai", Pdf("1", pointsOverCap), {4, Cap + 1}, Pdf("1", pointsAtCap), {4, Cap}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString tooLarge =
            QStringLiteral("Image size %1x%2 is too large").arg(row.overSize.width()).arg(row.overSize.height());
        const sOutcome over = Load(row.loaderKey, row.overCap, Cap);
        EXPECT_TRUE(over.tooLarge);
        EXPECT_EQ(over.refusal, tooLarge);
        const sOutcome unlimited = Load(row.loaderKey, row.overCap, IImageLoader::DecoderCapsOnly);
        EXPECT_FALSE(unlimited.tooLarge) << "without the limit: " << unlimited.refusal.toStdString();

        const sOutcome atCap = Load(row.loaderKey, row.atCap, Cap);
        EXPECT_EQ(atCap.refusal, QString());
        EXPECT_EQ(atCap.size, row.atSize);

        // The manager hands the limit on, and its refusal to the caller.
        try {
            m_manager.LoadImageFromMemory(row.overCap, true, Cap);
            ADD_FAILURE() << "the manager loaded a picture beyond the limit";
        } catch (const ImageTooLargeException& error) {
            EXPECT_EQ(error.GetErrorText(), tooLarge);
        }
    }
    EXPECT_TRUE(m_log.Lines().isEmpty()) << m_log.Lines().join('\n').toStdString();
}
