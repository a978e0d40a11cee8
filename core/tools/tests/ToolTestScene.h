#pragma once

#include "LiftTool.h"

#include "MeshTestScene.h"
#include "TestDocument.h"

#include "app/Application.h"
#include "scene/GeometryDataTransfer.h"

#include "IPolygonReduction.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The running application with its services and the native scene file's reader and writer. A global environment
// makes it before the first test, so that no test document's stand-in reader of pasted nodes comes first and claims
// the native files.
Application* ToolsApplication();

// Starts the reduction's generation and returns once ready, watched by the spy, came through the event loop.
inline void ComputeAndWait(IPolygonReduction& tool, QSignalSpy& ready)
{
    const int before = ready.count();
    tool.Compute();
    while (ready.count() == before)
        QCoreApplication::processEvents();
}

// Two mesh nodes with one quad each, every buffer filled: the four UV sets, a skin on a one-joint skeleton and a bind
// matrix, so that a restore that drops any of them shows.
class ToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int index = 0; index < 2; ++index) {
            MeshNode* node = AddMeshNode(m_scene.GetRoot(), index == 0 ? "First" : "Second");
            ISkeleton* skeleton = node->CreateSkeleton("Bone", {"bone"}, {glm::mat4(1.0f)}, {glm::mat4(1.0f)});
            Geometry* geometry =
                AddQuad(*node, nullptr, float(index), eQuadFacing::FrontTowardsEye, glm::vec2(3.0f * float(index), 0));
            for (int set = 0; set < 4; ++set)
                geometry->SetUVSet(set, std::vector<glm::vec2>(4, glm::vec2(float(set), 0.25f * float(index))));
            std::vector<sVertexSkinning> skin(4);
            for (sVertexSkinning& vertex : skin)
                vertex.weights[0] = 1.0f;
            geometry->SetSkin(skin, glm::translate(glm::mat4(1.0f), glm::vec3(0.5f * float(index + 1))), skeleton);
            m_geometries.push_back(geometry);
        }
        for (Geometry* geometry : m_geometries)
            m_before.push_back(Copy(geometry));
        ASSERT_FALSE(m_before[0].skeleton.expired());
    }

    std::vector<IGeometry*> Selection() const { return {m_geometries.begin(), m_geometries.end()}; }
    static sGeometryData Copy(const Geometry* geometry)
    {
        sGeometryData data;
        CopyGeometryData(data, geometry, true);
        return data;
    }
    // Field by field, apart from the comparison the tools use.
    static void ExpectHolds(const Geometry* geometry, const sGeometryData& data)
    {
        EXPECT_EQ(geometry->Indices(), data.indices);
        ASSERT_EQ(geometry->Vertices().size(), data.vertices.size());
        for (size_t vertex = 0; vertex < data.vertices.size(); ++vertex) {
            EXPECT_EQ(geometry->Vertices()[vertex].position, data.vertices[vertex].position) << "vertex " << vertex;
            EXPECT_EQ(geometry->Vertices()[vertex].normal, data.vertices[vertex].normal) << "vertex " << vertex;
        }
        for (int set = 0; set < 4; ++set)
            EXPECT_EQ(geometry->UvSet(set), data.uvSets[size_t(set)]) << "UV set " << set;
        ASSERT_EQ(geometry->Skin().size(), data.skin.size());
        for (size_t vertex = 0; vertex < data.skin.size(); ++vertex) {
            for (int slot = 0; slot < 4; ++slot) {
                EXPECT_EQ(geometry->Skin()[vertex].joints[slot], data.skin[vertex].joints[slot]);
                EXPECT_EQ(geometry->Skin()[vertex].weights[slot], data.skin[vertex].weights[slot]);
            }
        }
        EXPECT_EQ(geometry->BindMatrix(), data.bindMatrix);
        EXPECT_EQ(geometry->GetSkeletonHandle().lock(), data.skeleton.lock());
    }
    // Every geometry holds its buffers from before the test's tools.
    void ExpectAsBefore() const
    {
        for (size_t index = 0; index < m_geometries.size(); ++index) {
            SCOPED_TRACE("geometry " + std::to_string(index));
            ExpectHolds(m_geometries[index], m_before[index]);
        }
    }
    // Every vertex of the geometry stands lift above where it stood before the test's tools.
    void ExpectLifted(size_t index, float lift) const
    {
        const std::vector<sVertex>& vertices = m_geometries[index]->Vertices();
        ASSERT_EQ(vertices.size(), m_before[index].vertices.size());
        for (size_t vertex = 0; vertex < vertices.size(); ++vertex)
            EXPECT_EQ(vertices[vertex].position.z, m_before[index].vertices[vertex].position.z + lift);
    }
    static QStringList ToolWarnings(const QStringList& lines) { return lines.filter(QStringLiteral("Tool: ")); }

    TestDocument m_document{ToolsApplication()};
    Scene& m_scene = m_document.GetSceneImpl();
    std::vector<Geometry*> m_geometries;
    std::vector<sGeometryData> m_before;
};
