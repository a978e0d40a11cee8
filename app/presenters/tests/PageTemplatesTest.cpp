#include "PageTemplates.h"

#include "QtPrinters.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A file and the folders it needs.
void WriteNewFile(const QString& path, const QByteArray& data)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    WriteFile(path, data);
}

using NameAndDescription = std::pair<QString, QString>;

std::vector<NameAndDescription> NamesAndDescriptions(const QVariantList& templates)
{
    std::vector<NameAndDescription> listed;
    for (const QVariant& entry : templates) {
        const QVariantMap map = entry.toMap();
        listed.emplace_back(map.value("name").toString(), map.value("description").toString());
    }
    return listed;
}

// Every placeholder once: the four the filling fills and the exporter's two, which it must leave.
const QByteArray TestPage = "<title>{{MIVO_TITLE}}</title><style>p{}{{MIVO_NOSCRIPT_CSS}}</style>"
                            "<div class=\"mivo-viewport\"{{MIVO_DATA_SCENE_ATTRIBUTE}}>{{MIVO_NOSCRIPT_HTML}}</div>"
                            "{{MIVO_SCRIPT}}{{MIVO_EXTRA_SCRIPT}}";

QByteArray ExpectedPage(const QByteArray& title, const QByteArray& css, const QByteArray& html,
                        const QByteArray& extraScript)
{
    return "<title>" + title + "</title><style>p{}" + css + "</style><div class=\"mivo-viewport\"" +
           "{{MIVO_DATA_SCENE_ATTRIBUTE}}>" + html + "</div>{{MIVO_SCRIPT}}" + extraScript;
}

QByteArray ScriptElement(const QByteArray& script)
{
    return "<script type=\"text/javascript\">" + script + "</script>";
}

} // namespace

TEST(PageTemplatesTest, TheShippedTemplatesHoldEachPlaceholderOnceWhereThePageLayoutPutsItAndAPreview)
{
    // Folder and name, in the list's order.
    const std::vector<std::pair<QString, QString>> shipped = {
        {"snapshot-buttons", "Custom Snapshot Buttons"},
        {"snapshots", "External Snapshot Buttons"},
        {"node-metadata", "Metadata"},
        {"mini-widget", "Minimalistic DIV"},
        {"mini-fullscreen", "Minimalistic Fullscreen"},
        {"multiple-selection", "Multiple selection"},
        {"progress", "Progress Bar"},
        {"round-progress", "Round Progress Bar"},
        {"scene-tree", "Scene Tree"},
    };
    const QStringList placeholders = {
        "{{MIVO_TITLE}}",        "{{MIVO_NOSCRIPT_CSS}}",         "{{MIVO_NOSCRIPT_HTML}}",
        "{{MIVO_EXTRA_SCRIPT}}", "{{MIVO_DATA_SCENE_ATTRIBUTE}}", "{{MIVO_SCRIPT}}"};
    // The title in the title element; the no-script rules last in a style element of the head; the viewport element
    // carrying the scene attribute and holding the no-script block; the player's script, then the scene's, after
    // the body.
    const QRegularExpression layout(
        R"(^<!DOCTYPE html>.*<title>\{\{MIVO_TITLE\}\}</title>.*<style>[^<]*\{\{MIVO_NOSCRIPT_CSS\}\}\s*</style>.*)"
        R"(</head>.*<div class="mivo-viewport"\{\{MIVO_DATA_SCENE_ATTRIBUTE\}\}>\s*\{\{MIVO_NOSCRIPT_HTML\}\}\s*</div>)"
        R"(.*</body>\s*\{\{MIVO_SCRIPT\}\}\s*\{\{MIVO_EXTRA_SCRIPT\}\}\s*</html>\s*$)",
        QRegularExpression::DotMatchesEverythingOption);
    ASSERT_TRUE(layout.isValid());

    std::vector<NameAndDescription> names;
    for (const auto& folder : shipped) {
        SCOPED_TRACE(folder.first.toStdString());
        names.emplace_back(folder.second, QString());
        const QByteArray page = ReadFile(":/templates/" + folder.first + "/_template.html");
        ASSERT_TRUE(page.startsWith("\xEF\xBB\xBF"));
        const QString text = QString::fromUtf8(page.mid(3));
        for (const QString& placeholder : placeholders)
            EXPECT_EQ(text.count(placeholder), 1) << placeholder.toStdString();
        EXPECT_TRUE(layout.match(text).hasMatch());
        EXPECT_EQ(QImage(":/templates/" + folder.first + "/_preview.png").size(), QSize(400, 300));
    }
    std::vector<NameAndDescription> listed = NamesAndDescriptions(ReadPageTemplates(":/templates"));
    for (auto& entry : listed) {
        EXPECT_FALSE(entry.second.isEmpty()) << entry.first.toStdString();
        entry.second.clear();
    }
    EXPECT_EQ(listed, names);

    const QByteArray css = ReadFile(":/templates-parts/no-script.css");
    const QByteArray html = ReadFile(":/templates-parts/no-script.html");
    EXPECT_TRUE(css.contains(".mivo-error-container-h3"));
    EXPECT_TRUE(html.startsWith("<noscript>"));
    EXPECT_TRUE(html.contains("Unable to access JavaScript"));
    EXPECT_TRUE(html.contains("<a href=\"https://www.mivo.example\">Mivo</a> needs JavaScript"));
}

TEST(PageTemplatesTest, ListsTheFoldersWithAReadmeSortedByName)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, QByteArray>> files; // path under the root, content
        std::vector<const char*> folders;                      // more folders under the root
        std::vector<NameAndDescription> listed;
    } cases[] = {
        {"UpperCaseFirst",
         {{"a/_readme.txt", "alpha\n"}, {"b/_readme.txt", "Beta\n"}},
         {},
         {{"Beta", ""}, {"alpha", ""}}},
        {"OnlyTheReadme", {{"only/_readme.txt", "Only\nJust this file"}}, {}, {{"Only", "Just this file"}}},
        {"OneLineReadme", {{"one/_readme.txt", "One"}}, {}, {{"One", ""}}},
        {"EmptyReadme", {{"empty/_readme.txt", ""}}, {}, {{"", ""}}},
        {"Utf8AndCrLf",
         {{"u/_readme.txt", "Gr\u00f6\u00dfe\r\nFirst\r\nSecond"}},
         {},
         {{"Gr\u00f6\u00dfe", "First\nSecond"}}},
        {"HiddenFolder", {{".hidden/_readme.txt", "Hidden\n"}}, {}, {}},
        {"NoReadme", {{"plain/_template.html", "<html>"}}, {}, {}},
        {"ReadmeIsAFolder", {{"odd/_template.html", "<html>"}}, {"odd/_readme.txt"}, {}},
        {"EmptyFolder", {}, {"nothing"}, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        QTemporaryDir root;
        for (const auto& file : row.files)
            WriteNewFile(root.filePath(file.first), file.second);
        for (const char* folder : row.folders)
            ASSERT_TRUE(QDir(root.path()).mkpath(folder));
        EXPECT_EQ(NamesAndDescriptions(ReadPageTemplates(root.path())), row.listed);
    }
}

TEST(PageTemplatesTest, NoRootListsNothing)
{
    QTemporaryDir root;
    EXPECT_TRUE(ReadPageTemplates(root.filePath("missing")).isEmpty());
    EXPECT_TRUE(ReadPageTemplates(QString()).isEmpty());
}

TEST(PageTemplatesTest, PreviewIsALocalFileUrlAndHtmlAnAbsolutePath)
{
    QTemporaryDir root;
    WriteNewFile(root.filePath("page/_readme.txt"), "Page\n");
    // A relative root still gives absolute paths.
    const QString relativeRoot = QDir::current().relativeFilePath(root.path());
    const QVariantList templates = ReadPageTemplates(relativeRoot);
    ASSERT_EQ(templates.size(), 1);
    const QVariantMap entry = templates.first().toMap();
    const QString folder = QDir(root.path()).absoluteFilePath("page");
    const QUrl preview = entry.value("preview").toUrl();
    EXPECT_TRUE(preview.isLocalFile());
    EXPECT_EQ(preview.toLocalFile(), folder + "/_preview.png");
    EXPECT_EQ(entry.value("html").toString(), folder + "/_template.html");
}

TEST(PageTemplatesTest, FillsThePlaceholdersInOnePass)
{
    const QByteArray css = ReadFile(":/templates-parts/no-script.css");
    const QByteArray html = ReadFile(":/templates-parts/no-script.html");
    const struct
    {
        const char* name;
        PageFillValues values;
        QByteArray filled;
    } cases[] = {
        {"NothingToAdd", {"", false, ""}, ExpectedPage("", "", "", "")},
        {"TitleEscaped", {"A & B", false, ""}, ExpectedPage("A &amp; B", "", "", "")},
        {"TitleMarkupAndBraces", {"<\"{x}\">", false, ""}, ExpectedPage("&lt;&quot;&#123;x}&quot;&gt;", "", "", "")},
        {"NoScriptOn", {"", true, ""}, ExpectedPage("", css, html, "")},
        {"Script", {"", false, "x()"}, ExpectedPage("", "", "", ScriptElement("x()"))},
        {"ScriptEndsInAnyCase",
         {"", false, "a='</SCRIPT>';b='</Script';c='<script>'"},
         ExpectedPage("", "", "", ScriptElement("a='<\\/SCRIPT>';b='<\\/Script';c='<script>'"))},
        {"ScriptSpellingAPlaceholder",
         {"", false, "s='{{MIVO_TITLE}}{{{MIVO_SCRIPT}}'"},
         ExpectedPage("", "", "", ScriptElement("s='{\\u007BMIVO_TITLE}}{{\\u007BMIVO_SCRIPT}}'"))},
        {"TitleSpellingANoScriptPlaceholder",
         {"{{MIVO_NOSCRIPT_HTML}}", true, ""},
         ExpectedPage("&#123;&#123;MIVO_NOSCRIPT_HTML}}", css, html, "")},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FillPageTemplate(TestPage, row.values), row.filled);
    }
}

TEST(PageTemplatesTest, LeavesOtherTextAsItIs)
{
    const QByteArray page = "{{MIVO_OTHER}} {{MIVO_TITLE} {{MIVO_TITLE}}{{MIVO_";
    EXPECT_EQ(FillPageTemplate(page, {"T", true, ""}), "{{MIVO_OTHER}} {{MIVO_TITLE} T{{MIVO_");
    EXPECT_EQ(FillPageTemplate(QByteArray(), {"T", true, "x()"}), QByteArray());
}

// The web exporter then fills every "{{MIVO_SCRIPT}}" with the player's element: only the template's slot may be
// left, and no text put in may end a script element.
TEST(PageTemplatesTest, TextPutInLeavesTheExporterOneSlotAndOneScriptEnd)
{
    const QByteArray filled =
        FillPageTemplate(TestPage, {"{{MIVO_SCRIPT}}", true, "var s = '{{MIVO_SCRIPT}}</script>';"});
    EXPECT_EQ(filled.count("{{MIVO_SCRIPT}}"), 1);
    EXPECT_EQ(filled.count("{{MIVO_DATA_SCENE_ATTRIBUTE}}"), 1);
    EXPECT_EQ(filled.count("</script"), 1); // the extra script element's own end
}
