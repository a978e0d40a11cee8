#include "ToolTestScene.h"

#include "LogCapture.h"

#include "scene/parameters/SceneLockGuard.h"

#include "IBooleanParameter.h"
#include "IEnumParameter.h"
#include "IPivotParameters.h"
#include "IUVMapping.h"

#include <QUndoStack>

#include <functional>
#include <memory>
#include <ostream>

namespace {

// An open tool as the frame's checks drive it: one edit that changes the result, and Accept.
struct sOpenTool
{
    std::shared_ptr<void> tool;
    std::function<void()> edit;
    std::function<void()> accept;
};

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
    std::function<sOpenTool(Scene& scene, const std::vector<IGeometry*>& geometries, const std::vector<INode*>& nodes)>
        open;
};

void PrintTo(const sFrameRow& row, std::ostream* out)
{
    *out << row.name;
}

const sFrameRow FrameRows[] = {
    {"UV mapping", SceneModificationGeometry,
     [](Scene& scene, const std::vector<IGeometry*>& geometries, const std::vector<INode*>&) {
         std::shared_ptr<IUVMapping> tool = scene.CreateUVMapping(geometries);
         IUVMapping* raw = tool.get();
         return sOpenTool{tool, [raw] { raw->GetMappingParameter()->SetValue(1); }, [raw] { raw->Accept(); }};
     }},
    {"pivot placement", SceneModificationPivot,
     [](Scene& scene, const std::vector<IGeometry*>&, const std::vector<INode*>& nodes) {
         std::shared_ptr<IPivotParameters> tool = scene.CreatePivotParameters(nodes);
         IPivotParameters* raw = tool.get();
         return sOpenTool{tool, [raw] { raw->GetPivotXParameter()->SetValue(0); }, [raw] { raw->Accept(); }};
     }},
};

// The fixture's two mesh nodes, the second with a plain child node that pivot placement moves back.
class MeshToolFrameTest : public ToolTest, public ::testing::WithParamInterface<sFrameRow>
{
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        for (Geometry* geometry : m_geometries)
            m_nodes.push_back(geometry->GetOwner());
        INode* child = m_nodes[1]->CreateChildNode(QStringLiteral("Child"), SceneElementNode, true);
        child->SetLocalMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f)));
        m_nodes.push_back(child);
        m_start = State();
        QObject::connect(&m_scene, &Scene::sceneLock, &m_context, [this](eSceneInternalModification kind, int) {
            m_locks.append(QString("lock %1").arg(int(kind)));
            m_statesAtLocks.push_back(State());
        });
        QObject::connect(&m_scene, &Scene::sceneUnlock, &m_context, [this](eSceneInternalModification kind, int) {
            m_locks.append(QString("unlock %1").arg(int(kind)));
            m_statesAtLocks.push_back(State());
        });
    }

    sOpenTool Open() { return GetParam().open(m_scene, Selection(), {m_nodes[0], m_nodes[1]}); }

    sToolState State() const
    {
        sToolState state;
        for (Geometry* geometry : m_geometries)
            state.geometries.push_back(Copy(geometry));
        for (INode* node : m_nodes)
            state.locals.push_back(node->GetLocalMatrix());
        return state;
    }
    bool Holds(const sToolState& state) const
    {
        for (size_t index = 0; index < m_geometries.size(); ++index) {
            if (!GeometryHoldsData(m_geometries[index], state.geometries[index]))
                return false;
        }
        for (size_t index = 0; index < m_nodes.size(); ++index) {
            if (m_nodes[index]->GetLocalMatrix() != state.locals[index])
                return false;
        }
        return true;
    }
    static bool Same(const sToolState& first, const sToolState& second)
    {
        if (first.locals != second.locals)
            return false;
        for (size_t index = 0; index < first.geometries.size(); ++index) {
            const sGeometryData& one = first.geometries[index];
            const sGeometryData& other = second.geometries[index];
            if (one.indices != other.indices || one.uvSets != other.uvSets ||
                one.vertices.size() != other.vertices.size())
                return false;
            for (size_t vertex = 0; vertex < one.vertices.size(); ++vertex) {
                if (one.vertices[vertex].position != other.vertices[vertex].position ||
                    one.vertices[vertex].normal != other.vertices[vertex].normal)
                    return false;
            }
        }
        return true;
    }
    // Since the last check only such locks were taken (edits inside the parameters' own kind 0), and the fixture
    // changed only between a lock of the row's kind and its unlock.
    void ExpectWritesInsideTheToolsLock(const QStringList& expected)
    {
        EXPECT_EQ(m_locks, expected);
        const QString lock = QString("lock %1").arg(int(GetParam().lockKind));
        for (int event = 1; event < m_locks.size(); ++event) {
            if (m_locks[event - 1] != lock) {
                EXPECT_TRUE(Same(m_statesAtLocks[size_t(event - 1)], m_statesAtLocks[size_t(event)]))
                    << "changed between " << m_locks[event - 1].toStdString() << " and "
                    << m_locks[event].toStdString();
            }
        }
        if (!m_statesAtLocks.empty()) {
            EXPECT_TRUE(Holds(m_statesAtLocks.back()));
        }
        m_locks.clear();
        m_statesAtLocks.clear();
    }
    QStringList Pass() const
    {
        const int kind = int(GetParam().lockKind);
        return {QString("lock %1").arg(kind), QString("unlock %1").arg(kind)};
    }

    std::vector<INode*> m_nodes;
    sToolState m_start;
    QObject m_context;
    QStringList m_locks;
    std::vector<sToolState> m_statesAtLocks;
};

} // namespace

// Made by the scene, the tool shows its first result at once; an edit shows another without an undo step; Accept
// pushes one step without text whose undo gives back every buffer and local matrix bit for bit, and whose redo the
// result; every write sits inside the tool's lock.
TEST_P(MeshToolFrameTest, ShowsResultsAtOnceAndAcceptsOneStepThatUndoesBitForBit)
{
    sOpenTool open = Open();
    ASSERT_TRUE(open.tool);
    EXPECT_FALSE(Holds(m_start));
    ExpectWritesInsideTheToolsLock(Pass());
    const sToolState first = State();

    open.edit();
    EXPECT_FALSE(Holds(first));
    EXPECT_EQ(m_scene.GetUndoStack()->count(), 0);
    ExpectWritesInsideTheToolsLock(QStringList{"lock 0"} + Pass() + QStringList{"unlock 0"});
    const sToolState result = State();

    open.accept();
    QUndoStack* stack = m_scene.GetUndoStack();
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QString());
    EXPECT_TRUE(Holds(result));
    open.tool.reset();
    EXPECT_TRUE(Holds(result));
    m_locks.clear();
    m_statesAtLocks.clear();

    stack->undo();
    EXPECT_TRUE(Holds(m_start));
    ExpectAsBefore();
    ExpectWritesInsideTheToolsLock(Pass());
    stack->redo();
    EXPECT_TRUE(Holds(result));
    ExpectWritesInsideTheToolsLock(Pass());
}

// Closed without Accept, after an edit or none, the tool gives back what it found, under its lock.
TEST_P(MeshToolFrameTest, DestructionWithoutAcceptRestores)
{
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "not edited");
        {
            sOpenTool open = Open();
            if (edited)
                open.edit();
            m_locks.clear();
            m_statesAtLocks.clear();
        }
        EXPECT_TRUE(Holds(m_start));
        ExpectAsBefore();
        ExpectWritesInsideTheToolsLock(Pass());
        EXPECT_EQ(m_scene.GetUndoStack()->count(), 0);
    }
}

// The factories take any list: null entries, repeats, elements outside the tree or of another scene and a decal's
// geometries are left out with one warning giving their number.
TEST_P(MeshToolFrameTest, TheFactoryLeavesOutWhatItCannotChangeWithOneWarning)
{
    TestDocument other{ToolsApplication()};
    MeshNode* foreign = AddMeshNode(other.GetSceneImpl().GetRoot(), "Foreign");
    Geometry* foreignGeometry = AddQuad(*foreign, nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
    auto* decal = static_cast<MeshNode*>(m_scene.GetRoot().CreateChildNode("Decal", SceneElementDecalNode, true));
    IGeometry* decalGeometry = decal->AddGeometry(nullptr);
    const std::vector<IGeometry*> geometries{nullptr,         m_geometries[0], m_geometries[0],
                                             foreignGeometry, decalGeometry,   m_geometries[1]};
    const std::vector<INode*> nodes{nullptr, m_nodes[0], m_nodes[0], foreign, m_nodes[1]};
    m_start = State();
    // The boxes of a fresh tree, as the first tool's unlock leaves them for the second.
    {
        SceneLockGuard refresh(&m_scene, SceneModificationStructure);
    }

    LogCapture log;
    std::shared_ptr<void> tool;
    if (GetParam().lockKind == SceneModificationPivot)
        tool = std::shared_ptr<IPivotParameters>(m_scene.CreatePivotParameters(nodes));
    else
        tool = std::shared_ptr<IUVMapping>(m_scene.CreateUVMapping(geometries));

    ASSERT_TRUE(tool);
    const QString leftOut = GetParam().lockKind == SceneModificationPivot ? "3" : "4";
    EXPECT_EQ(log.Captured().filter("WARNING"),
              QStringList{"WARNING Tool: " + leftOut +
                          " of the listed elements are left out: null, repeated, or not the scene's for this tool "
                          "to change"});
    // The kept elements each changed once: a repeat would have moved the second node twice.
    const sToolState shown = State();
    tool.reset();
    EXPECT_TRUE(Holds(m_start));
    const sToolState single = [&] {
        sOpenTool open = Open();
        return State();
    }();
    EXPECT_TRUE(Same(shown, single));
}

INSTANTIATE_TEST_SUITE_P(Tools, MeshToolFrameTest, ::testing::ValuesIn(FrameRows),
                         [](const ::testing::TestParamInfo<sFrameRow>& row) {
                             return row.param.lockKind == SceneModificationPivot ? "Pivot" : "UVMapping";
                         });
