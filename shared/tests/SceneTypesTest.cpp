/*
 * Pins down the numbers, record layouts and default values of the shared scene types. Enumerator
 * values are checked by static_assert, so a changed one stops the build, while mask relations,
 * sizes, defaults and the track component function are checked when the tests run. The track table
 * uses raw numbers and relies on the numbering asserted above it.
 */
#include "IAnimationTrack.h"
#include "ICameraProjector.h"
#include "IScene.h"
#include "ISnapshot.h"
#include "SceneTypes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstddef>

// The numbers travel in scene files, clipboard data and the web export, so they are fixed.
static_assert(SceneElementNode == 1 && SceneElementMeshNode == 2 && SceneElementCalloutNode == 4 &&
                  SceneElementImageNode == 8 && SceneElementNoteNode == 16 && SceneElementDecalNode == 34 &&
                  SceneElementGeometry == 64 && SceneElementAllNodes == 63 && SceneElementAll == 0xFFFF,
              "element kinds");
static_assert(NodeChangedChildren == 2 && NodeChangedDecalProjection == 4 && NodeChangedTransform == 8 &&
                  NodeChangedVisibility == 16 && NodeChangedName == 32 && NodeChangedShadowCasting == 64,
              "node changes");
static_assert(GeometryChangedMaterial == 2, "geometry changes");
// IScene::SetSelection takes the operation as a plain int, so callers outside the core may pass numbers.
static_assert(SelectionReplace == 0 && SelectionAdd == 1 && SelectionRemove == 2 && SelectionToggle == 3,
              "selection operations");
static_assert(AnimationTrackInvalid == 0 && AnimationTrackTranslate == 1 && AnimationTrackScale == 2 &&
                  AnimationTrackRotateX == 3 && AnimationTrackRotateY == 4 && AnimationTrackRotateZ == 5 &&
                  AnimationTrackRotateXYZ == 6 && AnimationTrackRotateXZY == 7 && AnimationTrackRotateYXZ == 8 &&
                  AnimationTrackRotateYZX == 9 && AnimationTrackRotateZXY == 10 && AnimationTrackRotateZYX == 11 &&
                  AnimationTrackOrient == 12 && AnimationTrackTransform == 13,
              "track types");
static_assert(CameraProjectionPerspective == 0 && CameraProjectionOrthographic == 1, "projections");

TEST(SceneTypes, EveryNodeKindIsInTheNodeMaskAndGeometryIsNot)
{
    const eSceneElementType nodeKinds[] = {SceneElementNode,      SceneElementMeshNode, SceneElementCalloutNode,
                                           SceneElementImageNode, SceneElementNoteNode, SceneElementDecalNode};
    for (eSceneElementType kind : nodeKinds) {
        SCOPED_TRACE(int(kind));
        // Comparing with kind rather than with zero matters for the decal kind, 34 = 32 + 2: a
        // node mask without bit 32 would still give 2, but not 34.
        EXPECT_EQ(kind & SceneElementAllNodes, kind);
        EXPECT_EQ(kind & SceneElementAll, kind);
    }
    EXPECT_EQ(SceneElementGeometry & SceneElementAllNodes, 0);
    EXPECT_EQ(SceneElementGeometry & SceneElementAll, SceneElementGeometry);
    // A decal node passes a test for the mesh-node bit.
    EXPECT_EQ(SceneElementDecalNode & SceneElementMeshNode, SceneElementMeshNode);
}

TEST(SceneTypes, RecordsHaveTheirFileLayout)
{
    EXPECT_EQ(sizeof(sVertex), 24u);
    EXPECT_EQ(sizeof(sVertexSkinning), 32u);
    EXPECT_EQ(sizeof(sImportVertex), 60u);
    // The total size would not change if two members of equal size swapped places, so offsets are
    // checked too.
    EXPECT_EQ(offsetof(sImportVertex, position), 0u);
    EXPECT_EQ(offsetof(sImportVertex, normal), 12u);
    EXPECT_EQ(offsetof(sImportVertex, texCoord), 48u);
}

TEST(SceneTypes, DefaultBoundingBoxIsEmpty)
{
    const sBoundingBox box;
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        // The limits start inverted, so the first point replaces both without a special case: for
        // 5, the smaller of FLT_MAX and 5 and the larger of -FLT_MAX and 5 are both 5.
        EXPECT_EQ(box.min[axis], FLT_MAX);
        EXPECT_EQ(box.max[axis], -FLT_MAX);
    }
}

TEST(SceneTypes, DefaultSnapshotDescriptionHasNoCamera)
{
    const sSnapshotDescription description;
    EXPECT_TRUE(description.name.isEmpty());
    // The camera fields are filled in even though this flag is false, so their values alone cannot
    // tell whether a camera is present.
    EXPECT_FALSE(description.hasCameraState);
    EXPECT_EQ(description.target, glm::vec3(0.0f));
    EXPECT_EQ(description.yaw, 0.0f);
    EXPECT_EQ(description.pitch, 0.0f);
    EXPECT_EQ(description.roll, 0.0f);
    EXPECT_EQ(description.distance, 100.0f);
    EXPECT_EQ(description.aspect, 1.0f);
    EXPECT_EQ(description.fov, 40.0f);
    EXPECT_EQ(description.nearZ, 0.001f);
    EXPECT_EQ(description.farZ, 10000.0f);
    EXPECT_FALSE(description.depthOfField);
    EXPECT_EQ(description.fStop, 8.0f);
    EXPECT_EQ(description.focusDistance, 100.0f);
}

TEST(SceneTypes, TrackComponentCountFollowsTheType)
{
    struct Row
    {
        // An int, so that the rows can go one step past both ends of the enumeration, to -1 and
        // 14, where 0 components are expected. Single-axis rotations 3 to 5 have one component,
        // the combined orders 6 to 11 have three, and the transform, 13, has the 16 of a 4 by 4
        // matrix.
        int type;
        int expected;
    };
    // clang-format off
    const Row rows[] = {
        {-1, 0}, {0, 0}, {1, 3}, {2, 3},  {3, 1},  {4, 1},  {5, 1},  {6, 3},
        {7, 3},  {8, 3}, {9, 3}, {10, 3}, {11, 3}, {12, 4}, {13, 16}, {14, 0},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(AnimationTrackComponentCount(eAnimationTrackType(row.type)), row.expected);
    }
}
