#include "ToolTestScene.h"

#include "LogCapture.h"

#include "scene/parameters/SceneLockGuard.h"

#include "IBooleanParameter.h"
#include "IEditNormals.h"
#include "IEnumParameter.h"
#include "IOrderTriangles.h"
#include "IPivotParameters.h"
#include "IPolygonReduction.h"
#include "IScalarParameter.h"
#include "IUVMapping.h"

#include <QSignalSpy>
#include <QUndoStack>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>

namespace {

// A tool of the table as the frame's checks drive it, its type erased.
struct sOpenTool
{
    std::shared_ptr<void> tool;
    std::function<void()> edit; // one parameter edit
    std::function<void()> accept;
    std::function<void()> showFirst; // brings the first result; empty where the factory's tool shows it at once
};

template <typename TTool>
sOpenTool OpenTool(std::unique_ptr<TTool> made, const std::function<void(TTool&)>& edit,
                   const std::function<void(TTool&)>& showFirst = {})
{
    TTool* tool = made.get();
    sOpenTool open{
        std::shared_ptr<TTool>(std::move(made)), [tool, edit] { edit(*tool); }, [tool] { tool->Accept(); }, {}};
    if (showFirst)
        open.showFirst = [tool, showFirst] { showFirst(*tool); };
    return open;
}

// What the tools may change in the fixture: every geometry's buffers and every node's local matrix.
struct sToolState
{
    std::vector<sGeometryData> geometries;
    std::vector<glm::mat4> locals;
};

struct sFrameRow
{
    const char* name;
    eSceneInternalModification lockKind;
    // The edit shows another result; ordering has a single option, so its edit sets the value it has and does nothing.
    bool editChangesResult;
    // Through the scene's factory: pivot placement takes the nodes, the others the geometries.
    std::function<sOpenTool(IScene& scene, const std::vector<IGeometry*>& geometries, const std::vector<INode*>& nodes)>
        make;
};

void PrintTo(const sFrameRow& row, std::ostream* out)
{
    *out << row.name;
}

const sFrameRow FrameRows[] = {
    {"EditNormals", SceneModificationGeometry, true,
     [](IScene& scene, const std::vector<IGeometry*>& geometries, const std::vector<INode*>&) {
         return OpenTool<IEditNormals>(scene.CreateEditNormals(geometries),
                                       [](IEditNormals& tool) { tool.GetFlipNormalsParameter()->SetValue(true); });
     }},
    {"OrderTriangles", SceneModificationGeometry, false,
     [](IScene& scene, const std::vector<IGeometry*>& geometries, const std::vector<INode*>&) {
         return OpenTool<IOrderTriangles>(scene.CreateOrderTriangles(geometries),
                                          [](IOrderTriangles& tool) { tool.GetOrderParameter()->SetValue(0); });
     }},
    {"PivotParameters", SceneModificationPivot, true,
     [](IScene& scene, const std::vector<IGeometry*>&, const std::vector<INode*>& nodes) {
         return OpenTool<IPivotParameters>(scene.CreatePivotParameters(nodes),
                                           [](IPivotParameters& tool) { tool.GetPivotXParameter()->SetValue(0); });
     }},
    {"UVMapping", SceneModificationGeometry, true,
     [](IScene& scene, const std::vector<IGeometry*>& geometries, const std::vector<INode*>&) {
         return OpenTool<IUVMapping>(scene.CreateUVMapping(geometries),
                                     [](IUVMapping& tool) { tool.GetMappingParameter()->SetValue(1); });
     }},
    // The quads' first reduction keeps none of the four welded corners; three quarters keep up to three.
    {"PolygonReduction", SceneModificationGeometry, true,
     [](IScene& scene, const std::vector<IGeometry*>& geometries, const std::vector<INode*>&) {
         return OpenTool<IPolygonReduction>(
             scene.CreatePolygonReduction(geometries),
             [](IPolygonReduction& tool) { tool.GetLevelOfDetailParameter()->SetValue(75.0f); },
             [](IPolygonReduction& tool) {
                 QSignalSpy ready(&tool, &IPolygonReduction::ready);
                 ComputeAndWait(tool, ready);
             });
     }},
};

// The fixture's quads with one corner lowered, so that the triangles differ in facing and in distance from the box
// centre, and with normals that no computation gives, so that every tool's result differs from before. The second
// triangle has a copy of the first corner, which the reduction's weld shares again and its restore keeps apart. The
// second mesh node has a plain child node that pivot placement moves back.
class MeshToolFrameTest : public ToolTest, public ::testing::WithParamInterface<sFrameRow>
{
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        if (HasFatalFailure())
            return;
        for (Geometry* geometry : m_geometries) {
            sGeometryData data = Copy(geometry);
            data.vertices[1].position.z -= 1.0f;
            for (sVertex& vertex : data.vertices)
                vertex.normal = glm::vec3(1.0f, 0.0f, 0.0f);
            data.vertices.push_back(data.vertices[0]);
            for (std::vector<glm::vec2>& set : data.uvSets)
                set.push_back(set[0]);
            data.skin.push_back(data.skin[0]);
            data.indices[3] = 4;
            {
                SceneLockGuard lock(&m_scene, SceneModificationGeometry);
                ApplyGeometryData(data, geometry);
            }
            m_nodes.push_back(geometry->GetOwner());
        }
        INode* child = m_nodes[1]->CreateChildNode(QStringLiteral("Child"), SceneElementNode, true);
        child->SetLocalMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f)));
        m_nodes.push_back(child);
        m_start = State();
        m_seen = m_start;
        QObject::connect(&m_scene, &Scene::sceneLock, &m_context, [this](eSceneInternalModification kind, int) {
            OnLockEvent(QString("lock %1").arg(int(kind)));
        });
        QObject::connect(&m_scene, &Scene::sceneUnlock, &m_context, [this](eSceneInternalModification kind, int) {
            OnLockEvent(QString("unlock %1").arg(int(kind)));
        });
    }

    sOpenTool Make(const std::vector<IGeometry*>& geometries, const std::vector<INode*>& nodes)
    {
        return GetParam().make(m_scene, geometries, nodes);
    }
    sOpenTool Make() { return Make(Selection(), {m_nodes[0], m_nodes[1]}); }
    // Made, with its first result shown.
    sOpenTool Open(const std::vector<IGeometry*>& geometries, const std::vector<INode*>& nodes)
    {
        sOpenTool open = Make(geometries, nodes);
        if (open.tool && open.showFirst)
            open.showFirst();
        return open;
    }
    sOpenTool Open() { return Open(Selection(), {m_nodes[0], m_nodes[1]}); }

    sToolState State() const
    {
        sToolState state;
        for (Geometry* geometry : m_geometries)
            state.geometries.push_back(Copy(geometry));
        for (INode* node : m_nodes)
            state.locals.push_back(node->GetLocalMatrix());
        return state;
    }
    // Bit for bit.
    bool Holds(const sToolState& state) const
    {
        for (size_t index = 0; index < m_geometries.size(); ++index) {
            if (!GeometryHoldsData(m_geometries[index], state.geometries[index]))
                return false;
        }
        for (size_t index = 0; index < m_nodes.size(); ++index) {
            if (std::memcmp(&m_nodes[index]->GetLocalMatrix(), &state.locals[index], sizeof(glm::mat4)) != 0)
                return false;
        }
        return true;
    }
    // Bit for bit, and field by field to show what differs.
    void ExpectHoldsState(const sToolState& state) const
    {
        EXPECT_TRUE(Holds(state));
        for (size_t index = 0; index < m_geometries.size(); ++index) {
            SCOPED_TRACE("geometry " + std::to_string(index));
            ExpectHolds(m_geometries[index], state.geometries[index]);
        }
        for (size_t index = 0; index < m_nodes.size(); ++index)
            EXPECT_EQ(m_nodes[index]->GetLocalMatrix(), state.locals[index]) << "node " << index;
    }
    // Each of the two selected elements shows a result in its geometry (pivot placement moves the vertices too).
    void ExpectEachChanged() const
    {
        for (size_t index = 0; index < m_geometries.size(); ++index)
            EXPECT_FALSE(GeometryHoldsData(m_geometries[index], m_start.geometries[index])) << "geometry " << index;
    }
    // The fixture may change only between a lock of the row's kind and the next lock event.
    void OnLockEvent(const QString& event)
    {
        if (m_lastEvent != QString("lock %1").arg(int(GetParam().lockKind))) {
            EXPECT_TRUE(Holds(m_seen)) << "changed between " << m_lastEvent.toStdString() << " and "
                                       << event.toStdString();
        }
        m_locks.append(event);
        m_lastEvent = event;
        m_seen = State();
    }
    // Since the last check just these lock events came, and nothing changed after the last.
    void ExpectLocks(const QStringList& expected)
    {
        EXPECT_EQ(m_locks.join(", ").toStdString(), expected.join(", ").toStdString());
        EXPECT_TRUE(Holds(m_seen)) << "changed after " << m_lastEvent.toStdString();
        m_locks.clear();
    }
    // One pass of the row's lock.
    QStringList Pass() const
    {
        const int kind = int(GetParam().lockKind);
        return {QString("lock %1").arg(kind), QString("unlock %1").arg(kind)};
    }

    std::vector<INode*> m_nodes;
    sToolState m_start; // as the fixture made it
    QObject m_context;
    QStringList m_locks;
    QString m_lastEvent = QStringLiteral("the start");
    sToolState m_seen; // at the last lock event
};

} // namespace

// Made by the scene, the tool shows its first result at once, or the reduction's after Compute; an edit shows another
// without an undo step; Accept pushes one step without text whose undo gives back every buffer and local matrix bit
// for bit as they were before the tool, and whose redo the result; every write sits inside the tool's lock.
TEST_P(MeshToolFrameTest, ShowsItsResultAndAcceptsOneStepThatUndoesBitForBit)
{
    sOpenTool open = Make();
    ASSERT_TRUE(open.tool);
    if (open.showFirst) {
        EXPECT_TRUE(Holds(m_start)) << "nothing changes before the first result is asked for";
        ExpectLocks({});
        open.showFirst();
    }
    ExpectEachChanged();
    ExpectLocks(Pass());
    const sToolState first = State();

    open.edit();
    QUndoStack* stack = m_scene.GetUndoStack();
    EXPECT_EQ(stack->count(), 0);
    EXPECT_NE(Holds(first), GetParam().editChangesResult);
    // A changed parameter's command holds the parameters' own lock around the tool's pass.
    ExpectLocks(GetParam().editChangesResult ? QStringList{"lock 0"} + Pass() + QStringList{"unlock 0"}
                                             : QStringList());
    const sToolState result = State();

    open.accept();
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QString());
    EXPECT_TRUE(Holds(result));
    open.tool.reset();
    EXPECT_TRUE(Holds(result));
    m_locks.clear();

    stack->undo();
    ExpectHoldsState(m_start);
    ExpectLocks(Pass());
    stack->redo();
    ExpectHoldsState(result);
    ExpectLocks(Pass());
    EXPECT_EQ(m_scene.GetLockCount(), 0);
}

// Closed without Accept, after an edit or none, the tool gives back what it recorded, under its lock.
TEST_P(MeshToolFrameTest, DestructionWithoutAcceptRestores)
{
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "not edited");
        {
            sOpenTool open = Open();
            ASSERT_TRUE(open.tool);
            if (edited)
                open.edit();
            m_locks.clear();
        }
        ExpectHoldsState(m_start);
        ExpectLocks(Pass());
        EXPECT_EQ(m_scene.GetUndoStack()->count(), 0);
    }
}

// The factories take any list. Left out with one warning giving their number: null entries, repeats (the first
// kept), elements of another scene or outside its tree, geometries without a mesh node and those of decal nodes.
TEST_P(MeshToolFrameTest, TheFactoryLeavesOutWhatItCannotChangeWithOneWarning)
{
    TestDocument other{ToolsApplication()};
    MeshNode* foreignNode = AddMeshNode(other.GetSceneImpl().GetRoot(), "Foreign");
    Geometry* foreign = AddQuad(*foreignNode, nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
    // A decal's geometry is its projection, rebuilt by its own commands.
    auto* decal = static_cast<MeshNode*>(m_scene.GetRoot().CreateChildNode("Decal", SceneElementDecalNode, true));
    auto* projection = static_cast<Geometry*>(decal->AddGeometry(nullptr));
    SetQuad(*projection, 0.5f, eQuadFacing::FrontTowardsEye);
    const std::unique_ptr<Node> outsideNode(m_scene.CreateNode(QStringLiteral("Outside"), SceneElementMeshNode, true));
    Geometry* outside =
        AddQuad(*static_cast<MeshNode*>(outsideNode.get()), nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
    const auto loose = std::make_unique<Geometry>(nullptr, m_scene.CreateUniqueId());
    SetQuad(*loose, 0.0f, eQuadFacing::FrontTowardsEye);
    Node* camera = &m_scene.GetCameraImpl().GetNodeImpl();

    const std::vector<Geometry*> untouched{foreign, projection, outside, loose.get()};
    std::vector<sGeometryData> untouchedBefore;
    for (Geometry* geometry : untouched)
        untouchedBefore.push_back(Copy(geometry));
    const std::vector<INode*> untouchedNodes{foreignNode, decal, outsideNode.get(), camera};
    std::vector<glm::mat4> untouchedLocals;
    for (INode* node : untouchedNodes)
        untouchedLocals.push_back(node->GetLocalMatrix());
    const std::vector<IGeometry*> geometries{nullptr, m_geometries[0], foreign,     projection,
                                             outside, m_geometries[0], loose.get(), m_geometries[1]};
    const std::vector<INode*> nodes{nullptr,           m_nodes[0], foreignNode, m_nodes[0],
                                    outsideNode.get(), camera,     m_nodes[1]};
    // The boxes of a fresh tree, as the first tool's unlock leaves them for the second.
    {
        SceneLockGuard refresh(&m_scene, SceneModificationStructure);
    }
    m_locks.clear();

    LogCapture log;
    sOpenTool open = Open(geometries, nodes);

    ASSERT_TRUE(open.tool);
    const size_t leftOut = GetParam().lockKind == SceneModificationPivot ? nodes.size() - 2 : geometries.size() - 2;
    EXPECT_EQ(log.Captured().filter("WARNING"),
              QStringList{QString("WARNING Tool: %1 of the listed elements are left out: null, repeated, or not the "
                                  "scene's for this tool to change")
                              .arg(leftOut)});
    ExpectEachChanged();
    for (size_t index = 0; index < untouched.size(); ++index) {
        SCOPED_TRACE("left out geometry " + std::to_string(index));
        ExpectHolds(untouched[index], untouchedBefore[index]);
    }
    for (size_t index = 0; index < untouchedNodes.size(); ++index)
        EXPECT_EQ(untouchedNodes[index]->GetLocalMatrix(), untouchedLocals[index]) << "left out node " << index;
    // Each kept element changed once: a repeat would have moved a node twice.
    const sToolState shown = State();
    open.tool.reset();
    ExpectHoldsState(m_start);
    {
        const sOpenTool single = Open();
        EXPECT_TRUE(Holds(shown));
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, MeshToolFrameTest, ::testing::ValuesIn(FrameRows),
                         [](const ::testing::TestParamInfo<sFrameRow>& row) { return std::string(row.param.name); });
