#include "DocumentsFixture.h"

#include "ClassKeys.h"
#include "Exceptions.h"
#include "FolderHistory.h"
#include "IColorParameter.h"
#include "ICoreInstance.h"
#include "IFileNameParameter.h"
#include "IModelSaver.h"
#include "IModelSaversRegistry.h"
#include "ISceneProperties.h"
#include "ITexture.h"
#include "SceneTreeUtils.h"

#include <QImage>

#include <atomic>

namespace {

const char* const TestSaverKey = "models.saving.testModels";

// The model saver of list 1 that model plug-ins would register: writes the names of the nodes below the root, one a
// line, or throws when told to. Runs on the save's worker.
class TestModelSaver : public IModelSaver
{
    Q_OBJECT

public:
    static inline std::atomic<bool> fails{false};

    bool Save(const sModelSavingContext& context, IScene* scene) override
    {
        if (fails)
            throw FileException(context.fileName, QStringLiteral("Disk full"));
        INode* root = scene->GetRootNode();
        QStringList names;
        for (INode* node : CollectAllChildren({root})) {
            if (node != root)
                names.append(node->GetName());
        }
        QFile file(context.fileName);
        if (!file.open(QIODevice::WriteOnly))
            throw FileException(context.fileName, QStringLiteral("Can't open"));
        file.write(names.join(QLatin1Char('\n')).toUtf8());
        return true;
    }
    QByteArray SaveNodes(const std::vector<INode*>&) override { return {}; }
};

// Registrations stay for the life of the process: they come once, both before the first case, so that every case's
// dialogs list the same formats whatever ran before it. The second has a suffix of two parts, which a file's suffix
// never equals: the dialog offers it, no saver takes it.
void RegisterTestModels(IModelSaversRegistry* registry)
{
    static const bool registered = [registry] {
        RegisterClassKey<TestModelSaver>(TestSaverKey);
        registry->RegisterSaver({TestSaverKey, QStringLiteral("Test Models"), {QStringLiteral("tsm")}},
                                IModelSaversRegistry::GeometryExportFormats);
        registry->RegisterSaver({TestSaverKey, QStringLiteral("Packed Test Models"), {QStringLiteral("tsm.gz")}},
                                IModelSaversRegistry::GeometryExportFormats);
        return true;
    }();
    Q_UNUSED(registered);
}

// What the geometry export's dialog offers.
const QStringList TestModelFilters{"Test Models (*.tsm)", "Packed Test Models (*.tsm.gz)"};

// The texts logged while it lives, passed on to the handler before it.
class LoggedLines
{
public:
    LoggedLines() { s_previous = qInstallMessageHandler(&LoggedLines::Note); }
    ~LoggedLines()
    {
        qInstallMessageHandler(s_previous);
        s_lines.clear();
    }
    static const QStringList& Lines() { return s_lines; }

private:
    static void Note(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        s_lines.append(text);
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_lines;
};

// Returns once every event posted so far, a zero-delay timer's included, has been handled.
void TurnEventLoop()
{
    bool turned = false;
    QTimer::singleShot(0, [&turned] { turned = true; });
    ASSERT_TRUE(WaitUntil([&] { return turned; }));
}

class MainWidgetExportWithoutSaverTest : public DocumentsFixture
{
protected:
    // No case reads the lighting, the floor or the view's pictures.
    MainWidgetExportWithoutSaverTest() { m_bLightDocuments = true; }
};

class MainWidgetExportTest : public DocumentsFixture
{
protected:
    // No case reads the lighting, the floor or the view's pictures.
    MainWidgetExportTest() { m_bLightDocuments = true; }

    IModelSaversRegistry* Savers() const { return m_pContext->GetModelSaversRegistry(); }

    void SetUp() override
    {
        DocumentsFixture::SetUp();
        RegisterTestModels(Savers());
        TestModelSaver::fails = false;
    }

    // What a copy must leave of the document: its tab, file, undo history and modified mark.
    struct sDocumentState
    {
        QString title;
        QString filePath;
        QString coreFileName;
        int undoCount;
        int undoIndex;
        bool modified;
        bool operator==(const sDocumentState& other) const
        {
            return title == other.title && filePath == other.filePath && coreFileName == other.coreFileName &&
                   undoCount == other.undoCount && undoIndex == other.undoIndex && modified == other.modified;
        }
    };
    sDocumentState State(DocumentTab* tab) const
    {
        QUndoStack* stack = tab->GetScene()->GetUndoStack();
        return {tab->GetTitle(), tab->GetFilePath(), tab->GetDocument()->GetFileName(),
                stack->count(),  stack->index(),     m_pWindow->isWindowModified()};
    }

    // The document's background shows the picture, and its environment no picture, so that it names one file.
    static void UsePicture(DocumentTab* tab, const QString& picture)
    {
        ISceneProperties& properties = *tab->GetScene()->GetProperties();
        properties.GetEnvironmentColorParameter()->GetTexture()->GetFileNameParameter()->SetValue(QString());
        properties.GetBackgroundColorParameter()->GetTexture()->GetFileNameParameter()->SetValue(picture);
    }
};

} // namespace

// First in this file: the later tests register formats, which stay for the process.
TEST_F(MainWidgetExportWithoutSaverTest, ExportWithoutAModelSaverAsksNothingLogsNothingAndChangesNothing)
{
    if (!m_pContext->GetModelSaversRegistry()->GetSavers(IModelSaversRegistry::GeometryExportFormats).isEmpty()) {
        GTEST_SKIP() << "a model saver was registered earlier in this process";
    }
    DocumentTab* tab = OpenChanged("a/house.mivoScene", "Changed");
    ASSERT_NE(tab, nullptr);
    const QStringList files = QDir(Path("a")).entryList(QDir::Files);
    ModalAnswers answers;
    QStringList lines;
    {
        LoggedLines logged;
        Action("Export Geometry...")->trigger();
        lines = logged.Lines();
    }
    TurnEventLoop();

    EXPECT_EQ(lines, QStringList());
    EXPECT_TRUE(answers.Shown().empty());
    EXPECT_EQ(QDir(Path("a")).entryList(QDir::Files), files);
    EXPECT_EQ(UndoSteps(tab), 1);
    EXPECT_TRUE(m_pWindow->isWindowModified());
}

TEST_F(MainWidgetExportTest, ExportProposesTheDocumentsNameAndWritesACopyThatLeavesTheDocumentAsItWas)
{
    DocumentTab* tab = OpenChanged("a/house.v2.mivoScene", "Changed");
    ASSERT_NE(tab, nullptr);
    const sDocumentState before = State(tab);
    ASSERT_TRUE(before.modified);
    const QString copy = Path("a/house.tsm");
    ModalAnswers answers({ModalAnswers::Choose(copy)});

    Action("Export Geometry...")->trigger();
    TurnEventLoop();

    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].caption, "Export");
    EXPECT_EQ(answers.Shown()[0].nameFilters, TestModelFilters);
    EXPECT_EQ(QDir(answers.Shown()[0].folder).canonicalPath(), QDir(Path("a")).canonicalPath());
    EXPECT_EQ(answers.Shown()[0].fileName, "house");
    EXPECT_EQ(Contents(copy), QByteArray("Changed\nhouse.v2\nhouse.v2 mesh"));
    EXPECT_EQ(State(tab), before);
    EXPECT_EQ(tab->GetPendingSave(), nullptr);
}

// The dialog opens in the folder last chosen with its formats, with an empty name.
TEST_F(MainWidgetExportTest, AnUnsavedDocumentIsProposedNoName)
{
    const struct
    {
        const char* action;
        const char* caption;
        QStringList filters;
    } rows[] = {{"Export Geometry...", "Export", TestModelFilters},
                {"Collect Resources...", "Save As", {"Mivo Scene Files (*.mivoScene)"}}};
    ASSERT_NE(NewDocument(), nullptr);
    ASSERT_TRUE(QDir().mkpath(Path("last")));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action);
        // The dialog's whole filter text is its folder's key.
        m_pWindow->GetFolderHistory().lock()->SetPath(row.filters.join(";;"), Path("last/earlier.file"));
        ModalAnswers answers({ModalAnswers::Reject()});

        Action(row.action)->trigger();
        TurnEventLoop();

        ASSERT_EQ(answers.Shown().size(), 1u);
        EXPECT_EQ(answers.Shown()[0].caption, row.caption);
        EXPECT_EQ(answers.Shown()[0].nameFilters, row.filters);
        EXPECT_EQ(QDir(answers.Shown()[0].folder).canonicalPath(), QDir(Path("last")).canonicalPath());
        EXPECT_EQ(answers.Shown()[0].fileName, "");
    }
}

// The error is logged at once; its box waits until the slot has returned to the event loop.
TEST_F(MainWidgetExportTest, AFailingSaverIsLoggedThenShownOnceTheSlotHasReturned)
{
    DocumentTab* tab = OpenChanged("a/house.mivoScene", "Changed");
    ASSERT_NE(tab, nullptr);
    const sDocumentState before = State(tab);
    const QString copy = QDir::toNativeSeparators(Path("a/house.tsm"));
    const QString text = FileException(copy, "Disk full").GetErrorText();
    TestModelSaver::fails = true;
    ModalAnswers answers({ModalAnswers::Choose(copy), ModalAnswers::Press(QMessageBox::Ok)});

    QStringList lines;
    {
        LoggedLines logged;
        m_pWidget->onExportGeometry();
        lines = logged.Lines();
    }

    EXPECT_EQ(answers.Shown().size(), 1u);
    EXPECT_TRUE(lines.contains("Getting error: " + text)) << lines.join('\n').toStdString();
    ASSERT_TRUE(WaitUntil([&] { return answers.Shown().size() == 2; }));
    EXPECT_EQ(answers.Shown()[1].caption, "Mivo");
    EXPECT_EQ(answers.Shown()[1].text, "Error exporting file\n\n" + text);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(State(tab), before);
}

TEST_F(MainWidgetExportTest, CollectResourcesWritesTheSceneWithItsPictureAndAFailedCopyIsShownOnce)
{
    const struct
    {
        const char* name;
        bool pictureKept;
        // A file of the user's already in the folder under the picture's name, which must stay.
        const char* theirs;
        const char* copyName;
    } rows[] = {{"copied", true, nullptr, "wall.png"},
                {"picture gone", false, nullptr, nullptr},
                {"another wall.png there", true, "theirs", "wall-1.png"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString picture = Path("pictures/wall.png");
        ASSERT_TRUE(QDir().mkpath(Path("pictures")));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(picture));
        const QByteArray pictureBytes = Contents(picture);
        DocumentTab* tab = OpenChanged("a/house.mivoScene", "Changed");
        ASSERT_NE(tab, nullptr);
        UsePicture(tab, picture);
        ITexture* background = tab->GetScene()->GetProperties()->GetBackgroundColorParameter()->GetTexture();
        const QString reference = background->GetFileNameParameter()->GetValue();
        if (!row.pictureKept) {
            ASSERT_TRUE(QFile::remove(picture));
        }
        const sDocumentState before = State(tab);
        const QString folder = Path(QStringLiteral("out %1").arg(row.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        if (row.theirs) {
            QFile file(folder + "/wall.png");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.theirs);
        }
        ModalAnswers answers({ModalAnswers::Choose(folder + "/copy.mivoScene"), ModalAnswers::Press(QMessageBox::Ok)});

        Action("Collect Resources...")->trigger();
        TurnEventLoop();

        EXPECT_EQ(SceneNodeNames(folder + "/copy.mivoScene"), QStringList({"Changed", "house", "house mesh"}));
        if (row.pictureKept) {
            ASSERT_EQ(answers.Shown().size(), 1u);
            EXPECT_EQ(Contents(folder + "/" + row.copyName), pictureBytes);
            if (row.theirs) {
                EXPECT_EQ(Contents(folder + "/wall.png"), row.theirs);
            }
            // The copy refers to the picture under the name it was written with.
            DocumentTab* copy = Open(folder + "/copy.mivoScene", false);
            ASSERT_NE(copy, nullptr);
            ITexture* copied = copy->GetScene()->GetProperties()->GetBackgroundColorParameter()->GetTexture();
            EXPECT_EQ(QFileInfo(copied->GetFileNameParameter()->GetValue()).fileName(), row.copyName);
            m_pWidget->activateTab(tab->GetUuid());
        } else {
            ASSERT_EQ(answers.Shown().size(), 2u);
            EXPECT_TRUE(answers.Shown()[1].text.startsWith("Error collecting resources\n\nSource file '"))
                << answers.Shown()[1].text.toStdString();
            EXPECT_TRUE(answers.Shown()[1].text.contains("wall.png")) << answers.Shown()[1].text.toStdString();
        }
        EXPECT_EQ(State(tab), before);
        EXPECT_EQ(background->GetFileNameParameter()->GetValue(), reference);
        StartAfresh();
    }
}

TEST_F(MainWidgetExportTest, ARefusingCoreInstanceIsShownWithItsWholeText)
{
    const struct
    {
        const char* name;
        bool pendingSave;
        const char* format; // chosen in the dialog before the name is typed
        const char* typed;
        const char* copy;
        const char* error;
    } rows[] = {
        {"pending save", true, "Test Models (*.tsm)", "a/out.tsm", "a/out.tsm",
         "Error loading 'out.tsm': Another load or save is in progress"},
        {"unsupported suffix", false, "Packed Test Models (*.tsm.gz)", "a/out", "a/out.tsm.gz",
         "Error loading 'out.tsm.gz': Format is not supported"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DocumentTab* tab = OpenChanged("a/house.mivoScene", "Saved");
        ASSERT_NE(tab, nullptr);
        const QString target = tab->GetFilePath();
        std::atomic<bool> held{false};
        std::atomic<bool>* release = nullptr;
        bool saved = !row.pendingSave;
        if (row.pendingSave) {
            release = &HoldSave(tab, held);
            // Queued after the widget's own handler of the same signal.
            QObject::connect(tab->GetDocument(), &ICoreInstance::sceneSavingDone, m_pWidget,
                             [&saved] { saved = true; });
            ASSERT_TRUE(m_pWidget->saveFile(target, false));
            ASSERT_TRUE(WaitUntil([&] { return held.load(); }));
        }
        const ModalAnswers::Answer choose = ModalAnswers::Choose(Path(row.typed));
        const QString format = QLatin1String(row.format);
        ModalAnswers answers({[&](QWidget* widget) {
                                  if (auto* dialog = qobject_cast<QFileDialog*>(widget))
                                      dialog->selectNameFilter(format);
                                  choose(widget);
                              },
                              ModalAnswers::Press(QMessageBox::Ok)});

        m_pWidget->onExportGeometry();
        EXPECT_EQ(answers.Shown().size(), 1u);
        if (release)
            *release = true;
        ASSERT_TRUE(WaitUntil([&] { return answers.Shown().size() == 2 && saved; }));

        EXPECT_EQ(answers.Shown()[1].text, QStringLiteral("Error exporting file\n\n") + row.error);
        EXPECT_FALSE(QFileInfo::exists(Path(row.copy)));
        if (row.pendingSave) {
            EXPECT_EQ(SceneNodeNames(target), QStringList({"Saved", "house", "house mesh"}));
            EXPECT_EQ(tab->GetPendingSave(), nullptr);
            EXPECT_EQ(UndoSteps(tab), 0);
        }
        StartAfresh();
    }
}

#include "MainWidgetExportTest.moc"
