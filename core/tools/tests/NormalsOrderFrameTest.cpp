/*
 * Runs the same checks on the normals tool and the triangle-order tool, each driven through a row
 * of FrameRows that makes it with the scene's factory, edits one parameter and accepts. SetUp
 * alters the quads, records them as the state before, and only then listens to the scene's lock
 * signals. Lock events are logged in m_locks, and m_seen is renewed when a geometry lock ends. A
 * write outside the lock therefore shows as a difference from m_seen, at the next geometry lock or
 * when a test calls ExpectSeen.
 */
#include "ToolTestScene.h"

#include "LogCapture.h"

#include "IBooleanParameter.h"
#include "IEditNormals.h"
#include "IEnumParameter.h"
#include "IOrderTriangles.h"

#include <QUndoStack>

#include <functional>
#include <memory>
#include <ostream>

namespace {

// A tool of the table behind the scene's factory, its type erased.
struct sFrameRow
{
    const char* name;
    std::function<std::shared_ptr<void>(IScene& scene, const std::vector<IGeometry*>& geometries)> make;
    // Takes the pointer that the same row's make returned; another row's tool would be cast to the
    // wrong interface.
    std::function<void(void* tool)> edit;
    std::function<void(void* tool)> accept;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name for a failing
// parameter instead of the struct's raw bytes.
void PrintTo(const sFrameRow& row, std::ostream* out)
{
    *out << row.name;
}

// Ordering has a single option, so that row's edit leaves the first result standing; the tests
// below therefore don't expect an edit to change anything.
const sFrameRow FrameRows[] = {
    {"EditNormals",
     [](IScene& scene, const std::vector<IGeometry*>& geometries) -> std::shared_ptr<void> {
         // The typed shared_ptr comes first so that its deleter still destroys an IEditNormals
         // once the type is erased, and so that the void pointer is exactly what edit and accept
         // cast back.
         return std::shared_ptr<IEditNormals>(scene.CreateEditNormals(geometries));
     },
     [](void* tool) { static_cast<IEditNormals*>(tool)->GetFlipNormalsParameter()->SetValue(true); },
     [](void* tool) { static_cast<IEditNormals*>(tool)->Accept(); }},
    {"OrderTriangles",
     [](IScene& scene, const std::vector<IGeometry*>& geometries) -> std::shared_ptr<void> {
         return std::shared_ptr<IOrderTriangles>(scene.CreateOrderTriangles(geometries));
     },
     [](void* tool) { static_cast<IOrderTriangles*>(tool)->GetOrderParameter()->SetValue(0); },
     [](void* tool) { static_cast<IOrderTriangles*>(tool)->Accept(); }},
};

// The fixture's quads with one corner lowered, so that the triangles differ in facing and in distance from the box
// centre, and with normals that no computation gives: both tools' results differ from before.
class NormalsOrderFrameTest : public ToolTest, public ::testing::WithParamInterface<sFrameRow>
{
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        // Refilled after the change to each quad, so that "before" means the altered geometry the
        // tool is going to meet.
        m_before.clear();
        for (Geometry* geometry : m_geometries) {
            std::vector<sVertex> vertices = geometry->Vertices();
            vertices[1].position.z -= 1.0f;
            for (sVertex& vertex : vertices)
                vertex.normal = glm::vec3(1.0f, 0.0f, 0.0f);
            geometry->SetVertices(vertices);
            m_before.push_back(Copy(geometry));
        }
        m_seen = m_before;
        // Connected after the quads are written, so m_locks starts empty for the test. m_context
        // as receiver ends both connections when the fixture's own members go, ahead of the base
        // class.
        QObject::connect(&m_scene, &Scene::sceneLock, &m_context, [this](eSceneInternalModification kind, int) {
            m_locks.append(QString("lock %1").arg(kind));
            if (kind == SceneModificationGeometry)
                ExpectSeen();
        });
        QObject::connect(&m_scene, &Scene::sceneUnlock, &m_context, [this](eSceneInternalModification kind, int) {
            m_locks.append(QString("unlock %1").arg(kind));
            // The kind is tested in the loop condition, so the end of another kind of lock leaves
            // m_seen alone and can't hide a stray write.
            for (size_t index = 0; kind == SceneModificationGeometry && index < m_geometries.size(); ++index)
                m_seen[index] = Copy(m_geometries[index]);
        });
    }

    // Outside the geometry lock the geometries hold what they held when it last ended.
    void ExpectSeen() const
    {
        for (size_t index = 0; index < m_geometries.size(); ++index)
            EXPECT_TRUE(GeometryHoldsData(m_geometries[index], m_seen[index])) << "written outside the lock";
    }

    void ExpectNoneAsBefore() const
    {
        for (size_t index = 0; index < m_geometries.size(); ++index)
            EXPECT_FALSE(GeometryHoldsData(m_geometries[index], m_before[index])) << "geometry " << index;
    }

    QObject m_context;
    QStringList m_locks;
    std::vector<sGeometryData> m_seen; // at the last end of a geometry lock
};

} // namespace

TEST_P(NormalsOrderFrameTest, TheFactorysToolShowsItsFirstResultAtOnceUnderTheGeometryLock)
{
    const std::shared_ptr<void> tool = GetParam().make(m_scene, Selection());

    ASSERT_TRUE(tool);
    // The whole log is compared, so a second pass or a lock of another kind while the tool is made
    // fails too.
    EXPECT_EQ(m_locks, QStringList({"lock 3", "unlock 3"}));
    ExpectNoneAsBefore();
}

TEST_P(NormalsOrderFrameTest, EditsAddNoStepAndAcceptAddsOneThatUndoesBitForBit)
{
    std::shared_ptr<void> tool = GetParam().make(m_scene, Selection());
    GetParam().edit(tool.get());
    QUndoStack* stack = m_scene.GetUndoStack();
    EXPECT_EQ(stack->count(), 0);
    // Copied before Accept, so redo is held against what the tool was showing.
    std::vector<sGeometryData> result;
    for (Geometry* geometry : m_geometries)
        result.push_back(Copy(geometry));

    GetParam().accept(tool.get());
    // The tool is gone before undo and redo, so the step has to work from its own data.
    tool.reset();

    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QString());
    stack->undo();
    ExpectSeen();
    ExpectAsBefore();
    stack->redo();
    for (size_t index = 0; index < m_geometries.size(); ++index)
        ExpectHolds(m_geometries[index], result[index]);
    ExpectSeen();
    EXPECT_EQ(m_scene.GetLockCount(), 0);
}

TEST_P(NormalsOrderFrameTest, DestructionWithoutAcceptRestores)
{
    std::shared_ptr<void> tool = GetParam().make(m_scene, Selection());
    GetParam().edit(tool.get());

    tool.reset();

    ExpectAsBefore();
    EXPECT_EQ(m_scene.GetUndoStack()->count(), 0);
    // Only the last two events count, because the edit before may have logged locks of its own.
    EXPECT_EQ(m_locks.mid(m_locks.size() - 2), QStringList({"lock 3", "unlock 3"}));
}

// The factories take any list: null entries, repeats, another scene's geometries and a decal's are left out with one
// warning.
TEST_P(NormalsOrderFrameTest, TheFactoryLeavesOutWhatTheToolMayNotEditWithOneWarning)
{
    TestDocument other{ToolsApplication()};
    Geometry* foreign =
        AddQuad(*AddMeshNode(other.GetSceneImpl().GetRoot(), "Other"), nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
    const sGeometryData foreignBefore = Copy(foreign);
    // A decal's geometry is its projection, rebuilt by its own commands.
    auto* decal = static_cast<MeshNode*>(m_geometries[0]->GetOwner()->CreateChildNode(QStringLiteral("Decal"),
                                                                                      SceneElementDecalNode, true));
    auto* projection = static_cast<Geometry*>(decal->AddGeometry(nullptr));
    SetQuad(*projection, 0.5f, eQuadFacing::FrontTowardsEye);
    const sGeometryData projectionBefore = Copy(projection);
    LogCapture log;

    // Six entries with two to keep: the null, the foreign geometry, the second m_geometries[0] and
    // the decal's projection make the 4 in the warning.
    const std::shared_ptr<void> tool =
        GetParam().make(m_scene, {m_geometries[0], nullptr, foreign, m_geometries[0], projection, m_geometries[1]});

    ExpectNoneAsBefore();
    ExpectHolds(foreign, foreignBefore);
    ExpectHolds(projection, projectionBefore);
    const QStringList warnings = ToolWarnings(log.Captured());
    // An assertion, since warnings[0] below needs an entry to exist.
    ASSERT_EQ(warnings.size(), 1) << log.Captured().join('\n').toStdString();
    EXPECT_TRUE(warnings[0].contains("Tool: 4 of the listed elements are left out")) << warnings[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Tools, NormalsOrderFrameTest, ::testing::ValuesIn(FrameRows),
                         [](const ::testing::TestParamInfo<sFrameRow>& row) { return std::string(row.param.name); });
