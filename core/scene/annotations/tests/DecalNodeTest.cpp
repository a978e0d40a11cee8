/*
 * Checks decal nodes by projecting pictures onto small generated meshes and comparing the
 * resulting surfaces with areas, edges and texture coordinates worked out by hand, or with a
 * second projection. A fixture supplies a document, its scene and one material; the tests add a
 * target mesh node, bring the scene up to date, project a decal along a segment, then edit the
 * decal's parameters and read its front (0) and back (1) geometry. An edit through SetValue
 * projects again from the decal's stored place, so surfaces needed for a later comparison are
 * copied out before the edit. Targets must be filled and the scene updated before a projection,
 * since that works with the target's world matrix.
 */
#include "scene/annotations/DecalNode.h"

#include "materials/textures/TextureImpl.h"
#include "scene/raycast/RayHit.h"
#include "scene/parameters/Vec3ParameterImpl.h"

#include "DecalTestScene.h"
#include "GlmPrinters.h"
#include "LogCapture.h"
#include "MeshTestScene.h"
#include "TestDocument.h"

#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IImage.h"
#include "IImageManager.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "ParameterIds.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

namespace {

// A gently curved target, so that normals and the propagation matter.
float Bumps(float x, float y)
{
    // Heights stay within 0.6 of zero, so a segment from z = 5 to z = -5 crosses the surface
    // wherever it is aimed. The slope is at most 0.6 * 0.37 = 0.222 along x and 0.6 * 0.29 = 0.174
    // along y, which keeps areas close to those of a flat plane.
    return 0.6f * std::sin(0.37f * x) * std::cos(0.29f * y);
}

// The picking ray from an eye on the side the surface normal points away from, through (x, y).
sRayHit PickFromAbove(Scene& scene, const glm::vec2& at)
{
    sRayHit ray;
    MakeSegmentRay(ray, glm::vec3(at, 5.0f), glm::vec3(at, -5.0f));
    scene.IntersectRay(ray);
    return ray;
}

// A material of the document's (single-sided, one layer with a diffuse texture slot), as decals get.
IMaterial* Sticker(Scene& scene)
{
    return scene.GetMaterialManager()->CreateMaterial(QStringLiteral("Sticker"));
}

// Walks the index list in threes and measures the three sides of each triangle. A surface without
// triangles gives 0.
float LongestEdge(const sGeometryData& surface)
{
    float longest = 0.0f;
    // Written as corner + 2 < size rather than corner < size - 2, because the size is unsigned and
    // an empty list would wrap round to a huge bound.
    for (size_t corner = 0; corner + 2 < surface.indices.size(); corner += 3) {
        for (int edge = 0; edge < 3; ++edge) {
            const glm::vec3& a = surface.vertices[surface.indices[corner + size_t(edge)]].position;
            // The remainder applies to edge + 1 alone, before corner is added: for edge 2 it gives
            // 0, so the third side runs from the last corner back to the first.
            const glm::vec3& b = surface.vertices[surface.indices[corner + size_t(edge + 1) % 3]].position;
            longest = std::max(longest, glm::length(b - a));
        }
    }
    return longest;
}

// The largest distance from a vertex of a to its nearest vertex of b, in position, normal and texture
// coordinates alike.
float TwinDistance(const std::vector<sVertex>& a, const std::vector<glm::vec2>& uvA, const std::vector<sVertex>& b,
                   const std::vector<glm::vec2>& uvB)
{
    // The measure runs one way only: a vertex of b without a partner in a goes unnoticed, so
    // callers ask in both directions. An empty a gives 0 and an empty b gives FLT_MAX for a
    // non-empty a. Each uv list must be as long as its vertex list, as both are read with the same
    // index.
    float largest = 0.0f;
    for (size_t index = 0; index < a.size(); ++index) {
        float nearest = FLT_MAX;
        for (size_t other = 0; other < b.size(); ++other) {
            // Taking the largest of the three differences makes one and the same vertex of b
            // answer for position, normal and texture coordinates. Three separate minima could be
            // met by three different vertices.
            const float distance =
                std::max({glm::length(a[index].position - b[other].position),
                          glm::length(a[index].normal - b[other].normal), glm::length(uvA[index] - uvB[other])});
            nearest = std::min(nearest, distance);
        }
        largest = std::max(largest, nearest);
    }
    return largest;
}

class DecalNodeTest : public ::testing::Test
{
protected:
    DecalNodeTest() : m_scene(m_document.GetSceneImpl()) {}

    // A mesh node under the parent with one geometry that fill makes.
    MeshNode* AddTarget(Node& parent, const std::function<void(Geometry&)>& fill)
    {
        // The geometry is filled but the scene is not updated here, so the caller must do that
        // before it projects or picks.
        MeshNode* target = AddMeshNode(parent, "target");
        fill(*static_cast<Geometry*>(target->AddGeometry(m_material)));
        return target;
    }
    // A side x side plane at z = 0 of two triangles, refreshed.
    MeshNode* AddSquare(float side)
    {
        MeshNode* target = AddTarget(m_scene.GetRoot(), [&](Geometry& geometry) { SetHeightField(geometry, side, 1); });
        RefreshScene(m_scene);
        return target;
    }
    // Straight down onto the target at (x, y).
    DecalNode* AddDecalAt(MeshNode& target, const glm::vec2& at, const sDecalShape& shape = sDecalShape())
    {
        return AddDecal(target, m_material, glm::vec3(at, 5.0f), glm::vec3(at, -5.0f), shape);
    }

    // The order of these members matters: they are initialised from top to bottom, the scene
    // reference comes from the document, and the material is made through the scene.
    TestDocument m_document;
    Scene& m_scene;
    IMaterial* m_material = Sticker(m_scene);
};

} // namespace

TEST_F(DecalNodeTest, ANewDecalHasItsParametersHiddenTransformAndInterfaces)
{
    Node* created = m_scene.CreateNode(QStringLiteral("made by the scene"), SceneElementDecalNode, true);
    // This node was made without a parent, so the test takes ownership and deletes it at the end
    // of its scope, before the fixture's document goes.
    const std::unique_ptr<Node> owned(created);
    ASSERT_TRUE(qobject_cast<DecalNode*>(created));
    MeshNode* target = AddSquare(16.0f);
    auto* decal =
        qobject_cast<DecalNode*>(target->CreateChildNode(QStringLiteral("decal"), SceneElementDecalNode, true));
    ASSERT_TRUE(decal);
    EXPECT_EQ(decal->GetType(), SceneElementDecalNode);
    EXPECT_TRUE(decal->IsMeshNode());

    struct Row
    {
        IScalarParameter* parameter;
        int id;
        float value;
        float min;
        float max;
        int precision;
    };
    // The scale getter is qualified because the node base has a getter of the same name for its
    // transform. The two lead to different parameters, told apart by their ids further down.
    const Row rows[] = {
        {decal->DecalNodeScale::GetScaleParameter(), ParameterIds::DecalScale, 1.0f, 0.001f, 1000.0f, 3},
        {decal->GetAngleParameter(), ParameterIds::DecalAngle, 0.0f, -180.0f, 180.0f, 1},
        {decal->GetOffsetParameter(), ParameterIds::DecalOffset, 0.025f, 0.0f, FLT_MAX, 3},
        {decal->GetLevelOfDetailParameter(), ParameterIds::DecalLevelOfDetail, 8.0f, 1.0f, 32.0f, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        auto* parameter = dynamic_cast<ScalarParameterImpl*>(row.parameter);
        // A failed cast must end the test here, since the lines below dereference the pointer.
        ASSERT_TRUE(parameter);
        EXPECT_EQ(parameter->GetId(), row.id);
        EXPECT_EQ(parameter->GetValue(), row.value);
        EXPECT_EQ(parameter->GetMin(), row.min);
        EXPECT_EQ(parameter->GetMax(), row.max);
        EXPECT_EQ(parameter->GetPrecision(), row.precision);
        EXPECT_EQ(parameter->GetInternalValue(), row.value) << "internal scale 1";
    }
    auto* doubleSided = dynamic_cast<BooleanParameterImpl*>(decal->GetDoubleSidedParameter());
    ASSERT_TRUE(doubleSided);
    EXPECT_EQ(doubleSided->GetId(), ParameterIds::DecalDoubleSided);
    EXPECT_FALSE(doubleSided->GetValue());

    // Going through the base type selects the node's own transform getters; on the decal itself
    // GetScaleParameter would not mean the transform's scale.
    Node* node = decal;
    for (IParameter* transform :
         {static_cast<IParameter*>(node->GetPositionParameter()),
          static_cast<IParameter*>(node->GetRotationParameter()), static_cast<IParameter*>(node->GetScaleParameter())})
        EXPECT_FALSE(transform->IsVisible());
    EXPECT_EQ(static_cast<Vec3ParameterImpl*>(node->GetScaleParameter())->GetId(), ParameterIds::NodeScale);
    auto* facet = qobject_cast<IDecalNode*>(decal);
    ASSERT_TRUE(facet);
    // The same getter name called through the interface reaches the decal's scale, whereas the
    // call through the node above reached the transform's.
    EXPECT_EQ(static_cast<ScalarParameterImpl*>(facet->GetScaleParameter())->GetId(), ParameterIds::DecalScale);

    // The object, its facet under both names, the part that answers the facet's scale, then the mesh node's.
    EXPECT_EQ(decal->qt_metacast("DecalNode"), static_cast<void*>(decal));
    EXPECT_EQ(decal->qt_metacast("IDecalNode"), static_cast<void*>(facet));
    EXPECT_EQ(decal->qt_metacast("com.mivo3.IDecalNode"), static_cast<void*>(facet));
    // Each expected pointer is converted to the base type before it becomes a void pointer. With
    // several bases the parts of one object can lie at different addresses, and going straight to
    // void would lose that adjustment.
    EXPECT_EQ(decal->qt_metacast("DecalNodeScale"), static_cast<void*>(static_cast<DecalNodeScale*>(decal)));
    EXPECT_EQ(decal->qt_metacast("MeshNode"), static_cast<void*>(static_cast<MeshNode*>(decal)));
    EXPECT_EQ(decal->qt_metacast("com.mivo3.IMeshNode"), static_cast<void*>(static_cast<IMeshNode*>(decal)));
    EXPECT_EQ(decal->qt_metacast("Node"), static_cast<void*>(node));
    // The name of a class the decal does not derive from must give null rather than some pointer
    // to the object.
    EXPECT_EQ(decal->qt_metacast("ImageNode"), nullptr);
}

TEST_F(DecalNodeTest, TheLongerSideOfThePictureIsTenUnitsTimesTheScale)
{
    IImageManager* images = TestApplicationContext()->GetImageManager();
    const std::shared_ptr<IImage> wide = images->CreateImage(200, 100, IImage::RGBA, IImage::Byte);
    const std::shared_ptr<IImage> tall = images->CreateImage(100, 200, IImage::RGBA, IImage::Byte);
    // Without an image the size falls back to a 10 x 10 square. With one, the longer side becomes
    // 10 and the other follows the pixel ratio: 200 x 100 gives 10 and 10 * 100 / 200 = 5.
    EXPECT_EQ(DecalPictureSize(nullptr), glm::vec2(10.0f, 10.0f));
    EXPECT_EQ(DecalPictureSize(wide.get()), glm::vec2(10.0f, 5.0f));
    EXPECT_EQ(DecalPictureSize(tall.get()), glm::vec2(5.0f, 10.0f));

    MeshNode* target = AddSquare(16.0f);
    ASSERT_GT(m_material->GetLayerCount(), 0u);
    auto* texture = dynamic_cast<TextureImpl*>(m_material->GetLayer(0)->GetDiffuseColorParameter()->GetTexture());
    ASSERT_TRUE(texture);
    DecalNode* decal = AddDecalAt(*target, glm::vec2(0.0f));
    ASSERT_TRUE(decal);
    decal->DecalNodeScale::GetScaleParameter()->SetValueNoUndo(2.0f);
    EXPECT_EQ(decal->GetProjectedSize(), glm::vec2(20.0f, 20.0f)) << "no picture";
    // The scale goes back to 1 before the image is set, so that the next size depends on the
    // picture alone.
    decal->DecalNodeScale::GetScaleParameter()->SetValueNoUndo(1.0f);
    texture->SetImage(wide);
    EXPECT_EQ(decal->GetProjectedSize(), glm::vec2(10.0f, 5.0f));

    // A scale edit re-projects at the picture's size.
    decal->DecalNodeScale::GetScaleParameter()->SetValue(0.5f);
    const sGeometryData front = Surface(*decal->GetGeometryImpl(0));
    // At scale 0.5 the 10 x 5 picture becomes 5 x 2.5, an area of 12.5. It lies wholly inside the
    // 16 x 16 square, so nothing is cut off at the target's border.
    EXPECT_NEAR(SurfaceArea(front), 5.0f * 2.5f, 1e-3f);
}

TEST_F(DecalNodeTest, TheBackSurfaceCountsAndStopsRaysOnlyWhileDoubleSided)
{
    MeshNode* target = AddSquare(16.0f);
    DecalNode* decal = AddDecalAt(*target, glm::vec2(0.0f));
    ASSERT_TRUE(decal);
    // Both geometries exist whatever the switch says. The implementation's count stays at 2, while
    // the public count and the child lists checked below follow the switch.
    ASSERT_EQ(decal->GetGeometryImplCount(), 2u);
    Geometry* front = decal->GetGeometryImpl(0);
    Geometry* back = decal->GetGeometryImpl(1);
    // The picks below need the scene to know the new decal's surfaces.
    RefreshScene(m_scene);
    QSignalSpy changes(&m_scene, &IScene::nodeChanged);

    // From the target's back, whose single-sided faces let the ray pass: only the decal's back surface can stop it.
    struct Row
    {
        const char* name;
        bool doubleSided;
    };
    const Row rows[] = {{"as made", false}, {"switched on", true}, {"switched off", false}, {"on again", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        changes.clear();
        decal->GetDoubleSidedParameter()->SetValue(row.doubleSided);
        const size_t count = row.doubleSided ? 2 : 1;
        // The first row sets the value the decal already has, so no signal is asked of it. From
        // the second row on the value flips each time and must be announced exactly once.
        // Comparing addresses works because row is a reference into the array.
        if (&row != &rows[0]) {
            ASSERT_EQ(changes.count(), 1);
            EXPECT_EQ(changes[0][0].value<const INode*>(), decal);
            EXPECT_EQ(changes[0][1].value<eNodeChanged>(), NodeChangedDecalProjection);
        }
        EXPECT_EQ(decal->GetGeometryCount(), count);
        EXPECT_EQ(decal->GetChildCount(SceneElementGeometry), count);
        EXPECT_EQ(decal->GetChildCount(SceneElementAll), count);
        EXPECT_EQ(decal->GetChild(0, SceneElementGeometry), front);
        // While the decal is single-sided, asking for the second geometry gives null instead of
        // revealing the hidden back surface.
        EXPECT_EQ(decal->GetChild(1, SceneElementGeometry), row.doubleSided ? back : nullptr);
        EXPECT_EQ(decal->GetGeometry(0), front);

        const sRayHit behind = Pick(m_scene, glm::vec2(1.0f, 2.0f));
        EXPECT_EQ(behind.hitGeometry, row.doubleSided ? back : nullptr);
        const sRayHit above = PickFromAbove(m_scene, glm::vec2(1.0f, 2.0f));
        EXPECT_EQ(above.hitGeometry, front) << "lifted above the target";
    }
}

TEST_F(DecalNodeTest, TheLevelOfDetailOrOneThirtySecondOfTheTargetSetsTheEdges)
{
    struct Row
    {
        float side;
        float level;
        float longestEdge;
    };
    // The longer of two lengths wins. On this decal level 8 asks for 1 and level 16 for 0.5, while
    // a thirty-second of the target is 16 / 32 = 0.5 or 64 / 32 = 2. Hence the small square
    // follows the level, and the large one stays at 2 for both levels.
    const Row rows[] = {{16.0f, 8.0f, 1.0f}, {16.0f, 16.0f, 0.5f}, {64.0f, 8.0f, 2.0f}, {64.0f, 16.0f, 2.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "side " << row.side << ", level " << row.level);
        TestDocument document;
        Scene& scene = document.GetSceneImpl();
        MeshNode* target = AddMeshNode(scene.GetRoot(), "square");
        IMaterial* material = Sticker(scene);
        SetHeightField(*static_cast<Geometry*>(target->AddGeometry(material)), row.side, 1);
        RefreshScene(scene);
        sDecalShape shape;
        // Made at level 1, which no row uses, so that setting the row's level is a real change and
        // the edges measured come from the re-projection.
        shape.levelOfDetail = 1.0f;
        DecalNode* decal = AddDecal(*target, material, glm::vec3(0.3f, -0.2f, 5), glm::vec3(0.3f, -0.2f, -5), shape);
        ASSERT_TRUE(decal);

        decal->GetLevelOfDetailParameter()->SetValue(row.level);

        const sGeometryData surface = Surface(*decal->GetGeometryImpl(0));
        EXPECT_NEAR(LongestEdge(surface), row.longestEdge, 1e-4f);
        // Around the anchor (0.3, -0.2) the 10 x 10 picture reaches from -4.7 to 5.3 in x and from
        // -5.2 to 4.8 in y. Even the smaller target extends to 8 on each side, so the full area
        // must survive, however finely the surface is divided.
        EXPECT_NEAR(SurfaceArea(surface), 100.0f, 1e-2f);
    }
}

TEST_F(DecalNodeTest, ADecalOverASeamCoversBothGeometriesWithTheProjectorsVFlipped)
{
    MeshNode* target = AddMeshNode(m_scene.GetRoot(), "two halves");
    // Each half is 8 wide and built around the origin, so the shifts make one cover x from -8 to 0
    // and the other from 0 to 8. They meet at x = 0 but belong to separate geometries and share no
    // vertices.
    for (const float centre : {-4.0f, 4.0f}) {
        auto* half = static_cast<Geometry*>(target->AddGeometry(m_material));
        SetHeightField(*half, 8.0f, 4);
        std::vector<sVertex> moved = half->Vertices();
        for (sVertex& vertex : moved)
            vertex.position.x += centre;
        half->SetVertices(moved);
    }
    RefreshScene(m_scene);
    // With a width of 6 the decal runs from x = -2.75 to 3.25, across the seam. If only the right
    // half were covered, the area would be 3.25 * 4 = 13 instead of 24.
    const glm::vec2 anchor(0.25f, -0.5f);
    DecalNode* decal = AddDecal(*target, m_material, glm::vec3(anchor, 5), glm::vec3(anchor, -5), {{6.0f, 4.0f}});
    ASSERT_TRUE(decal);
    // The hit plane stands out by a millionth of the target's diagonal.
    EXPECT_NEAR(glm::length(decal->GetPosition() - glm::vec3(anchor, 0.0f)), 0.0f, 1e-4f);
    // The stored direction points out of the surface, against the segment that runs down from z =
    // 5 to z = -5.
    EXPECT_EQ(decal->GetDirection(), glm::vec3(0.0f, 0.0f, 1.0f));

    const sGeometryData front = Surface(*decal->GetGeometryImpl(0));
    const sGeometryData back = Surface(*decal->GetGeometryImpl(1));
    EXPECT_NEAR(SurfaceArea(front), 24.0f, 1e-3f) << "both halves covered";
    ASSERT_EQ(front.uvSets[0].size(), front.vertices.size());
    // On a +z plane the picture's x axis is +x and its y axis +y; the projector's v runs down the picture.
    for (size_t index = 0; index < front.vertices.size(); ++index) {
        const glm::vec3 fromAnchor = front.vertices[index].position - glm::vec3(anchor, 0.0f);
        EXPECT_NEAR(fromAnchor.z, 0.025f, 1e-4f);
        // The anchor sits at 0.5 and the borders at 0 and 1: a vertex 3 units to the right of it
        // gets 3 / 6 + 0.5 = 1, and one 2 units up gets 2 / 4 + 0.5 = 1 for v.
        EXPECT_NEAR(front.uvSets[0][index].x, fromAnchor.x / 6.0f + 0.5f, 1e-5f);
        EXPECT_NEAR(front.uvSets[0][index].y, fromAnchor.y / 4.0f + 0.5f, 1e-5f);
    }
    ASSERT_EQ(back.vertices.size(), front.vertices.size());
    for (size_t index = 0; index < back.vertices.size(); ++index) {
        // Exact comparison is intended: the back surface has the front's positions and texture
        // coordinates in the same order, and only its normals are turned round.
        EXPECT_EQ(back.vertices[index].position, front.vertices[index].position);
        EXPECT_EQ(back.vertices[index].normal, -front.vertices[index].normal);
        EXPECT_EQ(back.uvSets[0][index], front.uvSets[0][index]);
    }
}

TEST_F(DecalNodeTest, ATargetUnderAMovedTurnedAndScaledParentGetsTheSameDecalInTheWorld)
{
    auto* parent =
        qobject_cast<Node*>(m_scene.GetRoot().CreateChildNode(QStringLiteral("parent"), SceneElementNode, true));
    // The scale is the same on all axes, so angles and proportions survive the way to the world
    // and one factor of 2.5 relates the two surfaces.
    parent->SetTransform(glm::vec3(10.0f, -5.0f, 3.0f), glm::vec3(30.0f, 45.0f, 60.0f), glm::vec3(2.5f));
    MeshNode* placed = AddTarget(*parent, [](Geometry& geometry) { SetHeightField(geometry, 9.3f, 13, Bumps); });
    RefreshScene(m_scene);

    // The same triangles carried to the world, as the projection itself carries them, at the identity.
    const glm::mat4 world = placed->GetWorldMatrix();
    // Normals need the inverse transpose to stay perpendicular to the surface. It shortens them by
    // the scale, here to 1 / 2.5 = 0.4, so they are normalised after use.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(world)));
    MeshNode* copy = AddTarget(m_scene.GetRoot(), [&](Geometry& geometry) {
        std::vector<sVertex> vertices = placed->GetGeometryImpl(0)->Vertices();
        for (sVertex& vertex : vertices)
            vertex = {glm::vec3(world * glm::vec4(vertex.position, 1.0f)),
                      glm::normalize(normalMatrix * vertex.normal)};
        geometry.SetVertices(vertices);
        geometry.SetIndices(placed->GetGeometryImpl(0)->Indices());
    });
    RefreshScene(m_scene);

    // The segment is chosen in the target's own space and carried to the world, because AddDecal
    // takes world points and both targets must be hit at the same spot.
    const glm::vec3 p0(world * glm::vec4(0.7f, -0.4f, 4.0f, 1.0f));
    const glm::vec3 p1(world * glm::vec4(0.7f, -0.4f, -4.0f, 1.0f));
    DecalNode* decals[] = {AddDecal(*placed, m_material, p0, p1), AddDecal(*copy, m_material, p0, p1)};
    ASSERT_TRUE(decals[0] && decals[1]);
    // The edit re-projects from the stored place, through the parent's matrices.
    for (DecalNode* decal : decals)
        decal->GetAngleParameter()->SetValue(35.0f);

    for (size_t part = 0; part < 2; ++part) {
        SCOPED_TRACE(part);
        const sGeometryData placedSurface = Surface(*decals[0]->GetGeometryImpl(part));
        const sGeometryData copySurface = Surface(*decals[1]->GetGeometryImpl(part));
        // More than ten triangles are demanded first, since an empty list would make one of the
        // distances below 0 and prove nothing.
        ASSERT_GT(copySurface.indices.size(), 30u);
        // Rounding may put a corner just inside the picture's border in one and just outside in the other,
        // which adds a vertex a hair away: every vertex of each must have its twin in the other.
        std::vector<sVertex> carried = placedSurface.vertices;
        for (sVertex& vertex : carried)
            vertex = {glm::vec3(world * glm::vec4(vertex.position, 1.0f)),
                      glm::normalize(normalMatrix * vertex.normal)};
        EXPECT_LT(TwinDistance(carried, placedSurface.uvSets[0], copySurface.vertices, copySurface.uvSets[0]), 1e-4f);
        EXPECT_LT(TwinDistance(copySurface.vertices, copySurface.uvSets[0], carried, placedSurface.uvSets[0]), 1e-4f);
        // Areas grow with the square of the scale: the 10 x 10 decal in the world is 4 x 4 in the
        // target's space, and 16 * 6.25 = 100.
        EXPECT_NEAR(SurfaceArea(placedSurface) * 2.5f * 2.5f, SurfaceArea(copySurface), 1e-3f);
    }
}

TEST_F(DecalNodeTest, AnAngleEditReprojectsInPlaceAndItsRedoIsBitIdentical)
{
    MeshNode* target =
        AddTarget(m_scene.GetRoot(), [](Geometry& geometry) { SetHeightField(geometry, 20.0f, 17, Bumps); });
    RefreshScene(m_scene);
    DecalNode* decal = AddDecalAt(*target, glm::vec2(1.1f, 0.6f));
    ASSERT_TRUE(decal);
    const glm::vec3 position = decal->GetPosition();
    const glm::vec3 direction = decal->GetDirection();
    // These are copies, as the edit below replaces what the geometries hold.
    const sGeometryData made[2] = {Surface(*decal->GetGeometryImpl(0)), Surface(*decal->GetGeometryImpl(1))};
    const int undoCount = m_scene.GetUndoStack()->count();

    decal->GetAngleParameter()->SetValue(40.0f);

    // One edit makes a single undo step, although it changes both the parameter and two surfaces.
    ASSERT_EQ(m_scene.GetUndoStack()->count(), undoCount + 1);
    // The place must stay exactly the same, not just nearly. A projection that stored its own
    // rounded hit point would drift from edit to edit, and a redo could no longer repeat the
    // surface.
    EXPECT_EQ(decal->GetPosition(), position);
    EXPECT_EQ(decal->GetDirection(), direction);
    const sGeometryData edited[2] = {Surface(*decal->GetGeometryImpl(0)), Surface(*decal->GetGeometryImpl(1))};
    for (size_t part = 0; part < 2; ++part) {
        EXPECT_FALSE(SameSurface(edited[part], made[part])) << part;
        // The surface is curved, so the area may differ a little from the flat 10 * 10. The margin
        // of 2 allows for the slopes of the bumps.
        EXPECT_NEAR(SurfaceArea(edited[part]), 100.0f, 2.0f) << part;
    }

    m_scene.GetUndoStack()->undo();
    EXPECT_EQ(decal->GetAngleParameter()->GetValue(), 0.0f);
    // Shows that the undo really took the edited surface away; otherwise the comparison after the
    // redo would hold without any work being done.
    EXPECT_FALSE(SameSurface(Surface(*decal->GetGeometryImpl(0)), edited[0]));
    m_scene.GetUndoStack()->redo();
    for (size_t part = 0; part < 2; ++part)
        EXPECT_TRUE(SameSurface(Surface(*decal->GetGeometryImpl(part)), edited[part])) << part;
    EXPECT_EQ(decal->GetPosition(), position);
    EXPECT_EQ(decal->GetDirection(), direction);
}

// Edits that keep the target project onto the mesh prepared for the last projection; an edit of the target's
// vertices or of its place must reach the next projection all the same.
TEST_F(DecalNodeTest, AReprojectionSeesTheTargetAsItIsNow)
{
    MeshNode* target =
        AddTarget(m_scene.GetRoot(), [](Geometry& geometry) { SetHeightField(geometry, 20.0f, 17, Bumps); });
    RefreshScene(m_scene);
    DecalNode* decal = AddDecalAt(*target, glm::vec2(1.1f, 0.6f));
    ASSERT_TRUE(decal);
    // A first edit with the target untouched, so that a prepared mesh is in place when the
    // target's vertices change below.
    decal->GetAngleParameter()->SetValue(30.0f);

    // The same surface with every normal straight up: only a projection onto the new vertices gives such normals.
    {
        // The new vertices are set under the lock, and the braces release it before the next
        // parameter edit projects again.
        SceneLockGuard lock(&m_scene, SceneModificationGeometry);
        Geometry* geometry = target->GetGeometryImpl(0);
        std::vector<sVertex> vertices = geometry->Vertices();
        for (sVertex& vertex : vertices)
            vertex.normal = glm::vec3(0.0f, 0.0f, 1.0f);
        geometry->SetVertices(vertices);
    }
    decal->GetAngleParameter()->SetValue(35.0f);
    const sGeometryData front = Surface(*decal->GetGeometryImpl(0));
    // Without vertices the loop below would pass without checking anything.
    ASSERT_FALSE(front.vertices.empty());
    for (const sVertex& vertex : front.vertices)
        ASSERT_NEAR(vertex.normal.z, 1.0f, 1e-5f) << testing::PrintToString(vertex.position);

    // Moved: the decal, its child, moves along, and the next projection meets the target where it is now (onto
    // the mesh prepared where it was, the segment would miss, and the surfaces would stay as they were).
    const glm::vec3 before = front.vertices[0].position;
    target->SetTransform(glm::vec3(0.0f, 0.0f, 2.0f), glm::vec3(0.0f), glm::vec3(1.0f));
    RefreshScene(m_scene);
    // Makes sure the move has reached the world matrix, whose last column holds the translation,
    // before the next projection relies on it.
    ASSERT_EQ(target->GetWorldMatrix()[3], glm::vec4(0.0f, 0.0f, 2.0f, 1.0f));
    decal->GetAngleParameter()->SetValue(35.5f);
    const sGeometryData moved = Surface(*decal->GetGeometryImpl(0));
    EXPECT_FALSE(SameSurface(moved, front));
    ASSERT_FALSE(moved.vertices.empty());
    // Vertices are kept relative to the moving target, so its shift by 2 must not show in them.
    // Half a degree moves even a corner, about 7.07 from the centre, by only some 0.06, while a
    // surface left in the old world place would be off by 2.
    EXPECT_LT(glm::length(moved.vertices[0].position - before), 0.5f);
}

// Two threads project onto one target at once: each gets the surface a projection alone gives.
TEST_F(DecalNodeTest, ProjectionsOnTwoThreadsAtOnceEachGetTheirOwnSurfaces)
{
    MeshNode* target =
        AddTarget(m_scene.GetRoot(), [](Geometry& geometry) { SetHeightField(geometry, 20.0f, 17, Bumps); });
    RefreshScene(m_scene);
    // Calls the projection function directly, without a decal node or an edit, so the threads
    // share nothing but the target they read. The hit point and normal are local to each call and
    // dropped.
    const auto project = [target](float angle, sGeometryData surfaces[2]) {
        glm::vec3 hitPoint(0.0f), hitNormal(0.0f);
        return DecalNode::BuildDecalMesh(surfaces, hitPoint, hitNormal, target, glm::vec3(1.1f, 0.6f, 5.0f),
                                         glm::vec3(1.1f, 0.6f, -5.0f), 0.025f, glm::vec2(10.0f), angle, 8.0f);
    };
    sGeometryData alone[2][2];
    // The reference surfaces are made one after the other, before a second thread exists. The
    // angles differ, so a result that ended up with the wrong thread would not match.
    ASSERT_TRUE(project(10.0f, alone[0]));
    ASSERT_TRUE(project(50.0f, alone[1]));

    sGeometryData together[2][2];
    // Each thread writes only its own element here and its own pair of surfaces.
    bool projected[2] = {false, false};
    std::thread other([&] { projected[1] = project(50.0f, together[1]); });
    projected[0] = project(10.0f, together[0]);
    // The results may be read only after the join. It also has to come before the first assertion
    // that can leave the test, because destroying a thread that is still joinable ends the
    // program.
    other.join();
    for (int thread = 0; thread < 2; ++thread) {
        ASSERT_TRUE(projected[thread]) << thread;
        for (int part = 0; part < 2; ++part)
            EXPECT_TRUE(SameSurface(together[thread][part], alone[thread][part])) << thread << part;
    }
}

TEST_F(DecalNodeTest, AnEditThatCannotProjectKeepsTheSurfaces)
{
    MeshNode* target = AddSquare(16.0f);
    auto* plain =
        qobject_cast<Node*>(m_scene.GetRoot().CreateChildNode(QStringLiteral("plain"), SceneElementNode, true));
    struct Row
    {
        const char* name;
        // The decal is made when its row is reached, not when the table is built, so each row
        // works on the scene as the row before left it.
        std::function<DecalNode*()> make;
    };
    const Row rows[] = {
        {"the segment misses",
         [&] {
             DecalNode* decal = AddDecalAt(*target, glm::vec2(0.0f));
             // The target ends at x = 8, so a segment through x = 50 meets nothing.
             decal->SetPosition(glm::vec3(50.0f, 0.0f, 0.0f));
             return decal;
         }},
        {"the parent is no mesh node",
         [&] {
             // A properly projected decal serves as the model: its position, direction and both
             // surfaces are copied to the one under the plain node, which leaves the parent as the
             // reason why it cannot project.
             DecalNode* made = AddDecalAt(*target, glm::vec2(0.0f));
             auto* decal = qobject_cast<DecalNode*>(plain->CreateChildNode(QStringLiteral("orphan"),
                                                                           SceneElementDecalNode, true));
             SceneLockGuard lock(&m_scene, SceneModificationGeometry);
             decal->SetPosition(made->GetPosition());
             decal->SetDirection(made->GetDirection());
             for (size_t part = 0; part < 2; ++part)
                 ApplyGeometryData(Surface(*made->GetGeometryImpl(part)),
                                   static_cast<Geometry*>(decal->AddGeometry(m_material)));
             return decal;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DecalNode* decal = row.make();
        ASSERT_TRUE(decal);
        const sGeometryData before[2] = {Surface(*decal->GetGeometryImpl(0)), Surface(*decal->GetGeometryImpl(1))};
        // Adding 0.5 changes each of the four values and keeps it within its range, for example
        // the angle from 0 to 0.5 and the scale from 1 to 1.5. Any of these edits would give other
        // surfaces if it could project.
        for (IScalarParameter* parameter :
             {decal->GetAngleParameter(), decal->GetOffsetParameter(), decal->GetLevelOfDetailParameter(),
              decal->DecalNodeScale::GetScaleParameter()})
            parameter->SetValue(parameter->GetValue() + 0.5f);
        for (size_t part = 0; part < 2; ++part)
            EXPECT_TRUE(SameSurface(Surface(*decal->GetGeometryImpl(part)), before[part])) << part;
    }
}

// Targets from files, pastes and the automation server: none may crash, hang or put a NaN into a surface.
TEST_F(DecalNodeTest, BrokenOrExtremeTargetsStillGiveFiniteDecals)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Row
    {
        const char* name;
        std::function<void(Geometry&)> fill;
        glm::vec2 at;
        sDecalShape shape;
    };
    // Returns a fill function that leaves a sound 4 x 4 grid in place and adds one triangle, from
    // grid vertices 0 and 1 to a new vertex with the given x. The decal at the origin therefore
    // still has good triangles to land on.
    const auto spoilt = [](float value) {
        return [value](Geometry& geometry) {
            SetHeightField(geometry, 16.0f, 4);
            std::vector<sVertex> vertices = geometry.Vertices();
            vertices.push_back({glm::vec3(value, 1.0f, 0.0f), glm::vec3(0, 0, 1)});
            std::vector<uint32_t> indices = geometry.Indices();
            indices.insert(indices.end(), {0, uint32_t(vertices.size() - 1), 1});
            geometry.SetVertices(vertices);
            geometry.SetIndices(indices);
        };
    };
    const Row rows[] = {
        {"a NaN corner", spoilt(nan), glm::vec2(0.0f), {}},
        {"an infinite corner", spoilt(infinity), glm::vec2(0.0f), {}},
        {"zero normals",
         [](Geometry& geometry) {
             SetHeightField(geometry, 16.0f, 4, Bumps);
             std::vector<sVertex> vertices = geometry.Vertices();
             // Normalising a zero vector divides by zero, so a projection that does so unchecked
             // would put NaN into its normals.
             for (sVertex& vertex : vertices)
                 vertex.normal = glm::vec3(0.0f);
             geometry.SetVertices(vertices);
         },
         glm::vec2(0.0f),
         {}},
        {"a small target far out, where floats are 0.0625 apart",
         [](Geometry& geometry) {
             SetHeightField(geometry, 1.0f, 1);
             std::vector<sVertex> vertices = geometry.Vertices();
             // Floats between 524288 and 1048576 are 2^-4 = 0.0625 apart, so the 0.1 wide decal
             // spans less than two steps in x and many of its vertices can round to the same
             // place.
             for (sVertex& vertex : vertices)
                 vertex.position.x += 1000000.0f;
             geometry.SetVertices(vertices);
         },
         glm::vec2(1000000.0f, 0.0f),
         {glm::vec2(0.1f), 0.025f, 8.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestDocument document;
        Scene& scene = document.GetSceneImpl();
        MeshNode* target = AddMeshNode(scene.GetRoot(), "target");
        IMaterial* material = Sticker(scene);
        row.fill(*static_cast<Geometry*>(target->AddGeometry(material)));
        // Boxes and matrices only: ray casting has no business with these triangles.
        {
            SceneLockGuard lock(&scene, SceneModificationStructure);
        }
        DecalNode* decal = AddDecal(*target, material, glm::vec3(row.at, 5), glm::vec3(row.at, -5), row.shape);
        ASSERT_TRUE(decal);
        // The edit sends the same target through a re-projection too, so the checks below cover
        // that path after the first projection has succeeded.
        decal->GetAngleParameter()->SetValue(20.0f);
        for (size_t part = 0; part < 2; ++part) {
            const sGeometryData surface = Surface(*decal->GetGeometryImpl(part));
            // An empty surface has no numbers that could be wrong, so it is ruled out before the
            // test for finite values.
            EXPECT_FALSE(surface.indices.empty()) << part;
            EXPECT_TRUE(IsFiniteSurface(surface)) << part;
        }
    }
}

TEST_F(DecalNodeTest, AReprojectionWithPositionsBeyondFloatsIsRefusedWithAWarning)
{
    auto* parent =
        qobject_cast<Node*>(m_scene.GetRoot().CreateChildNode(QStringLiteral("tiny"), SceneElementNode, true));
    // At this scale the 100000 wide target measures 1 unit in the world, enough for the decal of
    // 0.1. Lengths taken from the world into the target's space grow by a factor of 100000.
    parent->SetTransform(glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.00001f));
    MeshNode* target = AddTarget(*parent, [](Geometry& geometry) { SetHeightField(geometry, 100000.0f, 2); });
    RefreshScene(m_scene);
    sDecalShape shape;
    shape.size = glm::vec2(0.1f);
    DecalNode* decal = AddDecal(*target, m_material, glm::vec3(0, 0, 1), glm::vec3(0, 0, -1), shape);
    ASSERT_TRUE(decal);
    const sGeometryData before[2] = {Surface(*decal->GetGeometryImpl(0)), Surface(*decal->GetGeometryImpl(1))};

    LogCapture log;
    // FLT_MAX is within the offset's range, so the parameter accepts it. Brought into the target's
    // space it would be about 3.4e38 * 1e5, far beyond what a float can hold, so the lifted
    // positions become infinite.
    decal->GetOffsetParameter()->SetValue(FLT_MAX);

    // Only the projection is refused: the parameter keeps the new value while the surfaces stay as
    // they were.
    EXPECT_EQ(decal->GetOffsetParameter()->GetValue(), FLT_MAX);
    EXPECT_TRUE(log.Captured().contains("WARNING Decal projection refused: non-finite positions"))
        << log.Captured().join('\n').toStdString();
    for (size_t part = 0; part < 2; ++part)
        EXPECT_TRUE(SameSurface(Surface(*decal->GetGeometryImpl(part)), before[part])) << part;
}
