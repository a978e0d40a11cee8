#pragma once

#include "IImage.h"

#include <QString>

#include <cstdint>
#include <memory>

// Writes RGBA byte pixels with their colour multiplied by their alpha, exactly as the same product taken through
// GetPixel and SetPixel would store it, but from tables. Source and target may be the same.
void PremultiplyRGBABytes(const uint8_t* source, uint8_t* target, size_t pixelCount);

// See IImage.h. Made only by the image manager, always inside a std::shared_ptr; no QObject parent.
class ImageImpl : public IImage
{
    Q_OBJECT

public:
    // A picture filled with 255 bytes (white, opaque) or 1.0 floats. Throws ImageFormatException for a data type
    // other than Byte and Float, InvalidParameterException for an unknown format and OutOfMemoryException for a side
    // below 1 or above MaxSide, more than MaxPixelCount pixels, or memory that cannot be had.
    ImageImpl(int width, int height, IImage::eFormat format, IImage::eDataType type);
    // The same picture with its pixels left as allocated, for a writer that sets every component.
    struct sForOverwrite
    {
    };
    static constexpr sForOverwrite ForOverwrite = {};
    ImageImpl(int width, int height, IImage::eFormat format, IImage::eDataType type, sForOverwrite);
    // Byte or Float pictures holding a copy of width x height x channels components; fail as above.
    ImageImpl(int width, int height, IImage::eFormat format, const uint8_t* pixels);
    ImageImpl(int width, int height, IImage::eFormat format, const float* pixels);
    ~ImageImpl() override;

    int GetWidth() const override;
    int GetHeight() const override;
    void SetFileName(const QString& fileName) override;
    const QString& GetFileName() const override;
    IImage::eFormat GetFormat() const override;
    IImage::eDataType GetDataType() const override;
    void* GetData() override;
    void SetPixel(int x, int y, const glm::vec4& colour) override;
    glm::vec4 GetPixel(int x, int y) const override;
    glm::vec3 GetPixelRGB(int x, int y) const override;
    float GetAlpha(int x, int y) const override;
    glm::vec4 Sample(float u, float v, bool clampU, bool clampV) const override;
    glm::vec3 SampleRGB(float u, float v, bool clampU, bool clampV) const override;
    float SampleAlpha(float u, float v, bool clampU, bool clampV) const override;
    void Unpremultiply() override;

    // Implementation only

    // Largest accepted width or height.
    static constexpr int MaxSide = 65536;
    // Largest accepted width x height (2^28), which keeps every component index inside 32 bits.
    static constexpr qint64 MaxPixelCount = qint64(1) << 28;

    // 1, 3 or 4; any other value throws InvalidParameterException ("GetNumChannels()", "fmt", "Unsupported format").
    static int GetNumChannels(IImage::eFormat format);

    // Exchanges everything but the object's identity: size, format, data type, pixels and file name. A reload of
    // a changed file uses it so that every holder of the picture sees the new content.
    void Swap(ImageImpl& other);

    struct sPixelRoutines;

private:
    // Leaves the picture unchanged when it throws. Unfilled pixels are left as the memory came.
    void Allocate(int width, int height, IImage::eFormat format, IImage::eDataType type, bool fill);

    // Chosen once per allocation so that a pixel access never tests the format or the data type.
    const sPixelRoutines* m_pRoutines = nullptr;
    int m_iWidth = 0;
    int m_iHeight = 0;
    IImage::eFormat m_eFormat = IImage::RGBA;
    IImage::eDataType m_eDataType = IImage::Byte;
    struct sFreeDeleter
    {
        void operator()(void* memory) const;
    };
    // Width x height x channels components of the data type; m_pPixels points at the first one.
    std::unique_ptr<void, sFreeDeleter> m_pStorage;
    size_t m_iStorageBytes = 0;
    void* m_pPixels = nullptr;
    QString m_sFileName;
};
