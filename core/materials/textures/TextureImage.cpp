// The working picture and the preview of a texture.
#include "materials/textures/TextureImpl.h"

#include "materials/ImageImpl.h"
#include "render/PowerOfTwo.h"

#include "IImageManager.h"
#include "ParameterIds.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Contrast enters as 259 (C + 255) / (255 (259 - C)) with C = 255 contrast.
constexpr float ContrastPivot = 1.0156863f;

// Asked only once a byte RGBA source has shown an alpha below 255. An opaque picture under one of
// these ids is stored as RGB and needs no multiplying.
bool IsPremultiplied(int id)
{
    return id == ParameterIds::SceneBackgroundColor || id == ParameterIds::ImageNodeTexture || id == 113 || id == 123 ||
           id == 157;
}

// Stops at the first alpha below 255.
bool AnyAlphaBelowOpaque(IImage* picture)
{
    const uint8_t* pixels = static_cast<const uint8_t*>(picture->GetData());
    const size_t count = size_t(picture->GetWidth()) * size_t(picture->GetHeight());
    for (size_t pixel = 0; pixel < count; ++pixel) {
        if (pixels[pixel * 4 + 3] != 255)
            return true;
    }
    return false;
}

// One tone curve, y = (k x + o)^p, with an optional flip at the end. The defaults are the
// identity, which GetPreview relies on for bump textures.
struct sAdjustment
{
    float k = 1.0f;
    float o = 0.0f;
    float p = 1.0f;
    bool invert = false;

    float Apply(float x) const
    {
        // The clamp has to come before the power: a negative base with a fractional exponent gives
        // NaN. Nothing limits the top here, so a float picture may keep values above 1 unless it
        // is inverted, when anything over 1 becomes 0.
        float y = std::max(0.0f, k * x + o);
        if (p != 1.0f)
            y = std::pow(y, p);
        if (invert)
            y = std::max(0.0f, 1.0f - y);
        return y;
    }
};

// The offset makes contrast turn about mid grey: 0.5 k + o is 0.5 + brightness whatever k is.
// Contrast 0 gives k = 1 and o = brightness; contrast -1 gives k = 0, a flat 0.5 + brightness;
// contrast 1 gives k near 129.5, almost a threshold. Gamma is a divisor and must not be 0; its
// parameter is declared from 0.01 to 10.
sAdjustment MakeAdjustment(float brightness, float contrast, float gamma, bool invert)
{
    sAdjustment adjustment;
    adjustment.k = (contrast + 1.0f) * ContrastPivot / (ContrastPivot - contrast);
    adjustment.o = brightness + 0.5f - adjustment.k / 2.0f;
    adjustment.p = 1.0f / gamma;
    adjustment.invert = invert;
    return adjustment;
}

// Tells whether the previous working picture can be overwritten instead of allocating another of
// the same size and layout. It must not be the picture about to be read: without adjustments
// UpdateImage publishes its input itself, so the old working picture can be the source, and
// writing into it would spoil every later rebuild.
bool CanRewrite(const std::shared_ptr<IImage>& old, const IImage* current, int width, int height,
                IImage::eFormat format, IImage::eDataType type)
{
    return old && old.get() != current && old->GetWidth() == width && old->GetHeight() == height &&
           old->GetFormat() == format && old->GetDataType() == type;
}

// Brightness, contrast, gamma and invert on red, green and blue; alpha kept. Byte to byte of the same layout (or
// RGBA into RGB) goes through one table of the 256 possible results, stored as SetPixel stores them.
void AdjustPixels(IImage* target, IImage* current, const sAdjustment& adjustment)
{
    const int width = current->GetWidth();
    const int height = current->GetHeight();
    const int sourceChannels = ImageImpl::GetNumChannels(current->GetFormat());
    const int targetChannels = ImageImpl::GetNumChannels(target->GetFormat());
    const bool bytes = current->GetDataType() == IImage::Byte && target->GetDataType() == IImage::Byte;
    if (bytes && (sourceChannels == targetChannels || (sourceChannels == 4 && targetChannels == 3))) {
        uint8_t table[256];
        // Sending each result through SetPixel of a one-pixel picture in the target's format gives
        // the table the same rounding and clamping as the slow path below. Red, green and blue are
        // equal, so the first byte holds the result for any of them.
        ImageImpl probe(1, 1, target->GetFormat(), IImage::Byte);
        for (int value = 0; value < 256; ++value) {
            const float x = adjustment.Apply(float(value) / 255.0f);
            probe.SetPixel(0, 0, glm::vec4(x, x, x, 1.0f));
            table[value] = *static_cast<const uint8_t*>(probe.GetData());
        }
        const uint8_t* in = static_cast<const uint8_t*>(current->GetData());
        uint8_t* out = static_cast<uint8_t*>(target->GetData());
        const size_t count = size_t(width) * size_t(height);
        // Gray has one colour channel, RGB and RGBA have three. The fourth byte stays out of the
        // table and is copied as it is, or dropped when the target is RGB.
        const int colourChannels = std::min(targetChannels, 3);
        for (size_t pixel = 0; pixel < count; ++pixel) {
            const uint8_t* from = in + pixel * size_t(sourceChannels);
            uint8_t* to = out + pixel * size_t(targetChannels);
            for (int channel = 0; channel < colourChannels; ++channel)
                to[channel] = table[from[channel]];
            if (targetChannels == 4)
                to[3] = from[3];
        }
        return;
    }
    // Float pictures and the remaining channel combinations go pixel by pixel through floats.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const glm::vec4 colour = current->GetPixel(x, y);
            target->SetPixel(x, y,
                             glm::vec4(adjustment.Apply(colour.r), adjustment.Apply(colour.g),
                                       adjustment.Apply(colour.b), colour.a));
        }
    }
}

} // namespace

// Runs in fixed stages, each reading the result of the one before: channel selection, crop,
// premultiplied alpha, then bump or colour settings, then padding. The stages up to premultiplying
// write into new pictures, leaving the source as it was for the next rebuild. Apart from the
// environment, the enabled setting is not looked at: a disabled texture still gets its working
// picture and IsActive holds it back.
void TextureImpl::UpdateImage()
{
    m_bGLTextureUpToDate = false;
    m_bCubeTextureUpToDate = false;
    m_bHasAlpha = false;
    // Repeated at each rebuild because switching a bump texture between height map and normal map
    // changes whether a channel is picked.
    m_channel.SetEnabled(IsSingleValue());

    IImageManager* images = ImageManager();
    // Held from the start so that a later stage can write into its buffer again when size and
    // layout still match.
    const std::shared_ptr<IImage> old = GetWorkingImage();
    if (m_iId == ParameterIds::SceneEnvironmentColor && (!m_enabled.GetValue() || !m_pSourceImage) && images) {
        // The environment always lights the scene: white when it has no picture.
        std::shared_ptr<IImage> white = images->CreateImage(1, 1, IImage::RGB, IImage::Float);
        white->SetPixel(0, 0, glm::vec4(1.0f));
        white->SetFileName(m_fileName.GetValue());
        SetWorkingImage(std::move(white));
        emit previewChanged();
        return;
    }
    if (!m_pSourceImage || !images) {
        SetWorkingImage(nullptr);
        emit previewChanged();
        return;
    }

    // Chooses the layout of the result before any pixel is made. Single values become gray bytes.
    // RGBA bytes stay RGBA only if some alpha is below 255, otherwise they shrink to RGB. Other
    // layouts are kept, and for them the alpha flag stays false, so a float RGBA picture is never
    // premultiplied here.
    const bool singleValue = IsSingleValue();
    std::shared_ptr<IImage> current = m_pSourceImage;
    IImage::eFormat format = current->GetFormat();
    IImage::eDataType type = current->GetDataType();
    if (singleValue) {
        format = IImage::Gray;
        type = IImage::Byte;
    } else if (format == IImage::RGBA && type == IImage::Byte) {
        if (AnyAlphaBelowOpaque(current.get()))
            m_bHasAlpha = true;
        else
            format = IImage::RGB;
    }

    // A picture that is already gray has nothing to pick, so the channel setting has no effect on
    // it.
    if (singleValue && current->GetFormat() != IImage::Gray) {
        const int width = current->GetWidth();
        const int height = current->GetHeight();
        // The value indexes a four-component vector, hence the clamp.
        const int channel = std::clamp(m_channel.GetValue(), 0, 3);
        std::shared_ptr<IImage> selected = images->CreateImage(width, height, IImage::Gray, IImage::Byte);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const glm::vec4 colour = current->GetPixel(x, y);
                const float s = colour[channel];
                selected->SetPixel(x, y, glm::vec4(s, s, s, colour.a));
            }
        }
        current = std::move(selected);
    }

    if (m_bCrop) {
        // The rectangle is the one UpdateTransform computed, so that must run before this when a
        // crop value changes. The size uses the absolute extent while the steps below keep its
        // sign, so swapped edges mirror the picture. The minimum of 1 keeps a zero-width crop from
        // making an empty picture.
        const float uMin = m_cropRect.x, vMin = m_cropRect.y, uMax = m_cropRect.z, vMax = m_cropRect.w;
        const int width = std::max(1, int(float(current->GetWidth()) * std::fabs(uMax - uMin)));
        const int height = std::max(1, int(float(current->GetHeight()) * std::fabs(vMax - vMin)));
        std::shared_ptr<IImage> cropped = images->CreateImage(width, height, format, type);
        for (int i = 0; i < height; ++i) {
            // Rows run downwards and v upwards, so row 0 starts at vMax. The half steps hit pixel
            // centres: 200 columns cropped from 0.25 to 0.75 give 100, and column 0 samples u =
            // 0.2525, the centre of source column 50.
            const float v = vMax - (float(i) + 0.5f) * (vMax - vMin) / float(height);
            for (int j = 0; j < width; ++j) {
                const float u = uMin + (float(j) + 0.5f) * (uMax - uMin) / float(width);
                cropped->SetPixel(j, i, current->Sample(u, v, true, true));
            }
        }
        current = std::move(cropped);
    }

    const int width = current->GetWidth();
    const int height = current->GetHeight();
    if (m_bHasAlpha && IsPremultiplied(m_iId)) {
        std::shared_ptr<IImage> premultiplied = images->CreateImage(width, height, format, type);
        // The byte routine takes bare pointers and a pixel count, so both layouts are checked
        // before it is used.
        if (current->GetFormat() == IImage::RGBA && current->GetDataType() == IImage::Byte &&
            premultiplied->GetFormat() == IImage::RGBA && premultiplied->GetDataType() == IImage::Byte) {
            // Labels repaint on every style edit: bytes through tables, not floats per pixel.
            PremultiplyRGBABytes(static_cast<const uint8_t*>(current->GetData()),
                                 static_cast<uint8_t*>(premultiplied->GetData()), size_t(width) * size_t(height));
        } else {
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const glm::vec4 colour = current->GetPixel(x, y);
                    premultiplied->SetPixel(x, y, glm::vec4(glm::vec3(colour) * colour.a, colour.a));
                }
            }
        }
        current = std::move(premultiplied);
    }

    std::shared_ptr<IImage> working;
    const bool invert = m_invert.GetValue();
    // A height map becomes a normal map, with the height itself kept in alpha. Inverting turns the
    // slopes round but leaves that height alone.
    if (m_iType == TextureTypeBump && !m_normalMap.GetValue()) {
        working = CanRewrite(old, current.get(), width, height, IImage::RGBA, IImage::Byte)
                      ? old
                      : images->CreateImage(width, height, IImage::RGBA, IImage::Byte);
        const float sign = invert ? -1.0f : 1.0f;
        // Neighbours wrap round the edges so that a repeated texture has no seam: x = -1 reads
        // column width - 1. Adding the size once is enough because the offsets are at most one
        // pixel.
        const auto height01 = [&current, width, height](int x, int y) {
            return current->GetPixel((x + width) % width, (y + height) % height).r;
        };
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // du and dv are the negated slopes along u and v; the second takes the row below
                // minus the row above because v runs upwards. Scaling by size / 256 keeps the
                // relief alike across resolutions: at twice the width neighbours differ about half
                // as much and the factor doubles.
                const float du = sign * (float(width) / 256.0f) * (height01(x - 1, y) - height01(x + 1, y));
                const float dv = sign * (float(height) / 256.0f) * (height01(x, y + 1) - height01(x, y - 1));
                // Length of the vector (du, dv, 0.25), never below 0.25, so the divisions hold on
                // flat ground. Its unit vector is stored as 0.5 + 0.5 n: a flat spot gives (0.5,
                // 0.5, 1), and du = 0.25 with dv = 0 gives about (0.85, 0.5, 0.85).
                const float m = std::sqrt(du * du + dv * dv + 0.0625f);
                working->SetPixel(
                    x, y, glm::vec4(0.5f + 0.5f * du / m, 0.5f + 0.5f * dv / m, 0.5f + 0.125f / m, height01(x, y)));
            }
        }
    } else if (m_iType == TextureTypeBump && invert) {
        working = CanRewrite(old, current.get(), width, height, IImage::RGB, IImage::Byte)
                      ? old
                      : images->CreateImage(width, height, IImage::RGB, IImage::Byte);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const glm::vec4 colour = current->GetPixel(x, y);
                // Flipping red and green reverses the sideways tilt; blue stays so that the normal
                // still points out of the surface. (0.8, 0.5, 0.9) becomes (0.2, 0.5, 0.9).
                working->SetPixel(x, y, glm::vec4(1.0f - colour.r, 1.0f - colour.g, colour.b, colour.a));
            }
        }
    } else if (m_iType == TextureTypeBump) {
        working = images->ConvertImage(current, IImage::RGB, IImage::Byte);
    } else if (m_brightness.GetValue() != 0.0f || m_contrast.GetValue() != 0.0f || m_gamma.GetValue() != 1.0f ||
               invert) {
        working = CanRewrite(old, current.get(), width, height, format, type)
                      ? old
                      : images->CreateImage(width, height, format, type);
        AdjustPixels(working.get(), current.get(),
                     MakeAdjustment(m_brightness.GetValue(), m_contrast.GetValue(), m_gamma.GetValue(), invert));
    } else if (current->GetFormat() == format && current->GetDataType() == type) {
        // No copy is made: working and source can be one and the same picture from here on, which
        // is why CanRewrite compares addresses.
        working = current;
    } else {
        working = images->ConvertImage(current, format, type);
    }

    // The picture stays in the top left corner of the padded one, and the last column and row are
    // repeated outwards so that filtering at its border blends with its own colours.
    if (m_iId == ParameterIds::ImageNodeTexture) {
        // Picture sides are capped far below the largest int power of two.
        const int paddedWidth = PowerOfTwoAtLeast(width, 1 << 30);
        const int paddedHeight = PowerOfTwoAtLeast(height, 1 << 30);
        if (paddedWidth != width || paddedHeight != height) {
            std::shared_ptr<IImage> padded = images->CreateImage(paddedWidth, paddedHeight, IImage::RGBA, IImage::Byte);
            for (int y = 0; y < paddedHeight; ++y) {
                for (int x = 0; x < paddedWidth; ++x)
                    padded->SetPixel(x, y, working->GetPixel(std::min(x, width - 1), std::min(y, height - 1)));
            }
            working = std::move(padded);
        }
        // Tells users of the texture which part is picture: 300 pixels padded to 512 give
        // 0.5859375. Written even without padding, when both are 1, so that values from an earlier
        // picture do not linger.
        m_cropRight.SetValueNoUndo(float(width) / float(paddedWidth));
        m_cropBottom.SetValueNoUndo(float(height) / float(paddedHeight));
    }

    // Named before it is published, because other threads can pick it up after the swap, and the
    // local pointer is empty once moved. The signal comes last so that its listeners find the new
    // picture.
    working->SetFileName(m_fileName.GetValue());
    SetWorkingImage(std::move(working));
    emit previewChanged();
}

// Works from the source, not the working picture, so crop, padding and premultiplied alpha do not
// show. A height map appears as its chosen channel, not as the normals made from it.
QImage TextureImpl::GetPreview()
{
    const std::shared_ptr<IImage> source = m_pSourceImage;
    if (!source)
        return QImage();
    const int width = source->GetWidth();
    const int height = source->GetHeight();
    int previewWidth = width;
    int previewHeight = height;
    // Fits the picture into 400 by 400 with its proportions kept: 800 x 200 becomes 400 x 100, and
    // 200 x 800 becomes 100 x 400. Pictures below 400 on both sides keep their size. The products
    // are 64 bit so that large sides do not overflow.
    if (width >= 400 || height >= 400) {
        previewWidth = 400;
        previewHeight = 400;
        if (qint64(width) * previewHeight < qint64(height) * previewWidth)
            previewWidth = int(qint64(previewHeight) * width / height);
        else
            previewHeight = int(qint64(previewWidth) * height / width);
    }
    // Integer division can bring a thin side to 0, as 4000 x 5 does with 400 * 5 / 4000, hence the
    // minimum of 1.
    QImage preview(std::max(1, previewWidth), std::max(1, previewHeight), QImage::Format_ARGB32);
    if (preview.isNull())
        return QImage();

    const bool bump = m_iType == TextureTypeBump;
    sAdjustment adjustment;
    // Inversion is left out here and done per channel below, because a normal map must keep its
    // blue.
    if (!bump)
        adjustment = MakeAdjustment(m_brightness.GetValue(), m_contrast.GetValue(), m_gamma.GetValue(), false);
    const bool invert = m_invert.GetValue();
    const bool spareBlue = bump && m_normalMap.GetValue();
    const bool singleValue = IsSingleValue();
    const int channel = std::clamp(m_channel.GetValue(), 0, 3);
    // The comparison is false for NaN, which therefore becomes 0 and never reaches the conversion
    // to int.
    const auto unit = [](float x) { return x > 0.0f ? std::min(x, 1.0f) : 0.0f; };
    for (int i = 0; i < preview.height(); ++i) {
        QRgb* line = reinterpret_cast<QRgb*>(preview.scanLine(i));
        for (int j = 0; j < preview.width(); ++j) {
            const glm::vec4 sample = source->Sample(float(j) / float(preview.width()),
                                                    1.0f - float(i) / float(preview.height()), true, true);
            glm::vec3 colour(sample);
            // Red, green or blue shows in its own colour with the other two at 0; alpha has no
            // colour of its own and shows as grey.
            if (singleValue) {
                colour = glm::vec3(0.0f);
                if (channel == 3)
                    colour = glm::vec3(sample.a);
                else
                    colour[channel] = sample[channel];
            }
            for (int c = 0; c < 3; ++c) {
                float x = adjustment.Apply(colour[c]);
                if (invert && !(c == 2 && spareBlue))
                    x = 1.0f - x;
                colour[c] = unit(x);
            }
            line[j] = qRgba(int(colour.r * 255.0f), int(colour.g * 255.0f), int(colour.b * 255.0f),
                            int(unit(sample.a) * 255.0f));
        }
    }
    return preview;
}
