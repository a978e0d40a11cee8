/*
 * Runs a glTF export from the locked scene to the finished bytes. Under the scene's read-only lock
 * the root node goes to AddNode, and the member lists and the one binary buffer are filled; these
 * are copied into the JSON root before the unlock. After it, the preview is started and the
 * container is packed meanwhile. List entries refer to one another by index and cached accessors
 * by buffer offset, so Reset has to come before the first AddNode.
 */
#include "export/gltf/GLBExporter.h"

#include "export/gltf/GLBPreview.h"
#include "scene/Scene.h"
#include "scene/parameters/SceneLockGuard.h"

#include "Exceptions.h"
#include "IApplicationContext.h"
#include "IImage.h"
#include "IImageManager.h"
#include "IImageSaver.h"
#include "Loggers.h"
#include "ProductVersion.h"

#include <QJsonDocument>
#include <QtEndian>

#include <cmath>
#include <string_view>

namespace {

constexpr quint32 GlbMagic = 0x46546C67;
constexpr quint32 GlbVersion = 2;
constexpr quint32 JsonChunkType = 0x4E4F534A;
constexpr quint32 BinChunkType = 0x004E4942;
// 12 bytes of file header plus 8 for each of the two chunk headers; BuildContainer takes 8 off
// again when there is no binary chunk.
constexpr int ContainerHeaderBytes = 28; // the file header and both chunk headers
constexpr int PreviewQuality = 90;

const QString Dashes = QString(64, QLatin1Char('-'));

void AppendU32(QByteArray& bytes, quint32 value)
{
    // The conversion gives the same bytes on any host: 2 becomes 02 00 00 00.
    char little[4];
    qToLittleEndian(value, little);
    bytes.append(little, 4);
}

// Empty arrays are left out: glTF refuses them.
void InsertArray(QVariantMap& root, const char* key, const QVariantList& list)
{
    if (!list.isEmpty())
        root.insert(QLatin1String(key), list);
}

} // namespace

void PadToFourBytes(QByteArray& data, char fill)
{
    // A length of 5 leaves 1 and gets 3 fill bytes. A length of 8 leaves 0, and without the test
    // below it would grow by 4.
    const int rest = data.size() % 4;
    if (rest != 0)
        data.append(4 - rest, fill);
}

size_t GLBExporter::sAccessorKeyHash::operator()(const sAccessorKey& key) const
{
    // Different keys may collide here; operator== compares the three fields and keeps them apart.
    return size_t(key.hash) ^ (size_t(key.byteLength) << 3) ^ size_t(key.kind);
}

GLBExporter::GLBExporter(std::chrono::milliseconds previewStartBound) : m_previewStartBound(previewStartBound) {}

GLBExporter::~GLBExporter() = default;

QVariantMap GLBExporter::WriteAsset()
{
    const QString generator = QStringLiteral("Mivo %1.%2.%3 [ https://www.mivo.example ]")
                                  .arg(ProductVersionMajor)
                                  .arg(ProductVersionMinor)
                                  .arg(ProductVersionBuild);
    return {{QStringLiteral("generator"), generator}, {QStringLiteral("version"), QStringLiteral("2.0")}};
}

void GLBExporter::Reset()
{
    // Caches and lists must be emptied together: a surviving cache entry would name an accessor,
    // sampler or picture that the new document does not have.
    m_binary.clear();
    m_geometries = m_writtenTriangles = m_allTriangles = m_writtenVertices = m_allVertices = 0;
    m_textureBytes = 0;
    m_bNonFinite = false;
    m_accessorCache.clear();
    m_samplerSettings.clear();
    m_pictures.clear();
    m_materialCache.clear();
    for (QVariantList* list : {&m_materials, &m_textures, &m_images, &m_samplers, &m_nodes, &m_meshes, &m_cameras,
                               &m_accessors, &m_bufferViews})
        list->clear();
}

float GLBExporter::Finite(float value)
{
    // Catches NaN as well as both infinities, so infinity becomes 0 and not the largest value.
    if (std::isfinite(value))
        return value;
    m_bNonFinite = true;
    return 0.0f;
}

void GLBExporter::WriteInfoLines() const
{
    const int binaryBytes = m_binary.size();
    LogInformation() << QStringLiteral("GLB info: %1 geometries, %2/%3 triangles, %4/%5 vertices")
                            .arg(m_geometries)
                            .arg(m_writtenTriangles)
                            .arg(m_allTriangles)
                            .arg(m_writtenVertices)
                            .arg(m_allVertices);
    // Picture sizes are counted without their padding, so a picture of 1001 bytes, which takes
    // 1004 in the buffer, leaves 3 bytes in the geometry figure.
    LogInformation() << QStringLiteral("Geometries data size: %1").arg(binaryBytes - m_textureBytes);
    LogInformation() << QStringLiteral("Textures data size: %1").arg(m_textureBytes);
    LogInformation() << QStringLiteral("Total binary data size: %1").arg(binaryBytes);
    LogInformation() << Dashes;
}

QByteArray GLBExporter::BuildContainer(const QByteArray& json) const
{
    const bool withBinary = !m_binary.isEmpty();
    // With 400 bytes of JSON and 1000 of binary data this is 28 + 400 + 1000 = 1428; without
    // binary data it is 20 + 400 = 420. Both parts must already be padded to 4 bytes, since their
    // lengths are written as they are.
    const int total = ContainerHeaderBytes - (withBinary ? 0 : 8) + json.size() + m_binary.size();
    QByteArray container;
    container.reserve(total);
    AppendU32(container, GlbMagic);
    AppendU32(container, GlbVersion);
    AppendU32(container, quint32(total));
    AppendU32(container, quint32(json.size()));
    AppendU32(container, JsonChunkType);
    container.append(json);
    // A BIN chunk of no bytes is invalid, so an export without data has none.
    if (withBinary) {
        AppendU32(container, quint32(m_binary.size()));
        AppendU32(container, BinChunkType);
        container.append(m_binary);
    }
    return container;
}

sExportDataGLB GLBExporter::Export(Scene* scene, ICoreRenderer* renderer, const sExportOptions& options)
{
    if (!scene)
        throw Exception(QStringLiteral("GLB export needs a scene"));
    QVariantMap root;
    {
        // The guard's block covers the reading of the document, and leaving it by an exception
        // unlocks the scene too.
        SceneLockGuard hold(scene, SceneModificationReadOnly);
        scene->SetRenderContext(nullptr, false);
        m_pScene = scene;
        IApplicationContext* context = scene->GetApplicationContext();
        m_pImages = context ? context->GetImageManager() : nullptr;
        if (!m_pImages)
            throw Exception(QStringLiteral("GLB export needs the application's image manager"));
        // Copied before the walk because AddImage takes the texture limits from the member.
        m_options = options;
        // A missing saver logs and throws here, inside the lock, which the guard releases.
        m_pJpegSaver = m_pImages->CreateImageSaver(QStringLiteral("image/jpeg"));
        m_pPngSaver = m_pImages->CreateImageSaver(QStringLiteral("image/png"));
        if (!m_pJpegSaver || !m_pPngSaver)
            throw ImageFormatException(QStringLiteral("GLB export needs the JPEG and PNG savers"));
        Reset();
        LogInformation() << Dashes;

        root.insert(QStringLiteral("asset"), WriteAsset());
        root.insert(QStringLiteral("scene"), 0);
        // Must run before the lists are inserted below, as the root map takes them as they are at
        // that moment.
        const int rootIndex = AddNode(&scene->GetRoot(), &scene->GetCameraImpl());
        InsertArray(root, "nodes", m_nodes);
        InsertArray(root, "meshes", m_meshes);
        InsertArray(root, "cameras", m_cameras);
        InsertArray(root, "materials", m_materials);
        InsertArray(root, "textures", m_textures);
        InsertArray(root, "samplers", m_samplers);
        InsertArray(root, "images", m_images);
        InsertArray(root, "accessors", m_accessors);
        InsertArray(root, "bufferViews", m_bufferViews);
        root.insert(QStringLiteral("scenes"),
                    QVariantList{QVariantMap{{QStringLiteral("nodes"), QVariantList{rootIndex}}}});
        WriteInfoLines();
        // Keys only, but of objects the document may drop once it is unlocked.
        m_materialCache.clear();
        m_pScene = nullptr;
    }
    // Outside every hold: the shadow task asks for holds of its own.
    scene->WaitForShadow();
    if (m_bNonFinite)
        LogWarning() << QStringLiteral("Non-finite values were written as 0 in the glTF export");

    // Started before the packing so that both can go on at once. From here on, both ways out go
    // through one Wait.
    const std::shared_ptr<GlbPreview> preview = GlbPreview::Start(renderer);
    sExportDataGLB result;
    try {
        // Pads before the length is read, so the JSON's byteLength, the chunk length and
        // result.bin agree.
        PadToFourBytes(m_binary, '\0');
        const int binaryBytes = m_binary.size();
        // No bytes means no "buffers" entry, to match the container without a binary chunk. A
        // buffer without a uri is how glTF refers to that chunk.
        if (binaryBytes > 0)
            root.insert(QStringLiteral("buffers"),
                        QVariantList{QVariantMap{{QStringLiteral("byteLength"), binaryBytes}}});
        QByteArray json = QJsonDocument::fromVariant(root).toJson(QJsonDocument::Compact);
        // Filled with spaces because trailing blanks are still valid JSON, while zero bytes are
        // not.
        PadToFourBytes(json, ' ');
        result.glb = BuildContainer(json);
        LogInformation() << QStringLiteral("File size: %1").arg(result.glb.size());

        // Replaces the entry made for the container: the separate JSON needs a uri, such as
        // "chair.bin" for the name "chair".
        if (binaryBytes > 0)
            root.insert(QStringLiteral("buffers"),
                        QVariantList{QVariantMap{{QStringLiteral("byteLength"), binaryBytes},
                                                 {QStringLiteral("uri"), options.name + QStringLiteral(".bin")}}});
        result.gltfJson = QJsonDocument::fromVariant(root).toJson(QJsonDocument::Indented);
        result.bin = m_binary;
        result.textureBytes = m_textureBytes;
        result.geometryBytes = binaryBytes - m_textureBytes;
    } catch (...) {
        // The task must not find this export waiting for it any more than it finds it gone.
        preview->Wait(m_previewStartBound);
        throw;
    }
    // Without a picture the preview stays empty and the export still succeeds.
    if (const std::shared_ptr<IImage> picture = preview->Wait(m_previewStartBound))
        result.preview = m_pJpegSaver->Save(picture, m_pImages, PreviewQuality);
    return result;
}
