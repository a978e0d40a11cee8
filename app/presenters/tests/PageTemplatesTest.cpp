/*
 * Checks the listing of page templates from a folder tree and the filling of a template's
 * placeholders. The listing tests write small trees into temporary folders and compare the names,
 * descriptions and paths read back. The filling tests put a title, a no-script switch and a script
 * into a page and compare the result as bytes, with stress on inserted text that itself looks like
 * a placeholder or a script end.
 */
#include "PageTemplates.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// ASSERT needs a function without a return value, and a failed one leaves only this helper, so the
// caller goes on. The file is closed, and its data written out, when the function returns.
void WriteFile(const QString& path, const QByteArray& data)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QByteArray ReadResource(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

TEST(PageTemplatesTest, ListsTheFoldersWithAReadmeSortedByName)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, QByteArray>> files; // path under the root, content
        std::vector<const char*> folders;                      // more folders under the root
        // The first line of a readme is the name, the rest the description. In UpperCaseFirst
        // folder a comes before b, yet Beta precedes alpha: the order goes by name, with capitals
        // first. An empty readme is still listed, with both texts empty, while a folder called
        // _readme.txt does not count.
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
            WriteFile(root.filePath(file.first), file.second);
        for (const char* folder : row.folders)
            ASSERT_TRUE(QDir(root.path()).mkpath(folder));
        EXPECT_EQ(NamesAndDescriptions(ReadPageTemplates(root.path())), row.listed);
    }
}

TEST(PageTemplatesTest, NoRootListsNothing)
{
    QTemporaryDir root;
    EXPECT_TRUE(ReadPageTemplates(root.filePath("missing")).isEmpty());
    // QDir takes an empty path for the working folder; an unset root must list nothing instead of
    // what lies there.
    EXPECT_TRUE(ReadPageTemplates(QString()).isEmpty());
}

TEST(PageTemplatesTest, PreviewIsALocalFileUrlAndHtmlAnAbsolutePath)
{
    QTemporaryDir root;
    WriteFile(root.filePath("page/_readme.txt"), "Page\n");
    // A relative root still gives absolute paths.
    const QString relativeRoot = QDir::current().relativeFilePath(root.path());
    const QVariantList templates = ReadPageTemplates(relativeRoot);
    ASSERT_EQ(templates.size(), 1);
    const QVariantMap entry = templates.first().toMap();
    const QString folder = QDir(root.path()).absoluteFilePath("page");
    const QUrl preview = entry.value("preview").toUrl();
    EXPECT_TRUE(preview.isLocalFile());
    // Neither the preview nor the template was written: the entry gives the paths where they
    // belong without the files being there.
    EXPECT_EQ(preview.toLocalFile(), folder + "/_preview.png");
    EXPECT_EQ(entry.value("html").toString(), folder + "/_template.html");
}

TEST(PageTemplatesTest, FillsThePlaceholdersInOnePass)
{
    const QByteArray css = ReadResource(":/templates-parts/no-script.css");
    const QByteArray html = ReadResource(":/templates-parts/no-script.html");
    // With empty parts the rows with and without no-script text would expect the same page and
    // prove nothing.
    ASSERT_FALSE(css.isEmpty());
    ASSERT_FALSE(html.isEmpty());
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
    // Taken in turn: an unknown name stays, a placeholder short of one closing brace stays, the
    // complete one becomes T, and an opening cut off by the end stays.
    EXPECT_EQ(FillPageTemplate(page, {"T", true, ""}), "{{MIVO_OTHER}} {{MIVO_TITLE} T{{MIVO_");
    // Nothing is added without a slot, so an empty page stays empty despite a title and a script.
    EXPECT_EQ(FillPageTemplate(QByteArray(), {"T", true, "x()"}), QByteArray());
}

// The web exporter then fills every "{{MIVO_SCRIPT}}" with the player's element: only the template's slot may be
// left, and no text put in may end a script element.
TEST(PageTemplatesTest, TextPutInLeavesTheExporterOneSlotAndOneScriptEnd)
{
    const QByteArray filled =
        FillPageTemplate(TestPage, {"{{MIVO_SCRIPT}}", true, "var s = '{{MIVO_SCRIPT}}</script>';"});
    // Three spellings go in: the template's slot, the title and the script. The last two have a
    // brace escaped, which leaves one to count.
    EXPECT_EQ(filled.count("{{MIVO_SCRIPT}}"), 1);
    EXPECT_EQ(filled.count("{{MIVO_DATA_SCENE_ATTRIBUTE}}"), 1);
    EXPECT_EQ(filled.count("</script"), 1); // the extra script element's own end
}
