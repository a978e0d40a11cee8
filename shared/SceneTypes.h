#pragma once

#include <glm/glm.hpp>

#include <cfloat>
#include <cstddef>
#include <cstdint>

// The kind of a scene element, and a bit mask of kinds for ISceneElement::GetChildCount and GetChild.
// A decal node is a mesh node with the bit 32 added, so a test of the bit 2 holds for both: compare
// with SceneElementDecalNode first where the two must be told apart.
enum eSceneElementType : int
{
    SceneElementNode = 1, // also what a tap-action node reports
    SceneElementMeshNode = 2,
    SceneElementCalloutNode = 4,
    SceneElementImageNode = 8,
    SceneElementNoteNode = 16,
    SceneElementDecalNode = 34,
    SceneElementGeometry = 64,

    // Masks only; GetType never reports them.
    SceneElementAllNodes = 63,
    SceneElementAll = 0xFFFF,
};

// An axis-aligned box. The default box is the empty one, inverted so that the first point widened
// into it becomes both corners.
struct sBoundingBox
{
    glm::vec3 min{FLT_MAX};
    glm::vec3 max{-FLT_MAX};
};

// One vertex of a geometry, in its mesh node's coordinates; the normal has unit length.
struct sVertex
{
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
};

// The skinning data of one vertex: up to four joints of the skeleton and their weights.
struct sVertexSkinning
{
    int32_t joints[4] = {0, 0, 0, 0};
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The 60-byte vertex record that model loaders hand to IMeshNode::AddGeometryFromVertices. Importers
// fill it from interleaved file buffers, so the offsets are fixed; the unused ranges are never read.
struct sImportVertex
{
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
    float unused24[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    glm::vec2 texCoord{0.0f};
    float unused56 = 0.0f;
};

static_assert(sizeof(sVertex) == 24, "sVertex is two packed vec3");
static_assert(sizeof(sVertexSkinning) == 32, "sVertexSkinning is four joints and four weights");
static_assert(sizeof(sImportVertex) == 60, "sImportVertex is read from 60-byte records");
static_assert(offsetof(sImportVertex, position) == 0, "position at byte 0");
static_assert(offsetof(sImportVertex, normal) == 12, "normal at byte 12");
static_assert(offsetof(sImportVertex, texCoord) == 48, "texture coordinate at byte 48");
