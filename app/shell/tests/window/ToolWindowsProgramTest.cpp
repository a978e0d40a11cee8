// The settings, resource manager and script editor windows of the real program, each opened from its menu through
// the keyboard (no menu has a mnemonic: Alt selects the bar's first menu, Right moves along it, Down opens one and
// Up wraps round to its last entry).
#include "FolderWatch.h"
#include "SceneFixtures.h"
#include "ScreenshotCheck.h"
#include "WindowProgramTest.h"
#include "WindowTools.h"

#include "FileUtils.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "ICoreInstance.h"
#include "IFileNameParameter.h"
#include "IScene.h"
#include "ISceneProperties.h"
#include "IStringParameter.h"
#include "ITexture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString DocumentTitle = QStringLiteral("document \u2014 Mivo");
const QString ChangedDocumentTitle = QStringLiteral("document* \u2014 Mivo");

// The keys from the main view to each window: File's fifth entry from the end, Tools' last, Scene's second to last.
const QStringList SettingsKeys = {"alt", "Down", "Up", "Up", "Up", "Up", "Up", "Return"};
const QStringList ResourceManagerKeys = {"alt", "Right", "Right", "Right", "Down", "Up", "Return"};
const QStringList ScriptEditorKeys = {"alt", "Right", "Right", "Down", "Up", "Up", "Return"};

// The settings window: the "Invert mouse wheel" box, OK and Cancel.
const QPoint InvertWheelBox(384, 18);
const QPoint SettingsOk(394, 200);
const QPoint SettingsCancel(500, 200);

// The resource manager: the second row, the status icon of a row, "Change Folder" and OK.
constexpr int FirstRowTop = 32;
constexpr int RowHeight = 24;
const QPoint SecondRow(200, FirstRowTop + RowHeight + RowHeight / 2);
const QRect SecondRowStatus(10, FirstRowTop + RowHeight, 20, RowHeight);
const QPoint ChangeFolderButton(268, 450);
const QPoint ResourcesOk(733, 450);
const QRgb GoodColor = qRgb(0x3C, 0xA0, 0x5A);
const QRgb ErrorColor = qRgb(0xD2, 0x3C, 0x3C);

// The script editor: the snippet chooser, "Insert" and "Save".
const QPoint SnippetChooser(130, 450);
const QPoint InsertButton(300, 445);
const QPoint SaveButton(473, 450);
// The tool windows' background, which each shows once it has drawn.
const QRgb ToolWindowColor = qRgb(0x2F, 0x30, 0x37);

// The documents' plain background, and where the main window's view shows it: nothing else there has its colour.
const QRgb LoadedColor = qRgb(30, 60, 90);
const QRect ViewCentre(620, 380, 4, 4);

// The picture a document refers to, moved from the library to a folder of the user's.
const QString MovedPicture = QStringLiteral("mivo:///Library/Textures/Moved/Checker Tile.png");
const QString MovedPictureName = QStringLiteral("Checker Tile.png");
const QString PageScript = QStringLiteral("// The page's own script");

bool Shows(const QImage& picture, QRgb color, const QRect& area)
{
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (qAbs(qRed(pixel) - qRed(color)) <= 8 && qAbs(qGreen(pixel) - qGreen(color)) <= 8 &&
                qAbs(qBlue(pixel) - qBlue(color)) <= 8)
                return true;
        }
    }
    return false;
}

// The document's background picture and page script, saved at the path. The view shows the plain background colour
// once the document has loaded.
void WriteDocument(const QString& path, const QString& picture, const QString& script)
{
    const std::unique_ptr<ICoreInstance> document = CreateDocument();
    ASSERT_NE(document, nullptr);
    IScene* scene = document->GetScene();
    ISceneProperties* properties = scene->GetProperties();
    properties->GetBackgroundModeParameter()->SetValueNoUndo(BackgroundPlain);
    properties->GetBackgroundColorParameter()->SetValueNoUndo(
        glm::vec4(qRed(LoadedColor), qGreen(LoadedColor), qBlue(LoadedColor), 255.0f) / 255.0f);
    properties->GetBackgroundColorParameter()->GetTexture()->GetFileNameParameter()->SetValue(picture);
    scene->GetNameParameter()->SetValueNoUndo(script);
    document->SaveScene(path, sSavingOptions{true, false, true});
    ASSERT_TRUE(QFileInfo::exists(path));
}

// The page script of the saved document; "<unreadable>" when it does not load.
QString SavedScript(const QString& path)
{
    const std::unique_ptr<ICoreInstance> document = CreateDocument();
    if (!document || !document->LoadScene(path, sLoadingOptions{true, true}))
        return QStringLiteral("<unreadable>");
    return document->GetScene()->GetNameParameter()->GetValue();
}

class ToolWindowsProgramTest : public WindowProgramTest
{
protected:
    QString DocumentPath() const { return m_harness.WorkPath("document.mivoScene"); }

    // Starts the program on the document; its window once the document shows.
    // The starts run without the leak check: Mesa's software rasteriser keeps two small objects of the first QML
    // window's draw and is unloaded before the check, which then cannot tell them from ours, and the tests read the
    // exit code. The windows' presenters are leak-checked in process.
    QString StartOnDocument()
    {
        QProcessEnvironment environment = Environment();
        environment.insert("LSAN_OPTIONS", environment.value("LSAN_OPTIONS") + ":detect_leaks=0");
        m_harness.Start(m_program, ProgramHarness::ProgramPath("Mivo"), {"document.mivoScene"}, environment);
        const QString window = FindProgramWindow("Mivo$");
        EXPECT_FALSE(window.isEmpty()) << ProgramErrors();
        EXPECT_EQ(WaitForWindowTitle(Server(), window, DocumentTitle), DocumentTitle) << ProgramErrors();
        EXPECT_TRUE(WaitUntilProgramDrawn()) << ProgramErrors();
        // Until the document shows it may still be loading, and the windows would find none.
        WaitUntilShowing(window, LoadedColor, ViewCentre, "document");
        return window;
    }
    // The tool window the keys open from the main window, raised above it once it has drawn.
    QString OpenToolWindow(const QString& window, const QStringList& keys, const QString& titlePattern)
    {
        Keys(window, keys);
        const QString tool = FindProgramWindow(titlePattern);
        EXPECT_FALSE(tool.isEmpty()) << titlePattern.toStdString() << ProgramErrors();
        if (tool.isEmpty())
            return tool;
        // No window manager keeps the tool window above the main window, which takes the focus back.
        EXPECT_EQ(Server().RunTool("xdotool", {"windowraise", tool}).exitCode, 0);
        WaitUntilShowing(tool, ToolWindowColor, QRect(), titlePattern);
        return tool;
    }
    // Captures until the window shows the colour in the area (the whole window without one).
    QImage WaitUntilShowing(const QString& windowId, QRgb color, const QRect& area, const QString& name)
    {
        const QDeadlineTimer deadline(ProgramHarness::DefaultTimeoutMs);
        QImage picture;
        bool shown = false;
        do {
            picture = CaptureWindow(Server(), windowId, OutputFolder() + "/tool-windows-capture.png");
            shown = Shows(picture, color, area.isNull() ? picture.rect() : area);
        } while (!shown && !deadline.hasExpired());
        EXPECT_TRUE(shown) << name.toStdString();
        return picture;
    }
    void Screenshot(const QString& windowId, const char* baseline)
    {
        // The pointer leaves the window, which then shows no hover.
        Server().RunTool("xdotool", {"mousemove", "1599", "899"});
        EXPECT_TRUE(MatchesScreenshotBaseline(Server(), windowId, Baseline(baseline), OutputFolder()));
    }
    // Ends the program through its menu's key, so it writes its settings as on any exit.
    void CloseProgram(const QString& window)
    {
        Keys(window, {"alt+F4"});
        const sProgramRun closed = ProgramHarness::Finish(m_program);
        EXPECT_EQ(closed.exitCode, 0) << closed.standardError.toStdString();
    }
    void SaveDocument(const QString& window)
    {
        FolderWatch saved(m_harness.Work());
        ASSERT_TRUE(saved.IsValid());
        Keys(window, {"ctrl+s"});
        EXPECT_TRUE(saved.WaitUntil(
            [&](const std::vector<sFolderEvent>&) { return saved.Saw("document.mivoScene", FolderEventMovedTo); },
            XServer::TimeoutMs))
            << ::testing::PrintToString(saved.Events()) << ProgramErrors();
        // The save has ended once the title says so; until then the document takes no edit.
        ExpectTitle(window, DocumentTitle);
    }
    QVariant StoredSetting(const QString& key) const
    {
        QSettings settings(m_harness.Root() + "/config/VeySoftware/Mivo.conf", QSettings::IniFormat);
        return settings.value(key);
    }
};

} // namespace

// Five entries without the MCP port; Cancel after an edit stores nothing, OK stores the edit.
TEST_F(ToolWindowsProgramTest, SettingsStoreTheirEditsOnlyOnOk)
{
    WriteDocument(DocumentPath(), QString(), QString());
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        const QString window = StartOnDocument();
        ASSERT_FALSE(window.isEmpty());
        const QString settings = OpenToolWindow(window, SettingsKeys, "^Settings$");
        ASSERT_FALSE(settings.isEmpty());
        if (!ok)
            Screenshot(settings, "settings");
        Click(settings, InvertWheelBox);
        Click(settings, ok ? SettingsOk : SettingsCancel);
        EXPECT_TRUE(WaitUntilWindowGone(Server(), settings)) << ProgramErrors();
        CloseProgram(window);
        EXPECT_EQ(StoredSetting("invertMouseWheel"), ok ? QVariant("true") : QVariant());
    }
}

// A missing picture relinked by folder turns good; OK renames it in the document as one step that Ctrl+Z takes back.
TEST_F(ToolWindowsProgramTest, ResourceManagerRelinksAMissingPictureAsOneUndoStep)
{
    ASSERT_TRUE(QDir(m_harness.Work()).mkpath("found"));
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(m_harness.WorkPath("found/" + MovedPictureName)));
    WriteDocument(DocumentPath(), MovedPicture, QString());
    const QString window = StartOnDocument();
    ASSERT_FALSE(window.isEmpty());

    // The library's environment first, then the moved picture, missing.
    QString resources = OpenToolWindow(window, ResourceManagerKeys, "^Resource Manager$");
    ASSERT_FALSE(resources.isEmpty());
    Screenshot(resources, "resource-manager");
    Click(resources, SecondRow);
    Click(resources, ChangeFolderButton);
    const QString dialog = FindProgramWindow("^Select Folder$");
    ASSERT_FALSE(dialog.isEmpty()) << ProgramErrors();
    EXPECT_EQ(Server()
                  .RunTool("xdotool",
                           {"windowfocus", "--sync", dialog, "key", "ctrl+a", "type", m_harness.WorkPath("found")})
                  .exitCode,
              0);
    Keys(dialog, {"Return"});
    EXPECT_TRUE(WaitUntilWindowGone(Server(), dialog)) << ProgramErrors();
    EXPECT_EQ(Server().RunTool("xdotool", {"windowraise", resources}).exitCode, 0);
    WaitUntilShowing(resources, GoodColor, SecondRowStatus, "resource-manager-relinked");

    Click(resources, ResourcesOk);
    EXPECT_TRUE(WaitUntilWindowGone(Server(), resources)) << ProgramErrors();
    ExpectTitle(window, ChangedDocumentTitle);
    Keys(window, {"ctrl+z"});
    ExpectTitle(window, DocumentTitle);

    // The old name is back, and missing again.
    resources = OpenToolWindow(window, ResourceManagerKeys, "^Resource Manager$");
    ASSERT_FALSE(resources.isEmpty());
    WaitUntilShowing(resources, ErrorColor, SecondRowStatus, "resource-manager-undone");
}

// A snippet inserted and saved becomes the document's script in one step, which Ctrl+Z takes back.
TEST_F(ToolWindowsProgramTest, ScriptEditorSavesTheInsertedSnippetAsOneUndoStep)
{
    WriteDocument(DocumentPath(), QString(), PageScript);
    const QString snippet = QString::fromUtf8(ReadAllFile(":/snippets/Mivo Events.js"));
    const QString window = StartOnDocument();
    ASSERT_FALSE(window.isEmpty());
    const QString editor = OpenToolWindow(window, ScriptEditorKeys, "^Script Editor$");
    ASSERT_FALSE(editor.isEmpty());

    // The chooser's list opens on its first entry; "Mivo Events" is the third.
    Click(editor, SnippetChooser);
    Keys(editor, {"Down", "Down", "Return"});
    Click(editor, InsertButton);
    Click(editor, SaveButton);
    EXPECT_TRUE(WaitUntilWindowGone(Server(), editor)) << ProgramErrors();
    ExpectTitle(window, ChangedDocumentTitle);
    // The one step goes, which leaves the document as it was loaded, and comes back.
    Keys(window, {"ctrl+z"});
    ExpectTitle(window, DocumentTitle);
    Keys(window, {"ctrl+shift+z"});
    ExpectTitle(window, ChangedDocumentTitle);
    SaveDocument(window);
    EXPECT_EQ(SavedScript(DocumentPath()), PageScript + "\n" + snippet);
}
