#pragma once

#include <QImage>

#include <glm/glm.hpp>

struct sShapeMesh;

// The library's 160 x 160 thumbnails, drawn on the CPU: each picture is a pure function of its arguments, so the
// same input gives the same bytes on every run.

constexpr int ThumbnailSize = 160;

// The mesh flat-shaded from a fixed view above and to the side, its front faces painted far to near over
// transparency, fitted to the picture.
QImage DrawShapeThumbnail(const sShapeMesh& mesh);

// What a material thumbnail shows of a layer. Colours are linear, 0 to 1.
struct sMaterialLook
{
    glm::vec3 diffuse{0.0f};    // black when the layer's diffuse part is off
    glm::vec3 reflection{0.0f}; // black when its specular part is off
    float roughness = 0.0f;     // 0 (mirror) to 1
};

// A sphere of the look under one fixed light over a grey checker.
QImage DrawMaterialThumbnail(const sMaterialLook& look);
