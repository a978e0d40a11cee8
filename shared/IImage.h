#pragma once

#include "SharedGlobal.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

// A picture in memory, shared through std::shared_ptr<IImage>: the last holder deletes it.
// Pixels are stored row by row from the top row down, the channels of a pixel interleaved, no padding between rows.
// Every pixel operation speaks in colour values 0..1 (floats pass unclamped); a gray picture reads back its
// luminance in red, green and blue, a picture without alpha reads back alpha 1. The pixel operations do not check
// their coordinates: 0 <= x < width and 0 <= y < height is the caller's duty.
// A picture has no lock of its own: reads may run on several threads at once (conversions spread rows over the
// thread pool), so whoever writes pixels must have the picture to itself meanwhile.
class SHARED_EXPORT IImage : public QObject
{
    Q_OBJECT

public:
    enum eFormat
    {
        Gray = 0, // one channel, luminance
        RGB = 1,
        RGBA = 2
    };

    // A fixed underlying type: a number from outside (a file, a caller) is a valid value to be refused, not
    // undefined behaviour.
    enum eDataType : int
    {
        Byte = 0, // unsigned 8 bits, 0..255 standing for 0..1
        Word = 1, // declared only: no picture of this type can be made or converted
        Float = 2 // 32-bit float
    };

    IImage();
    ~IImage() override;

    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // The file the picture stands for (textures set their short resource path).
    virtual void SetFileName(const QString& fileName) = 0;
    // Empty for a picture made in memory.
    virtual const QString& GetFileName() const = 0;
    virtual eFormat GetFormat() const = 0;
    virtual eDataType GetDataType() const = 0;
    // Width x height x channels values of the data type, for direct reading and writing.
    virtual void* GetData() = 0;
    // Gray stores the luminance 0.2989 R + 0.587 G + 0.114 B; RGB ignores alpha; Byte clamps each value to 0..1 and
    // stores it times 255, truncated; Float stores the values unclamped.
    virtual void SetPixel(int x, int y, const glm::vec4& colour) = 0;
    virtual glm::vec4 GetPixel(int x, int y) const = 0;
    virtual glm::vec3 GetPixelRGB(int x, int y) const = 0;
    // 1 when the format has no alpha.
    virtual float GetAlpha(int x, int y) const = 0;
    // Bilinear sample with v = 0 at the bottom row and 1 at the top. Along an axis that clamps, the neighbour beyond
    // the edge is the edge pixel itself; along one that does not, the pixel at the other edge. A NaN or infinite
    // coordinate gives all zeros.
    virtual glm::vec4 Sample(float u, float v, bool clampU, bool clampV) const = 0;
    virtual glm::vec3 SampleRGB(float u, float v, bool clampU, bool clampV) const = 0;
    virtual float SampleAlpha(float u, float v, bool clampU, bool clampV) const = 0;
    // Divides red, green and blue by alpha wherever alpha is above 0 and not 1.
    virtual void Unpremultiply() = 0;
};

// Pictures travel in signals (IImageManager::imageUpdated) and variants.
Q_DECLARE_METATYPE(IImage*)
Q_DECLARE_METATYPE(const IImage*)
