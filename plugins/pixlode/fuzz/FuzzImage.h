#pragma once

#include "IImage.h"

#include <QString>

#include <cstdint>
#include <vector>

// A plain picture in memory for the fuzz targets, which link no Core. A new picture is white and opaque, as the
// application's pictures are, so a decoder that leaves pixels unwritten behaves the same in both.
class FuzzImage : public IImage
{
public:
    // Throws OutOfMemoryException when the memory cannot be had.
    FuzzImage(int width, int height, IImage::eFormat format, IImage::eDataType type);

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
    // No decoder samples its own picture; these throw LogicException.
    glm::vec4 Sample(float u, float v, bool clampU, bool clampV) const override;
    glm::vec3 SampleRGB(float u, float v, bool clampU, bool clampV) const override;
    float SampleAlpha(float u, float v, bool clampU, bool clampV) const override;
    void Unpremultiply() override;

    static int GetChannelCount(IImage::eFormat format);
    // Width x height x channels x component size.
    size_t GetDataBytes() const;

private:
    float Component(size_t index) const;
    void SetComponent(size_t index, float value);

    int m_iWidth;
    int m_iHeight;
    IImage::eFormat m_eFormat;
    IImage::eDataType m_eDataType;
    int m_iChannelCount;
    // Bytes or floats, as the data type says.
    std::vector<uint8_t> m_aBytes;
    std::vector<float> m_aFloats;
    QString m_sFileName;
};
