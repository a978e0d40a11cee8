#pragma once

#include "BaseLoader.h"

#include <QByteArray>

// Run-length BMPs (compression 1, RLE8, and 2, RLE4), decoded here: FreeImage refuses an RLE8 stream whose last row
// ends with an end-of-line marker before the end-of-bitmap marker, as many writers end it.

// The data is a BMP with an information header of 40 bytes or more that declares run-length pixels.
bool IsRunLengthBmp(const QByteArray& data);

// The pixels as FreeImage keeps such a file: a palette bitmap of 8 bits a pixel (RLE8) or 4 (RLE4), rows bottom up,
// the file's palette first and FreeImage's grey ramp after it. Pixels the stream passes over (deltas, rows ended
// early, an early end marker) hold index 0, and pixels beyond the end of a row are dropped. The stream may stop after
// its last row without an end marker. Every read stays within the data and every write within the declared width and
// height. Throws ImageFormatException: "Image size %1x%2 is too large" past PixlodeLimits, "FreeImage_LoadFromMemory
// failed" for a header or stream that is damaged (cut off, rows top down, a depth the compression does not use);
// std::bad_alloc when the bitmap cannot be had.
BitmapPtr DecodeRunLengthBmp(const QByteArray& data);
