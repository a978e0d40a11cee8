/*
 * Runs one undo-history scenario against five mesh tools, each opened through a row of a table.
 * The fixture builds two quads, saves them and loads them back, so the undo stack and the geometry
 * pointers belong to a loaded document. The test lifts the geometries as a first step, opens the
 * row's tool, moves the stack back and forth beneath it, then accepts. States are compared as the
 * bytes of the saved scene, not field by field.
 */
#include "ToolTestScene.h"

#include "app/CoreInstance.h"

#include "IBooleanParameter.h"
#include "IEditNormals.h"
#include "IEnumParameter.h"
#include "IOrderTriangles.h"
#include "IPivotParameters.h"
#include "IPolygonReduction.h"
#include "IScalarParameter.h"
#include "IUVMapping.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <ostream>

namespace {

// An open tool whose preview shows; accept is its OK.
struct sPreview
{
    // Owns the tool with its type erased; the shared pointer keeps the deleter for the real type.
    // accept holds only a raw pointer, so it may be called only while this is set.
    std::shared_ptr<void> tool;
    std::function<void()> accept;
};

// Callers name TTool explicitly: it can't be deduced from a lambda passed for a std::function
// parameter.
template <typename TTool>
sPreview Preview(std::unique_ptr<TTool> made, const std::function<void(TTool&)>& edit)
{
    // Taken before the move below, which leaves made empty.
    TTool* tool = made.get();
    edit(*tool);
    return {std::shared_ptr<TTool>(std::move(made)), [tool] { tool->Accept(); }};
}

struct sHistoryRow
{
    const char* name;
    std::function<sPreview(IScene& scene, const std::vector<IGeometry*>& geometries, const std::vector<INode*>& nodes)>
        open;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the row's namespace;
// otherwise a row prints as raw bytes.
void PrintTo(const sHistoryRow& row, std::ostream* out)
{
    *out << row.name;
}

const sHistoryRow HistoryRows[] = {
    {"EditNormals",
     [](IScene& scene, const std::vector<IGeometry*>& geometries, const std::vector<INode*>&) {
         return Preview<IEditNormals>(scene.CreateEditNormals(geometries),
                                      [](IEditNormals& tool) { tool.GetFlipNormalsParameter()->SetValue(true); });
     }},
    {"OrderTriangles",
     [](IScene& scene, const std::vector<IGeometry*>& geometries, const std::vector<INode*>&) {
         // No edit is needed: opening the tool must already change the triangles, or the test's
         // check that the document changed fails.
         return Preview<IOrderTriangles>(scene.CreateOrderTriangles(geometries), [](IOrderTriangles&) {});
     }},
    {"PivotParameters",
     [](IScene& scene, const std::vector<IGeometry*>&, const std::vector<INode*>& nodes) {
         return Preview<IPivotParameters>(scene.CreatePivotParameters(nodes),
                                          [](IPivotParameters& tool) { tool.GetPivotXParameter()->SetValue(0); });
     }},
    {"UVMapping",
     [](IScene& scene, const std::vector<IGeometry*>& geometries, const std::vector<INode*>&) {
         return Preview<IUVMapping>(scene.CreateUVMapping(geometries),
                                    [](IUVMapping& tool) { tool.GetMappingParameter()->SetValue(1); });
     }},
    {"PolygonReduction",
     [](IScene& scene, const std::vector<IGeometry*>& geometries, const std::vector<INode*>&) {
         return Preview<IPolygonReduction>(scene.CreatePolygonReduction(geometries), [](IPolygonReduction& tool) {
             // The spy exists before the computation starts, so the wait can't miss the signal;
             // the level is set only once the result is ready.
             QSignalSpy ready(&tool, &IPolygonReduction::ready);
             ComputeAndWait(tool, ready);
             tool.GetLevelOfDetailParameter()->SetValue(75.0f);
         });
     }},
};

// A loaded document of two mesh nodes, each with a quad with one corner lowered, whose triangles the ordering swaps.
class ToolHistoryTest : public ::testing::TestWithParam<sHistoryRow>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_instance.reset(qobject_cast<CoreInstance*>(ToolsApplication()->CreateCoreInstance()));
        ASSERT_TRUE(m_instance);
        Scene& scene = m_instance->GetSceneImpl();
        for (const char* name : {"First", "Second"}) {
            // The quads are centred at x = 0 and x = 3.
            Geometry* geometry = AddQuad(*AddMeshNode(scene.GetRoot(), name), nullptr, 0.0f,
                                         eQuadFacing::FrontTowardsEye, glm::vec2(name[0] == 'F' ? 0.0f : 3.0f, 0.0f));
            std::vector<sVertex> vertices = geometry->Vertices();
            vertices[1].position.z -= 1.0f;
            geometry->SetVertices(vertices);
        }
        const QString path = m_folder.filePath("start.mivoScene");
        m_instance->SaveScene(path, {true, false, false});
        ASSERT_TRUE(m_instance->LoadScene(path, {true, true}));
        // Collected only after the load, so the pointers name the loaded objects. Finding two
        // children rather than four shows that loading replaced the nodes built above.
        for (Node* child : scene.GetRoot().GetChildren()) {
            auto* node = qobject_cast<MeshNode*>(child);
            ASSERT_TRUE(node && node->GetGeometryImplCount() == 1);
            m_nodes.push_back(node);
            m_geometries.push_back(node->GetGeometryImpl(0));
        }
        ASSERT_EQ(m_nodes.size(), 2u);
    }

    // Each call overwrites the same file; one that can't be opened gives an empty array.
    QByteArray Saved()
    {
        const QString path = m_folder.filePath("saved.mivoScene");
        m_instance->SaveScene(path, {true, false, false});
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Declared before the instance, so it is destroyed after it and the folder outlives the
    // document.
    QTemporaryDir m_folder;
    std::unique_ptr<CoreInstance> m_instance;
    std::vector<INode*> m_nodes;
    std::vector<IGeometry*> m_geometries;
};

} // namespace

// An earlier step undone and redone while the tool's preview shows writes over it; OK still leaves a step that
// describes the scene: undoing every step gives the loaded document, redoing every step the document after OK.
TEST_P(ToolHistoryTest, OkAfterAnEarlierStepWasUndoneAndRedoneKeepsHistoryAndSceneTogether)
{
    Scene& scene = m_instance->GetSceneImpl();
    QUndoStack* stack = scene.GetUndoStack();
    const QByteArray loaded = Saved();
    {
        // The inner scope destroys this tool before the next one opens.
        LiftTool lift(scene, m_geometries);
        lift.GetLiftParameter()->SetValue(1.0f);
        lift.Accept();
    }
    ASSERT_EQ(stack->count(), 1);
    const QByteArray lifted = Saved();

    sPreview preview = GetParam().open(scene, m_geometries, m_nodes);
    ASSERT_TRUE(preview.tool);
    stack->undo();
    stack->redo();
    preview.accept();
    // Released before counting and saving, so anything the tool's destructor does to the scene or
    // stack is included.
    preview.tool.reset();
    ASSERT_EQ(stack->count(), 2);
    const QByteArray accepted = Saved();
    // Without a visible change the comparisons below would prove nothing about the tool's step.
    EXPECT_TRUE(accepted != lifted) << "the tool changed nothing";

    stack->setIndex(0);
    EXPECT_TRUE(Saved() == loaded);
    // Goes from index 0 to 2, redoing the lift first and then the tool's step on top of it.
    stack->setIndex(stack->count());
    EXPECT_TRUE(Saved() == accepted);
}

// Row names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Tools, ToolHistoryTest, ::testing::ValuesIn(HistoryRows),
                         [](const ::testing::TestParamInfo<sHistoryRow>& row) { return std::string(row.param.name); });
