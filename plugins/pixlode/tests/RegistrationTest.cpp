/*
 * Checks what the plugin makes known about itself: the format lists the image manager hands out,
 * the objects the factory creates, and the signature test of each loader. The first test matches
 * the manager's lists row by row with expected tables. The other two run through the key lists
 * below, ask for an object by its key, and check its interface, its refusal to be copied or its
 * answer to a few leading bytes. No picture is decoded or written here.
 */
#include "PixlodeTestSupport.h"

#include "IImageLoader.h"
#include "IImageSaver.h"

#include <QMetaType>

#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

namespace {
// A new format needs a key here as well as rows in the tables of the tests below, since nothing
// ties these lists to one another. The factory test also uses this list to decide which interface
// an object must offer, so a key in both lists would be checked as a loader only.
const QStringList LoaderKeys = {"images.loading.bmp",  "images.loading.png", "images.loading.jpg",
                                "images.loading.tiff", "images.loading.pdf", "images.loading.ai",
                                "images.loading.psd",  "images.loading.hdr", "images.loading.exr"};
const QStringList SaverKeys = {"images.saving.bmp",  "images.saving.png", "images.saving.jpg",
                               "images.saving.tiff", "images.saving.hdr", "images.saving.exr"};
} // namespace

using PixlodeRegistration = PixlodeTest;

TEST_F(PixlodeRegistration, ListsEveryFormatWithItsDescriptionInOrder)
{
    struct Saver
    {
        QString mimeType, description, extension;
        IImage::eDataType type;
    };
    // Rows are matched by position, so the order is part of what is expected. HDR and EXR are the
    // two savers that take float data.
    const std::vector<Saver> savers = {
        {"image/bmp", "BMP files", "bmp", IImage::Byte},  {"image/png", "PNG files", "png", IImage::Byte},
        {"image/jpeg", "JPG files", "jpg", IImage::Byte}, {"image/tiff", "TIFF files", "tiff", IImage::Byte},
        {"image/hdr", "HDR files", "hdr", IImage::Float}, {"image/x-exr", "EXR files", "exr", IImage::Float},
    };
    const QList<sImageSaverInfo> saverInfos = m_manager.GetSaverInfos();
    // The size is asserted, not just expected: the loop below indexes both lists, and a longer
    // answer from the manager would read past the end of the table.
    ASSERT_EQ(saverInfos.size(), int(savers.size()));
    for (int index = 0; index < saverInfos.size(); ++index) {
        SCOPED_TRACE(savers[index].extension.toStdString());
        EXPECT_EQ(saverInfos[index].mimeType, savers[index].mimeType);
        EXPECT_EQ(saverInfos[index].description, savers[index].description);
        EXPECT_EQ(saverInfos[index].extension, savers[index].extension);
        EXPECT_EQ(saverInfos[index].dataType, savers[index].type);
    }

    const std::vector<sImageLoaderInfo> loaders = {
        {"image/bmp", "BMP files", {"bmp"}},          {"image/png", "PNG files", {"png"}},
        {"image/jpeg", "JPG files", {"jpg", "jpeg"}}, {"image/tiff", "TIFF files", {"tif", "tiff"}},
        {"application/pdf", "PDF files", {"pdf"}},    {"application/illustrator", "Adobe Illustrator files", {"ai"}},
        {"image/psd", "PSD files", {"psd"}},          {"image/hdr", "HDR files", {"hdr"}},
        {"image/x-exr", "EXR files", {"exr"}},
    };
    const QList<sImageLoaderInfo> loaderInfos = m_manager.GetLoaderInfos();
    ASSERT_EQ(loaderInfos.size(), int(loaders.size()));
    for (int index = 0; index < loaderInfos.size(); ++index) {
        SCOPED_TRACE(loaders[index].description.toStdString());
        EXPECT_EQ(loaderInfos[index].mimeType, loaders[index].mimeType);
        EXPECT_EQ(loaderInfos[index].description, loaders[index].description);
        EXPECT_EQ(loaderInfos[index].extensions, loaders[index].extensions);
    }
}

TEST_F(PixlodeRegistration, FactoryMakesEveryKeyInAnyCaseButNeverACopy)
{
    for (const QString& key : LoaderKeys + SaverKeys) {
        SCOPED_TRACE(key.toStdString());
        // Two objects are made for each of the two spellings, so a key that worked only in lower
        // case would fail on the second round.
        for (const QString& spelling : {key, key.toUpper()}) {
            std::unique_ptr<QObject> first(static_cast<QObject*>(m_factory.Create(spelling)));
            std::unique_ptr<QObject> second(static_cast<QObject*>(m_factory.Create(spelling)));
            ASSERT_TRUE(first && second);
            // Each call must give a new object, because both pointers own what they hold and a
            // shared one would be deleted twice.
            EXPECT_NE(first.get(), second.get());
            if (LoaderKeys.contains(key))
                EXPECT_TRUE(qobject_cast<IImageLoader*>(first.get()));
            else
                EXPECT_TRUE(qobject_cast<IImageSaver*>(first.get()));
        }
        // Constructed in place: QMetaType::create would leak its allocation when the constructor refuses.
        const int type = QMetaType::type(key.toUtf8());
        // QMetaType::create returns a void pointer, so this cast holds only while QObject is the
        // first base and sits at the object's own address.
        std::unique_ptr<QObject> original(static_cast<QObject*>(QMetaType::create(type)));
        // Whole max_align_t units give the alignment, and the added one makes up for the division
        // rounding down: with units of 16 bytes, a type of 40 bytes gets 2 + 1 units, which is 48
        // bytes.
        std::vector<std::max_align_t> storage(size_t(QMetaType::sizeOf(type)) / sizeof(std::max_align_t) + 1);
        // Passing the original asks for a copy of it. A null result means that no object was made
        // in the storage, so there is nothing to destroy afterwards.
        EXPECT_EQ(QMetaType::construct(type, storage.data(), original.get()), nullptr);
    }
}

TEST_F(PixlodeRegistration, SignatureTestsLookAtTheLeadingBytesAndTheSize)
{
    // Fills the prefix up to the size with 'x': bytes("BM", 16) is the two letters and 14 fillers.
    // This varies the length without touching the signature.
    const auto bytes = [](const QByteArray& prefix, int size) {
        QByteArray data = prefix.left(size);
        return data + QByteArray(size - data.size(), 'x');
    };
    const QByteArray png("\x89PNG\r\n\x1A\n", 8), jpeg("\xFF\xD8\xFF", 3), exr("\x76\x2F\x31\x01", 4);
    struct Row
    {
        const char* key;
        QByteArray data;
        bool accepted;
    };
    // Most formats come as a pair, just long enough and one byte short: 16 and 15 bytes for BMP,
    // TIFF, PNG and JPEG, 26 and 25 for PSD. HDR, PDF and EXR need no more than the signature
    // itself. The refused TIFF row of 16 bytes joins the II mark to the number in MM's byte order.
    // TIFF prefixes are given with their length because the zero byte would otherwise end the
    // string.
    const std::vector<Row> rows = {
        {"images.loading.bmp", bytes("BM", 16), true},
        {"images.loading.bmp", bytes("BM", 15), false},
        {"images.loading.bmp", bytes("MB", 16), false},
        {"images.loading.hdr", "#?RADIANCE", true},
        {"images.loading.hdr", "#?RADIANC", false},
        {"images.loading.psd", bytes("8BPS", 26), true},
        {"images.loading.psd", bytes("8BPS", 25), false},
        {"images.loading.tiff", bytes(QByteArray("MM\x00\x2A", 4), 16), true},
        {"images.loading.tiff", bytes(QByteArray("II\x2A\x00", 4), 16), true},
        {"images.loading.tiff", bytes(QByteArray("II\x00\x2A", 4), 16), false},
        {"images.loading.tiff", bytes(QByteArray("II\x2A\x00", 4), 15), false},
        {"images.loading.pdf", "%PDF", true},
        {"images.loading.ai", "%PDF", true},
        {"images.loading.pdf", "%PD", false},
        {"images.loading.png", bytes(png, 16), true},
        {"images.loading.png", bytes(png, 15), false},
        {"images.loading.jpg", bytes(jpeg, 16), true},
        {"images.loading.jpg", bytes(jpeg, 15), false},
        {"images.loading.exr", exr, true},
        {"images.loading.exr", exr.left(3), false},
        {"images.loading.png", bytes(jpeg, 16), false},
    };
    for (const Row& row : rows) {
        // The data goes into the trace as hex, since signatures hold bytes that do not print.
        SCOPED_TRACE(std::string(row.key) + " " + row.data.toHex().toStdString());
        EXPECT_EQ(Make<IImageLoader>(row.key)->CanLoad(row.data), row.accepted);
    }
    // With no leading bytes to look at, a loader has to refuse before it reads the first one.
    for (const QString& key : LoaderKeys)
        EXPECT_FALSE(Make<IImageLoader>(key)->CanLoad(QByteArray())) << key.toStdString();
}
