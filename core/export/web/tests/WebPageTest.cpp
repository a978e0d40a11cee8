/*
 * Checks the text and archive helpers of the web export by comparing their output byte for byte
 * with hand-written results. The tests share no state. They cover the inline script element, the
 * filling of page slots, the encoding and checking of names, and a round trip of the entries
 * through the zip writer and reader.
 */
#include "export/web/WebPage.h"

#include "ZipArchiveReader.h"

#include "Exceptions.h"

#include <QStringList>

#include <gtest/gtest.h>

TEST(WebPage, TheInlineElementIsTenLinesWithTheScriptLastAndNothingReplacedTwice)
{
    // The script holds slot texts of its own: they must come through untouched.
    const QByteArray script = "var a = '%1 %2 %3 %4';";
    const QByteArray element = WebInlineScriptElement("desc", "geom", "aW1hZ2U=", script);
    const QList<QByteArray> lines = element.split('\n');
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], "<script type=\"text/javascript\">");
    EXPECT_EQ(lines[1], "function mivoCreate(viewport) {");
    EXPECT_EQ(lines[2], "\tvar sceneInfo=atob('" + QByteArray("desc").toBase64() + "');");
    EXPECT_EQ(lines[3], "\tvar sceneData=atob('" + QByteArray("geom").toBase64() + "');");
    // The third argument arrives as base64 and goes in unchanged, without atob, while the first
    // two arrive raw and are encoded here.
    EXPECT_EQ(lines[4], "\tvar sceneData2='aW1hZ2U=';");
    EXPECT_EQ(lines[5], "\tvar mivo = new Mivo.Viewport();");
    EXPECT_EQ(lines[6], "\tmivo.init(viewport, [sceneInfo, sceneData, sceneData2]);");
    EXPECT_EQ(lines[7], "}");
    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[9], script + "</script>");
}

TEST(WebPage, SlotsAreFilledWhereverTheyOccurAndAMissingSlotLeavesThePage)
{
    struct Row
    {
        const char* page;
        const char* filled;
    };
    // The attribute text brings its own leading space, so its slot can stand directly against the
    // tag name.
    const Row rows[] = {
        {"<html{{MIVO_DATA_SCENE_ATTRIBUTE}}>{{MIVO_SCRIPT}}</html>", "<html A>S</html>"},
        {"{{MIVO_SCRIPT}}{{MIVO_SCRIPT}}{{MIVO_DATA_SCENE_ATTRIBUTE}}{{MIVO_DATA_SCENE_ATTRIBUTE}}", "SS A A"},
        {"<html>no slots</html>", "<html>no slots</html>"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.page);
        EXPECT_EQ(FillWebPage(row.page, " A", "S"), QByteArray(row.filled));
    }
}

TEST(WebPage, TheDataNameIsPercentEncodedAsAPathSegment)
{
    // Names are encoded byte by byte as UTF-8, so U+00E8 becomes %C3%A8. The quote becomes %22 and
    // cannot end the attribute.
    const std::pair<QString, QByteArray> rows[] = {
        {"scene.mivoDat", " data-scene=\"scene.mivoDat\""},
        {"my scene.mivoDat", " data-scene=\"my%20scene.mivoDat\""},
        {"a\"b&c#d?e%f.mivoDat", " data-scene=\"a%22b%26c%23d%3Fe%25f.mivoDat\""},
        {QString::fromUtf8("sc\u00e8ne~_-.mivoDat"), " data-scene=\"sc%C3%A8ne~_-.mivoDat\""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(WebDataSceneAttribute(row.first), row.second) << row.first.toStdString();
    EXPECT_EQ(WebScriptFileElement("mivo-3.0.0.js"),
              "<script type=\"text/javascript\" src=\"mivo-3.0.0.js\"></script>");
}

TEST(WebPage, ExportNamesAreFileNamesOnly)
{
    for (const QString& bad : QStringList{"a/b", "a\\b", "..", "/"})
        EXPECT_THROW(CheckWebExportName(bad), Exception) << bad.toStdString();
    // The empty name passes, and so does a name that merely starts with two dots.
    for (const QString& good : QStringList{"", "scene", "my scene", "..scene", "a.b"})
        EXPECT_NO_THROW(CheckWebExportName(good)) << good.toStdString();
}

TEST(WebPage, TheArchiveHoldsEveryEntryInAscendingKeyOrder)
{
    QByteArray large(200000, '\0');
    // The largest product, 199999 * 7919, is 1583792081 and still fits a 32-bit int.
    for (int index = 0; index < large.size(); ++index)
        large[index] = char((index * 7919) >> 5);
    const QVariantMap entries{{"scene.mivoDat", large},
                              {"mivo-3.0.0.js", QByteArray("var Mivo = {};")},
                              {"scene.html", QByteArray("<html></html>")},
                              {"empty", QByteArray()}};
    const auto members = ReadZipMembers(ZipWebEntries(entries));
    // Must stop the test on a mismatch, because the loop advances the expected iterator without
    // checking for its end.
    ASSERT_EQ(members.size(), size_t(entries.size()));
    auto expected = entries.cbegin();
    for (const auto& member : members) {
        EXPECT_EQ(member.first, expected.key());
        EXPECT_EQ(member.second, expected.value().toByteArray()) << member.first.toStdString();
        ++expected;
    }
}
