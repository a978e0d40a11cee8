#include "render/EnvironmentMap.h"

#include "geometry/SobolSampler.h"

#include "IImage.h"
#include "IImageManager.h"

#include <QVector>
#include <QtConcurrent>

#include <cmath>
#include <numeric>
#include <vector>

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr float TwoPi = 2.0f * Pi;
constexpr int BlurWidth = 1024;
constexpr int BlurHeight = 512;
constexpr float SpreadGrowth = 1.4142f;

glm::vec4 SampleDirection(const IImage* source, const glm::vec3& direction)
{
    float u = std::atan2(-direction.x, -direction.y) / TwoPi;
    if (u < 0.0f)
        u += 1.0f;
    const float v = std::atan2(std::sqrt(direction.x * direction.x + direction.y * direction.y), -direction.z) / Pi;
    return source->Sample(u, v, false, true);
}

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
    QVector<int> rows(height);
    std::iota(rows.begin(), rows.end(), 0);
    QtConcurrent::blockingMap(rows, [&body](int row) { body(row); });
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
    ForEachRow(height, [&](int row) {
        const glm::vec2 theta = RowAngle(row, height);
        for (int column = 0; column < width; ++column) {
            const glm::vec2 phi = columns[size_t(column)];
            const sTexelFrame frame = TexelFrame(phi.x, phi.y, theta.x, theta.y);
            glm::vec4 sum(0.0f);
            for (const glm::vec2& tap : taps)
                sum += SampleDirection(source,
                                       cosBeta * frame.direction + sinBeta * (tap.x * frame.t1 + tap.y * frame.t2));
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
    for (int row = 0; row < height; ++row) {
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
    }
}

void ConvolveEnvironmentImage(IImage* destination, const IImage* source, float cone, int samples)
{
    const int width = destination->GetWidth();
    const int height = destination->GetHeight();
    if (samples < 1)
        return;
    SobolSampler sampler;
    sampler.SetResolution(width, height);
    const std::vector<glm::vec2> columns = ColumnAngles(width);
    for (int row = 0; row < height; ++row) {
        const glm::vec2 theta = RowAngle(row, height);
        for (int column = 0; column < width; ++column) {
            const glm::vec2 phi = columns[size_t(column)];
            const sTexelFrame frame = TexelFrame(phi.x, phi.y, theta.x, theta.y);
            glm::vec4 sum(0.0f);
            for (int k = 0; k < samples; ++k) {
                sampler.StartPixelSample(column, row, uint64_t(k));
                const glm::vec2 sample = sampler.Next2D();
                const float q = (sample.y - 1.0f) * cone + 1.0f;
                const float radius = std::sqrt(std::max(0.0f, 1.0f - q));
                const float angle = TwoPi * sample.x;
                sum +=
                    SampleDirection(source, std::cos(angle) * radius * frame.t1 + std::sin(angle) * radius * frame.t2 +
                                                std::sqrt(std::max(0.0f, q)) * frame.direction);
            }
            destination->SetPixel(column, row, sum / float(samples));
        }
    }
}
