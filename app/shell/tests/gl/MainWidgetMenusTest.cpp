/*
 * Holds the main window's menus against a table of expected rows and then runs their entries to
 * see what they change. The table describes a window without a document, so the cases that need
 * one open it first through the fixture's helpers. Effects are read back from the settings, the
 * tab list, the scene, the QML panels or a recorder that stands in for the desktop. File dialogs
 * are answered by replies queued before the entry is triggered. Cases that depend on the main QML
 * file skip themselves when it is not loaded.
 */
#include "DocumentsFixture.h"

#include "IModelLoadersRegistry.h"
#include "UserTempFolder.h"

#include <QDesktopServices>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace {

// Records what the desktop is asked to open, for as long as it lives.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // QDesktopServices finds the handler by its name, so "open" has to stay a slot of a class with
    // Q_OBJECT, and this source has to include its own moc output at the end.
    UrlRecorder()
    {
        for (const char* scheme : {"https", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~UrlRecorder() override
    {
        // The handlers hold for the whole process, so they are removed here to keep later cases
        // from sending their URLs to this object.
        for (const char* scheme : {"https", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// Flags that are joined with |. Disabled is 0 and so cannot be tested by itself: a row is disabled
// when the Enabled bit is missing.
enum eEntry
{
    Disabled = 0,
    Enabled = 1,
    Checkable = 2,
    Checked = 4,
    Submenu = 8,
};

// One row of a menu: "-" for a separator. The state is the one right after start-up, without a document.
struct sEntry
{
    const char* text;
    QKeySequence shortcut;
    int state;
    // TextHeuristicRole is what a QAction has by default, so only rows with a role of their own,
    // such as Settings..., Exit and About..., name one.
    QAction::MenuRole role = QAction::TextHeuristicRole;
};

struct sMenu
{
    const char* title;
    std::vector<sEntry> entries;
};

// Only the text counts: the comparison stops at isSeparator() for such a row and never reads its
// shortcut or state.
const sEntry Separator{"-", {}, Enabled};

// Standard keys resolve to the platform's own binding, so the table expects the right shortcut on
// each desktop. Literal keys go through the overload below.
QKeySequence Key(QKeySequence::StandardKey key)
{
    return QKeySequence(key);
}

QKeySequence Key(const char* key)
{
    return QKeySequence(QLatin1String(key));
}

// The table is built on the first call, which comes from inside a case, and not at program start;
// by then the application exists and can supply the platform's standard keys.
const std::vector<sMenu>& MenuTables()
{
    // Gizmo modes are checkable but disabled until there is a document; the panels below can be
    // switched without one.
    const int Mode = Checkable;
    const int Panel = Enabled | Checkable;
    // clang-format off
    static const std::vector<sMenu> menus{
        {"File", {
            {"New", Key(QKeySequence::New), Enabled},
            Separator,
            {"Open...", Key(QKeySequence::Open), Enabled},
            {"Open Recent", {}, Enabled | Submenu},
            Separator,
            {"Import...", Key("Ctrl+I"), Disabled},
            Separator,
            {"Save", Key(QKeySequence::Save), Disabled},
            {"Save As...", Key(QKeySequence::SaveAs), Disabled},
            Separator,
            {"Export HTML...", Key("Ctrl+E"), Disabled},
            Separator,
            {"Export Geometry...", {}, Disabled},
            {"Collect Resources...", {}, Disabled},
            Separator,
            {"Settings...", {}, Enabled, QAction::PreferencesRole},
            Separator,
            {"Open Templates Library...", {}, Enabled},
            {"Open My Materials Library...", {}, Enabled},
            Separator,
            {"Close", Key(QKeySequence::Close), Disabled},
            {"Exit", Key("Alt+F4"), Enabled, QAction::QuitRole},
        }},
        {"Edit", {
            {"Undo", Key(QKeySequence::Undo), Disabled},
            {"Redo", Key(QKeySequence::Redo), Disabled},
            Separator,
            {"Cut", Key(QKeySequence::Cut), Disabled},
            {"Copy", Key(QKeySequence::Copy), Disabled},
            {"Paste", Key(QKeySequence::Paste), Disabled},
            {"Delete", Key(QKeySequence::Delete), Disabled},
            Separator,
            {"Hide Selection", Key("H"), Disabled},
        }},
        {"Scene", {
            {"Selection", Key("Ctrl+1"), Mode | Checked},
            {"Translation", Key("Ctrl+2"), Mode},
            {"Rotation", Key("Ctrl+3"), Mode},
            {"Scaling", Key("Ctrl+4"), Mode},
            {"Move Camera Target", Key("Ctrl+5"), Mode},
            {"Create Callouts", Key("Ctrl+6"), Mode},
            {"Create Notes", Key("Ctrl+7"), Mode},
            Separator,
            {"Extract Meshes", {}, Disabled},
            {"Combine Meshes", {}, Disabled},
            {"Group Selected", {}, Disabled},
            Separator,
            {"Script Editor...", {}, Disabled},
            {"Callout Style Editor...", {}, Disabled},
        }},
        {"Tools", {
            {"Fit To View...", {}, Disabled},
            {"Put On The Floor", {}, Disabled},
            {"Generate UV Mapping...", {}, Disabled},
            {"Edit Normals...", {}, Disabled},
            {"Edit Pivot Points...", {}, Disabled},
            {"Fix Transparent Meshes", {}, Disabled},
            {"Optimize Geometry...", {}, Disabled},
            {"Lightmap...", {}, Disabled},
            {"Reload Images", {}, Disabled},
            Separator,
            {"Resource Manager...", {}, Disabled},
        }},
        {"View", {
            {"Debug", {}, Disabled | Submenu},
            Separator,
            {"Library Materials", {}, Panel},
            {"Library Environment Maps", {}, Panel},
            {"Library Textures", {}, Panel},
            {"Library Shapes", {}, Panel | Checked},
            {"Scene Tree", {}, Panel},
            Separator,
            {"Node Parameters", {}, Panel | Checked},
            {"Scene Materials", {}, Panel},
            {"Camera", {}, Panel},
            {"Scene Settings", {}, Panel},
            {"Animations", {}, Panel},
            {"Snapshots", {}, Panel},
        }},
        {"Navigate", {
            {"Show Previous Tab", Key(QKeySequence::PreviousChild), Disabled},
            {"Show Next Tab", Key(QKeySequence::NextChild), Disabled},
            Separator,
        }},
        {"Help", {
            {"Tutorials", Key("F1"), Enabled},
            {"Visit Website", {}, Enabled},
            {"Support Portal", {}, Enabled},
            Separator,
            {"Open system folder...", {}, Enabled},
            {"Check For Updates...", {}, Enabled},
            Separator,
            {"About...", {}, Enabled, QAction::AboutRole},
        }},
    };
    // clang-format on
    return menus;
}

// The constructor runs before SetUp, so the light start is already chosen when a case makes its
// first document.
class MainWidgetMenusTest : public DocumentsFixture
{
protected:
    // No case reads the lighting, the floor or the view's pictures.
    MainWidgetMenusTest() { m_bLightDocuments = true; }

    // The QML object with that name; null without the main QML file.
    QObject* QmlObject(const char* name) const
    {
        QQuickItem* root = m_pWidget->rootObject();
        return root ? root->findChild<QObject*>(QLatin1String(name)) : nullptr;
    }
};

} // namespace

// Walks the bar, its menus and their rows by position, so an entry that is added, removed or moved
// in the program needs the same change in MenuTables().
TEST_F(MainWidgetMenusTest, MenusFollowTheirTablesAndStartWithoutADocument)
{
    const QList<QAction*> bar = m_pWindow->menuBar()->actions();
    ASSERT_EQ(bar.size(), static_cast<int>(MenuTables().size()));
    for (size_t m = 0; m < MenuTables().size(); ++m) {
        const sMenu& table = MenuTables()[m];
        SCOPED_TRACE(table.title);
        EXPECT_EQ(bar[m]->text(), table.title);
        ASSERT_NE(bar[m]->menu(), nullptr);
        const QList<QAction*> actions = bar[m]->menu()->actions();
        // Separators are actions too and count here. The check is fatal because the loop below
        // indexes the actions by table row. Navigate has just its three fixed rows at this point,
        // since document entries follow them only once a tab is open.
        ASSERT_EQ(actions.size(), static_cast<int>(table.entries.size()));
        for (size_t i = 0; i < table.entries.size(); ++i) {
            const sEntry& entry = table.entries[i];
            QAction* action = actions[static_cast<int>(i)];
            SCOPED_TRACE(entry.text);
            if (QLatin1String(entry.text) == QLatin1String("-")) {
                EXPECT_TRUE(action->isSeparator());
                continue;
            }
            EXPECT_EQ(action->text(), entry.text);
            EXPECT_EQ(action->shortcut(), entry.shortcut);
            EXPECT_EQ(action->menuRole(), entry.role);
            // Each property is one bit of the state. Selection is Mode | Checked, 2 + 4 = 6: not
            // enabled, checkable and checked. Library Shapes is Panel | Checked, 1 + 2 + 4 = 7,
            // which is the same but enabled.
            EXPECT_EQ(action->isEnabled(), (entry.state & Enabled) != 0);
            EXPECT_EQ(action->isCheckable(), (entry.state & Checkable) != 0);
            EXPECT_EQ(action->isChecked(), (entry.state & Checked) != 0);
            EXPECT_EQ(action->menu() != nullptr, (entry.state & Submenu) != 0);
        }
    }

    // The table has no rows for submenus, so the two entries of Debug are checked apart. They
    // start unchecked because the fixture clears both settings before each case.
    QAction* debug = Action("Debug");
    ASSERT_TRUE(debug && debug->menu());
    const QList<QAction*> toggles = debug->menu()->actions();
    ASSERT_EQ(toggles.size(), 2);
    EXPECT_EQ(toggles[0]->text(), "Show Wireframe");
    EXPECT_EQ(toggles[1]->text(), "Show Normal");
    for (QAction* toggle : toggles) {
        EXPECT_TRUE(toggle->isCheckable());
        EXPECT_FALSE(toggle->isChecked());
        EXPECT_EQ(toggle->shortcut(), QKeySequence());
    }
}

TEST_F(MainWidgetMenusTest, DebugTogglesStartFromTheirSettings)
{
    // The two settings always get opposite values, so swapped keys would show, and the second
    // round sees each toggle in its other state.
    for (bool wireframe : {true, false}) {
        SCOPED_TRACE(wireframe);
        // The toggles take their start state when the window is made, so the settings are written
        // between removing the old window and making the new one. MakeWidget() also forgets the
        // fresh state, so the next case does not inherit this window.
        DestroyWidget();
        m_pContext->GetSettings()->SetValue("showWireframe", wireframe);
        m_pContext->GetSettings()->SetValue("showNormal", !wireframe);
        MakeWidget();
        EXPECT_EQ(Action("Show Wireframe")->isChecked(), wireframe);
        EXPECT_EQ(Action("Show Normal")->isChecked(), !wireframe);
    }
}

TEST_F(MainWidgetMenusTest, DebugTogglesStoreTheirState)
{
    for (const char* text : {"Show Wireframe", "Show Normal"}) {
        SCOPED_TRACE(text);
        const QString key = QLatin1String(text) == QLatin1String("Show Wireframe") ? "showWireframe" : "showNormal";
        Action(text)->trigger();
        // The default passed to GetValue is the opposite of the expected value both times, so a
        // setting that was never written fails the check.
        EXPECT_TRUE(m_pContext->GetSettings()->GetValue(key, false).toBool());
        Action(text)->trigger();
        EXPECT_FALSE(m_pContext->GetSettings()->GetValue(key, true).toBool());
    }
}

TEST_F(MainWidgetMenusTest, OpenAndImportAskForAFileOfAnyReader)
{
    const QString house = WriteSceneFile("house.mivoScene", "house");
    const QString shape = WriteSceneFile("shape.mivoScene", "shape");
    // The replies are used in order, house for Open... and shape for Import..., and must be in
    // place before the first trigger, as the dialog is over when trigger() returns.
    ModalAnswers answers({ModalAnswers::Choose(house), ModalAnswers::Choose(shape)});

    Action("Open...")->trigger();
    ASSERT_EQ(m_pWidget->GetDocuments().GetTabCount(), 1);
    DocumentTab* tab = m_pWidget->GetDocuments().GetTab(0);
    EXPECT_EQ(tab->GetFilePath(), house);
    m_pWidget->activateTab(tab->GetUuid());
    // Import... is disabled without a document, and triggering a disabled action does nothing, so
    // the case makes the tab current and waits for its presenters first.
    ASSERT_TRUE(WaitUntil([&] { return tab->HasPresenters(); }));
    Action("Import...")->trigger();

    ASSERT_EQ(answers.Shown().size(), 2u);
    EXPECT_EQ(answers.Shown()[0].caption, "Open...");
    EXPECT_EQ(answers.Shown()[1].caption, "Import...");
    const QList<sModelFormatInfo> loaders = m_pContext->GetModelLoadersRegistry()->GetLoaders();
    for (const sShownModal& shown : answers.Shown()) {
        for (const sModelFormatInfo& loader : loaders) {
            // The " (" ends the description, so a reader called "A" is not taken as found by a
            // filter that reads "A B (...)".
            const QString start = loader.description + " (";
            EXPECT_TRUE(std::any_of(shown.nameFilters.begin(), shown.nameFilters.end(), [&](const QString& filter) {
                return filter.startsWith(start);
            })) << loader.description.toStdString();
        }
    }
    // The imported shape joins the opened house.
    INode* root = tab->GetScene()->GetRootNode();
    EXPECT_EQ(root->GetChildCount(SceneElementNode), 2u);
    EXPECT_EQ(m_pWidget->getGizmo(), 1);
}

TEST_F(MainWidgetMenusTest, EscapeEndsOnlyCalloutAndNoteCreation)
{
    ASSERT_NE(NewDocument(), nullptr);
    // The modes count the checkable rows of the Scene menu from 0, which makes 5 Create Callouts
    // and 6 Create Notes. Those two fall back to 0, Selection, and the rest stay. Each round sets
    // its own mode, so a reset does not carry over.
    for (int mode : {0, 1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(mode);
        m_pWidget->setGizmo(mode);
        QTest::keyClick(m_pWidget, Qt::Key_Escape);
        EXPECT_EQ(m_pWidget->getGizmo(), mode == 5 || mode == 6 ? 0 : mode);
    }
}

TEST_F(MainWidgetMenusTest, HelpAndLibraryEntriesOpenTheirPlaces)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString temp = UserTempFolder();
    ASSERT_FALSE(temp.isEmpty());
    // Has to exist before the first trigger, or the entries would open a real browser or file
    // manager.
    const UrlRecorder recorder;

    for (const char* text : {"Tutorials", "Visit Website", "Support Portal", "Open system folder...",
                             "Open Templates Library...", "Open My Materials Library..."})
        Action(text)->trigger();

    // The order is that of the triggers above. QUrl compares the path exactly, so the slash after
    // Templates and its absence after Materials both matter.
    EXPECT_EQ(recorder.urls,
              QList<QUrl>({QUrl("https://www.mivo.example/tutorials/"), QUrl("https://www.mivo.example/"),
                           QUrl("https://www.mivo.example/support/"), QUrl::fromLocalFile(temp),
                           QUrl::fromLocalFile(data + "/Templates/"), QUrl::fromLocalFile(data + "/Materials")}));
}

TEST_F(MainWidgetMenusTest, NavigateMenuHasACheckableEntryPerDocument)
{
    const QString house = WriteSceneFile("house.mivoScene", "house");
    DocumentTab* first = Open(house, false);
    DocumentTab* second = NewDocument();
    ASSERT_TRUE(first && second);
    QAction* menu = Action("Navigate");
    ASSERT_TRUE(menu && menu->menu());
    QMenu* navigate = menu->menu();

    // Skips the two tab switching entries and the separator, the fixed rows of this menu; what
    // follows is one entry per document in the order they were opened.
    QList<QAction*> entries = navigate->actions().mid(3);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), "house");
    EXPECT_EQ(entries[1]->text(), "Untitled");
    EXPECT_TRUE(entries[0]->isCheckable());
    EXPECT_FALSE(entries[0]->isChecked());
    // NewDocument() makes its tab current, so the second entry carries the check mark until the
    // first tab is activated.
    EXPECT_TRUE(entries[1]->isChecked());

    m_pWidget->activateTab(first->GetUuid());
    EXPECT_TRUE(entries[0]->isChecked());
    EXPECT_FALSE(entries[1]->isChecked());
    // Closes the current document, which is house by now, and not the window.
    EXPECT_TRUE(m_pWidget->close());
    // The list is a copy taken before the close, and the entry of the closed document may no
    // longer be used, so it is read again.
    entries = navigate->actions().mid(3);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]->text(), "Untitled");
}

TEST_F(MainWidgetMenusTest, ViewPanelsAndQmlPanelsFollowEachOther)
{
    QObject* left = QmlObject("leftTabView");
    QObject* right = QmlObject("rightTabView");
    if (!left || !right)
        GTEST_SKIP() << "needs the main QML file";

    // Indexes count from 0 within each group of the View menu: Scene Tree is the fifth on the
    // left, index 4, and Camera the third on the right, index 2.
    Action("Scene Tree")->trigger();
    EXPECT_EQ(left->property("currentIndex").toInt(), 4);
    Action("Camera")->trigger();
    EXPECT_EQ(right->property("currentIndex").toInt(), 2);

    // A panel chosen in QML checks its View action without running it.
    QAction* materials = Action("Library Materials");
    QAction* snapshots = Action("Snapshots");
    // QAction emits triggered when it is activated but not when setChecked() changes it, so a
    // count of 0 beside a changed check mark shows that the panel was only followed.
    QSignalSpy materialsTriggered(materials, &QAction::triggered);
    QSignalSpy snapshotsTriggered(snapshots, &QAction::triggered);
    left->setProperty("currentIndex", 0);
    right->setProperty("currentIndex", 5);
    EXPECT_TRUE(materials->isChecked());
    EXPECT_TRUE(snapshots->isChecked());
    EXPECT_EQ(materialsTriggered.count(), 0);
    EXPECT_EQ(snapshotsTriggered.count(), 0);
}

TEST_F(MainWidgetMenusTest, ShowPreviousTabFromTheFirstGoesToTheLast)
{
    if (!m_pWidget->rootObject())
        GTEST_SKIP() << "needs the main QML file";
    // Three documents are needed: with two, the previous and the next tab of the first would be
    // the same one, and a wrong direction would pass.
    DocumentTab* first = NewDocument();
    NewDocument();
    DocumentTab* third = NewDocument();
    ASSERT_TRUE(first && third);
    first->GetNavigateAction()->trigger();
    // The change of tab may take turns of the event loop, so it has to be complete before the step
    // back, which starts from the current tab.
    ASSERT_TRUE(WaitUntil([&] { return m_pWidget->GetCurrentTab() == first; }));

    Action("Show Previous Tab")->trigger();
    EXPECT_TRUE(WaitUntil([&] { return m_pWidget->GetCurrentTab() == third; }));
}

#include "MainWidgetMenusTest.moc"
