#pragma once

#include <FreeImage.h>

#include <QByteArray>
#include <QtGlobal>

// How many pixels a file's bytes can hold at most, checked before FreeImage allocates the picture its header
// declares: a few bytes claiming a picture of the largest accepted size would otherwise take gigabytes (and for some
// formats minutes) before the decoder finds that the pixels are missing. Each bound is what the format's densest
// legal coding reaches, so that no complete file is refused.

// Uncompressed BMP, PNG, Huffman-coded JPEG and TIFF without compression or with fax coding, PackBits, LZW or deflate:
// throws ImageFormatException "FreeImage_LoadFromMemory failed" when the data is too short for the declared size, and
// for a TIFF compression libtiff cannot decode at all. Other formats, codings without a bound (run-length BMP,
// arithmetic-coded JPEG, TIFF's JPEG, LZMA, Zstandard and rarer compressions) and headers this reading does not
// understand pass: the decoder judges them.
void CheckPixelDataFits(FREE_IMAGE_FORMAT format, const QByteArray& data);

// A JPEG's frame header as libjpeg's walk over the markers finds it: the offset of its length field, -1 when the
// pixels or the end come first, whether the frame is Huffman-coded rather than arithmetic-coded, and the size it
// declares (-1 x -1 when the data ends before it).
struct sJpegFrame
{
    qint64 offset = -1;
    bool huffman = false;
    qint64 width = -1;
    qint64 height = -1;
};
sJpegFrame FindJpegFrame(const QByteArray& data);

// The fewest bytes FreeImage's Radiance reader takes for the pixels of a picture of this size: a scan line of 8 to
// 32767 pixels in four channels of runs of at most 127 bytes, any other line four bytes a pixel.
qint64 RadianceMinimumPixelBytes(qint64 width, qint64 height);
