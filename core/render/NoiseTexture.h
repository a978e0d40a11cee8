#pragma once

#include <qopengl.h>

#include <cstdint>

class QOpenGLFunctions;

// The screen-noise texture behind the material shader's glossy reflection sampling: count x count cells of
// n x n RGBA texels, side count n. Cell (row i, column j) draws from pixel (j, i) of a Sobol sampler; texel
// (row l, column m) of the cell takes red and green from sample 2 (l n + m) and blue and alpha from the sample
// after it, each value v stored as trunc(v 255). Deterministic.

// Fills buffer, which holds (count n)^2 texels of 4 bytes row after row.
void FillNoiseTexture(uint8_t* buffer, int count, int n);

// GL thread, context current. The filled texture as a new 2-D texture of RGBA bytes, repeating, nearest
// filtering, no mip-maps; left bound on the active unit. The caller owns the name.
GLuint CreateNoiseTexture(QOpenGLFunctions* functions, int count, int n);
