#pragma once

#include "SceneTypes.h"

#include <cstdint>
#include <vector>

// The library's basic shapes as triangle lists: unit size, standing on the floor (z = 0 at their lowest point, z up),
// centred on the z axis, with smooth normals and texture coordinates from 0 to 1. Triangles run clockwise seen from
// outside, the renderer's front faces; the plane faces up.
struct sShapeMesh
{
    const char* name;
    std::vector<sImportVertex> vertices;
    std::vector<uint32_t> indices;
};

// Cube, Sphere, Cylinder, Cone, Torus and Plane, in that order.
std::vector<sShapeMesh> MakeShapeMeshes();
