#pragma once

#include "ChartFixtures.h"
#include "ToolTestScene.h"

#include "tools/Lightmap.h"

#include "scene/parameters/SceneLockGuard.h"
#include "scene/snapshots/SnapshotImpl.h"

#include "IImage.h"
#include "IImageManager.h"
#include "IMaterialManager.h"

#include <QSignalSpy>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Waits on a state another thread changes.
template <typename TPredicate>
void WaitUntil(TPredicate predicate)
{
    while (!predicate())
        std::this_thread::yield();
}

inline sGeometryData Moved(sGeometryData data, const glm::vec3& offset)
{
    for (sVertex& vertex : data.vertices)
        vertex.position += offset;
    return data;
}

inline std::vector<uint8_t> Bytes(const std::shared_ptr<IImage>& image)
{
    if (!image)
        return {};
    const auto* data = static_cast<const uint8_t*>(image->GetData());
    return std::vector<uint8_t>(data, data + size_t(image->GetWidth()) * size_t(image->GetHeight()));
}

// Every progress report, from whichever thread emits it.
class ProgressLog
{
public:
    explicit ProgressLog(ILightmap* tool)
    {
        QObject::connect(
            tool, &ILightmap::progress, tool,
            [this](int stage, float value) {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_reports.emplace_back(stage, value);
            },
            Qt::DirectConnection);
    }
    std::vector<std::pair<int, float>> Reports()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<int, float>> m_reports;
};

// The signals a bake ends with, on the interface the tool window sees.
struct sBakeSpies
{
    explicit sBakeSpies(ILightmap* tool) : ready(tool, &ILightmap::ready), failed(tool, &ILightmap::failed) {}
    QSignalSpy ready;
    QSignalSpy failed;
};

// A document with real materials and ray casting: a ground of 64 x 64 unit quads (8,192 triangles) under a cube,
// baked at 256 x 256 in Draft unless a test says otherwise.
// ToolTest's two skinned quads come only where a test sets them up.
class LightmapTest : public ToolTest
{
protected:
    void SetUp() override {}

    // The chart fixtures wind their faces counter-clockwise seen from outside; the scene's fronts wind the other
    // way, and a ray leaving a surface starts on its front.
    Geometry* AddMesh(const char* name, const sGeometryData& data, const glm::vec3& at = glm::vec3(0.0f))
    {
        MeshNode* node = AddMeshNode(m_scene.GetRoot(), name);
        auto* geometry = static_cast<Geometry*>(node->AddGeometry(m_material));
        std::vector<uint32_t> indices = data.indices;
        for (size_t corner = 0; corner + 2 < indices.size(); corner += 3)
            std::swap(indices[corner + 1], indices[corner + 2]);
        geometry->SetVertices(data.vertices);
        geometry->SetIndices(indices);
        MoveNode(node, at);
        return geometry;
    }
    // An empty document for the next case of a table; its materials went with the old one.
    void ClearDocument()
    {
        m_scene.Clear();
        m_material = m_scene.GetMaterialManager()->CreateMaterial(QStringLiteral("Surface"));
    }
    void AddGroundAndCube()
    {
        m_ground = AddMesh("Ground", Moved(MakeQuadGrid(64, 64), glm::vec3(-32.0f, -32.0f, 0.0f)));
        m_cube = AddMesh("Cube", MakeFlatCube(), glm::vec3(0.0f, 0.0f, 0.5f));
    }
    void MoveNode(INode* node, const glm::vec3& at)
    {
        const SceneLockGuard lock(&m_scene, SceneModificationTransform);
        node->GetPositionParameter()->SetValueNoUndo(at);
    }
    // A snapshot of the current state that restores transforms (or nothing) and its lightmap (or not).
    SnapshotImpl* AddSnapshot(bool transforms, bool lightmap)
    {
        auto* snapshot = static_cast<SnapshotImpl*>(
            m_scene.GetSnapshotManagerImpl().AddSnapshotFromState(m_scene.GetSceneState(SceneStateVisible)));
        snapshot->GetHasTransformationsParameter()->SetValueNoUndo(transforms);
        snapshot->GetHasVisibilityParameter()->SetValueNoUndo(false);
        snapshot->GetHasLightmapParameter()->SetValueNoUndo(lightmap);
        return snapshot;
    }
    std::shared_ptr<IImage> GreyImage(uint8_t value)
    {
        std::shared_ptr<IImage> image =
            ToolsApplication()->GetImageManager()->CreateImage(4, 4, IImage::Gray, IImage::Byte);
        std::memset(image->GetData(), value, 16);
        return image;
    }
    std::unique_ptr<Lightmap> MakeTool()
    {
        BuildRayCasting(m_scene);
        auto tool = std::make_unique<Lightmap>(&m_scene);
        tool->GetResolutionParameter()->SetValue(0);
        tool->GetQualityParameter()->SetValue(0);
        return tool;
    }
    std::vector<sGeometryData> Copies() const
    {
        std::vector<sGeometryData> copies;
        for (Geometry* geometry : Geometries())
            copies.push_back(Copy(geometry));
        return copies;
    }
    std::vector<Geometry*> Geometries() const
    {
        std::vector<Geometry*> geometries;
        for (Node* child : const_cast<Scene&>(m_scene).GetRoot().GetChildren()) {
            if (child->IsMeshNode()) {
                for (size_t index = 0; index < static_cast<MeshNode*>(child)->GetGeometryImplCount(); ++index)
                    geometries.push_back(static_cast<MeshNode*>(child)->GetGeometryImpl(index));
            }
        }
        return geometries;
    }
    void ExpectGeometriesAre(const std::vector<sGeometryData>& copies) const
    {
        const std::vector<Geometry*> geometries = Geometries();
        ASSERT_EQ(geometries.size(), copies.size());
        for (size_t index = 0; index < copies.size(); ++index) {
            SCOPED_TRACE("geometry " + std::to_string(index));
            ExpectHolds(geometries[index], copies[index]);
        }
    }
    // The position of every top-level node.
    std::vector<glm::vec3> Positions()
    {
        std::vector<glm::vec3> positions;
        for (Node* child : m_scene.GetRoot().GetChildren())
            positions.push_back(child->GetPositionParameter()->GetValue());
        return positions;
    }

    IMaterial* m_material = m_scene.GetMaterialManager()->CreateMaterial(QStringLiteral("Surface"));
    Geometry* m_ground = nullptr;
    Geometry* m_cube = nullptr;
};
