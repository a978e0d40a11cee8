#include "render/EnvironmentMap.h"

#include "geometry/SobolGrid.h"

#include "IImage.h"
#include "IImageManager.h"
#include "PoolTasks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr float TwoPi = 2.0f * Pi;
constexpr int BlurWidth = 1024;
constexpr int BlurHeight = 512;
constexpr float SpreadGrowth = 1.4142f;

// Where a direction lands in the panorama: u wraps around the horizon, v runs from the zenith (1) down.
glm::vec2 DirectionToUV(const glm::vec3& direction)
{
    float u = std::atan2(-direction.x, -direction.y) / TwoPi;
    if (u < 0.0f)
        u += 1.0f;
    const float v = std::atan2(std::sqrt(direction.x * direction.x + direction.y * direction.y), -direction.z) / Pi;
    return {u, v};
}

glm::vec4 SampleDirection(const IImage* source, const glm::vec3& direction)
{
    const glm::vec2 uv = DirectionToUV(direction);
    return source->Sample(uv.x, uv.y, false, true);
}

// RGB float panoramas, read and written straight through their components.
bool IsFloatPanorama(const IImage* image)
{
    // The picture offers its data for writing only; the source is only read.
    return image->GetFormat() == IImage::RGB && image->GetDataType() == IImage::Float &&
           const_cast<IImage*>(image)->GetData();
}

// One blur tap along a destination row of RGB float pictures. Turning a texel's frame about the polar axis turns its
// taps with it: along a row, a tap keeps its latitude and its longitude advances with the texel's. So the tap's
// source rows and vertical weight are found once per row, with two arc tangents, and only its column moves on.
// Same texel positions, wrap in u and clamp in v as the pictures' own sampler.
class RowTap
{
public:
    RowTap(const IImage* source, int destinationWidth, const glm::vec3& directionAtLongitudeZero)
    {
        const float* components = static_cast<const float*>(const_cast<IImage*>(source)->GetData());
        m_iWidth = source->GetWidth();
        const int height = source->GetHeight();
        const glm::vec2 uv = DirectionToUV(directionAtLongitudeZero);
        m_bValid = std::isfinite(uv.x) && std::isfinite(uv.y);
        if (!m_bValid)
            return;
        // Destination column c lies (c + 0.5) / width of a turn from longitude zero.
        m_dStep = double(m_iWidth) / double(destinationWidth);
        // Brought into [0, width) once, so that along the row a column only ever wraps by one turn.
        m_dStart = std::fmod(double(m_iWidth) * double(uv.x) + 0.5 * m_dStep - 0.5, double(m_iWidth));
        if (m_dStart < 0.0)
            m_dStart += double(m_iWidth);
        if (m_dStart >= double(m_iWidth))
            m_dStart = 0.0;
        const double y = (1.0 - double(uv.y)) * double(height) - 0.5;
        const double yFloor = std::floor(y);
        m_fFy = float(y - yFloor);
        const auto clampRow = [height](double index) {
            return index < 0.0 ? 0 : index >= double(height) ? height - 1 : int(index);
        };
        m_pRow0 = components + size_t(clampRow(yFloor)) * size_t(m_iWidth) * 3;
        m_pRow1 = components + size_t(clampRow(yFloor + 1.0)) * size_t(m_iWidth) * 3;
    }

    glm::vec3 Sample(int column) const
    {
        if (!m_bValid)
            return glm::vec3(0.0f);
        const double x = m_dStart + double(column) * m_dStep;
        const double xFloor = std::floor(x);
        const float fx = float(x - xFloor);
        size_t index = size_t(xFloor);
        if (index >= size_t(m_iWidth))
            index -= size_t(m_iWidth);
        const size_t x0 = index * 3;
        const size_t x1 = index + 1 == size_t(m_iWidth) ? 0 : x0 + 3;
        const glm::vec3 p00(m_pRow0[x0], m_pRow0[x0 + 1], m_pRow0[x0 + 2]);
        const glm::vec3 p10(m_pRow0[x1], m_pRow0[x1 + 1], m_pRow0[x1 + 2]);
        const glm::vec3 p01(m_pRow1[x0], m_pRow1[x0 + 1], m_pRow1[x0 + 2]);
        const glm::vec3 p11(m_pRow1[x1], m_pRow1[x1 + 1], m_pRow1[x1 + 2]);
        return (p10 * fx + p00 * (1.0f - fx)) * (1.0f - m_fFy) + (p11 * fx + p01 * (1.0f - fx)) * m_fFy;
    }

private:
    bool m_bValid = false;
    int m_iWidth = 0;
    double m_dStart = 0.0;
    double m_dStep = 0.0;
    const float* m_pRow0 = nullptr;
    const float* m_pRow1 = nullptr;
    float m_fFy = 0.0f;
};

// The texel's direction and the two axes around it that the blur and the convolution turn through.
struct sTexelFrame
{
    glm::vec3 direction;
    glm::vec3 t1;
    glm::vec3 t2;
};

sTexelFrame TexelFrame(float sinPhi, float cosPhi, float sinTheta, float cosTheta)
{
    return {glm::vec3(-sinPhi * sinTheta, -cosPhi * sinTheta, cosTheta), glm::vec3(-cosPhi, sinPhi, 0.0f),
            glm::vec3(sinPhi * cosTheta, cosPhi * cosTheta, sinTheta)};
}

// sin and cos of the longitude of every column, computed once per picture rather than per texel.
std::vector<glm::vec2> ColumnAngles(int width)
{
    std::vector<glm::vec2> angles(static_cast<size_t>(width));
    for (int column = 0; column < width; ++column) {
        const float phi = TwoPi * (float(column) + 0.5f) / float(width);
        angles[size_t(column)] = glm::vec2(std::sin(phi), std::cos(phi));
    }
    return angles;
}

glm::vec2 RowAngle(int row, int height)
{
    const float theta = Pi * (float(row) + 0.5f) / float(height);
    return glm::vec2(std::sin(theta), std::cos(theta));
}

// Rows of the destination, each written by one task: pixels of different rows never share memory.
template <typename Body>
void ForEachRow(int height, Body body)
{
    BlockingPoolMap(size_t(std::max(height, 0)), [&body](size_t row) { body(int(row)); });
}

struct sFaceAxes
{
    glm::vec3 u;
    glm::vec3 v;
    glm::vec3 n;
};

// clang-format off
const sFaceAxes FaceAxes[6] = {
    {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    {{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
};
// clang-format on

} // namespace

sEnvironmentBlurPlan PlanEnvironmentBlur(float blur)
{
    int exponent = 0;
    float mantissa = std::frexp(blur * float(BlurWidth), &exponent);
    if (exponent <= 0) {
        mantissa = std::ldexp(mantissa, exponent - 1);
        exponent = 1;
    }
    sEnvironmentBlurPlan plan;
    plan.passCount = 2 * exponent;
    plan.firstSpread = mantissa / float(BlurWidth);
    plan.faceSize = blur < 0.04f ? 256 : blur < 0.3f ? 128 : blur < 0.6f ? 64 : 32;
    return plan;
}

int BlurEnvironmentImage(std::shared_ptr<IImage>& out, const IImage* source, float blur, IImageManager* manager)
{
    const sEnvironmentBlurPlan plan = PlanEnvironmentBlur(blur);
    std::shared_ptr<IImage> images[2] = {
        manager->CreateImage(BlurWidth, BlurHeight, IImage::RGB, source->GetDataType()),
        manager->CreateImage(BlurWidth, BlurHeight, IImage::RGB, source->GetDataType()),
    };
    float spread = plan.firstSpread;
    const IImage* from = source;
    int written = 0;
    for (int pass = 0; pass < plan.passCount; ++pass) {
        written = pass % 2;
        BlurEnvironmentPass(images[written].get(), from, spread);
        from = images[written].get();
        spread *= SpreadGrowth;
    }
    out = images[written];
    return plan.faceSize;
}

void BlurEnvironmentPass(IImage* destination, const IImage* source, float spread)
{
    const int width = destination->GetWidth();
    const int height = destination->GetHeight();
    const float beta = spread * Pi * 0.5f;
    const float cosBeta = std::cos(beta);
    const float sinBeta = std::sin(beta);
    // cos and sin of 45, 135, 225 and 315 degrees.
    constexpr float Half = 0.70710678f;
    const glm::vec2 taps[4] = {{Half, Half}, {-Half, Half}, {-Half, -Half}, {Half, -Half}};
    const std::vector<glm::vec2> columns = ColumnAngles(width);
    const auto tapDirection = [&](const sTexelFrame& frame, const glm::vec2& tap) {
        return cosBeta * frame.direction + sinBeta * (tap.x * frame.t1 + tap.y * frame.t2);
    };
    if (IsFloatPanorama(source) && IsFloatPanorama(destination)) {
        float* out = static_cast<float*>(destination->GetData());
        ForEachRow(height, [&](int row) {
            const glm::vec2 theta = RowAngle(row, height);
            // Longitude zero: sin 0, cos 0.
            const sTexelFrame frame = TexelFrame(0.0f, 1.0f, theta.x, theta.y);
            const RowTap rowTaps[4] = {RowTap(source, width, tapDirection(frame, taps[0])),
                                       RowTap(source, width, tapDirection(frame, taps[1])),
                                       RowTap(source, width, tapDirection(frame, taps[2])),
                                       RowTap(source, width, tapDirection(frame, taps[3]))};
            float* texel = out + size_t(row) * size_t(width) * 3;
            for (int column = 0; column < width; ++column, texel += 3) {
                const glm::vec3 sum = (rowTaps[0].Sample(column) + rowTaps[1].Sample(column) +
                                       rowTaps[2].Sample(column) + rowTaps[3].Sample(column)) *
                                      0.25f;
                texel[0] = sum.r;
                texel[1] = sum.g;
                texel[2] = sum.b;
            }
        });
        return;
    }
    ForEachRow(height, [&](int row) {
        const glm::vec2 theta = RowAngle(row, height);
        for (int column = 0; column < width; ++column) {
            const glm::vec2 phi = columns[size_t(column)];
            const sTexelFrame frame = TexelFrame(phi.x, phi.y, theta.x, theta.y);
            glm::vec4 sum(0.0f);
            for (const glm::vec2& tap : taps)
                sum += SampleDirection(source, tapDirection(frame, tap));
            destination->SetPixel(column, row, sum * 0.25f);
        }
    });
}

void EquirectangularToCubeFace(IImage* destination, const IImage* source, int face, const glm::mat4& orientation)
{
    if (face < 0 || face > 5)
        return;
    const sFaceAxes& axes = FaceAxes[face];
    const int width = destination->GetWidth();
    const int height = destination->GetHeight();
    const glm::mat3 rotation(orientation);
    const glm::vec3 centre(orientation[3]);
    const bool translated = centre != glm::vec3(0.0f);
    const float centreOutside = glm::dot(centre, centre) - 1.0f;
    ForEachRow(height, [&](int row) {
        const float t = (float(row) + 0.5f) * 2.0f / float(height) - 1.0f;
        for (int column = 0; column < width; ++column) {
            const float s = (float(column) + 0.5f) * 2.0f / float(width) - 1.0f;
            glm::vec3 g = rotation * glm::normalize(axes.u * s + axes.v * t + axes.n);
            if (translated) {
                const float j = glm::dot(centre, g);
                const float k = j * j - centreOutside;
                if (k <= 0.0f) {
                    destination->SetPixel(column, row, glm::vec4(0.0f));
                    continue;
                }
                g = centre + g * (std::sqrt(k) - j);
            }
            destination->SetPixel(column, row, SampleDirection(source, g));
        }
    });
}

void ConvolveEnvironmentImage(IImage* destination, const IImage* source, float cone, int samples)
{
    const int width = destination->GetWidth();
    const int height = destination->GetHeight();
    if (samples < 1)
        return;
    const SobolGrid draws(width, height, samples, 2);
    const std::vector<glm::vec2> columns = ColumnAngles(width);
    // Thousands of scattered reads of a large panorama per texel: rows side by side, each texel summed as before.
    ForEachRow(height, [&](int row) {
        const glm::vec2 theta = RowAngle(row, height);
        for (int column = 0; column < width; ++column) {
            const glm::vec2 phi = columns[size_t(column)];
            const sTexelFrame frame = TexelFrame(phi.x, phi.y, theta.x, theta.y);
            glm::vec4 sum(0.0f);
            for (int k = 0; k < samples; ++k) {
                float drawn[2];
                draws.Draw(column, row, k, drawn);
                const glm::vec2 sample(drawn[0], drawn[1]);
                const float q = (sample.y - 1.0f) * cone + 1.0f;
                const float radius = std::sqrt(std::max(0.0f, 1.0f - q));
                const float angle = TwoPi * sample.x;
                sum +=
                    SampleDirection(source, std::cos(angle) * radius * frame.t1 + std::sin(angle) * radius * frame.t2 +
                                                std::sqrt(std::max(0.0f, q)) * frame.direction);
            }
            destination->SetPixel(column, row, sum / float(samples));
        }
    });
}
