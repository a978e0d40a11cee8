#pragma once

#include "ICoreInstance.h"

#include <QByteArray>
#include <QList>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

class Camera;
class ICoreRenderer;
class IImage;
class IImageManager;
class IImageSaver;
class IMaterial;
class ITexture;
class MeshNode;
class Node;
class Scene;
struct sDrawChunk;

// Writes one document as a binary glTF 2.0 file, with the same document as indented JSON beside its binary buffer
// and a JPEG preview of the view. The core instance makes one per export; it writes no file.
//
// Export may run on any thread. It holds the scene's read-only lock (kind 10) while it reads the document and waits
// for nothing there; after the unlock it waits for a running ground-shadow task, then has the renderer draw the
// preview on the application's thread while it builds the container. A caller on a worker must let the application's
// thread turn its event loop meanwhile: the preview waits at most the start bound for that thread to begin it.
class GLBExporter
{
public:
    // previewStartBound: how long Export waits for the application's thread to begin the preview; a preview it has
    // begun is waited for to its end, which the renderer bounds.
    explicit GLBExporter(std::chrono::milliseconds previewStartBound = std::chrono::seconds(15));
    ~GLBExporter();
    GLBExporter(const GLBExporter&) = delete;
    GLBExporter& operator=(const GLBExporter&) = delete;

    // The whole export; renderer may be null (no preview). Throws Exception (the scene unlocked, no preview task
    // left using this object) when a saver is missing, a picture cannot be encoded or the scene cannot be read. Runs
    // again from an empty state each time, so two runs over one document give the same bytes.
    sExportDataGLB Export(Scene* scene, ICoreRenderer* renderer, const sExportOptions& options);

    // {"generator": "Mivo 3.0.0 [ https://www.mivo.example ]", "version": "2.0"}.
    static QVariantMap WriteAsset();

    // Implementation only: the steps the files GLBExporter*.cpp share.
private:
    // What an accessor's bytes hold; equal bytes of different kinds are never shared.
    enum class eAccessorKind
    {
        Vec3,
        Vec2,
        Vec4,
        Index16,
        Index32
    };
    struct sAccessorKey
    {
        eAccessorKind kind;
        int byteLength;
        uint64_t hash;
        bool operator==(const sAccessorKey& other) const
        {
            return kind == other.kind && byteLength == other.byteLength && hash == other.hash;
        }
    };
    struct sAccessorKeyHash
    {
        size_t operator()(const sAccessorKey& key) const;
    };
    struct sCachedAccessor
    {
        int accessor;
        int byteOffset; // where its view's bytes lie in the binary buffer
    };
    using UvTransform = std::array<float, 6>;
    struct sExportedMaterial
    {
        int index = 0;
        QList<UvTransform> transforms;
        int normalTexCoord = -1; // the set of "normalTexture", -1 without one
    };

    void Reset();
    QByteArray BuildContainer(const QByteArray& json) const;
    void WriteInfoLines() const;

    // Nodes and camera (GLBExporterNodes.cpp).
    int AddNode(Node* node, Camera* camera);
    int AddCamera(Camera* camera);
    void AddTransform(Node& node, QVariantMap& entry);

    // Meshes and accessors (GLBExporterMeshes.cpp).
    int AddMesh(MeshNode* node);
    void AddPrimitives(QVariantList& primitives, const std::vector<sDrawChunk>& chunks, IMaterial* material);
    int AddBufferView(const char* data, int byteLength, int target);
    // The accessor of earlier bytes equal to these of that kind, else -1.
    int FindAccessor(eAccessorKind kind, const QByteArray& bytes, uint64_t hash) const;
    // A view of the bytes and the accessor (which gets "bufferView" and "byteOffset"), remembered for FindAccessor.
    int StoreAccessor(eAccessorKind kind, const QByteArray& bytes, uint64_t hash, QVariantMap accessor);
    int AddFloatAccessor(eAccessorKind kind, const std::vector<float>& values, bool withBounds, bool* written);
    int AddPositionsAccessor(const std::vector<glm::vec3>& positions);
    int AddNormalsAccessor(const std::vector<glm::vec3>& normals);
    int AddTexCoordsAccessor(const std::vector<glm::vec2>& coordinates);
    int AddTangentsAccessor(const sDrawChunk& chunk, const std::vector<glm::vec3>& positions,
                            const std::vector<glm::vec3>& normals, const std::vector<glm::vec2>& coordinates);
    int AddIndicesAccessor(const std::vector<uint32_t>& indices, size_t indexCount);

    // Materials, textures, samplers and pictures (GLBExporterMaterials.cpp).
    const sExportedMaterial& AddMaterial(IMaterial* material);
    QVariantMap AddTextureInfo(ITexture* texture, QList<UvTransform>& transforms, std::shared_ptr<IImage> picture);
    int AddSampler(ITexture* texture);
    int AddImage(std::shared_ptr<IImage> picture);

    // A finite value as it is, else 0, noting the replacement for the export's one warning.
    float Finite(float value);

    std::chrono::milliseconds m_previewStartBound;
    Scene* m_pScene = nullptr;
    sExportOptions m_options;
    IImageManager* m_pImages = nullptr;
    std::shared_ptr<IImageSaver> m_pJpegSaver;
    std::shared_ptr<IImageSaver> m_pPngSaver;
    QByteArray m_binary;

    int m_geometries = 0;
    int m_writtenTriangles = 0;
    int m_allTriangles = 0;
    int m_writtenVertices = 0;
    int m_allVertices = 0;
    int64_t m_textureBytes = 0;
    bool m_bNonFinite = false;

    std::unordered_map<sAccessorKey, std::vector<sCachedAccessor>, sAccessorKeyHash> m_accessorCache;
    std::vector<std::array<int, 3>> m_samplerSettings; // wrap x, wrap y and filtering of each sampler
    std::vector<std::shared_ptr<IImage>> m_pictures;   // as handed in, one per image
    std::unordered_map<IMaterial*, sExportedMaterial> m_materialCache;

    QVariantList m_materials;
    QVariantList m_textures;
    QVariantList m_images;
    QVariantList m_samplers;
    QVariantList m_nodes;
    QVariantList m_meshes;
    QVariantList m_cameras;
    QVariantList m_accessors;
    QVariantList m_bufferViews;
};

// Appends fill bytes to data until its length is a multiple of 4.
void PadToFourBytes(QByteArray& data, char fill);
