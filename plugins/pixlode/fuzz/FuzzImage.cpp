/*
 * Holds a picture in memory, tightly packed in one of two vectors that the data type chooses at
 * construction. Pixel access goes through Component and SetComponent, which show both stores as
 * floats, a byte of 255 being 1.0, so the pixel methods need no case for the type. GetData hands
 * out the raw store instead, and the sampling methods only throw.
 */
#include "FuzzImage.h"

#include "Exceptions.h"

#include <algorithm>
#include <new>

// The channel count is settled in the initialiser list, so an unknown format throws before pixel
// memory is taken. Neither side may be negative, as both are cast to size_t.
FuzzImage::FuzzImage(int width, int height, IImage::eFormat format, IImage::eDataType type)
    : m_iWidth(width), m_iHeight(height), m_eFormat(format), m_eDataType(type), m_iChannelCount(GetChannelCount(format))
{
    // Each factor is widened before multiplying: 65536 x 65536 x 4 would overflow an int. Every
    // component starts at full value, which gives opaque white.
    const size_t componentCount = size_t(width) * size_t(height) * size_t(m_iChannelCount);
    try {
        if (type == IImage::Float)
            m_aFloats.assign(componentCount, 1.0f);
        else
            m_aBytes.assign(componentCount, 255);
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryException(QStringLiteral("Can't allocate memory for %1x%2 image").arg(width).arg(height));
    }
}

int FuzzImage::GetChannelCount(IImage::eFormat format)
{
    switch (format) {
    case IImage::Gray:
        return 1;
    case IImage::RGB:
        return 3;
    case IImage::RGBA:
        return 4;
    }
    throw InvalidParameterException(QStringLiteral("FuzzImage::GetChannelCount()"), QStringLiteral("format"),
                                    QStringLiteral("Unsupported format"));
}

size_t FuzzImage::GetDataBytes() const
{
    // Counts bytes, not components: a 2x2 RGB picture has 12 as Byte and 48 as Float.
    return m_eDataType == IImage::Float ? m_aFloats.size() * sizeof(float) : m_aBytes.size();
}

int FuzzImage::GetWidth() const
{
    return m_iWidth;
}

int FuzzImage::GetHeight() const
{
    return m_iHeight;
}

void FuzzImage::SetFileName(const QString& fileName)
{
    m_sFileName = fileName;
}

const QString& FuzzImage::GetFileName() const
{
    return m_sFileName;
}

IImage::eFormat FuzzImage::GetFormat() const
{
    return m_eFormat;
}

IImage::eDataType FuzzImage::GetDataType() const
{
    return m_eDataType;
}

void* FuzzImage::GetData()
{
    // The caller has to ask GetDataType which element type lies behind the pointer.
    if (m_eDataType == IImage::Float)
        return m_aFloats.data();
    return m_aBytes.data();
}

float FuzzImage::Component(size_t index) const
{
    if (m_eDataType == IImage::Float)
        return m_aFloats[index];
    return float(m_aBytes[index]) / 255.0f;
}

void FuzzImage::SetComponent(size_t index, float value)
{
    // Floats are stored as given, beyond 0 to 1 too. Bytes are clamped first, because converting
    // an out-of-range float to uint8_t is undefined, and then truncated: 0.5 becomes 127.
    if (m_eDataType == IImage::Float)
        m_aFloats[index] = value;
    else
        m_aBytes[index] = uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f);
}

void FuzzImage::SetPixel(int x, int y, const glm::vec4& colour)
{
    // Rows follow each other without padding: in an RGB picture 4 wide, pixel (1, 2) starts at (2
    // * 4 + 1) * 3 = 27.
    const size_t first = (size_t(y) * size_t(m_iWidth) + size_t(x)) * size_t(m_iChannelCount);
    if (m_iChannelCount == 1) {
        // Grey keeps a weighted sum and drops alpha; pure red is stored as 76 in a byte picture.
        SetComponent(first, 0.2989f * colour.r + 0.587f * colour.g + 0.114f * colour.b);
        return;
    }
    for (int channel = 0; channel < m_iChannelCount; ++channel)
        SetComponent(first + size_t(channel), colour[channel]);
}

glm::vec4 FuzzImage::GetPixel(int x, int y) const
{
    const size_t first = (size_t(y) * size_t(m_iWidth) + size_t(x)) * size_t(m_iChannelCount);
    if (m_iChannelCount == 1) {
        const float luminance = Component(first);
        // Formats without alpha read as opaque, which GetAlpha relies on.
        return {luminance, luminance, luminance, 1.0f};
    }
    return {Component(first), Component(first + 1), Component(first + 2),
            m_iChannelCount == 4 ? Component(first + 3) : 1.0f};
}

glm::vec3 FuzzImage::GetPixelRGB(int x, int y) const
{
    return glm::vec3(GetPixel(x, y));
}

float FuzzImage::GetAlpha(int x, int y) const
{
    return GetPixel(x, y).a;
}

glm::vec4 FuzzImage::Sample(float, float, bool, bool) const
{
    throw LogicException(QStringLiteral("FuzzImage::Sample is not available"));
}

glm::vec3 FuzzImage::SampleRGB(float, float, bool, bool) const
{
    throw LogicException(QStringLiteral("FuzzImage::SampleRGB is not available"));
}

float FuzzImage::SampleAlpha(float, float, bool, bool) const
{
    throw LogicException(QStringLiteral("FuzzImage::SampleAlpha is not available"));
}

void FuzzImage::Unpremultiply()
{
    if (m_iChannelCount != 4)
        return;
    for (int y = 0; y < m_iHeight; ++y) {
        for (int x = 0; x < m_iWidth; ++x) {
            glm::vec4 colour = GetPixel(x, y);
            // Alpha 0 would divide by zero, and alpha 1 changes nothing. In a byte picture, red 64
            // at alpha 128 becomes 0.5, stored as 127; a colour greater than its alpha is clamped
            // to 255.
            if (colour.a > 0.0f && colour.a != 1.0f) {
                colour.r /= colour.a;
                colour.g /= colour.a;
                colour.b /= colour.a;
                SetPixel(x, y, colour);
            }
        }
    }
}
