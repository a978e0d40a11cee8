/*
 * Tests how a scene copies nodes, collects and renames the files it refers to, and sets materials
 * on geometries, looking at both the resulting values and the undo stack. The copying tests build
 * a document of their own on a context whose scene formats they choose, while the others work on
 * the fixture's document. Where a test counts undo steps, it clears the stack after its setup, so
 * that the count covers just the call under test. Small helpers turn subtrees, file parameters and
 * materials into values that can be compared before and after an undo.
 */
#include "scene/Scene.h"

#include "MeshTestScene.h"
#include "TestDocument.h"

#include "app/Application.h"
#include "app/ModelLoadersRegistry.h"
#include "app/ModelSaversRegistry.h"
#include "scene/Geometry.h"

#include "Exceptions.h"
#include "IColorParameter.h"
#include "IFileNameParameter.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "ITexture.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A fresh scene already refers to this file, so it turns up in the used files before a test sets
// any picture, and it serves as an old name in the renaming tests.
const QString DefaultEnvironment = QStringLiteral("mivo:///Library/Environments/Basic/Environment 02.exr");

// The running application's services, with scene readers and writers of the test's own: the native ones, so that
// copied nodes paste back, or none at all.
class FormatsContext : public IApplicationContext
{
public:
    // With false the constructor returns before registering anything, and it is this missing
    // registration that makes copying fail with the registry's error.
    explicit FormatsContext(bool nativeFormats)
        : m_pApplication(TestApplicationContext()), m_loaders(Factory()), m_savers(Factory())
    {
        if (!nativeFormats)
            return;
        // The loader and the saver are registered with the same list, so the reader used for
        // pasting serves the extension the writer used for copying does.
        const QStringList extensions{QStringLiteral("mivoScene")};
        m_loaders.RegisterLoader({QStringLiteral("models.loading.mivoScene"), QStringLiteral("Scenes"), extensions});
        m_savers.RegisterSaver({QStringLiteral("models.saving.mivoScene"), QStringLiteral("Scenes"), extensions},
                               IModelSaversRegistry::SceneFormats);
    }

    IImageManager* GetImageManager() override { return m_pApplication->GetImageManager(); }
    // The two registries are what sets this context apart: a document built on it finds the
    // formats registered above, not those of the application.
    IModelLoadersRegistry* GetModelLoadersRegistry() override { return &m_loaders; }
    IModelSaversRegistry* GetModelSaversRegistry() override { return &m_savers; }
    ILog* GetLog() override { return m_pApplication->GetLog(); }
    ISettings* GetSettings() override { return m_pApplication->GetSettings(); }
    QDir GetResourcesFolder() const override { return m_pApplication->GetResourcesFolder(); }
    QString GetShortResourcePath(const QString& path) const override
    {
        return m_pApplication->GetShortResourcePath(path);
    }
    QString GetFullResourcePath(const QString& path) const override
    {
        return m_pApplication->GetFullResourcePath(path);
    }
    bool IsInternalResource(const QString& path) const override { return m_pApplication->IsInternalResource(path); }
    QString GetCorrectResourcePath(const QString& path, const QString& baseFolder) const override
    {
        return m_pApplication->GetCorrectResourcePath(path, baseFolder);
    }
    // Neither a core instance nor its script is provided, so a test on this context must not need
    // them.
    ICoreInstance* CreateCoreInstance() override { return nullptr; }
    QByteArray GetCoreJS() const override { return {}; }
    sMaterialInformation LoadMaterialInformation(const QByteArray& data) const override
    {
        return m_pApplication->LoadMaterialInformation(data);
    }

private:
    // Static because it runs in the constructor's initializer list, once for each registry. The
    // first call's result is dropped, which keeps this function from depending on the context
    // having been asked for before. The running QCoreApplication has to be an Application.
    static IObjectsFactory* Factory()
    {
        TestApplicationContext();
        return qobject_cast<Application*>(QCoreApplication::instance())->GetMainFactory();
    }

    // Borrowed from TestApplicationContext(), so the destructor leaves it alone.
    IApplicationContext* m_pApplication;
    ModelLoadersRegistry m_loaders;
    ModelSaversRegistry m_savers;
};

// A node whose renaming fails, after the scene's own files were renamed.
class RenameFailingNode : public Node
{
public:
    using Node::Node;
    // The map is ignored, so the node fails whatever is being renamed, even if none of the names
    // concerns it.
    void UpdateFileNames(const QMap<QString, QString>&) override { throw Exception(QStringLiteral("Rename failed")); }
};

// "Name(child, child)": the subtree's names.
QString Outline(Node& node)
{
    QStringList children;
    for (Node* child : node.GetChildren())
        children.append(Outline(*child));
    // A leaf gives its bare name and a parent adds its children in order, depth first: Parent with
    // the one child Child, itself a leaf, gives "Parent(Child)". One string comparison thus checks
    // names, nesting and order together.
    return children.isEmpty() ? node.GetName() : node.GetName() + "(" + children.join(", ") + ")";
}

// Gives the parameter rather than its value, so that a test can set the file through it and read
// it again after an undo or a redo. The colour must have a texture.
IFileNameParameter* FileOf(IColorParameter* color)
{
    return color->GetTexture()->GetFileNameParameter();
}

// Looks at layer 0 only, so the material needs at least one layer; the tests call it on newly
// created materials.
IFileNameParameter* DiffuseFileOf(IMaterial* material)
{
    return FileOf(material->GetLayer(0)->GetDiffuseColorParameter());
}

class SceneFilesTest : public ::testing::Test
{
protected:
    // Three quads of one mesh node, made without undo.
    std::vector<IGeometry*> AddThreeGeometries()
    {
        MeshNode* mesh = AddMeshNode(m_scene.GetRoot(), "Mesh");
        // Filled in creation order, which the test of the change signals later matches index by
        // index.
        std::vector<IGeometry*> geometries;
        for (float depth : {0.0f, 1.0f, 2.0f})
            geometries.push_back(AddQuad(*mesh, nullptr, depth, eQuadFacing::FrontTowardsEye));
        return geometries;
    }

    // Entry i is the material of geometry i, so one comparison of two lists checks all the
    // geometries at once. The cast is unchecked: the geometries must be of the class Geometry.
    static std::vector<IMaterial*> MaterialsOf(const std::vector<IGeometry*>& geometries)
    {
        std::vector<IMaterial*> materials;
        for (IGeometry* geometry : geometries)
            materials.push_back(static_cast<Geometry*>(geometry)->GetMaterial());
        return materials;
    }

    // These three are initialized in the order they stand in, each from the one before, so the
    // document has to stay first and the stack last.
    TestDocument m_document;
    Scene& m_scene = m_document.GetSceneImpl();
    QUndoStack& m_stack = *m_scene.GetUndoStack();
};

} // namespace

// A node listed along with an ancestor comes back once, inside that ancestor, wherever the two
// stand in the list. In the row "GrandchildFirst" the grandchild is left out because parent is
// listed too, although child between them is not; other and parent then keep their order, giving
// Other before Parent.
TEST_F(SceneFilesTest, CopiesANodeListedBelowAnotherOnlyWithItsAncestor)
{
    // Declared before the document that gets its address, so that it is destroyed after it.
    FormatsContext context(true);
    TestDocument document(&context);
    Scene& scene = document.GetSceneImpl();
    Node& root = scene.GetRoot();
    auto* parent = static_cast<Node*>(root.CreateChildNode(QStringLiteral("Parent"), SceneElementNode, true));
    auto* child = static_cast<Node*>(parent->CreateChildNode(QStringLiteral("Child"), SceneElementNode, true));
    auto* grandchild = static_cast<Node*>(child->CreateChildNode(QStringLiteral("Grandchild"), SceneElementNode, true));
    auto* other = static_cast<Node*>(root.CreateChildNode(QStringLiteral("Other"), SceneElementNode, true));

    struct Row
    {
        const char* name;
        // Passed on as it stands: the order matters, and null or repeated entries are allowed.
        // With child listed twice, Child is pasted once.
        std::vector<INode*> nodes;
        QString pasted;
    };
    // clang-format off
    const Row rows[] = {
        {"ParentFirst",            {parent, child},                   "Target(Parent(Child(Grandchild)))"},
        {"ChildFirst",             {child, parent},                   "Target(Parent(Child(Grandchild)))"},
        {"GrandchildFirst",        {grandchild, other, parent},       "Target(Other, Parent(Child(Grandchild)))"},
        {"Repeated",               {child, child, other},             "Target(Child(Grandchild), Other)"},
        {"NullSkipped",            {nullptr, other},                  "Target(Other)"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row pastes into a new target, so the outline shows that row's nodes alone; the
        // targets of earlier rows stay under the root.
        auto* target = static_cast<Node*>(root.CreateChildNode(QStringLiteral("Target"), SceneElementNode, true));

        // A full round trip: the nodes are written to bytes and read back as new nodes, so the
        // sources stay where they are and can serve the next row.
        target->PasteNodes(scene.CopyNodes(row.nodes));

        EXPECT_EQ(Outline(*target), row.pasted);
    }
}

TEST_F(SceneFilesTest, CopyingWithoutTheNativeWriterThrowsTheRegistryError)
{
    FormatsContext context(false);
    TestDocument document(&context);
    Scene& scene = document.GetSceneImpl();
    INode* node = scene.GetRoot().CreateChildNode(QStringLiteral("Node"), SceneElementNode, true);

    // Caught by hand because the text is checked as well as the type. ADD_FAILURE reports the case
    // in which the call returns normally.
    try {
        scene.CopyNodes({node});
        ADD_FAILURE() << "nothing thrown";
    } catch (const UnsupportedFormatException& exception) {
        EXPECT_EQ(exception.GetErrorText(), "The format is unknown, can't find a saver for it.");
    }
}

TEST_F(SceneFilesTest, UsedFilesAreTheEnvironmentAndEveryPictureSet)
{
    // The set is handed over with entries in it, so the comparison below shows that the call
    // replaces the content rather than adding to it.
    QSet<QString> files{QStringLiteral("left over"), QString()};
    m_scene.CollectUsedFiles(files);
    EXPECT_EQ(files, QSet<QString>{DefaultEnvironment});

    FileOf(m_scene.GetBackgroundColorParameter())->SetValue(QStringLiteral("/pictures/sky.png"));
    // Wood is set on no geometry here, yet its picture is expected among the used files: being in
    // the material manager is enough.
    IMaterial* wood = m_scene.GetMaterialManager()->CreateMaterial(QStringLiteral("Wood"));
    DiffuseFileOf(wood)->SetValue(QStringLiteral("/pictures/wood.png"));

    m_scene.CollectUsedFiles(files);
    EXPECT_EQ(files, (QSet<QString>{DefaultEnvironment, QStringLiteral("/pictures/sky.png"),
                                    QStringLiteral("/pictures/wood.png")}));
}

TEST_F(SceneFilesTest, RenamingFilesIsOneUndoStep)
{
    IFileNameParameter* background = FileOf(m_scene.GetBackgroundColorParameter());
    IFileNameParameter* environment = FileOf(m_scene.GetEnvironmentColorParameter());
    IMaterial* wood = m_scene.GetMaterialManager()->CreateMaterial(QStringLiteral("Wood"));
    IFileNameParameter* diffuse = DiffuseFileOf(wood);
    background->SetValue(QStringLiteral("/old/sky.png"));
    diffuse->SetValue(QStringLiteral("/old/wood.png"));
    // Drops the steps the setup may have left, so that the counts below start from zero.
    m_stack.clear();
    // Background, environment, diffuse: the lists below keep this order, and each position stands
    // for the same parameter.
    const QStringList before{background->GetValue(), environment->GetValue(), diffuse->GetValue()};

    // With nothing to rename no step may be pushed, or the user would get an undo that changes
    // nothing.
    m_scene.UpdateFileNames({});
    EXPECT_EQ(m_stack.count(), 0);

    // Three entries match a file in use and the fourth matches none. The three changes must still
    // make one step, and the unmatched entry must do no harm.
    m_scene.UpdateFileNames({{QStringLiteral("/old/sky.png"), QStringLiteral("/new/sky.png")},
                             {DefaultEnvironment, QStringLiteral("/new/environment.exr")},
                             {QStringLiteral("/old/wood.png"), QStringLiteral("/new/wood.png")},
                             {QStringLiteral("/old/unused.png"), QStringLiteral("/new/unused.png")}});

    const QStringList after{"/new/sky.png", "/new/environment.exr", "/new/wood.png"};
    EXPECT_EQ((QStringList{background->GetValue(), environment->GetValue(), diffuse->GetValue()}), after);
    ASSERT_EQ(m_stack.count(), 1);
    EXPECT_EQ(m_stack.undoText(), "Update file names");
    m_stack.undo();
    EXPECT_EQ((QStringList{background->GetValue(), environment->GetValue(), diffuse->GetValue()}), before);
    m_stack.redo();
    EXPECT_EQ((QStringList{background->GetValue(), environment->GetValue(), diffuse->GetValue()}), after);
}

TEST_F(SceneFilesTest, AFailedRenamingIsRolledBackAndLeavesNothingToUndoOrRedo)
{
    IFileNameParameter* background = FileOf(m_scene.GetBackgroundColorParameter());
    background->SetValue(QStringLiteral("/old/sky.png"));
    m_stack.clear();
    m_scene.GetRoot().AddChild(new RenameFailingNode(QStringLiteral("Failing"), &m_scene), false);
    // Attached after the clear and the adding of the node, so it records just what the failed
    // renaming sends.
    QSignalSpy canRedo(&m_stack, &QUndoStack::canRedoChanged);

    try {
        m_scene.UpdateFileNames({{QStringLiteral("/old/sky.png"), QStringLiteral("/new/sky.png")},
                                 {DefaultEnvironment, QStringLiteral("/new/environment.exr")}});
        ADD_FAILURE() << "nothing thrown";
    } catch (const Exception& exception) {
        EXPECT_EQ(exception.GetErrorText(), "Rename failed");
    }

    EXPECT_EQ(background->GetValue(), "/old/sky.png");
    EXPECT_EQ(FileOf(m_scene.GetEnvironmentColorParameter())->GetValue(), DefaultEnvironment);
    EXPECT_FALSE(m_stack.canUndo());
    EXPECT_FALSE(m_stack.canRedo());
    // count() includes steps that were undone but could be redone, so zero means the step was
    // removed from the stack, not merely undone.
    EXPECT_EQ(m_stack.count(), 0);
    // A redo action must not stay enabled for the dropped step.
    ASSERT_FALSE(canRedo.isEmpty());
    // last() needs at least one entry, which the assertion above ensures. Only the final signal
    // matters: redo may be reported as possible during the rollback as long as it is withdrawn
    // afterwards.
    EXPECT_FALSE(canRedo.last().at(0).toBool());
}

TEST_F(SceneFilesTest, AMaterialOfTheDocumentIsOneCommandWithoutMacro)
{
    const std::vector<IGeometry*> geometries = AddThreeGeometries();
    IMaterial* wood = m_scene.GetMaterialManager()->CreateMaterial(QStringLiteral("Wood"));
    m_stack.clear();
    const std::vector<IMaterial*> before = MaterialsOf(geometries);
    QSignalSpy changes(&m_scene, &IScene::geometryChanged);

    m_scene.SetMaterial(geometries, wood);

    EXPECT_EQ(MaterialsOf(geometries), std::vector<IMaterial*>(3, wood));
    ASSERT_EQ(m_stack.count(), 1);
    // A macro would show up as a command with children, so zero children means a single command
    // covers all three geometries.
    EXPECT_EQ(m_stack.command(0)->childCount(), 0);
    EXPECT_EQ(m_stack.undoText(), "");
    ASSERT_EQ(changes.count(), 3);
    for (int index = 0; index < 3; ++index) {
        // One signal for each geometry, in the order of the list passed in.
        EXPECT_EQ(changes[index][0].value<const IGeometry*>(), geometries[size_t(index)]);
        EXPECT_EQ(changes[index][1].value<eGeometryChanged>(), GeometryChangedMaterial);
    }
    m_stack.undo();
    EXPECT_EQ(MaterialsOf(geometries), before);
}

TEST_F(SceneFilesTest, AMaterialOfAnotherDocumentIsCopiedInOneMacro)
{
    const std::vector<IGeometry*> geometries = AddThreeGeometries();
    const std::vector<IMaterial*> before = MaterialsOf(geometries);
    IMaterialManager* materials = m_scene.GetMaterialManager();
    const size_t materialCount = materials->GetMaterialCount();
    // Held by pointer so that the other document can be ended in the middle of the test, before
    // the results are looked at.
    auto other = std::make_unique<TestDocument>();
    IMaterial* foreign = other->GetScene()->GetMaterialManager()->CreateMaterial(QStringLiteral("X"));
    m_stack.clear();

    m_scene.SetMaterial(geometries, foreign);
    // The copy belongs to this document alone.
    other.reset();

    ASSERT_EQ(m_stack.count(), 1);
    EXPECT_EQ(m_stack.undoText(), "Set material \"X\" on 3 geometries");
    // The copy is appended: with n materials before, there are n + 1 now and the copy is at index
    // n.
    ASSERT_EQ(materials->GetMaterialCount(), materialCount + 1);
    IMaterial* copy = materials->GetMaterial(int(materialCount));
    EXPECT_EQ(copy->GetName(), "X");
    EXPECT_EQ(MaterialsOf(geometries), std::vector<IMaterial*>(3, copy));

    // The one step covers both parts, so undoing it brings back the old materials and also takes
    // the copy out of the manager.
    m_stack.undo();
    EXPECT_EQ(MaterialsOf(geometries), before);
    EXPECT_EQ(materials->GetMaterialCount(), materialCount);
    m_stack.redo();
    ASSERT_EQ(materials->GetMaterialCount(), materialCount + 1);
    // The material is looked up again by index, so the test does not ask that redo bring back the
    // very object seen before the undo.
    EXPECT_EQ(MaterialsOf(geometries), std::vector<IMaterial*>(3, materials->GetMaterial(int(materialCount))));
}
