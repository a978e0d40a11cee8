#pragma once

#include <qopengl.h>

#include <glm/glm.hpp>

#include <cstdint>

class IScene;
class ISkeleton;
class QOpenGLExtraFunctions;

// What the renderer fills for each drawn object. Geometry::Draw writes the model, model-view-projection, bind
// matrix and skeleton of skinned meshes into it.
struct sRenderState
{
    QOpenGLExtraFunctions* gl = nullptr;
    IScene* scene = nullptr;
    glm::mat4 modelMatrix{1.0f};
    glm::mat4 viewMatrix{1.0f};
    glm::mat4 projectionMatrix{1.0f};
    glm::mat4 viewProjection{1.0f};
    glm::mat4 modelViewProjection{1.0f};
    glm::vec3 cameraPosition{0.0f};
    glm::vec2 viewportSize{0.0f}; // logical pixels
    glm::vec2 refractionCopySize{0.0f};
    GLuint noiseTexture = 0;
    GLuint floorReflectionTexture = 0;
    GLuint groundShadowTexture = 0;
    float groundShadowArea[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}; // min x, y, z, max x, y, z
    GLuint lightmapTexture = 0;                                       // 0 when lightmaps are not shown
    glm::vec4 clipPlane{0.0f};
    GLuint refractionCopyTexture = 0;
    uint32_t frameIndex = 0; // the renderer's accumulation counter
    // The renderer's own fields, which materials do not read.
    float frameWeight = 1.0f;      // always 1
    bool mirrored = false;         // drawn into the floor reflection
    glm::mat4 bindMatrix{1.0f};    // skinning bind transform
    ISkeleton* skeleton = nullptr; // the drawn mesh's skeleton, null when not skinned
};
