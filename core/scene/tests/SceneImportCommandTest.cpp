/*
 * Tests that undoing a scene import takes out just the nodes, materials and snapshots it added,
 * and that redoing puts them back. The command is created before the content is added and pushed
 * afterwards, so it has to tell new elements from those already there, even when another edit
 * lands in between. Elements belong to the scene while they are in it and to a command while they
 * are taken out, and several tests follow that ownership through undo, redo and clearing of the
 * stack. The later tests reach the undo stack through PasteNodes, with a script standing in for
 * the scene reader.
 */
#include "scene/commands/SceneImportCommand.h"

#include "materials/MaterialManager.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/snapshots/SnapshotImpl.h"

#include "FakeSceneReader.h"
#include "MeshTestScene.h"
#include "QtPrinters.h"
#include "TestDocument.h"

#include "Exceptions.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "IStringParameter.h"
#include "ISnapshot.h"
#include "ISnapshotManager.h"

#include <QDomDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// Leaves no step on the undo stack, which the tests rely on when they count one step after their
// push.
Node* Child(Node& parent, const QString& name)
{
    return static_cast<Node*>(parent.CreateChildNode(name, SceneElementNode, true));
}

// Listed as a reader lists it: without undo and without a signal.
IMaterial* ReadMaterial(Scene& scene, const QString& name)
{
    QDomDocument document;
    // The name goes into the XML unescaped, so it must not hold characters that are special there,
    // such as quotes or ampersands.
    EXPECT_TRUE(document.setContent(QStringLiteral("<material name=\"%1\"/>").arg(name)));
    sModelLoadingContext context;
    // The material has to join those the scene already has; the expected lists keep Floor in
    // front.
    context.replaceScene = false;
    auto* manager = qobject_cast<MaterialManager*>(scene.GetMaterialManager());
    return manager->AddMaterialFromXml(name, document.documentElement(), context);
}

// Direct children only, in their order, so that a comparison checks positions as well as presence.
QStringList ChildNames(const Node& node)
{
    QStringList names;
    for (Node* child : node.GetChildren())
        names.append(child->GetName());
    return names;
}

// Listed without undo, as the scene reader adds one.
ISnapshot* ReadSnapshot(Scene& scene, const QString& name)
{
    return scene.GetSnapshotManagerImpl().AddSnapshotFromState({{"name", name}});
}

QStringList SnapshotNames(Scene& scene)
{
    QStringList names;
    for (SnapshotImpl* snapshot : scene.GetSnapshotManagerImpl().GetSnapshots())
        names.append(snapshot->GetNameParameter()->GetValue());
    return names;
}

// In the manager's order, which shows that redone materials return to the end of the list.
QStringList MaterialNames(Scene& scene)
{
    QStringList names;
    IMaterialManager* manager = scene.GetMaterialManager();
    for (size_t index = 0; index < manager->GetMaterialCount(); ++index)
        names.append(manager->GetMaterial(int(index))->GetName());
    return names;
}

// A set, as a selection has no order. It compares pointers, so equality means the very same
// elements and not just equal names.
std::set<ISceneElement*> Elements(std::initializer_list<Node*> nodes)
{
    return std::set<ISceneElement*>(nodes.begin(), nodes.end());
}

// An edit that lands between an import and its push: it takes a child out and holds it while done, as a
// deletion does.
class TakeChildCommand : public QUndoCommand
{
public:
    // The parent is noted here because both redo and undo need it, so the child must already be in
    // the tree when the command is made.
    explicit TakeChildCommand(Node* child)
        : m_pChild(child), m_pParent(qobject_cast<Node*>(child->GetParent(SceneElementAll)))
    {
    }
    ~TakeChildCommand() override
    {
        // After an undo the child is back in the tree, and deleting it here as well would free it
        // twice.
        if (m_bHolds)
            delete m_pChild;
    }
    void redo() override
    {
        // RemoveChild returns the sibling that followed, and undo inserts before it. Taking A out
        // of A, B notes B, so A comes back in front. For a last child there is no such sibling,
        // and null inserts at the end.
        m_pNext = qobject_cast<Node*>(m_pParent->RemoveChild(m_pChild, true));
        m_bHolds = true;
    }
    void undo() override
    {
        // From here on the tree owns the child again.
        m_bHolds = false;
        m_pParent->InsertChild(m_pChild, m_pNext);
    }

private:
    Node* m_pChild;
    Node* m_pParent;
    Node* m_pNext = nullptr;
    bool m_bHolds = false;
};

// The other kind of edit: a new child, held until it is added, as a creation does.
class AddChildCommand : public QUndoCommand
{
public:
    // The command owns the child from the start, since the flag begins as true: a command that is
    // never done still frees it.
    AddChildCommand(Node* parent, Node* child) : m_pParent(parent), m_pChild(child) {}
    ~AddChildCommand() override
    {
        if (m_bHolds)
            delete m_pChild;
    }
    void redo() override
    {
        // Null as the next sibling appends, so a redo puts the child last, whatever the parent
        // holds by then.
        m_pParent->InsertChild(m_pChild, nullptr);
        m_bHolds = false;
    }
    void undo() override
    {
        m_pParent->RemoveChild(m_pChild, true);
        m_bHolds = true;
    }

private:
    Node* m_pParent;
    Node* m_pChild;
    bool m_bHolds = true;
};

class SceneImportCommandTest : public ::testing::Test
{
protected:
    // Both references come from m_document, which has to stay declared before them.
    SceneImportCommandTest() : m_scene(m_document.GetSceneImpl()), m_root(m_scene.GetRoot()) {}
    // The script is shared by all tests and its lambdas capture the fixture or locals of a test,
    // so it must not outlive the test that set it.
    ~SceneImportCommandTest() override { FakeSceneReader::SetScript(nullptr); }

    QUndoStack& Stack() { return *m_scene.GetUndoStack(); }

    TestDocument m_document;
    Scene& m_scene;
    Node& m_root;
};

} // namespace

TEST_F(SceneImportCommandTest, UndoTakesOutExactlyWhatTheImportAddedAndRedoBringsTheSameObjectsBack)
{
    Node* a = Child(m_root, "A");
    Child(m_root, "B");
    ReadMaterial(m_scene, "Kept");
    ReadSnapshot(m_scene, "Kept");
    // Made after A, B and Kept but before C and D: what stands in the scene at this moment is what
    // undo has to leave alone.
    auto* command = new SceneImportCommand(&m_scene, &m_root);
    Node* c = Child(m_root, "C");
    // Nested below an added node: it leaves and returns with C, and is not expected in the
    // selection, which holds just the top nodes C and D.
    Child(*c, "C1");
    Node* d = Child(m_root, "D");
    IMaterial* added = ReadMaterial(m_scene, "Added");
    ISnapshot* addedSnapshot = ReadSnapshot(m_scene, "Added");
    // Something else is selected first, so the check after the push shows that the selection was
    // replaced.
    m_scene.SetSelection(Elements({a}), SelectionReplace);

    // The spies start after the content was added, so the zero count below concerns the push
    // alone.
    QSignalSpy nodes(&m_scene, &IScene::nodeChanged);
    QSignalSpy materials(m_scene.GetMaterialManager(), &IMaterialManager::materialsListChanged);
    QSignalSpy snapshots(m_scene.GetSnapshotManager(), &ISnapshotManager::listChanged);
    QSignalSpy locks(&m_scene, &Scene::sceneLock);
    // Pushing runs redo at once, while the content is already in place, so this first redo must
    // not insert anything a second time.
    Stack().push(command);

    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "");
    EXPECT_EQ(m_scene.GetSelection(), Elements({c, d}));
    EXPECT_EQ(nodes.count() + materials.count() + snapshots.count() + locks.count(), 0)
        << "the push only selects: the content is in place";

    Stack().undo();
    EXPECT_EQ(ChildNames(m_root), (QStringList{"A", "B"}));
    EXPECT_EQ(c->GetParent(SceneElementAll), &m_root) << "taken out children keep their parent link";
    EXPECT_EQ(ChildNames(*c), QStringList{"C1"});
    // The test never adds Floor: a new scene comes with it.
    EXPECT_EQ(MaterialNames(m_scene), (QStringList{"Floor", "Kept"}));
    EXPECT_EQ(SnapshotNames(m_scene), QStringList{"Kept"});
    EXPECT_TRUE(m_scene.GetSelection().empty());
    // One signal for the parent covers both C and D, rather than one for each child.
    ASSERT_EQ(nodes.count(), 1);
    EXPECT_EQ(nodes[0][0].value<const INode*>(), &m_root);
    EXPECT_EQ(nodes[0][1].value<eNodeChanged>(), NodeChangedChildren);
    EXPECT_EQ(materials.count(), 1);
    ASSERT_EQ(snapshots.count(), 1);
    EXPECT_EQ(snapshots[0][0].value<ISnapshot*>(), nullptr);
    ASSERT_EQ(locks.count(), 1);
    EXPECT_EQ(locks[0][0].value<eSceneInternalModification>(), SceneModificationStructure);
    // The lock taken for the undo has been released again.
    EXPECT_EQ(m_scene.GetLockCount(), 0);

    Stack().redo();
    EXPECT_EQ(ChildNames(m_root), (QStringList{"A", "B", "C", "D"}));
    // Pointers are compared here, not names: redo must bring back the same objects, as other
    // commands may still point to them.
    EXPECT_EQ(m_root.GetChildren()[2], c);
    EXPECT_EQ(m_root.GetChildren()[3], d);
    ASSERT_EQ(MaterialNames(m_scene), (QStringList{"Floor", "Kept", "Added"}));
    EXPECT_EQ(m_scene.GetMaterialManager()->GetMaterial(2), added);
    ASSERT_EQ(SnapshotNames(m_scene), (QStringList{"Kept", "Added"}));
    EXPECT_EQ(m_scene.GetSnapshotManager()->GetSnapshot(1), addedSnapshot);
    EXPECT_EQ(m_scene.GetSelection(), Elements({c, d}));
    // The spies keep counting, so two means one signal from the undo and one from the redo.
    EXPECT_EQ(nodes.count(), 2);
    EXPECT_EQ(materials.count(), 2);
    EXPECT_EQ(snapshots.count(), 2);
}

// The worker records what it added while it holds the lock; an edit waiting for that lock may still land
// before the push. Undoing the import must then leave that edit's elements alone, or a node would belong to
// two commands (the address sanitizer sees the double free).
TEST_F(SceneImportCommandTest, EditsLandingBeforeThePushKeepTheirElements)
{
    struct Row
    {
        const char* name;
        // Run after the import has recorded its elements and before it is pushed, so the edit's
        // step lies below the import's on the stack.
        std::function<void(Scene&)> edit;
        // The root's children after a single undo, which reverts the import and leaves the edit
        // done.
        QStringList afterImportUndo;
        // The children after everything was undone and redone. For "a node created": A, B, C, D, E
        // becomes A, B, E when the import is undone and A, B without the edit. Redo then adds E
        // first and C, D after it, giving A, B, E, C, D.
        QStringList afterAllRedone;
    };
    // Nodes are looked up by name because each row builds a new document, so no pointer could be
    // put in the table. Gives null if the root has no such child.
    const auto named = [](Scene& scene, const char* name) {
        for (Node* child : scene.GetRoot().GetChildren()) {
            if (child->GetName() == name)
                return child;
        }
        return static_cast<Node*>(nullptr);
    };
    // clang-format off
    const Row rows[] = {
        {"an old child deleted",
         [&](Scene& scene) { scene.GetUndoStack()->push(new TakeChildCommand(named(scene, "A"))); },
         {"B"}, {"B", "C", "D"}},
        {"an imported child deleted",
         [&](Scene& scene) { scene.GetUndoStack()->push(new TakeChildCommand(named(scene, "C"))); },
         {"A", "B"}, {"A", "B", "D"}},
        {"a node created",
         [](Scene& scene) {
             scene.GetUndoStack()->push(new AddChildCommand(&scene.GetRoot(), scene.CreateNode("E", SceneElementNode, true)));
         },
         {"A", "B", "E"}, {"A", "B", "E", "C", "D"}},
        {"a node, a material and a snapshot read without undo",
         [](Scene& scene) {
             Child(scene.GetRoot(), "E");
             ReadMaterial(scene, "Late");
             scene.GetSnapshotManager()->AddSnapshotFromDescription({"Late"});
         },
         {"A", "B", "E"}, {"A", "B", "E", "C", "D"}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestDocument document;
        Scene& scene = document.GetSceneImpl();
        QUndoStack& stack = *scene.GetUndoStack();
        Child(scene.GetRoot(), "A");
        Child(scene.GetRoot(), "B");
        auto* import = new SceneImportCommand(&scene, &scene.GetRoot());
        Child(scene.GetRoot(), "C");
        Child(scene.GetRoot(), "D");
        ReadMaterial(scene, "Imported");
        ReadSnapshot(scene, "Imported");
        import->RecordAddedElements();
        row.edit(scene);
        // Taken after the edit, so the expected lists include what the edit added: Floor,
        // Imported, Late becomes Floor, Late.
        QStringList materialsWithout = MaterialNames(scene);
        materialsWithout.removeAll("Imported");
        QStringList snapshotsWithout = SnapshotNames(scene);
        snapshotsWithout.removeAll("Imported");
        stack.push(import);

        stack.undo();
        EXPECT_EQ(ChildNames(scene.GetRoot()), row.afterImportUndo);
        EXPECT_EQ(MaterialNames(scene), materialsWithout);
        EXPECT_EQ(SnapshotNames(scene), snapshotsWithout);
        while (stack.canUndo())
            stack.undo();
        while (stack.canRedo())
            stack.redo();
        EXPECT_EQ(ChildNames(scene.GetRoot()), row.afterAllRedone);
        // Exactly one: the material was neither lost nor put in twice along the way.
        EXPECT_EQ(MaterialNames(scene).count("Imported"), 1);
        EXPECT_EQ(SnapshotNames(scene).count("Imported"), 1);

        // Undone again and dropped, then the document ends: every element is freed once.
        while (stack.canUndo())
            stack.undo();
        stack.clear();
    }
}

TEST_F(SceneImportCommandTest, DroppingTheCommandFreesTheAddedElementsOnlyWhenUndone)
{
    // The same import is dropped in both states, because the owner of the added elements differs
    // between them.
    for (const bool undone : {false, true}) {
        SCOPED_TRACE(undone ? "undone" : "applied");
        TestDocument document;
        Scene& scene = document.GetSceneImpl();
        auto* command = new SceneImportCommand(&scene, &scene.GetRoot());
        // A QPointer turns null when its object is destroyed, so it can be asked after the clear
        // without touching freed memory.
        const QPointer<Node> added = Child(scene.GetRoot(), "Added");
        const QPointer<Node> nested = Child(*added, "Nested");
        const QPointer<IMaterial> material = ReadMaterial(scene, "Material");
        // Not an object: the sanitizer build sees it freed once, by the command or the scene.
        ReadSnapshot(scene, "Snapshot");
        scene.GetUndoStack()->push(command);
        if (undone)
            scene.GetUndoStack()->undo();

        // Clearing deletes the command. While it is applied, the elements belong to the scene and
        // must survive; once it is undone, the command holds them and has to free them, nested
        // nodes included.
        scene.GetUndoStack()->clear();
        EXPECT_EQ(added.isNull(), undone);
        EXPECT_EQ(nested.isNull(), undone);
        EXPECT_EQ(material.isNull(), undone);
        EXPECT_EQ(ChildNames(scene.GetRoot()), undone ? QStringList() : QStringList{"Added"});
        EXPECT_EQ(SnapshotNames(scene), undone ? QStringList() : QStringList{"Snapshot"});
    }
}

TEST_F(SceneImportCommandTest, PasteIsOneStepAndRaysMeetThePastedMeshOnlyWhileItIsIn)
{
    Node* target = Child(m_root, "Target");
    // Stands five units to the side, so a ray at the origin misses it and one at (5, 0) can show
    // that it is still hit.
    AddQuad(*AddMeshNode(m_root, "Beside"), nullptr, 1.0f, eQuadFacing::FrontTowardsEye, glm::vec2(5.0f, 0.0f));
    // Built before the paste, so the picks below depend on the ray casting data following each
    // change.
    BuildRayCasting(m_scene);
    m_scene.SetSelection(Elements({target}), SelectionReplace);
    // The script adds its content under the node being pasted into and ignores the bytes, so the
    // clip below needs no valid content.
    FakeSceneReader::SetScript([this](INode* parent, IScene*, const QByteArray&) {
        auto& node = *qobject_cast<Node*>(parent);
        AddQuad(*AddMeshNode(node, "Pasted mesh"), nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
        Child(node, "Pasted group");
        ReadMaterial(m_scene, "Pasted material");
    });

    target->PasteNodes(QByteArray("clip"));

    ASSERT_EQ(Stack().count(), 1);
    ASSERT_EQ(ChildNames(*target), (QStringList{"Pasted mesh", "Pasted group"}));
    // Remembered before the undo, to check that redo returns these same nodes in the same places.
    Node* mesh = target->GetChildren()[0];
    Node* group = target->GetChildren()[1];
    EXPECT_EQ(m_scene.GetSelection(), Elements({mesh, group}));
    EXPECT_EQ(Pick(m_scene, glm::vec2(0.0f)).hitMeshNode, mesh);

    Stack().undo();
    EXPECT_TRUE(ChildNames(*target).isEmpty());
    EXPECT_EQ(MaterialNames(m_scene), QStringList{"Floor"});
    EXPECT_TRUE(m_scene.GetSelection().empty());
    // A pick that still found the mesh would lead to a node no longer in the scene.
    EXPECT_EQ(Pick(m_scene, glm::vec2(0.0f)).hitMeshNode, nullptr);
    EXPECT_NE(Pick(m_scene, glm::vec2(5.0f, 0.0f)).hitMeshNode, nullptr) << "the rest of the tree is still cast";

    Stack().redo();
    ASSERT_EQ(target->GetChildren().size(), 2);
    EXPECT_EQ(target->GetChildren()[0], mesh);
    EXPECT_EQ(target->GetChildren()[1], group);
    EXPECT_EQ(MaterialNames(m_scene), (QStringList{"Floor", "Pasted material"}));
    EXPECT_EQ(m_scene.GetSelection(), Elements({mesh, group}));
    EXPECT_EQ(Pick(m_scene, glm::vec2(0.0f)).hitMeshNode, mesh);
    EXPECT_EQ(m_scene.GetLockCount(), 0);
}

TEST_F(SceneImportCommandTest, AReaderThatFailsAfterAddingKeepsWhatItReadAsOneStep)
{
    struct Row
    {
        const char* name;
        bool addsNode;
        bool addsMaterial;
        // Whether a step is expected on the stack: it is as soon as the reader added anything, be
        // it a node or a material.
        bool pushed;
    };
    // clang-format off
    const Row rows[] = {
        {"nothing added",      false, false, false},
        {"a node added",       true,  false, true},
        {"a material added",   false, true,  true},
    };
    // clang-format on
    Node* target = Child(m_root, "Target");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Drops the undone step of the row before, together with the elements it held.
        Stack().clear();
        FakeSceneReader::SetScript([&](INode* parent, IScene*, const QByteArray&) {
            if (row.addsNode)
                Child(*qobject_cast<Node*>(parent), "Read");
            if (row.addsMaterial)
                ReadMaterial(m_scene, "Read material");
            // Thrown after the additions, so the paste is left with content it has to make
            // undoable before passing the exception on.
            throw LoadingException("Damaged clipboard.", "clip");
        });
        QSignalSpy nodes(&m_scene, &IScene::nodeChanged);
        QSignalSpy materials(m_scene.GetMaterialManager(), &IMaterialManager::materialsListChanged);

        EXPECT_THROW(target->PasteNodes(QByteArray("clip")), LoadingException);

        EXPECT_EQ(m_scene.GetLockCount(), 0);
        // The paste must have released the mutex in spite of the exception. A successful try_lock
        // takes it, hence the unlock that follows.
        EXPECT_TRUE(m_scene.GetSceneMutex().try_lock());
        m_scene.GetSceneMutex().unlock();
        EXPECT_EQ(Stack().count(), row.pushed ? 1 : 0);
        // Both lists are announced once whenever a step is pushed, even in a row that added to
        // only one of them.
        EXPECT_EQ(nodes.count(), row.pushed ? 1 : 0);
        EXPECT_EQ(materials.count(), row.pushed ? 1 : 0);
        if (!row.pushed)
            continue;
        // Besides checking the undo, this takes out what the row added, so that the next one
        // starts from an empty target and Floor alone.
        Stack().undo();
        EXPECT_TRUE(ChildNames(*target).isEmpty());
        EXPECT_EQ(MaterialNames(m_scene), QStringList{"Floor"});
    }
}
