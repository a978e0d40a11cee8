#include "ChartFixtures.h"

#include "tools/AtlasPacking.h"
#include "tools/LightmapRender.h"

#include "MeshTestScene.h"
#include "TestDocument.h"
#include "TestMaterial.h"

#include "geometry/OptimizeMesh.h"
#include "scene/SceneMutex.h"

#include "IBooleanParameter.h"
#include "IImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <stdexcept>

namespace {

constexpr int Side = 32;
constexpr auto EditWait = std::chrono::seconds(60);

// A square of the given side at height z facing up or down: vertex normals along the facing, wound so that the
// front-face rule of MeshTestScene.h sees it from that side.
sGeometryData MakeSquare(float side, float z, bool facingUp)
{
    sGeometryData data;
    const float half = 0.5f * side;
    const glm::vec3 normal(0.0f, 0.0f, facingUp ? 1.0f : -1.0f);
    for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)})
        data.vertices.push_back({glm::vec3(half * corner, z), normal});
    data.indices = facingUp ? std::vector<uint32_t>{0, 2, 1, 0, 3, 2} : std::vector<uint32_t>{0, 1, 2, 0, 2, 3};
    return data;
}

sGeometryData Moved(sGeometryData data, const glm::vec3& offset)
{
    for (sVertex& vertex : data.vertices)
        vertex.position += offset;
    return data;
}

uint8_t Texel(const std::shared_ptr<IImage>& image, int column, int row)
{
    return static_cast<const uint8_t*>(image->GetData())[size_t(row) * size_t(image->GetWidth()) + size_t(column)];
}

// A scene of mesh nodes at the origin, one geometry each given in world coordinates, and the texel grid of those
// the test bakes, made as the baker makes it: charts, atlas scale, rebuild, each placed chart rasterised.
class BakeScene
{
public:
    Scene& GetScene() { return m_document.GetSceneImpl(); }

    void Add(const sGeometryData& data, bool bothSides = false)
    {
        MeshNode* node = AddMeshNode(GetScene().GetRoot(), "Mesh");
        auto* geometry = static_cast<Geometry*>(node->AddGeometry(bothSides ? &m_opaqueBothSides : &m_opaque));
        geometry->SetVertices(data.vertices);
        geometry->SetIndices(data.indices);
        m_geometries.push_back(data);
    }

    void SetFloorShown(bool shown) { GetScene().GetFloorEnabledParameter()->SetValueNoUndo(shown); }

    // Builds the ray casting and returns the grid of the first bakedCount geometries, the owner of each texel its
    // geometry's number.
    sTexelGrid Rasterized(size_t bakedCount, int side = Side)
    {
        BuildRayCasting(GetScene());
        std::vector<sChart> charts;
        std::vector<sGeometryData> welded(bakedCount);
        sBakeCounters counters;
        for (size_t index = 0; index < bakedCount; ++index) {
            welded[index] = m_geometries[index];
            OptimizeMesh(welded[index], false);
            EXPECT_TRUE(BuildCharts(charts, welded[index], m_geometries[index].indices, glm::mat4(1.0f),
                                    uint32_t(index), {}, counters));
        }
        const float scale = FindAtlasScale(charts, side, side, 1);
        EXPECT_GT(scale, 0.0f);
        sTexelGrid grid(side, side);
        EXPECT_TRUE(RebuildAndRasterize(charts, welded, m_geometries, scale, grid));
        return grid;
    }

    std::shared_ptr<IImage> Render(const sTexelGrid& grid, sBakeOptions options = {},
                                   const sTexelRenderSettings& settings = {})
    {
        return RenderLightmap(GetScene(), grid, settings, options);
    }

private:
    TestDocument m_document;
    TestMaterial m_opaque{false, true};
    TestMaterial m_opaqueBothSides{true, true};
    std::vector<sGeometryData> m_geometries;
};

sBakeOptions Workers(int count)
{
    sBakeOptions options;
    options.workerCount = count;
    return options;
}

// A lone square facing up sees the whole sky; facing down it sees the floor when shown; a roof hides the sky.
TEST(LightmapRender, CoveredTexelsReadTheirOcclusion)
{
    const struct
    {
        const char* name;
        bool facingUp;
        float z;
        bool floorShown;
        bool roof;
        int lowest;
        int highest;
    } rows[] = {
        // White is stored as 254.
        {"facing up", true, 0.0f, true, false, 254, 254},
        {"facing down, floor hidden", false, 0.1f, false, false, 254, 254},
        {"facing down, floor shown", false, 0.1f, true, false, 0, 5},
        {"facing up under a roof", true, 0.0f, true, true, 0, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BakeScene scene;
        scene.SetFloorShown(row.floorShown);
        scene.Add(MakeSquare(1.0f, row.z, row.facingUp));
        if (row.roof)
            scene.Add(MakeSquare(20.0f, 0.3f, false));
        const sTexelGrid grid = scene.Rasterized(1);
        const std::shared_ptr<IImage> image = scene.Render(grid, Workers(2));
        ASSERT_TRUE(image);
        int covered = 0;
        for (int y = 0; y < Side; ++y) {
            for (int x = 0; x < Side; ++x) {
                if (!grid.IsCovered(y, x))
                    continue;
                ++covered;
                EXPECT_GE(Texel(image, x, y), row.lowest) << x << ", " << y;
                EXPECT_LE(Texel(image, x, y), row.highest) << x << ", " << y;
            }
        }
        EXPECT_GT(covered, Side * Side / 4);
    }
}

// One covered texel in an empty scene: gap filling spreads its value four neighbour steps, the blur carries it one
// texel further, and beyond that texels read 0.
TEST(LightmapRender, GapFillingAndBlurSpreadALoneTexel)
{
    BakeScene scene;
    sTexelGrid grid(Side, Side);
    const int centre = Side / 2;
    sTexel& texel = grid.At(centre, centre);
    texel.owner = 0;
    texel.surfaceNormal = texel.faceNormal = glm::vec3(0.0f, 0.0f, 1.0f);
    texel.surfaceTangent = glm::vec3(1.0f, 0.0f, 0.0f);
    texel.surfaceBitangent = glm::vec3(0.0f, 1.0f, 0.0f);
    const std::shared_ptr<IImage> image = scene.Render(grid);
    ASSERT_TRUE(image);
    const struct
    {
        int dx;
        int dy;
        int expected;
    } rows[] = {
        {0, 0, 254}, {4, 0, 254}, {0, -4, 254}, {2, 2, 254}, {3, 1, 254}, // filled
        {5, 0, 254}, {3, 3, 254}, {-4, 2, 254},                           // blurred from a filled neighbour
        {6, 0, 0},   {4, 4, 0},   {0, 7, 0},    {-5, 3, 0},               // nothing filled within reach
    };
    for (const auto& row : rows)
        EXPECT_EQ(Texel(image, centre + row.dx, centre + row.dy), row.expected) << row.dx << ", " << row.dy;
}

// Boxes on a ground square, so that texels differ.
void AddBoxesOnGround(BakeScene& scene)
{
    scene.Add(MakeSquare(4.0f, 0.0f, true));
    for (const glm::vec3& at :
         {glm::vec3(-1.0f, -0.5f, 0.5f), glm::vec3(0.8f, 0.2f, 0.5f), glm::vec3(0.0f, 1.2f, 0.5f)})
        scene.Add(Moved(MakeFlatCube(), at), true);
}

bool SameBytes(const std::shared_ptr<IImage>& a, const std::shared_ptr<IImage>& b)
{
    return a && b && a->GetWidth() == b->GetWidth() &&
           std::memcmp(a->GetData(), b->GetData(), size_t(a->GetWidth()) * size_t(a->GetWidth())) == 0;
}

TEST(LightmapRender, WorkerCountsRunsAndScenesBuiltAlikeGiveTheSameBytes)
{
    BakeScene first;
    AddBoxesOnGround(first);
    const sTexelGrid grid = first.Rasterized(4, 64);
    const std::shared_ptr<IImage> one = first.Render(grid, Workers(1));
    ASSERT_TRUE(one);
    const auto* bytes = static_cast<const uint8_t*>(one->GetData());
    EXPECT_LT(*std::min_element(bytes, bytes + 64 * 64), 200) << "nothing occluded: the comparison shows little";

    EXPECT_TRUE(SameBytes(one, first.Render(grid, Workers(3))));
    EXPECT_TRUE(SameBytes(one, first.Render(grid, Workers(3))));
    BakeScene second;
    AddBoxesOnGround(second);
    EXPECT_TRUE(SameBytes(one, second.Render(second.Rasterized(4, 64), Workers(2))));
}

// Rows start without a hold, so an edit on another thread gets through while the render goes on.
TEST(LightmapRender, AnEditCompletesWhileTheRenderRuns)
{
    BakeScene scene;
    AddBoxesOnGround(scene);
    const sTexelGrid grid = scene.Rasterized(4);
    sBakeOptions options = Workers(1);
    Scene& edited = scene.GetScene();
    int edits = 0;
    options.rowStarted = [&edited, &edits](int row, int) {
        EXPECT_FALSE(edited.GetSceneMutex().IsHeldSharedByCurrentThread());
        if (row != Side / 2)
            return;
        std::future<void> edit = std::async(std::launch::async, [&edited] {
            edited.LockScene(SceneModificationTransform);
            edited.UnlockScene(SceneModificationTransform);
        });
        ASSERT_EQ(edit.wait_for(EditWait), std::future_status::ready);
        ++edits;
    };
    EXPECT_TRUE(scene.Render(grid, options));
    EXPECT_EQ(edits, 1);
}

// Without takeHolds the caller holds the scene exclusively, and the workers must not ask for it.
TEST(LightmapRender, RendersInsideTheCallersExclusiveHold)
{
    BakeScene scene;
    AddBoxesOnGround(scene);
    const sTexelGrid grid = scene.Rasterized(4);
    sTexelRenderSettings settings;
    settings.takeHolds = false;
    std::lock_guard<SceneMutex> hold(scene.GetScene().GetSceneMutex());
    EXPECT_TRUE(scene.Render(grid, Workers(3), settings));
}

TEST(LightmapRender, CancelEndsTheRenderWithoutAPicture)
{
    BakeScene scene;
    AddBoxesOnGround(scene);
    const sTexelGrid grid = scene.Rasterized(4);
    std::atomic<bool> cancel{false};
    sBakeOptions options = Workers(3);
    options.cancel = &cancel;
    std::atomic<int> rows{0};
    options.rowStarted = [&cancel, &rows](int, int) {
        if (rows.fetch_add(1) == 3)
            cancel.store(true);
    };
    EXPECT_FALSE(scene.Render(grid, options));
    EXPECT_LT(rows.load(), Side);

    // Waiting for a scene held elsewhere, too.
    std::unique_lock<SceneMutex> elsewhere(scene.GetScene().GetSceneMutex());
    rows = 0;
    cancel = false;
    std::future<std::shared_ptr<IImage>> render =
        std::async(std::launch::async, [&] { return scene.Render(grid, options); });
    cancel = true;
    EXPECT_FALSE(render.get());
    EXPECT_EQ(rows.load(), 0);
}

// A worker's failure raises cancel, stops the others and reaches the caller once they have ended.
TEST(LightmapRender, AWorkersFailureReachesTheCaller)
{
    BakeScene scene;
    AddBoxesOnGround(scene);
    const sTexelGrid grid = scene.Rasterized(4);
    std::atomic<bool> cancel{false};
    sBakeOptions options = Workers(3);
    options.cancel = &cancel;
    options.rowStarted = [](int row, int) {
        if (row == 5)
            throw std::runtime_error("row 5 failed");
    };
    EXPECT_THROW(scene.Render(grid, options), std::runtime_error);
    EXPECT_TRUE(cancel.load());
}

} // namespace
