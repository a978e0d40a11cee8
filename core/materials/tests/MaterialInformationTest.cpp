/*
 * Checks ReadMaterialInformation, which takes name, guid and thumbnail from the bytes of a
 * material file. Small helpers build the input: a plain red PNG, a material with that picture as
 * base64 text, and a material nested to a given depth. The tests fill the result with old values
 * first, which shows which fields a call replaces and that a failed call leaves name and guid as
 * they were.
 */
#include "materials/MaterialInformation.h"

#include "materials/XmlLimits.h"

#include "TextureTestSupport.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QByteArray Png(int width, int height)
{
    // The format has no alpha and PNG is lossless, so a pixel read back later compares equal to
    // pure red.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray WithThumbnail(const QByteArray& picture)
{
    return "<material name=\"Brass\" guid=\"{00000000-0000-0000-0000-00000000000b}\" version=\"3.0\">\n"
           " <layer name=\"Layer\"/>\n <thumbnail>" +
           picture.toBase64() + "</thumbnail>\n</material>\n";
}

// The root counts as the first level: Nested(3) is the material element with two nested <a>
// elements.
QByteArray Nested(int depth)
{
    return "<material name=\"Deep\">" + QByteArray("<a>").repeated(depth - 1) + QByteArray("</a>").repeated(depth - 1) +
           "</material>";
}

} // namespace

TEST(MaterialInformation, ANamedMaterialGivesItsNameGuidAndThumbnail)
{
    ASSERT_TRUE(TestImageManager());
    IApplicationContext::sMaterialInformation information;
    ASSERT_TRUE(ReadMaterialInformation(WithThumbnail(Png(40, 30)), information));
    EXPECT_EQ(information.name, QStringLiteral("Brass"));
    EXPECT_EQ(information.guid, QStringLiteral("{00000000-0000-0000-0000-00000000000b}"));
    EXPECT_EQ(information.thumbnail.size(), QSize(40, 30));
    EXPECT_EQ(information.thumbnail.pixelColor(3, 3), QColor(Qt::red));
}

TEST(MaterialInformation, AMissingGuidOrUnusableThumbnailLeavesThoseFieldsAlone)
{
    ASSERT_TRUE(TestImageManager());
    struct sRow
    {
        const char* name;
        QByteArray data;
        QString guid;
    };
    // clang-format off
    const sRow rows[] = {
        {"NoGuidNoThumbnail", "<material name=\"\"><layer/></material>", QStringLiteral("kept")},
        {"NotAPicture", "<material name=\"\" guid=\"\"><thumbnail>bm90IGEgcGljdHVyZQ==</thumbnail></material>",
         QString()},
        // One pixel wider than any thumbnail a material file keeps.
        {"TooWide", WithThumbnail(Png(4097, 1)),
         QStringLiteral("{00000000-0000-0000-0000-00000000000b}")},
    };
    // clang-format on
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        IApplicationContext::sMaterialInformation information{QStringLiteral("old"), QStringLiteral("kept"), QImage()};
        ASSERT_TRUE(ReadMaterialInformation(row.data, information));
        EXPECT_NE(information.name, QStringLiteral("old"));
        EXPECT_EQ(information.guid, row.guid);
        EXPECT_TRUE(information.thumbnail.isNull());
    }
}

TEST(MaterialInformation, DataThatIsNoNamedMaterialReadsNothing)
{
    struct sRow
    {
        const char* name;
        QByteArray data;
    };
    // Well formed and named, so its length is the one reason to refuse it: the spaces alone reach
    // MaxXmlBytes and the tags push it over.
    QByteArray tooLong = "<material name=\"Long\">" + QByteArray(int(MaxXmlBytes), ' ') + "</material>";
    // clang-format off
    const sRow rows[] = {
        {"Empty", QByteArray()},
        {"NotXml", "<material name=\"Cut\""},
        {"Picture", Png(2, 2)},
        {"Layer", "<layer name=\"Layer\"/>"},
        {"Nameless", "<material guid=\"{00000000-0000-0000-0000-00000000000b}\"/>"},
        {"TooDeep", Nested(MaxXmlDepth + 1)},
        {"TooLong", tooLong},
    };
    // clang-format on
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        IApplicationContext::sMaterialInformation information{QStringLiteral("old"), QStringLiteral("kept"), QImage()};
        EXPECT_FALSE(ReadMaterialInformation(row.data, information));
        EXPECT_EQ(information.name, QStringLiteral("old"));
        EXPECT_EQ(information.guid, QStringLiteral("kept"));
    }
    IApplicationContext::sMaterialInformation deepest;
    // Exactly MaxXmlDepth levels are still accepted; together with the TooDeep row, one level
    // more, this pins the limit from both sides.
    EXPECT_TRUE(ReadMaterialInformation(Nested(MaxXmlDepth), deepest));
    EXPECT_EQ(deepest.name, QStringLiteral("Deep"));
}
