#include "Thumbnails.h"

#include "ShapeMeshes.h"

#include <QPainter>
#include <QPolygonF>

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Shapes are drawn at twice the size without antialiasing and scaled down smoothly: no seams between triangles.
constexpr int ShapeOversampling = 2;
constexpr float ShapeMargin = 0.08f; // of the picture, on each side
// The view looks down at the shape from the front right; the light comes from the upper left of the viewer.
constexpr float ViewYawDeg = 35.0f;
constexpr float ViewPitchDeg = 25.0f;
const glm::vec3 ShapeLight = glm::normalize(glm::vec3(-0.4f, 0.5f, 0.8f)); // in view space: x right, y up, z out
const glm::vec3 ShapeColor(0.72f, 0.74f, 0.78f);
constexpr float ShapeAmbient = 0.3f;

// Materials: the sphere fills most of the picture; samples per pixel side.
constexpr float SphereRadius = 0.86f; // of half the picture
constexpr int MaterialOversampling = 3;
const glm::vec3 MaterialLight = glm::normalize(glm::vec3(-0.5f, 0.6f, 0.65f)); // view space, as above
constexpr float LightIntensity = 2.6f;
constexpr float MaterialAmbient = 0.18f;
// The checker behind the sphere, and what a mirror reflects: a sky over a darker ground.
constexpr int CheckerCells = 8;
const glm::vec3 CheckerLight(0.62f);
const glm::vec3 CheckerDark(0.38f);
const glm::vec3 SkyZenith(0.85f, 0.9f, 1.0f);
const glm::vec3 SkyHorizon(0.55f, 0.55f, 0.55f);
const glm::vec3 Ground(0.12f);
// A rough surface reflects the environment's average.
const glm::vec3 EnvironmentAverage(0.45f);
// Reflectance at normal incidence of a coat over a diffuse base; a layer without diffuse part is a mirror of its
// reflection colour.
constexpr float CoatReflectance = 0.04f;

glm::mat3 ViewRotation()
{
    const float yaw = glm::radians(ViewYawDeg);
    const float pitch = glm::radians(ViewPitchDeg);
    // Columns: the view's right, up and out (towards the viewer) in scene space (z up).
    const glm::vec3 out(std::cos(pitch) * std::sin(yaw), -std::cos(pitch) * std::cos(yaw), std::sin(pitch));
    const glm::vec3 right = glm::normalize(glm::cross(glm::vec3(0.0f, 0.0f, 1.0f), out));
    const glm::vec3 up = glm::cross(out, right);
    return glm::transpose(glm::mat3(right, up, out));
}

int ToByte(float linear)
{
    const float encoded = std::pow(std::clamp(linear, 0.0f, 1.0f), 1.0f / 2.2f);
    return int(std::lround(encoded * 255.0f));
}

QColor ToColor(const glm::vec3& linear)
{
    return QColor(ToByte(linear.r), ToByte(linear.g), ToByte(linear.b));
}

struct sProjected
{
    QPolygonF polygon;
    float depth; // towards the viewer
    glm::vec3 color;
};

glm::vec3 Environment(const glm::vec3& direction)
{
    if (direction.y < 0.0f)
        return glm::mix(SkyHorizon, Ground, std::sqrt(-direction.y));
    return glm::mix(SkyHorizon, SkyZenith, std::sqrt(direction.y));
}

glm::vec3 Checker(float x, float y)
{
    const int column = int(x * CheckerCells);
    const int row = int(y * CheckerCells);
    return (column + row) % 2 == 0 ? CheckerLight : CheckerDark;
}

// The sphere's colour where the view ray meets it at the normal (view space; the viewer looks along -z).
glm::vec3 ShadeSphere(const sMaterialLook& look, const glm::vec3& normal)
{
    const glm::vec3 toViewer(0.0f, 0.0f, 1.0f);
    const float facing = std::max(glm::dot(normal, toViewer), 0.0f);
    const float lit = std::max(glm::dot(normal, MaterialLight), 0.0f);
    const glm::vec3 diffuse = look.diffuse * (MaterialAmbient + (1.0f - MaterialAmbient) * lit);

    const bool mirror = look.diffuse == glm::vec3(0.0f);
    const glm::vec3 f0 = look.reflection * (mirror ? 1.0f : CoatReflectance);
    const glm::vec3 fresnel = f0 + (look.reflection - f0) * std::pow(1.0f - facing, 5.0f);
    const glm::vec3 reflected = glm::reflect(-toViewer, normal);
    const glm::vec3 environment = glm::mix(Environment(reflected), EnvironmentAverage, look.roughness);

    // A normalised Blinn-Phong highlight whose sharpness follows the roughness.
    const float alpha = std::max(look.roughness * look.roughness, 0.002f);
    const float exponent = 2.0f / (alpha * alpha) - 2.0f;
    const glm::vec3 half = glm::normalize(MaterialLight + toViewer);
    const float highlight = (exponent + 8.0f) / (8.0f * glm::pi<float>()) *
                            std::pow(std::max(glm::dot(normal, half), 0.0f), exponent) * lit;
    return diffuse * (1.0f - fresnel) + fresnel * (environment + LightIntensity * highlight);
}

} // namespace

QImage DrawShapeThumbnail(const sShapeMesh& mesh)
{
    const glm::mat3 view = ViewRotation();
    std::vector<glm::vec3> points;
    points.reserve(mesh.vertices.size());
    glm::vec2 low(1e30f), high(-1e30f);
    for (const sImportVertex& vertex : mesh.vertices) {
        points.push_back(view * vertex.position);
        low = glm::min(low, glm::vec2(points.back()));
        high = glm::max(high, glm::vec2(points.back()));
    }
    const int size = ThumbnailSize * ShapeOversampling;
    const glm::vec2 extent = high - low;
    const float scale = size * (1.0f - 2.0f * ShapeMargin) / std::max(std::max(extent.x, extent.y), 1e-6f);
    const glm::vec2 centre = (low + high) / 2.0f;
    const auto toPicture = [&](const glm::vec3& point) {
        // Picture rows run down.
        return QPointF(size / 2.0 + double((point.x - centre.x) * scale),
                       size / 2.0 - double((point.y - centre.y) * scale));
    };

    std::vector<sProjected> triangles;
    for (size_t first = 0; first + 2 < mesh.indices.size(); first += 3) {
        const glm::vec3& p0 = points[mesh.indices[first]];
        const glm::vec3& p1 = points[mesh.indices[first + 1]];
        const glm::vec3& p2 = points[mesh.indices[first + 2]];
        // Clockwise fronts; the view is orthographic, so a front faces the viewer when its normal has z > 0.
        const glm::vec3 normal = glm::cross(p2 - p0, p1 - p0);
        if (normal.z <= 0.0f)
            continue;
        const float light = std::max(glm::dot(glm::normalize(normal), ShapeLight), 0.0f);
        triangles.push_back({QPolygonF({toPicture(p0), toPicture(p1), toPicture(p2)}), (p0.z + p1.z + p2.z) / 3.0f,
                             ShapeColor * (ShapeAmbient + (1.0f - ShapeAmbient) * light)});
    }
    // Far to near; equal depths keep the mesh's order, so the picture does not depend on the sort.
    std::stable_sort(triangles.begin(), triangles.end(),
                     [](const sProjected& a, const sProjected& b) { return a.depth < b.depth; });

    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    for (const sProjected& triangle : triangles) {
        painter.setBrush(ToColor(triangle.color));
        painter.drawPolygon(triangle.polygon);
    }
    painter.end();
    return picture.scaled(ThumbnailSize, ThumbnailSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

QImage DrawMaterialThumbnail(const sMaterialLook& look)
{
    QImage picture(ThumbnailSize, ThumbnailSize, QImage::Format_RGB32);
    const float samples = float(MaterialOversampling * MaterialOversampling);
    for (int y = 0; y < ThumbnailSize; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < ThumbnailSize; ++x) {
            glm::vec3 sum(0.0f);
            for (int sy = 0; sy < MaterialOversampling; ++sy) {
                for (int sx = 0; sx < MaterialOversampling; ++sx) {
                    const float px = (float(x) + (float(sx) + 0.5f) / MaterialOversampling) / ThumbnailSize;
                    const float py = (float(y) + (float(sy) + 0.5f) / MaterialOversampling) / ThumbnailSize;
                    // View space in units of half the picture, y up.
                    const glm::vec2 point(2.0f * px - 1.0f, 1.0f - 2.0f * py);
                    const float inside = SphereRadius * SphereRadius - glm::dot(point, point);
                    if (inside <= 0.0f) {
                        sum += Checker(px, py);
                        continue;
                    }
                    const glm::vec3 normal = glm::vec3(point, std::sqrt(inside)) / SphereRadius;
                    sum += ShadeSphere(look, normal);
                }
            }
            const QColor color = ToColor(sum / samples);
            line[x] = color.rgb();
        }
    }
    return picture;
}
