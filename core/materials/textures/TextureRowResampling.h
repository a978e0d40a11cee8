#pragma once

#include <cstdint>

// One destination row of a picture resized on its way to the GPU, bilinear between the two source rows around
// srcRow (a fractional row index) and the two source pixels around each position. The first and last destination
// pixels fall on the first and last source pixels. src holds srcWidth x srcHeight packed pixels; byte results are
// truncated. dst holds dstWidth pixels.
void ResampleRowGray8(uint8_t* dst, int dstWidth, float srcRow, int srcWidth, int srcHeight, const uint8_t* src);
void ResampleRowRGB8(uint8_t* dst, int dstWidth, float srcRow, int srcWidth, int srcHeight, const uint8_t* src);
void ResampleRowRGBFloat(float* dst, int dstWidth, float srcRow, int srcWidth, int srcHeight, const float* src);
void ResampleRowRGBA8(uint8_t* dst, int dstWidth, float srcRow, int srcWidth, int srcHeight, const uint8_t* src);
void ResampleRowRGBAFloat(float* dst, int dstWidth, float srcRow, int srcWidth, int srcHeight, const float* src);

// Where destination row or column i of a side of size dstSize reads its side of size srcSize: start + i x step.
struct sResampleStep
{
    float start;
    float step;
};
sResampleStep ResampleStep(int dstSize, int srcSize);
