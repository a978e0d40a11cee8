#pragma once

#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"

#include "ICoreInstance.h"
#include "IColorParameter.h"
#include "IFileNameParameter.h"
#include "IImageManager.h"
#include "IImageSaver.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "ITexture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

// The scene of the web export benchmarks, built in code: distinct displaced grids, each drawn by two mesh nodes, over
// eight materials whose diffuse pictures are files (smooth-noise photos as JPEG quality 90, flat pictures of a few
// colours as PNG, both through the registered savers), in a new document's default environment. The same scene can
// be written as glTF 2.0 (JSON and one .bin, one mesh per distinct grid referenced by its two nodes, the same picture
// files) for a reference exporter to read.

struct sWebExportSceneSize
{
    int grids = 50;
    int columns = 100; // quads along x
    int rows = 50;     // quads along y
    int pictureSide = 2048;
    bool textured = true;
};

// Two small grids over 64-pixel pictures: what a smoke run exports.
inline const sWebExportSceneSize WebExportSmokeSize{2, 10, 5, 64, true};

constexpr int WebExportSceneMaterials = 8;

// A grid over the unit square; each grid's displacement differs, so no two grids share their arrays.
struct sWebExportGrid
{
    std::vector<sVertex> vertices;
    std::vector<glm::vec2> uvs;
    std::vector<uint32_t> indices;
};

inline sWebExportGrid MakeWebExportGrid(int grid, int columns, int rows)
{
    sWebExportGrid made;
    const float phase = 0.37f * float(grid + 1);
    auto height = [phase](float x, float y) {
        return 0.06f * std::sin(11.0f * x + phase) * std::cos(7.0f * y - phase) + 0.015f * std::sin(37.0f * (x + y));
    };
    const float step = 1e-3f;
    for (int row = 0; row <= rows; ++row) {
        for (int column = 0; column <= columns; ++column) {
            const float u = float(column) / float(columns), v = float(row) / float(rows);
            const float x = u, y = 0.5f * v;
            const float z = height(x, y);
            const glm::vec3 normal =
                glm::normalize(glm::vec3(-(height(x + step, y) - z) / step, -(height(x, y + step) - z) / step, 1.0f));
            made.vertices.push_back({glm::vec3(x, y, z), normal});
            made.uvs.emplace_back(u, v);
        }
    }
    const uint32_t stride = uint32_t(columns + 1);
    for (uint32_t row = 0; row < uint32_t(rows); ++row) {
        for (uint32_t column = 0; column < uint32_t(columns); ++column) {
            const uint32_t corner = row * stride + column;
            // Clockwise seen from above, the renderer's front faces.
            made.indices.insert(made.indices.end(), {corner, corner + stride + 1, corner + 1});
            made.indices.insert(made.indices.end(), {corner, corner + stride, corner + stride + 1});
        }
    }
    return made;
}

// Where copy 0 or 1 of a grid stands: a row of grids, the second copies in a row behind.
inline glm::vec3 WebExportGridPlace(int grid, int copy)
{
    return glm::vec3(1.2f * float(grid), 0.8f * float(copy), 0.0f);
}

inline int WebExportGridMaterial(int grid)
{
    return grid % WebExportSceneMaterials;
}

// Picture index 0-3: smooth noise in colour, octaves of bilinearly interpolated lattice values; 4-7: rectangles of
// four flat colours.
inline std::shared_ptr<IImage> MakeWebExportPicture(IImageManager& images, int index, int side)
{
    std::shared_ptr<IImage> picture = images.CreateImage(side, side, IImage::RGB, IImage::Byte);
    uint8_t* bytes = static_cast<uint8_t*>(picture->GetData());
    std::mt19937 random(uint32_t(9100 + index));
    if (index < 4) {
        // Octaves of 4, 16, 64 and 256 cells across, halving in weight: smooth at large scale, with photo-like detail.
        constexpr int Octaves = 4, Lattice = 257;
        std::vector<float> lattice(size_t(Octaves) * Lattice * Lattice * 3);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        for (float& entry : lattice)
            entry = value(random);
        auto at = [&](int octave, int x, int y, int channel) {
            return lattice[((size_t(octave) * Lattice + size_t(y)) * Lattice + size_t(x)) * 3 + size_t(channel)];
        };
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                for (int channel = 0; channel < 3; ++channel) {
                    float sum = 0.0f, weight = 0.5f, total = 0.0f;
                    for (int octave = 0; octave < Octaves; ++octave) {
                        const float cells = float(4 << (2 * octave));
                        const float fx = float(x) * cells / float(side), fy = float(y) * cells / float(side);
                        const int ix = int(fx), iy = int(fy);
                        const float tx = fx - float(ix), ty = fy - float(iy);
                        const float top = at(octave, ix, iy, channel) +
                                          (at(octave, ix + 1, iy, channel) - at(octave, ix, iy, channel)) * tx;
                        const float bottom =
                            at(octave, ix, iy + 1, channel) +
                            (at(octave, ix + 1, iy + 1, channel) - at(octave, ix, iy + 1, channel)) * tx;
                        sum += weight * (top + (bottom - top) * ty);
                        total += weight;
                        weight *= 0.5f;
                    }
                    *bytes++ = uint8_t(std::clamp(sum / total * 255.0f, 0.0f, 255.0f));
                }
            }
        }
    } else {
        uint8_t colours[4][3];
        for (auto& colour : colours)
            for (uint8_t& component : colour)
                component = uint8_t(random() % 256);
        const int cell = std::max(1, side / 8);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const uint8_t* colour = colours[(x / cell + 3 * (y / cell) + index) % 4];
                std::memcpy(bytes, colour, 3);
                bytes += 3;
            }
        }
    }
    return picture;
}

inline QString WebExportPictureName(int index)
{
    return index < 4 ? QStringLiteral("photo%1.jpg").arg(index) : QStringLiteral("flat%1.png").arg(index);
}

// Writes the eight pictures into folder through the image manager's savers; returns their full paths.
inline QStringList WriteWebExportPictures(IImageManager& images, const QString& folder, int side)
{
    QStringList paths;
    for (int index = 0; index < WebExportSceneMaterials; ++index) {
        const bool photo = index < 4;
        const QByteArray encoded =
            images.CreateImageSaver(photo ? QStringLiteral("image/jpeg") : QStringLiteral("image/png"))
                ->Save(MakeWebExportPicture(images, index, side), &images, 90);
        const QString path = QDir(folder).filePath(WebExportPictureName(index));
        QFile file(path);
        if (encoded.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(encoded) != encoded.size())
            throw std::runtime_error("Cannot write the picture " + path.toStdString());
        paths.append(path);
    }
    return paths;
}

inline glm::vec4 WebExportMaterialColour(int index)
{
    return glm::vec4(0.2f + 0.1f * float(index), 0.8f - 0.08f * float(index), 0.5f, 1.0f);
}

// Fills the document: the eight materials (with the pictures when textured), then the grids with two nodes each.
// Takes the structure lock for the whole build.
inline void BuildWebExportScene(Scene& scene, const sWebExportSceneSize& size, const QStringList& pictures)
{
    scene.LockScene(SceneModificationStructure);
    std::vector<IMaterial*> materials;
    for (int index = 0; index < WebExportSceneMaterials; ++index) {
        IMaterial* material = scene.GetMaterialManager()->CreateMaterial(QStringLiteral("Material %1").arg(index));
        IColorParameter* diffuse = material->GetLayer(0)->GetDiffuseColorParameter();
        diffuse->SetValueNoUndo(WebExportMaterialColour(index));
        if (size.textured)
            diffuse->GetTexture()->GetFileNameParameter()->SetValue(pictures.at(index));
        materials.push_back(material);
    }
    for (int grid = 0; grid < size.grids; ++grid) {
        const sWebExportGrid data = MakeWebExportGrid(grid, size.columns, size.rows);
        for (int copy = 0; copy < 2; ++copy) {
            auto* node = static_cast<MeshNode*>(scene.GetRoot().CreateChildNode(
                QStringLiteral("Grid %1.%2").arg(grid).arg(copy), SceneElementMeshNode, true));
            node->SetLocalMatrix(glm::translate(glm::mat4(1.0f), WebExportGridPlace(grid, copy)));
            auto* geometry = static_cast<Geometry*>(node->AddGeometry(materials[size_t(WebExportGridMaterial(grid))]));
            geometry->SetVertices(data.vertices);
            geometry->SetIndices(data.indices);
            geometry->SetUVSet(0, data.uvs);
        }
    }
    scene.UnlockScene(SceneModificationStructure);
}

// The same scene as glTF 2.0: gltfPath and, beside it, its .bin; the pictures are referred to by file name, so
// they must lie in the glTF file's folder.
inline void WriteWebExportGltf(const QString& gltfPath, const sWebExportSceneSize& size, const QStringList& pictures)
{
    QByteArray bin;
    QJsonArray bufferViews, accessors, meshes, nodes, sceneNodes;
    auto addView = [&](const void* data, size_t bytes, int target) {
        while (bin.size() % 4 != 0)
            bin.append('\0');
        bufferViews.append(
            QJsonObject{{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", qint64(bytes)}, {"target", target}});
        bin.append(static_cast<const char*>(data), int(bytes));
        return bufferViews.size() - 1;
    };
    auto addAccessor = [&](int view, int componentType, size_t count, const char* type) {
        accessors.append(QJsonObject{
            {"bufferView", view}, {"componentType", componentType}, {"count", qint64(count)}, {"type", type}});
        return accessors.size() - 1;
    };
    constexpr int ArrayBuffer = 34962, ElementArrayBuffer = 34963, Float = 5126, UnsignedInt = 5125;
    for (int grid = 0; grid < size.grids; ++grid) {
        sWebExportGrid data = MakeWebExportGrid(grid, size.columns, size.rows);
        // glTF's front faces are counter-clockwise.
        for (size_t first = 0; first + 2 < data.indices.size(); first += 3)
            std::swap(data.indices[first + 1], data.indices[first + 2]);
        std::vector<glm::vec3> positions, normals;
        glm::vec3 low(INFINITY), high(-INFINITY);
        for (const sVertex& vertex : data.vertices) {
            positions.push_back(vertex.position);
            normals.push_back(vertex.normal);
            low = glm::min(low, vertex.position);
            high = glm::max(high, vertex.position);
        }
        const size_t count = positions.size();
        const int position =
            addAccessor(addView(positions.data(), count * sizeof(glm::vec3), ArrayBuffer), Float, count, "VEC3");
        QJsonObject bounded = accessors[position].toObject();
        bounded["min"] = QJsonArray{low.x, low.y, low.z};
        bounded["max"] = QJsonArray{high.x, high.y, high.z};
        accessors[position] = bounded;
        const int normal =
            addAccessor(addView(normals.data(), count * sizeof(glm::vec3), ArrayBuffer), Float, count, "VEC3");
        const int uv =
            addAccessor(addView(data.uvs.data(), count * sizeof(glm::vec2), ArrayBuffer), Float, count, "VEC2");
        const int indices =
            addAccessor(addView(data.indices.data(), data.indices.size() * sizeof(uint32_t), ElementArrayBuffer),
                        UnsignedInt, data.indices.size(), "SCALAR");
        const QJsonObject primitive{
            {"attributes", QJsonObject{{"POSITION", position}, {"NORMAL", normal}, {"TEXCOORD_0", uv}}},
            {"indices", indices},
            {"material", WebExportGridMaterial(grid)}};
        meshes.append(QJsonObject{{"name", QStringLiteral("Grid %1").arg(grid)},
                                  {"primitives", QJsonArray{primitive}}});
        for (int copy = 0; copy < 2; ++copy) {
            const glm::vec3 place = WebExportGridPlace(grid, copy);
            sceneNodes.append(nodes.size());
            nodes.append(QJsonObject{{"name", QStringLiteral("Grid %1.%2").arg(grid).arg(copy)},
                                     {"mesh", grid},
                                     {"translation", QJsonArray{place.x, place.y, place.z}}});
        }
    }
    QJsonArray materials, textures, images;
    for (int index = 0; index < WebExportSceneMaterials; ++index) {
        const glm::vec4 colour = WebExportMaterialColour(index);
        QJsonObject pbr{{"metallicFactor", 0.0}, {"roughnessFactor", 1.0}};
        if (size.textured) {
            pbr["baseColorTexture"] = QJsonObject{{"index", index}};
            textures.append(QJsonObject{{"source", index}});
            images.append(QJsonObject{{"uri", QFileInfo(pictures.at(index)).fileName()}});
        } else {
            pbr["baseColorFactor"] = QJsonArray{colour.r, colour.g, colour.b, colour.a};
        }
        materials.append(QJsonObject{{"name", QStringLiteral("Material %1").arg(index)},
                                     {"pbrMetallicRoughness", pbr}});
    }
    const QString binName = QFileInfo(gltfPath).completeBaseName() + QStringLiteral(".bin");
    QJsonObject root{{"asset", QJsonObject{{"version", "2.0"}, {"generator", "Mivo benchmark"}}},
                     {"scene", 0},
                     {"scenes", QJsonArray{QJsonObject{{"nodes", sceneNodes}}}},
                     {"nodes", nodes},
                     {"meshes", meshes},
                     {"materials", materials},
                     {"accessors", accessors},
                     {"bufferViews", bufferViews},
                     {"buffers", QJsonArray{QJsonObject{{"uri", binName}, {"byteLength", bin.size()}}}}};
    if (size.textured) {
        root["textures"] = textures;
        root["images"] = images;
    }
    QFile json(gltfPath), binary(QFileInfo(gltfPath).dir().filePath(binName));
    const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Compact);
    if (!json.open(QIODevice::WriteOnly) || json.write(text) != text.size() || !binary.open(QIODevice::WriteOnly) ||
        binary.write(bin) != bin.size())
        throw std::runtime_error("Cannot write the glTF scene " + gltfPath.toStdString());
}

// The page the exports fill in: one viewport element, which the player starts on, and the player's script.
inline const QByteArray WebExportPageTemplate =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
    "<div class=\"mivo-viewport\" {{MIVO_DATA_SCENE_ATTRIBUTE}}></div>{{MIVO_SCRIPT}}</body></html>";

// The file form of the document's web export named "bench" (page, data file and versioned script), each file
// written into folder as prefix + its name, as the editor writes them. Returns the bytes of the files, 0 when the
// export gave none or a file could not be written.
inline qint64 WriteWebExportFiles(ICoreInstance& document, const QString& folder, const QString& prefix = QString())
{
    sExportOptions options;
    options.name = QStringLiteral("bench");
    options.exportForServer = true;
    const QVariantMap files = document.ExportWeb(WebExportPageTemplate, options);
    qint64 bytes = 0;
    for (auto file = files.begin(); file != files.end(); ++file) {
        // ":preview" and ":share-with-us" are for the editor, not output files.
        if (file.key().startsWith(QLatin1Char(':')))
            continue;
        const QByteArray content = file.value().toByteArray();
        QFile output(QDir(folder).filePath(prefix + file.key()));
        if (!output.open(QIODevice::WriteOnly) || output.write(content) != content.size())
            return 0;
        bytes += content.size();
    }
    return bytes;
}

// assimp's command-line tool (program) converting the glTF file into one binary glTF that embeds the pictures as
// they are, run in the glTF file's folder; false when it failed or wrote nothing.
inline bool ConvertWebExportGltf(const QString& program, const QString& gltf, const QString& glb)
{
    QFile::remove(glb);
    QProcess process;
    process.setWorkingDirectory(QFileInfo(gltf).path());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, {QStringLiteral("export"), gltf, glb, QStringLiteral("-embtex")});
    const bool finished = process.waitForFinished(-1);
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
           QFileInfo::exists(glb);
}
