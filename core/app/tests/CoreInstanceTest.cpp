/*
 * Drives loading, importing and saving of a document with test formats whose steps and outcome are
 * scripted, and checks the signals, messages, scene locks and contents that result. The work runs
 * on a worker thread. A test therefore waits in the call itself, or calls WaitUntilIdle before it
 * looks at the result, or holds the worker at a scripted point to act in the middle. The scripts
 * and the hook of the job are static, so they are shared by all documents and keep their values
 * until they are set again.
 */
#include "app/CoreInstance.h"

#include "CoreTestFormats.h"
#include "DocumentEvents.h"
#include "TestFiles.h"
#include "QtPrinters.h"

#include "app/Application.h"
#include "scene/Scene.h"

#include "Exceptions.h"
#include "INode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

Application& App()
{
    return *qobject_cast<Application*>(QCoreApplication::instance());
}

// The names of the root's child nodes, in order.
QStringList RootChildren(ICoreInstance& instance)
{
    INode* root = instance.GetScene()->GetRootNode();
    QStringList names;
    for (size_t index = 0; index < root->GetChildCount(SceneElementNode); ++index)
        names.append(root->GetChild(index, SceneElementNode)->GetName());
    return names;
}

// What one complete read of a test file adds to the root; an import into such a document gives the
// list twice.
const QStringList FourSteps{"Step 0", "Step 1", "Step 2", "Step 3"};

// A document whose collected save copies the files the test names, missing and library ones among them.
class CollectingCoreInstance : public CoreInstance
{
public:
    using CoreInstance::CoreInstance;
    // Set by the test before it saves; the document hands it out in place of what the scene really
    // uses.
    QSet<QString> files;

protected:
    QSet<QString> CollectUsedFiles() override { return files; }
};

class CoreInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Init comes first because it replaces the registries to which the test formats are added
        // in the next line.
        App().Init(LoggingModeNowhere);
        RegisterCoreTestFormats(App());
        App().StartPlugins();
        ASSERT_TRUE(m_folder.isValid());
        m_pInstance.reset(qobject_cast<CoreInstance*>(App().CreateCoreInstance()));
        ASSERT_TRUE(m_pInstance);
        Record();
        // Lets the scripted reader ask this document whether to stop. The plain pointer is valid
        // only as long as the document, and a script that is reset as a whole needs the function
        // again.
        TestStepsReader::script.cancelled = [instance = m_pInstance.get()] { return instance->IsLoadCancelled(); };
    }
    void TearDown() override
    {
        // Cleared before the document goes, so that no later load runs into a hook left by a test
        // that ended early.
        DocumentJob::s_beforeAdoptingHook = nullptr;
        // The document goes before its record, which can then still catch what the destructor
        // writes while it waits for a load.
        m_pInstance.reset();
        m_pEvents.reset();
    }

    // A fresh record from now on; the old one goes first, since both replace the message handler.
    void Record()
    {
        m_pEvents.reset();
        m_pEvents = std::make_unique<DocumentEvents>(m_pInstance.get(), &m_pInstance->GetSceneImpl());
    }

    QString Path(const QString& name) const { return QDir::toNativeSeparators(m_folder.filePath(name)); }

    // Until the worker has emitted its last signal.
    void WaitUntilIdle()
    {
        // Looks at both states, so it serves loads and saves alike.
        while (m_pInstance->IsLoading() || m_pInstance->IsSaving())
            QThread::msleep(1);
    }
    static void WaitUntilStepWaits()
    {
        // The flag belongs to the reader and not to one load. A test that waits a second time has
        // to clear it first.
        while (!TestStepsReader::waiting)
            QThread::msleep(1);
    }

    // A finished load of four read steps.
    void LoadFirst()
    {
        // The first flag waits for the end. The second makes it a load that replaces the contents;
        // with false it is an import that adds to them.
        ASSERT_TRUE(m_pInstance->LoadScene(Path("first.teststeps"), {true, true}));
        ASSERT_EQ(RootChildren(*m_pInstance), FourSteps);
    }

    QTemporaryDir m_folder;
    std::unique_ptr<CoreInstance> m_pInstance;
    std::unique_ptr<DocumentEvents> m_pEvents;
};

} // namespace

TEST_F(CoreInstanceTest, ApplicationMakesADocumentOwnedByTheCaller)
{
    // The smart pointer deletes this document at the end of the test, which is how the caller's
    // ownership is put to use.
    std::unique_ptr<ICoreInstance> other(App().CreateCoreInstance());
    ASSERT_TRUE(other);
    EXPECT_NE(other.get(), m_pInstance.get());
    EXPECT_TRUE(other->GetScene());
    EXPECT_EQ(other->GetFileName(), "");
    EXPECT_FALSE(other->IsLoading());
}

TEST_F(CoreInstanceTest, UnwaitedLoadAndImportReportEveryStep)
{
    struct Row
    {
        const char* name;
        bool load;
        const char* verb;
        // The load replaces the four steps of the first file, while the import adds its own four
        // behind them and leaves the file name as it was.
        QStringList children;
        const char* fileName;
    };
    // clang-format off
    const Row rows[] = {
        {"load",   true,  "load",   FourSteps,             "second.teststeps"},
        {"import", false, "import", FourSteps + FourSteps, "first.teststeps"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoadFirst();
        // Starts a new record, so the events of the first load don't count.
        Record();

        const QString path = Path("second.teststeps");
        // True means here that the load was started, not that it has been completed.
        EXPECT_TRUE(m_pInstance->LoadScene(path, {false, row.load}));
        m_pEvents->Mark("returned");
        WaitUntilIdle();

        // The mark may fall anywhere among the worker's signals, so the pattern lets through every
        // entry except exactly "returned" and leaves a fixed order to compare.
        EXPECT_EQ(m_pEvents->Signals().filter(QRegularExpression("^(?!returned$)")),
                  (QStringList{"beginProgress Loading file", "updateProgress 0", "updateProgress 0.25",
                               "updateProgress 0.5", "updateProgress 0.75", "updateProgress 1", "endProgress",
                               "sceneLoadingDone"}));
        const QStringList all = m_pEvents->All();
        // The place of this entry is also that of the first lock of any shape, so nothing was
        // locked before it. The next line shows that the lock was taken before the call returned.
        EXPECT_EQ(all.indexOf("sceneLock 9 1"), all.indexOf(QRegularExpression("sceneLock .*")));
        EXPECT_LT(all.indexOf("sceneLock 9 1"), all.indexOf("returned"));
        const QStringList messages = m_pEvents->Messages();
        EXPECT_EQ(messages.mid(0, 2), (QStringList{QString("INFO Core is about to %1 scene:  %2").arg(row.verb, path),
                                                   "INFO Loading started"}));
        EXPECT_EQ(messages.last(), "INFO Loading is done");
        EXPECT_EQ(RootChildren(*m_pInstance), row.children);
        EXPECT_EQ(m_pInstance->GetFileName(), Path(row.fileName));
        // Zero means that the hold taken at the start was given back once the load was over.
        EXPECT_EQ(m_pInstance->GetSceneImpl().GetLockCount(), 0);
    }
}

TEST_F(CoreInstanceTest, WaitedLoadReportsNoBeginOrEndAndReturnsTrue)
{
    const QString path = Path("scene.teststeps");
    EXPECT_TRUE(m_pInstance->LoadScene(path, {true, true}));
    m_pEvents->Mark("returned");

    // The caller is blocked, so neither beginProgress nor endProgress is sent. The mark comes
    // last: every signal has gone out before the call returns.
    EXPECT_EQ(m_pEvents->Signals(),
              (QStringList{"updateProgress 0", "updateProgress 0.25", "updateProgress 0.5", "updateProgress 0.75",
                           "updateProgress 1", "sceneLoadingDone", "returned"}));
    EXPECT_EQ(m_pEvents->Messages(),
              (QStringList{"INFO Core is about to load scene:  " + path, "INFO Loading started",
                           "INFO Waiting for the scene to be loaded...", "INFO Loading is done"}));
    EXPECT_EQ(m_pInstance->GetFileName(), path);
    EXPECT_FALSE(m_pInstance->IsLoading());
}

// A cancel after the check keeps what was read, and a load then leaves the document without a file name.
TEST_F(CoreInstanceTest, CancelInTheSecondStepEndsWithAnEmptyError)
{
    for (const bool wait : {false, true}) {
        SCOPED_TRACE(wait ? "waited" : "unwaited");
        LoadFirst();
        // Left true by the round before, the flag would let the canceller act before the step
        // waits.
        TestStepsReader::waiting = false;
        // Index 1 is the second step, so one step has been read in full when the cancel arrives.
        TestStepsReader::script.steps[1] = TestStepWaitsForCancel;
        Record();

        // A waited load blocks this thread, so another one cancels; the instance allows it.
        std::thread canceller([this] {
            WaitUntilStepWaits();
            m_pInstance->CancelProgress();
        });
        const bool result = m_pInstance->LoadScene(Path("second.teststeps"), {wait, true});
        // The thread uses the fixture and must be over before the test goes on to change the
        // script.
        canceller.join();
        WaitUntilIdle();
        TestStepsReader::script.steps[1] = TestStepReads;

        // An unwaited call has returned true long before the cancel; a waited one knows the
        // outcome and returns false.
        EXPECT_EQ(result, !wait);
        // The waiting step reads, sees the cancel and ends; no further step runs.
        QStringList expected{"updateProgress 0", "WARNING Cancelling current progress", "updateProgress 0.25",
                             "updateProgress 1"};
        if (!wait)
            expected += "endProgress";
        expected += QStringList{"WARNING Loading has been canceled, file has not been loaded", "sceneLoadingError "};
        // Signals and warnings are taken from the one common record, so the place of the cancel
        // between the progress values 0 and 0.25 is checked too.
        QStringList seen = m_pEvents->All().filter(
            QRegularExpression("^(updateProgress|endProgress|scene(Loading|Saving)|WARNING|ERROR)"));
        EXPECT_EQ(seen, expected);
        // The cancelled step has still added its node, while the third and fourth were not
        // started.
        EXPECT_EQ(RootChildren(*m_pInstance), (QStringList{"Step 0", "Step 1"}));
        EXPECT_EQ(m_pInstance->GetFileName(), "");
        EXPECT_EQ(m_pInstance->GetSceneImpl().GetLockCount(), 0);
    }
}

TEST_F(CoreInstanceTest, ThrowingStepEndsWithItsErrorAndReleasesTheScene)
{
    struct Row
    {
        const char* name;
        eTestStep step;
        const char* error;
    };
    // clang-format off
    const Row rows[] = {
        {"exception", TestStepThrowsException, "Step 2 failed."},
        {"badAlloc",  TestStepThrowsBadAlloc,  "std::bad_alloc"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoadFirst();
        // The third step throws, so the last progress is the 0.25 of the second one. Neither 0.5
        // nor the closing 1 may appear.
        TestStepsReader::script.steps[2] = row.step;
        Record();

        EXPECT_TRUE(m_pInstance->LoadScene(Path("second.teststeps"), {false, true}));
        WaitUntilIdle();

        EXPECT_EQ(m_pEvents->Signals(),
                  (QStringList{"beginProgress Loading file", "updateProgress 0", "updateProgress 0.25", "endProgress",
                               "sceneLoadingError " + QString(row.error)}));
        EXPECT_TRUE(m_pEvents->Messages().contains("ERROR " + QString(row.error)));
        EXPECT_EQ(m_pInstance->GetSceneImpl().GetLockCount(), 0);
        SceneMutex& mutex = m_pInstance->GetSceneImpl().GetSceneMutex();
        // Tries the lock instead of waiting for it, so a hold left behind gives a failure and not
        // a test that hangs.
        const bool free = mutex.try_lock();
        EXPECT_TRUE(free) << "the worker still holds the scene";
        // Locking the scene below would block for good if the worker still held it.
        if (!free)
            continue;
        mutex.unlock();
        m_pInstance->GetSceneImpl().LockScene(SceneModificationCamera);
        m_pInstance->GetSceneImpl().UnlockScene(SceneModificationCamera);

        // The same failure, waited, after a good load.
        TestStepsReader::script.steps[2] = TestStepReads;
        // Needs the third step to read again, since LoadFirst asserts a complete load.
        LoadFirst();
        TestStepsReader::script.steps[2] = row.step;
        EXPECT_FALSE(m_pInstance->LoadScene(Path("second.teststeps"), {true, true}));
        // Put back for the next row, which starts with a good load.
        TestStepsReader::script.steps[2] = TestStepReads;
    }
}

// A file refused by the reader's check leaves the document as it was. A load failing after it leaves an empty,
// untitled document, so that no save writes part of the file over it; an import keeps what was read as its step.
TEST_F(CoreInstanceTest, FailureKeepsTheDocumentUntilTheCheckHasPassed)
{
    struct Row
    {
        const char* name;
        bool load;
        bool checkFails;
        QStringList children;
        const char* fileName;
    };
    const QStringList twoSteps{"Step 0", "Step 1"};
    // clang-format off
    const Row rows[] = {
        {"loadCheck",   true,  true,  FourSteps,            "first.teststeps"},
        {"importCheck", false, true,  FourSteps,            "first.teststeps"},
        {"loadStep",    true,  false, {},                   ""},
        {"importStep",  false, false, FourSteps + twoSteps, "first.teststeps"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoadFirst();
        TestStepsReader::script.checkFails = row.checkFails;
        // If the check is to fail, all steps read normally, so the error can come from nothing but
        // the check.
        TestStepsReader::script.steps[2] = row.checkFails ? TestStepReads : TestStepThrowsException;
        QSignalSpy errors(m_pInstance.get(), &ICoreInstance::sceneLoadingError);

        // A waited load that fails while running returns false and sends its error as a signal; it
        // doesn't throw, unlike the refusals tested below.
        EXPECT_FALSE(m_pInstance->LoadScene(Path("second.teststeps"), {true, row.load}));

        ASSERT_EQ(errors.count(), 1);
        // The error of the check is put into a sentence with the file's name, while that of a step
        // arrives unchanged.
        EXPECT_EQ(errors[0][0].toString(),
                  row.checkFails ? "Error loading 'second.teststeps': Invalid test file." : "Step 2 failed.");
        EXPECT_EQ(RootChildren(*m_pInstance), row.children);
        // An empty name is handled apart, because Path would turn it into the path of the folder.
        EXPECT_EQ(m_pInstance->GetFileName(), *row.fileName ? Path(row.fileName) : QString());
        TestStepsReader::script = {};
        // The reset one line above has also removed the function that answers for the cancel, so
        // it is set again for the next row.
        TestStepsReader::script.cancelled = [instance = m_pInstance.get()] { return instance->IsLoadCancelled(); };
    }
}

TEST_F(CoreInstanceTest, UnsupportedFileIsRefusedBeforeAnythingChanges)
{
    LoadFirst();
    Record();

    // The format is looked at within the call, so the error is thrown on the caller's thread, and
    // that for an unwaited import as well.
    EXPECT_EQ(ErrorText([&] {
                  m_pInstance->LoadScene(Path("x.xyz"), {true, true});
              }),
              "Error loading 'x.xyz': Format is not supported");
    try {
        m_pInstance->LoadScene(Path("x.xyz"), {false, false});
        ADD_FAILURE() << "nothing thrown";
    } catch (const LoadingException&) {
    }
    // No signal, no lock, and the same nodes and name as before: the refusal comes before the
    // document is touched.
    EXPECT_EQ(m_pEvents->Signals(), QStringList());
    EXPECT_EQ(m_pEvents->All().filter("sceneLock"), QStringList());
    EXPECT_EQ(RootChildren(*m_pInstance), FourSteps);
    EXPECT_EQ(m_pInstance->GetFileName(), Path("first.teststeps"));
    EXPECT_FALSE(m_pInstance->IsLoading());
}

TEST_F(CoreInstanceTest, SecondLoadOrSaveWhileOneRunsIsRefused)
{
    // Holds the worker in the second step, so the first load is certain to be running during both
    // refused calls.
    TestStepsReader::script.steps[1] = TestStepWaitsForCancel;
    ASSERT_TRUE(m_pInstance->LoadScene(Path("first.teststeps"), {false, true}));
    WaitUntilStepWaits();

    EXPECT_EQ(ErrorText([&] {
                  m_pInstance->LoadScene(Path("other.teststeps"), {false, false});
              }),
              "Error loading 'other.teststeps': Another load or save is in progress");
    EXPECT_EQ(ErrorText([&] { m_pInstance->SaveScene(Path("Scene.testsave"), {}); }),
              "Error loading 'Scene.testsave': Another load or save is in progress");
    // The one hold left is that of the running load.
    EXPECT_EQ(m_pInstance->GetSceneImpl().GetLockCount(), 1) << "the refused calls took no lock";
    // The step waits for this; without it the load wouldn't end.
    m_pInstance->CancelProgress();
    WaitUntilIdle();
    // The single entry belongs to the cancelled load: the refused calls threw and sent no signal
    // of their own.
    EXPECT_EQ(m_pEvents->Signals().filter("sceneLoading"), QStringList{"sceneLoadingError "});
}

TEST_F(CoreInstanceTest, DestroyingTheDocumentDuringALoadWaitsForIt)
{
    TestStepsReader::script.steps[1] = TestStepWaitsForCancel;
    ASSERT_TRUE(m_pInstance->LoadScene(Path("first.teststeps"), {false, true}));
    WaitUntilStepWaits();

    // The test doesn't cancel. The destructor has to make the waiting step end and stay until the
    // worker is done.
    m_pInstance.reset();

    const QStringList warnings = m_pEvents->Messages().filter(QRegularExpression("^WARNING "));
    // The order shows the wait: the cancelled load reports its end between the two messages of the
    // destructor.
    EXPECT_EQ(warnings, (QStringList{"WARNING Loading is still running, let's wait",
                                     "WARNING Loading has been canceled, file has not been loaded",
                                     "WARNING Loading is done, can delete renderer now"}));
    EXPECT_EQ(m_pEvents->Signals().last(), "sceneLoadingError ");
}

TEST_F(CoreInstanceTest, WriterProgressFillsNinetyPercentAndIsLogged)
{
    TestProgressWriter::script.progress = {0.25f, 0.5f, 0.75f, 1.0f};
    const QString path = Path("Scene.testsave");

    // With all flags off the save isn't waited for, copies no files and leaves the document
    // without a name.
    m_pInstance->SaveScene(path, {});
    WaitUntilIdle();

    // The writer's own values are scaled by 0.9: 0.25 becomes 0.225 and 1.0 becomes 0.9. One more
    // 0.9 follows before the closing 1, and the log below has no line of its own for it.
    EXPECT_EQ(m_pEvents->Signals(),
              (QStringList{"beginProgress Saving file", "updateProgress 0.225", "updateProgress 0.45",
                           "updateProgress 0.675", "updateProgress 0.9", "updateProgress 0.9", "updateProgress 1",
                           "endProgress", "sceneSavingDone"}));
    EXPECT_EQ(m_pEvents->Messages(),
              (QStringList{"INFO Start saving " + path, "INFO Saving: 22.5%", "INFO Saving: 45.0%",
                           "INFO Saving: 67.5%", "INFO Saving: 90.0%", "INFO File has been saved"}));
    // The snapshots' stored flags are brought up to date under their own lock before the writer's hold.
    const QStringList locks = m_pEvents->All().filter("sceneLock");
    // Asking with value gives an empty string if too few locks were recorded, so the test fails
    // without reading past the list.
    EXPECT_EQ(locks.value(0), "sceneLock 12 1");
    EXPECT_EQ(locks.value(1), "sceneLock 10 1");
    EXPECT_EQ(m_pInstance->GetSceneImpl().GetLockCount(), 0);
    EXPECT_EQ(m_pInstance->GetFileName(), "") << "only setFileName names the document";

    m_pInstance->SaveScene(path, {true, false, true});
    EXPECT_EQ(m_pInstance->GetFileName(), path);
    EXPECT_TRUE(m_pEvents->Messages().contains("INFO Waiting for the scene to be saved..."));
}

TEST_F(CoreInstanceTest, LockFromAnotherThreadWaitsForTheWriter)
{
    Scene& scene = m_pInstance->GetSceneImpl();
    std::atomic<bool> locked{false};
    // Starts as true so that the test also fails if the writer never gets to run the function
    // below.
    std::atomic<bool> lockedWhileWriting{true};
    std::thread editor;
    // Runs while the scene is held for writing, and starts the editor just then, so its lock is
    // sure to meet the hold.
    TestProgressWriter::script.whileSaving = [&] {
        editor = std::thread([&] {
            scene.LockScene(SceneModificationCamera);
            locked = true;
            scene.UnlockScene(SceneModificationCamera);
        });
        // The editor has reached its wait; it must still be waiting when the writer returns.
        while (scene.GetSceneMutex().WaitingWriters() == 0)
            std::this_thread::yield();
        // Still false if the editor is stuck in its lock, which the loop above has made sure it
        // has reached.
        lockedWhileWriting = locked.load();
    };

    m_pInstance->SaveScene(Path("Scene.testsave"), {true, false, false});
    // The editor gets its lock once the save has let go of the scene, so it can still be running
    // after SaveScene has returned.
    editor.join();

    EXPECT_FALSE(lockedWhileWriting);
    EXPECT_TRUE(locked);
    EXPECT_EQ(scene.GetLockCount(), 0);
}

// Between the call and the worker's adoption of the hold, the caller's thread may not slip an edit in: its lock
// waits for the whole load, as every other thread's does.
TEST_F(CoreInstanceTest, LockOnTheCallersThreadWaitsForTheWholeLoad)
{
    // Static so that the hook can use it without a capture. It is initialised once for the whole
    // program run, which is why the next line sets it again.
    static std::atomic<bool> release{false};
    release = false;
    // Stops the worker before it takes over the hold of the calling thread, which keeps the
    // critical moment open as long as the test needs.
    DocumentJob::s_beforeAdoptingHook = [] {
        while (!release)
            std::this_thread::yield();
    };
    ASSERT_TRUE(m_pInstance->LoadScene(Path("first.teststeps"), {false, true}));
    Scene& scene = m_pInstance->GetSceneImpl();
    std::atomic<bool> lockReturned{false};
    // A thread of its own has to let the worker go on, because this one is about to block in
    // LockScene.
    std::thread releaser([&] {
        // The worker goes on once this thread's lock waits (or, were it not to wait, once it has returned).
        while (scene.GetSceneMutex().WaitingWriters() == 0 && !lockReturned)
            std::this_thread::yield();
        release = true;
    });

    scene.LockScene(SceneModificationCamera);
    lockReturned = true;
    // Read while the lock is held, so the list is what the scene contained when the lock returned:
    // had it come too early, steps would be missing.
    const QStringList children = RootChildren(*m_pInstance);
    scene.UnlockScene(SceneModificationCamera);
    releaser.join();
    DocumentJob::s_beforeAdoptingHook = nullptr;
    WaitUntilIdle();

    EXPECT_EQ(children, FourSteps) << "the lock returned before the worker had read the file";
    EXPECT_EQ(scene.GetLockCount(), 0);
}

TEST_F(CoreInstanceTest, FailedSaveReachesTheCallerWithItsError)
{
    struct Row
    {
        const char* name;
        eWriterOutcome outcome;
        // The text is the same for the signal, the log and the exception. A writer that just
        // returns false has none, so one is made from the path.
        QString error;
    };
    const QString path = Path("Scene.testsave");
    // clang-format off
    const Row rows[] = {
        {"fileException", WriterThrowsFileException, "Disk full\nFile: " + path},
        {"badAlloc",      WriterThrowsBadAlloc,      "std::bad_alloc"},
        {"false",         WriterReturnsFalse,        "Unable to save '" + path + "'"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestProgressWriter::script.outcome = row.outcome;
        Record();

        // Nobody waits for this save, so the error arrives as a signal and a log line; the call
        // itself doesn't throw.
        m_pInstance->SaveScene(path, {});
        WaitUntilIdle();
        EXPECT_EQ(m_pEvents->Signals(),
                  (QStringList{"beginProgress Saving file", "endProgress", "sceneSavingError " + row.error}));
        EXPECT_TRUE(m_pEvents->Messages().contains("ERROR " + row.error));

        // The same failure with a waiting caller, who gets the text as an exception.
        EXPECT_EQ(ErrorText([&] { m_pInstance->SaveScene(path, {true, false, false}); }), row.error);
        EXPECT_EQ(m_pInstance->GetSceneImpl().GetLockCount(), 0);
    }
    // The writer's own exception class reaches the waiting caller.
    TestProgressWriter::script.outcome = WriterThrowsFileException;
    EXPECT_THROW(m_pInstance->SaveScene(path, {true, false, false}), FileException);
}

TEST_F(CoreInstanceTest, UnsupportedSaveTargetKeepsTheFileName)
{
    LoadFirst();
    Record();

    EXPECT_EQ(ErrorText([&] {
                  // The third flag asks for the document to take the new name, and the refusal has
                  // to come before that.
                  m_pInstance->SaveScene(Path("Scene.xyz"), {true, false, true});
              }),
              "Error loading 'Scene.xyz': Format is not supported");
    EXPECT_EQ(m_pInstance->GetFileName(), Path("first.teststeps"));
    // The whole record is empty: no message, lock or signal came from the refused save.
    EXPECT_EQ(m_pEvents->All(), QStringList());
}

TEST_F(CoreInstanceTest, CollectedSaveCopiesEachFileUnderAUniqueName)
{
    ASSERT_TRUE(QDir(m_folder.path()).mkpath("a") && QDir(m_folder.path()).mkpath("b") &&
                QDir(m_folder.path()).mkpath("out"));
    WriteFile(Path("a/tex.png"), "first");
    WriteFile(Path("b/tex.png"), "second");
    // This used file is already in the target folder, so its source and its copy are the same path
    // and its contents must survive.
    WriteFile(Path("out/own.png"), "in place");
    const QString missing = Path("a/missing.png");
    const QString missingError = "Source file '" + missing +
                                 "' does not exist, so cannot be copied. Use Tools->Resource Manager in the main "
                                 "menu to fix that.";
    // A short library path names a file of the resources folder.
    const QString libraryName = QString("core-instance-test-%1.png").arg(QCoreApplication::applicationPid());
    const QString libraryFile = QDir(QCoreApplication::applicationDirPath()).filePath(libraryName);
    WriteFile(libraryFile, "library");

    for (const bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "waited" : "unwaited");
        CollectingCoreInstance instance(&App());
        // Five files, of which one doesn't exist: that leaves the four "OK" messages counted
        // below.
        instance.files = {Path("a/tex.png"), Path("b/tex.png"), Path("out/own.png"), missing, "mivo:///" + libraryName};
        DocumentEvents events(&instance, &instance.GetSceneImpl());

        const QString error = ErrorText([&] { instance.SaveScene(Path("out/Scene.testsave"), {wait, true, false}); });
        while (instance.IsSaving())
            QThread::msleep(1);

        // An unwaited save has nobody to throw to, so ErrorText gives its text for a call without
        // an exception, and the error shows up in the last signal.
        EXPECT_EQ(error, wait ? missingError : "nothing thrown");
        EXPECT_EQ(ReadFile(Path("out/tex.png")), "first");
        EXPECT_EQ(ReadFile(Path("out/tex-1.png")), "second");
        EXPECT_EQ(ReadFile(Path("out/own.png")), "in place");
        EXPECT_EQ(ReadFile(Path("out/" + libraryName)), "library");
        const QStringList messages = events.Messages();
        const QString ownPath = Path("out/own.png");
        // Both places of the pattern are filled by the one argument, as the file is "copied" to
        // its own path.
        const int own = messages.indexOf(QString("INFO About to copy '%1' to '%1'").arg(ownPath));
        ASSERT_GE(own, 0) << messages.join('\n').toStdString();
        EXPECT_EQ(messages.value(own + 1), "INFO   - OK");
        EXPECT_TRUE(messages.contains("ERROR   - ERROR: " + missingError));
        EXPECT_EQ(messages.filter("  - OK").size(), 4);
        // The scene was written, but with a failed copy the save counts as failed and ends with
        // sceneSavingError.
        EXPECT_FALSE(messages.contains("INFO File has been saved"));
        const QStringList expectedEnd =
            wait ? QStringList{"updateProgress 1", "sceneSavingError " + missingError}
                 : QStringList{"updateProgress 1", "endProgress", "sceneSavingError " + missingError};
        const QStringList signalsSeen = events.Signals();
        EXPECT_EQ(signalsSeen.mid(signalsSeen.size() - expectedEnd.size()), expectedEnd);
        // Takes the copies away so that the second round has to make them again. The file own.png
        // stays, as it is a source and not a copy.
        for (const char* name : {"tex.png", "tex-1.png"})
            QFile::remove(Path(QString("out/") + name));
        QFile::remove(Path("out/" + libraryName));
    }
    QFile::remove(libraryFile);
}

// The folder the copies go to may hold the user's own files of the same names.
TEST_F(CoreInstanceTest, CollectedSaveNeverReplacesAFileOfTheFolder)
{
    ASSERT_TRUE(QDir(m_folder.path()).mkpath("a") && QDir(m_folder.path()).mkpath("out"));
    // The three files stand for the three cases: a taken name with other contents, a name taken
    // but for its case, and a taken name with equal contents.
    WriteFile(Path("a/logo.png"), "ours");
    WriteFile(Path("a/Case.png"), "ours too");
    WriteFile(Path("a/same.png"), "same");
    WriteFile(Path("out/logo.png"), "theirs");
    WriteFile(Path("out/case.png"), "theirs too");
    WriteFile(Path("out/same.png"), "same");
    CollectingCoreInstance instance(&App());
    instance.files = {Path("a/logo.png"), Path("a/Case.png"), Path("a/same.png")};

    // A clash of names is no error: the waited save ends without an exception.
    EXPECT_EQ(ErrorText([&] {
                  instance.SaveScene(Path("out/Scene.testsave"), {true, true, false});
              }),
              "nothing thrown");

    EXPECT_EQ(ReadFile(Path("out/logo.png")), "theirs");
    EXPECT_EQ(ReadFile(Path("out/logo-1.png")), "ours");
    // Names differing only in case clash too: the copies may move to a file system that ignores it.
    EXPECT_EQ(ReadFile(Path("out/case.png")), "theirs too");
    EXPECT_EQ(ReadFile(Path("out/Case-1.png")), "ours too");
    // The same bytes are taken as the copy.
    EXPECT_EQ(QDir(Path("out")).entryList(QDir::Files, QDir::Name),
              QStringList({"Case-1.png", "case.png", "logo-1.png", "logo.png", "same.png"}));
}

TEST_F(CoreInstanceTest, CopyErrorsAreJoinedForTheWaitingCaller)
{
    CollectingCoreInstance instance(&App());
    // Neither file is ever created, so both copies fail and the save has two errors to report.
    instance.files = {Path("gone1.png"), Path("gone2.png")};
    ASSERT_TRUE(QDir(m_folder.path()).mkpath("out"));

    const QString error = ErrorText([&] { instance.SaveScene(Path("out/Scene.testsave"), {true, true, false}); });

    const QString text = "Source file '%1' does not exist, so cannot be copied. Use Tools->Resource Manager in the "
                         "main menu to fix that.";
    // The errors are joined by a line break in the order of the paths. The set they come from has
    // no fixed order, so the save has to sort them for this to hold.
    EXPECT_EQ(error, text.arg(Path("gone1.png")) + "\n" + text.arg(Path("gone2.png")));
}
