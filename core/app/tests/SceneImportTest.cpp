/*
 * Drives scene loading and node pasting from end to end, then checks the undo history, the root's
 * children and the selection. The import tests load a base document, import a second file into it
 * and compare child names before and after undo and redo. They steer the reader through a static
 * script that outlives a single test, so it has to be put back after use. The paste tests save
 * nodes from a separate source document to bytes and read those into another scene.
 */
#include "app/CoreInstance.h"

#include "CoreTestFormats.h"
#include "MeshTestScene.h"
#include "QtPrinters.h"
#include "TestDocument.h"

#include "app/Application.h"
#include "app/scenefile/VelmoraSceneLoader.h"
#include "app/scenefile/VelmoraSceneSaver.h"
#include "scene/Scene.h"
#include "scene/parameters/SceneLockGuard.h"

#include "IMaterialManager.h"
#include "INode.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <set>
#include <thread>

// Importing through the core instance and pasting through the native reader, each as one undo step.

namespace {

// The running QCoreApplication has to be an Application: for any other, or none, the cast gives
// null and there is nothing to dereference.
Application& App()
{
    return *qobject_cast<Application*>(QCoreApplication::instance());
}

// Keeps the child order, so comparing with a list checks order and count as well as names.
QStringList ChildNames(INode& node)
{
    QStringList names;
    for (size_t index = 0; index < node.GetChildCount(SceneElementNode); ++index)
        names.append(node.GetChild(index, SceneElementNode)->GetName());
    return names;
}

// A set, so that it compares with the scene's selection whatever the order of the children.
std::set<ISceneElement*> Children(Node& node)
{
    return std::set<ISceneElement*>(node.GetChildren().begin(), node.GetChildren().end());
}

// What a full read of the script puts under the root. A full import into such a document gives
// FourSteps + FourSteps, eight names with each one twice.
const QStringList FourSteps{"Step 0", "Step 1", "Step 2", "Step 3"};

// What the paste tests copy: a mesh node with a material, a quad at z = 0 and a nested node, and an empty group.
struct sCopySource
{
    sCopySource()
    {
        Node& root = document.GetSceneImpl().GetRoot();
        mesh = AddMeshNode(root, "Mesh");
        // The quad is what Pick at (0, 0) hits after a paste, and its material is the one by which
        // the target's material count grows.
        AddQuad(*mesh, document.GetScene()->GetMaterialManager()->CreateMaterial("Red"), 0.0f,
                eQuadFacing::FrontTowardsEye);
        mesh->CreateChildNode("Nested", SceneElementNode, true);
        group = root.CreateChildNode("Group", SceneElementNode, true);
    }

    // Holds the nodes that mesh and group point to, so both pointers are good only while this
    // struct lives.
    TestDocument document;
    MeshNode* mesh = nullptr;
    INode* group = nullptr;
};

class SceneImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App().Init(LoggingModeNowhere);
        RegisterCoreTestFormats(App());
        App().StartPlugins();
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs and may find
        // m_pInstance null.
        ASSERT_TRUE(m_folder.isValid());
        m_pInstance.reset(qobject_cast<CoreInstance*>(App().CreateCoreInstance()));
        ASSERT_TRUE(m_pInstance);
        // Lets a scripted step see the cancel request. The raw pointer is good only until TearDown
        // destroys the instance, so the script is cleared there too.
        TestStepsReader::script.cancelled = [instance = m_pInstance.get()] { return instance->IsLoadCancelled(); };
    }
    void TearDown() override
    {
        m_pInstance.reset();
        TestStepsReader::script = {};
        TestStepsReader::waiting = false;
    }

    // The tests write no file at these paths; what a load yields is set by the reader's script.
    QString Path(const QString& name) const { return QDir::toNativeSeparators(m_folder.filePath(name)); }
    Scene& DocumentScene() { return m_pInstance->GetSceneImpl(); }
    QUndoStack& Stack() { return *DocumentScene().GetUndoStack(); }
    INode& Root() { return *DocumentScene().GetRootNode(); }

    // A document of four read steps with an empty history.
    void LoadFirst()
    {
        // The first flag waits for the load to end. The second replaces the document and its
        // history; the imports pass false to add to it.
        ASSERT_TRUE(m_pInstance->LoadScene(Path("first.teststeps"), {true, true}));
        ASSERT_EQ(ChildNames(Root()), FourSteps);
        ASSERT_EQ(Stack().count(), 0);
    }
    // Runs this thread's events until the worker's sceneLoadingDone or sceneLoadingError has arrived here, then
    // waits for the job's end, the worker's last act: the signal comes through Qt's event queue, which the thread
    // sanitizer cannot see, and the job's flag orders the worker's reads of the script before the test's next edit.
    void ProcessEventsUntilTheLoadEnded(const bool& ended)
    {
        // The handler that sets the flag runs on this thread from processEvents, so a plain bool
        // is enough. The caller must connect it before starting the load, or the signal can be
        // missed.
        while (!ended) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        // One more round for events queued behind the signal, which also runs when the flag was
        // already set on entry.
        QCoreApplication::processEvents();
        while (m_pInstance->IsLoading())
            QThread::msleep(1);
    }

    QTemporaryDir m_folder;
    std::unique_ptr<CoreInstance> m_pInstance;
};

} // namespace

TEST_F(SceneImportTest, ImportIsOneUndoStepPushedOnTheScenesThread)
{
    for (const bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "waited" : "unwaited");
        LoadFirst();
        // As the connection's context it makes the handler run on this thread, and its end drops
        // the connection before the locals the handler refers to are gone.
        QObject onSceneThread;
        // Stays -1 if the signal never arrives, which no real count can be.
        int countWhenDone = -1;
        bool ended = false;
        QObject::connect(m_pInstance.get(), &ICoreInstance::sceneLoadingDone, &onSceneThread, [&] {
            countWhenDone = Stack().count();
            ended = true;
        });
        std::set<QThread*> pushingThreads;
        // The direct connection runs the lambda on whichever thread changed the stack. A queued
        // one would run it on the stack's own thread and hide a push from the worker.
        const QMetaObject::Connection pushes = QObject::connect(
            &Stack(), &QUndoStack::indexChanged, &Stack(), [&] { pushingThreads.insert(QThread::currentThread()); },
            Qt::DirectConnection);

        EXPECT_TRUE(m_pInstance->LoadScene(Path("second.teststeps"), {wait, false}));
        // Only this thread pushes, and a waited import has pushed before returning.
        EXPECT_EQ(Stack().count(), wait ? 1 : 0);
        ProcessEventsUntilTheLoadEnded(ended);

        // The step is already in the history when listeners hear that the import is done.
        EXPECT_EQ(countWhenDone, 1);
        EXPECT_EQ(Stack().count(), 1);
        EXPECT_EQ(pushingThreads, std::set<QThread*>{QThread::currentThread()});
        EXPECT_EQ(DocumentScene().GetSelectedNodes().size(), 4u) << "the imported nodes";
        Stack().undo();
        EXPECT_EQ(ChildNames(Root()), FourSteps);
        Stack().redo();
        EXPECT_EQ(ChildNames(Root()), FourSteps + FourSteps);
        EXPECT_EQ(DocumentScene().GetLockCount(), 0);
        // The context here is the stack, which outlives this pass, so the connection has to be cut
        // before pushingThreads goes out of scope.
        QObject::disconnect(pushes);
    }
}

// A file the check refuses leaves the history alone; after the check, what was read stays as one step, also
// when a later step fails or the import is cancelled.
TEST_F(SceneImportTest, OnlyAnImportPastTheCheckAddsAStep)
{
    struct Row
    {
        const char* name;
        bool checkFails;
        eTestStep failingStep;
        int failingIndex;
        // The names the import leaves behind the base document's four; empty means that no undo
        // step is expected either.
        QStringList read;
    };
    // A throw at step 2 leaves steps 0 and 1. The cancel arrives during step 1 and leaves the same
    // two, so the step that was waiting still adds its node.
    const QStringList twoSteps{"Step 0", "Step 1"};
    // clang-format off
    const Row rows[] = {
        {"refused by the check", true,  TestStepReads,           0, {}},
        {"failing step",         false, TestStepThrowsException, 2, twoSteps},
        {"cancelled",            false, TestStepWaitsForCancel,  1, twoSteps},
    };
    // clang-format on
    for (const Row& row : rows) {
        for (const bool wait : {true, false}) {
            SCOPED_TRACE(QString("%1, %2").arg(row.name, wait ? "waited" : "unwaited").toStdString());
            // Has to come before the script is changed, because this load goes through the same
            // reader and must succeed.
            LoadFirst();
            TestStepsReader::script.checkFails = row.checkFails;
            TestStepsReader::script.steps[row.failingIndex] = row.failingStep;
            // Still true from an earlier cancelled pass, it would let the canceller act before
            // this import reaches its waiting step.
            TestStepsReader::waiting = false;
            QObject onSceneThread;
            bool ended = false;
            // All three rows end in this signal, the cancelled one included.
            QObject::connect(m_pInstance.get(), &ICoreInstance::sceneLoadingError, &onSceneThread,
                             [&] { ended = true; });
            // Needs its own thread: a waited LoadScene blocks this one until the import ends, and
            // the import does not end before the cancel.
            std::thread canceller([this, &row] {
                if (row.failingStep != TestStepWaitsForCancel)
                    return;
                while (!TestStepsReader::waiting)
                    QThread::msleep(1);
                m_pInstance->CancelProgress();
            });

            const bool result = m_pInstance->LoadScene(Path("second.teststeps"), {wait, false});
            canceller.join();
            ProcessEventsUntilTheLoadEnded(ended);

            // A waited import reports its failure as false; an unwaited one returns true because
            // it has only been started.
            EXPECT_EQ(result, !wait);
            EXPECT_EQ(Stack().count(), row.read.isEmpty() ? 0 : 1);
            EXPECT_EQ(ChildNames(Root()), FourSteps + row.read);
            if (Stack().count() == 1) {
                Stack().undo();
                EXPECT_EQ(ChildNames(Root()), FourSteps);
                Stack().redo();
                EXPECT_EQ(ChildNames(Root()), FourSteps + row.read);
            }
            // Done only after the load has ended, and needed before the next pass, whose LoadFirst
            // reads with the same script.
            TestStepsReader::script.checkFails = false;
            TestStepsReader::script.steps[row.failingIndex] = TestStepReads;
        }
    }
}

// The load empties the document the pending step refers to: the step is pushed first and cleared with the
// history, and its queued push finds nothing left to do.
TEST_F(SceneImportTest, ALoadRightAfterAnUnwaitedImportLeavesNoStepBehind)
{
    LoadFirst();
    ASSERT_TRUE(m_pInstance->LoadScene(Path("second.teststeps"), {false, false}));
    // Waits without processing events, so that the import's push is still queued when the next
    // load begins.
    while (m_pInstance->IsLoading())
        QThread::msleep(1);

    LoadFirst();
    // Delivers the queued push now, after the history was cleared.
    QCoreApplication::processEvents();
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_EQ(ChildNames(Root()), FourSteps);
}

TEST_F(SceneImportTest, PastedNodesBecomeExactlyTheSelection)
{
    const sCopySource source;
    struct Row
    {
        const char* name;
        std::vector<INode*> copied;
    };
    // An empty group has no box to place: the selection must not depend on it.
    const Row rows[] = {{"mesh and group", {source.mesh, source.group}}, {"empty group only", {source.group}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray data = VelmoraSceneSaver().SaveNodes(row.copied);
        TestDocument target;
        Scene& scene = target.GetSceneImpl();
        // Selected beforehand, so the test can tell a replaced selection from an extended one.
        Node* existing = static_cast<Node*>(scene.GetRoot().CreateChildNode("Existing", SceneElementNode, true));
        scene.SetSelection({existing}, SelectionReplace);
        {
            // The reader changes the scene's structure, so it runs under the lock; the braces
            // release it before the results are read.
            SceneLockGuard lock(&scene, SceneModificationStructure);
            VelmoraSceneLoader().LoadNodesFromData(&scene.GetRoot(), &scene, data);
        }

        std::set<ISceneElement*> pasted = Children(scene.GetRoot());
        pasted.erase(existing);
        // Without this count, a paste that added nothing could pass, as an empty set would match
        // an empty selection.
        EXPECT_EQ(pasted.size(), row.copied.size());
        EXPECT_EQ(scene.GetSelection(), pasted);
    }
}

TEST_F(SceneImportTest, PasteThroughTheNativeReaderIsOneStepGivingBackTheSameObjects)
{
    const sCopySource source;
    const QByteArray data = VelmoraSceneSaver().SaveNodes({source.mesh, source.group});

    Scene& scene = DocumentScene();
    Node& root = scene.GetRoot();
    Node* existing = static_cast<Node*>(root.CreateChildNode("Existing", SceneElementNode, true));
    scene.SetSelection({existing}, SelectionReplace);
    // Taken before the paste, so the checks count from whatever materials the scene already has.
    const size_t materials = scene.GetMaterialManager()->GetMaterialCount();

    root.PasteNodes(data);

    // One step in all, so creating and selecting the existing node added none.
    ASSERT_EQ(Stack().count(), 1);
    ASSERT_EQ(ChildNames(root), (QStringList{"Existing", "Mesh", "Group"}));
    // Kept to compare addresses after the redo: equal names would not show whether the same
    // objects came back, which later steps holding pointers to them rely on.
    Node* pastedMesh = root.GetChildren()[1];
    Node* pastedGroup = root.GetChildren()[2];
    const std::set<ISceneElement*> pasted{pastedMesh, pastedGroup};
    EXPECT_EQ(scene.GetSelection(), pasted);
    EXPECT_EQ(scene.GetMaterialManager()->GetMaterialCount(), materials + 1);
    EXPECT_EQ(Pick(scene, glm::vec2(0.0f)).hitMeshNode, pastedMesh);

    Stack().undo();
    EXPECT_EQ(ChildNames(root), QStringList{"Existing"});
    EXPECT_EQ(scene.GetMaterialManager()->GetMaterialCount(), materials);
    // Undo leaves nothing selected; it does not bring back the earlier selection of the existing
    // node.
    EXPECT_TRUE(scene.GetSelection().empty());
    EXPECT_EQ(Pick(scene, glm::vec2(0.0f)).hitMeshNode, nullptr);

    Stack().redo();
    ASSERT_EQ(root.GetChildren().size(), 3);
    // The same addresses as before the undo, so the step keeps the removed nodes alive instead of
    // reading the data again.
    EXPECT_EQ(root.GetChildren()[1], pastedMesh);
    EXPECT_EQ(root.GetChildren()[2], pastedGroup);
    EXPECT_EQ(scene.GetMaterialManager()->GetMaterialCount(), materials + 1);
    EXPECT_EQ(scene.GetSelection(), pasted);
    EXPECT_EQ(Pick(scene, glm::vec2(0.0f)).hitMeshNode, pastedMesh);
}
