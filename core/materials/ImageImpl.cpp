/*
 * Keeps a picture as one packed block of bytes or floats and lets callers write, read and sample
 * it as float colours whatever its layout. The constructors go through Allocate, which checks the
 * request, obtains the memory and picks one of six tables of pixel routines, instantiated per
 * component type and channel count. Pixel access, sampling and Unpremultiply then call through
 * that table, so the table, the size and the buffer must always change together, as they do in
 * Allocate and Swap. PremultiplyRGBABytes works on bare buffers instead, with tables built from
 * the same component conversions. Nothing here takes a lock; ImageManager holds its own mutex
 * around Swap.
 */
#include "materials/ImageImpl.h"

#include "geometry/LargeMemory.h"

#include "Exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// One layout's pixel functions. They take the first component of the picture and its width in
// pixels, from which the row offset is computed; x and y must already lie inside the picture.
struct ImageImpl::sPixelRoutines
{
    void (*write)(void* pixels, int width, int x, int y, const glm::vec4& colour);
    glm::vec4 (*readRGBA)(const void* pixels, int width, int x, int y);
    glm::vec3 (*readRGB)(const void* pixels, int width, int x, int y);
    float (*readAlpha)(const void* pixels, int width, int x, int y);
};

namespace {

// Declared without a body: only the byte and float specialisations below exist, so a new component
// type needs its own before PixelAccess can use it.
template <typename Component>
Component ToComponent(float value);

// Truncated, not rounded: 0.999 gives 254. NaN fails the comparison and stores 0.
template <>
uint8_t ToComponent<uint8_t>(float value)
{
    if (!(value > 0.0f))
        return 0;
    // Capping at 1 before scaling keeps the cast within 255, so 3.7 stores 255 and 0.5 (127.5)
    // stores 127.
    return uint8_t(std::min(value, 1.0f) * 255.0f);
}

// Floats are stored as given, so values below 0 or above 1 and NaN survive in a Float picture.
template <>
float ToComponent<float>(float value)
{
    return value;
}

float FromComponent(uint8_t value)
{
    // As a float this factor lies a hair above 1/255. That makes a byte read here and truncated by
    // ToComponent come back as the same byte, and makes 255 read as exactly 1.0, which
    // Unpremultiply relies on to skip opaque pixels.
    return float(value) * 0.003921569f;
}

float FromComponent(float value)
{
    return value;
}

// The weights add up to 0.9999, so white stores 254 in a byte; the order of the sum is part of the result.
float Luminance(const glm::vec4& colour)
{
    return 0.587f * colour.g + 0.2989f * colour.r + 0.114f * colour.b;
}

// The stored byte of every colour byte times every alpha byte, and of every alpha byte read back.
struct sPremultiplyTables
{
    uint8_t product[256][256]; // [alpha][colour]
    uint8_t alpha[256];

    // Goes through the same conversions as PixelAccess, so a change to either conversion reaches
    // the tables too. For alpha 128 and colour 200 the product is about 0.3937, times 255 about
    // 100.4, stored as 100.
    sPremultiplyTables()
    {
        for (int a = 0; a < 256; ++a) {
            alpha[a] = ToComponent<uint8_t>(FromComponent(uint8_t(a)));
            for (int c = 0; c < 256; ++c)
                product[a][c] = ToComponent<uint8_t>(FromComponent(uint8_t(c)) * FromComponent(uint8_t(a)));
        }
    }
};

// Rows follow each other without padding and the components of a pixel are adjacent. The channel
// count is a template argument, so the branches on it are settled at compile time.
template <typename Component, int ChannelCount>
struct PixelAccess
{
    static Component* At(void* pixels, int width, int x, int y)
    {
        // With width 10 and three channels, pixel (2, 1) starts at component (2 + 10) * 3 = 36.
        // The int arithmetic holds because Allocate admits at most 2^28 pixels, hence 2^30
        // components.
        return static_cast<Component*>(pixels) + (x + y * width) * ChannelCount;
    }

    static const Component* At(const void* pixels, int width, int x, int y)
    {
        return static_cast<const Component*>(pixels) + (x + y * width) * ChannelCount;
    }

    static void Write(void* pixels, int width, int x, int y, const glm::vec4& colour)
    {
        Component* pixel = At(pixels, width, x, y);
        if constexpr (ChannelCount == 1) {
            // A gray picture keeps only the luminance; the alpha of the colour is dropped, as it
            // is for three channels below.
            pixel[0] = ToComponent<Component>(Luminance(colour));
        } else {
            pixel[0] = ToComponent<Component>(colour.r);
            pixel[1] = ToComponent<Component>(colour.g);
            pixel[2] = ToComponent<Component>(colour.b);
            if constexpr (ChannelCount == 4)
                pixel[3] = ToComponent<Component>(colour.a);
        }
    }

    static glm::vec3 ReadRGB(const void* pixels, int width, int x, int y)
    {
        const Component* pixel = At(pixels, width, x, y);
        // Gray is repeated in all three colours, so callers need not know the layout.
        if constexpr (ChannelCount == 1)
            return glm::vec3(FromComponent(pixel[0]));
        else
            return glm::vec3(FromComponent(pixel[0]), FromComponent(pixel[1]), FromComponent(pixel[2]));
    }

    static float ReadAlpha(const void* pixels, int width, int x, int y)
    {
        // Layouts without an alpha channel count as opaque.
        if constexpr (ChannelCount == 4)
            return FromComponent(At(pixels, width, x, y)[3]);
        else
            return 1.0f;
    }

    static glm::vec4 ReadRGBA(const void* pixels, int width, int x, int y)
    {
        return glm::vec4(ReadRGB(pixels, width, x, y), ReadAlpha(pixels, width, x, y));
    }

    // Static storage, so ImageImpl can hold a plain pointer to it that it never frees.
    static constexpr ImageImpl::sPixelRoutines Routines = {&Write, &ReadRGBA, &ReadRGB, &ReadAlpha};
};

// Indexed by data type row (Byte, Float) and format (Gray, RGB, RGBA).
const ImageImpl::sPixelRoutines* RoutinesFor(IImage::eDataType type, IImage::eFormat format)
{
    static constexpr const ImageImpl::sPixelRoutines* table[2][3] = {
        {&PixelAccess<uint8_t, 1>::Routines, &PixelAccess<uint8_t, 3>::Routines, &PixelAccess<uint8_t, 4>::Routines},
        {&PixelAccess<float, 1>::Routines, &PixelAccess<float, 3>::Routines, &PixelAccess<float, 4>::Routines}};
    // The format is used as an index unchecked, so Allocate must have refused unknown formats and
    // types first. The enum values must stay in the column order of the table.
    return table[type == IImage::Float ? 1 : 0][format];
}

// A neighbour index brought into 0..count-1: held at the edge, or wrapped to the other side. Works on the floored
// coordinate as a double so that no finite u or v can overflow an int on the way.
int ReduceIndex(double index, int count, bool clamp)
{
    if (index >= 0.0 && index < double(count))
        return int(index);
    if (clamp)
        return index < 0.0 ? 0 : count - 1;
    // fmod keeps the sign of the index, hence the correction: with count 4, -1 gives -1 and then
    // 3, while 5 gives 1.
    double wrapped = std::fmod(index, double(count));
    if (wrapped < 0.0)
        wrapped += double(count);
    return int(wrapped);
}

// Blends the four texels around (u, v), reading them through one of the layout's routines; Value
// follows from that routine, so colour and alpha sampling share this code.
template <typename Value>
Value Bilinear(Value (*read)(const void*, int, int, int), const void* pixels, int width, int height, float u, float v,
               bool clampU, bool clampV)
{
    // An infinite or NaN coordinate has no neighbours and could not be cast to an index; the
    // result is 0 in every component, alpha included.
    if (!std::isfinite(u) || !std::isfinite(v))
        return Value(0.0f);
    // v = 1 is row 0, the top; texel centres sit at half-integer positions.
    const double x = double(width) * double(u) - 0.5;
    // With height 4, v = 1 gives y = -0.5, so rows -1 and 0 weigh half each. Clamped, both are row
    // 0; wrapped, row 3 is mixed with row 0.
    const double y = (1.0 - double(v)) * double(height) - 0.5;
    const double xFloor = std::floor(x);
    const double yFloor = std::floor(y);
    const float fx = float(x - xFloor);
    const float fy = float(y - yFloor);
    const int x0 = ReduceIndex(xFloor, width, clampU);
    // The second neighbour is reduced on its own rather than taken as x0 + 1, so that the last
    // column pairs with itself when clamped and with column 0 when wrapped.
    const int x1 = ReduceIndex(xFloor + 1.0, width, clampU);
    const int y0 = ReduceIndex(yFloor, height, clampV);
    const int y1 = ReduceIndex(yFloor + 1.0, height, clampV);
    const Value p00 = read(pixels, width, x0, y0);
    const Value p10 = read(pixels, width, x1, y0);
    const Value p01 = read(pixels, width, x0, y1);
    const Value p11 = read(pixels, width, x1, y1);
    // In the names the first digit is the column and the second the row: each row is blended
    // across by fx, then the two rows by fy.
    return (p10 * fx + p00 * (1.0f - fx)) * (1.0f - fy) + (p11 * fx + p01 * (1.0f - fx)) * fy;
}

// Serves both a refused size and memory that could not be had, so the text may show a side of 0 or
// less.
QString AllocationError(int width, int height, int channelCount, IImage::eDataType type)
{
    return QStringLiteral("Unable to allocate %1x%2x%3 %4 of memory")
        .arg(width)
        .arg(height)
        .arg(channelCount)
        .arg(type == IImage::Float ? QStringLiteral("floats") : QStringLiteral("bytes"));
}

} // namespace

void PremultiplyRGBABytes(const uint8_t* source, uint8_t* target, size_t pixelCount)
{
    // Built once, on the first call; the language makes that initialisation safe when several
    // threads arrive together.
    static const sPremultiplyTables tables;
    for (size_t pixel = 0; pixel < pixelCount; ++pixel, source += 4, target += 4) {
        // Alpha is copied out and each colour is read before its own byte is stored, which is what
        // allows source and target to be the same buffer. Buffers that overlap at a shift would
        // have pixels overwritten before they are read.
        const uint8_t a = source[3];
        const uint8_t* row = tables.product[a];
        target[0] = row[source[0]];
        target[1] = row[source[1]];
        target[2] = row[source[2]];
        target[3] = tables.alpha[a];
    }
}

ImageImpl::ImageImpl(int width, int height, IImage::eFormat format, IImage::eDataType type)
{
    Allocate(width, height, format, type, true);
}

ImageImpl::ImageImpl(int width, int height, IImage::eFormat format, IImage::eDataType type, sForOverwrite)
{
    Allocate(width, height, format, type, false);
}

ImageImpl::ImageImpl(int width, int height, IImage::eFormat format, const uint8_t* pixels)
{
    Allocate(width, height, format, IImage::Byte, false);
    // The length comes from the size, not from the caller: a 2x2 RGB picture reads 12 bytes here,
    // and 48 in the float constructor below. Filling is skipped because every byte is overwritten.
    std::memcpy(m_pPixels, pixels, m_iStorageBytes);
}

ImageImpl::ImageImpl(int width, int height, IImage::eFormat format, const float* pixels)
{
    Allocate(width, height, format, IImage::Float, false);
    std::memcpy(m_pPixels, pixels, m_iStorageBytes);
}

ImageImpl::~ImageImpl() = default;

int ImageImpl::GetNumChannels(IImage::eFormat format)
{
    switch (format) {
    case IImage::Gray:
        return 1;
    case IImage::RGB:
        return 3;
    case IImage::RGBA:
        return 4;
    }
    // Reached when an integer outside the enum was cast to eFormat.
    throw InvalidParameterException(QStringLiteral("GetNumChannels()"), QStringLiteral("fmt"),
                                    QStringLiteral("Unsupported format"));
}

void ImageImpl::Allocate(int width, int height, IImage::eFormat format, IImage::eDataType type, bool fill)
{
    // Comes first so that an unknown format is refused before it can index the routine table.
    const int channelCount = GetNumChannels(format);
    if (type != IImage::Byte && type != IImage::Float)
        throw ImageFormatException(QStringLiteral("Image format %1 is not supported").arg(int(type)));
    // Sizes come from files: refuse before allocating, so that no count can wrap.
    const qint64 pixelCount = qint64(width) * qint64(height);
    // Both limits matter: 65536 x 65536 passes the side test but has 2^32 pixels, while 16384 x
    // 16384 is exactly 2^28 and is accepted.
    if (width < 1 || height < 1 || width > MaxSide || height > MaxSide || pixelCount > MaxPixelCount)
        throw OutOfMemoryException(AllocationError(width, height, channelCount, type));
    const size_t componentCount = size_t(pixelCount) * size_t(channelCount);
    const size_t bytes = componentCount * (type == IImage::Float ? sizeof(float) : sizeof(uint8_t));

    // Held in a local until everything that can throw is done; an exception then frees it and
    // leaves the members alone.
    std::unique_ptr<void, sFreeDeleter> storage(AllocateLargeMemory(bytes));
    if (!storage)
        throw OutOfMemoryException(AllocationError(width, height, channelCount, type));
    // A new picture is opaque white.
    if (fill && type == IImage::Float)
        std::fill_n(static_cast<float*>(storage.get()), componentCount, 1.0f);
    else if (fill)
        std::memset(storage.get(), 255, componentCount);

    m_pRoutines = RoutinesFor(type, format);
    m_iWidth = width;
    m_iHeight = height;
    m_eFormat = format;
    m_eDataType = type;
    m_pStorage = std::move(storage);
    m_iStorageBytes = bytes;
    m_pPixels = m_pStorage.get();
}

void ImageImpl::sFreeDeleter::operator()(void* memory) const
{
    // Must match how AllocateLargeMemory obtains its memory; changing one means changing the
    // other.
    std::free(memory);
}

void ImageImpl::Swap(ImageImpl& other)
{
    // The routines have to travel with the format, data type and width, or later accesses would
    // read the new buffer with the old layout. The QObject part is not touched, so connections and
    // the address stay with each object.
    std::swap(m_pRoutines, other.m_pRoutines);
    std::swap(m_iWidth, other.m_iWidth);
    std::swap(m_iHeight, other.m_iHeight);
    std::swap(m_eFormat, other.m_eFormat);
    std::swap(m_eDataType, other.m_eDataType);
    // Swapping the storage keeps its buffers, so the cached pointers stay valid once swapped too.
    m_pStorage.swap(other.m_pStorage);
    std::swap(m_iStorageBytes, other.m_iStorageBytes);
    std::swap(m_pPixels, other.m_pPixels);
    m_sFileName.swap(other.m_sFileName);
}

int ImageImpl::GetWidth() const
{
    return m_iWidth;
}

int ImageImpl::GetHeight() const
{
    return m_iHeight;
}

void ImageImpl::SetFileName(const QString& fileName)
{
    m_sFileName = fileName;
}

const QString& ImageImpl::GetFileName() const
{
    return m_sFileName;
}

IImage::eFormat ImageImpl::GetFormat() const
{
    return m_eFormat;
}

IImage::eDataType ImageImpl::GetDataType() const
{
    return m_eDataType;
}

void* ImageImpl::GetData()
{
    // The pointer follows the buffer, not the object: after a Swap it refers to the other
    // picture's pixels and dies with that picture.
    return m_pPixels;
}

void ImageImpl::SetPixel(int x, int y, const glm::vec4& colour)
{
    // The coordinates are not tested on the way: an x equal to the width addresses the first pixel
    // of the next row.
    m_pRoutines->write(m_pPixels, m_iWidth, x, y, colour);
}

glm::vec4 ImageImpl::GetPixel(int x, int y) const
{
    return m_pRoutines->readRGBA(m_pPixels, m_iWidth, x, y);
}

glm::vec3 ImageImpl::GetPixelRGB(int x, int y) const
{
    return m_pRoutines->readRGB(m_pPixels, m_iWidth, x, y);
}

float ImageImpl::GetAlpha(int x, int y) const
{
    return m_pRoutines->readAlpha(m_pPixels, m_iWidth, x, y);
}

glm::vec4 ImageImpl::Sample(float u, float v, bool clampU, bool clampV) const
{
    return Bilinear(m_pRoutines->readRGBA, m_pPixels, m_iWidth, m_iHeight, u, v, clampU, clampV);
}

glm::vec3 ImageImpl::SampleRGB(float u, float v, bool clampU, bool clampV) const
{
    return Bilinear(m_pRoutines->readRGB, m_pPixels, m_iWidth, m_iHeight, u, v, clampU, clampV);
}

float ImageImpl::SampleAlpha(float u, float v, bool clampU, bool clampV) const
{
    return Bilinear(m_pRoutines->readAlpha, m_pPixels, m_iWidth, m_iHeight, u, v, clampU, clampV);
}

// Divides the colour by the alpha in place, so a second call would divide again. Gray and RGB
// pictures read alpha as 1.0 and stay unchanged, and so do pixels with alpha 0, which have no
// colour to recover.
void ImageImpl::Unpremultiply()
{
    for (int y = 0; y < m_iHeight; ++y) {
        for (int x = 0; x < m_iWidth; ++x) {
            glm::vec4 colour = m_pRoutines->readRGBA(m_pPixels, m_iWidth, x, y);
            // NaN fails the first comparison and stays as it is.
            if (colour.a > 0.0f && colour.a != 1.0f) {
                const float inverse = 1.0f / colour.a;
                colour.r *= inverse;
                colour.g *= inverse;
                colour.b *= inverse;
                // Byte pictures truncate and cap here: colour 64 with alpha 128 becomes 127, and a
                // colour larger than its alpha becomes 255. Float pictures keep results above 1.
                m_pRoutines->write(m_pPixels, m_iWidth, x, y, colour);
            }
        }
    }
}
