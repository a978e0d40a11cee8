/*
 * Turns geometries, skeletons and their skeletal animations into nested chunks and back. Both
 * readers run in two modes chosen by reading.apply: the check pass tests counts and lengths and
 * notes the compressed streams for a later check, while the reading inflates them and builds the
 * scene objects. Skeletons are entered by name in reading.skeletons, where ReadGeometry looks them
 * up, so a skeleton has to be read before the geometries it deforms. The writers put a chunk's own
 * fields before its subchunks, and the readers loop over the subchunks, passing over ids they do
 * not know.
 */
#include "app/scenefile/chunks/GeometryChunks.h"

#include "app/scenefile/SceneChunkReader.h"
#include "app/scenefile/SceneChunkWriter.h"
#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileFormat.h"
#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/SceneFileWriting.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Node.h"
#include "scene/animation/SkeletalAnimation.h"
#include "scene/animation/Skeleton.h"

#include "IMaterial.h"
#include "Loggers.h"

#include <glm/gtc/quaternion.hpp>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Positions fill bytes 0 to 11 of a record and normals bytes 12 to 23, so a stream for either
// field steps 24 bytes from vertex to vertex.
static_assert(sizeof(sVertex) == 24 && offsetof(sVertex, normal) == 12, "streams address the vertex fields");
// The four weights of a vertex start at byte 16 and those of the next vertex 32 bytes further on,
// the stride WriteGeometry hands over for them.
static_assert(sizeof(sVertexSkinning) == 32 && offsetof(sVertexSkinning, weights) == 16,
              "the weight stream addresses the skinning records");

// ReadGeometry spells out one case label per set from GeometryUVSet0 on, so a change here needs
// those labels changed as well.
constexpr int UVSetCount = 4;
// The lightmap coordinates: they belong to the scene the geometry was saved in.
constexpr int LightmapUVSet = 3;
// Above it the indices no longer fit 16 bits.
constexpr size_t MaxUint16IndexedVertices = 65535;
// Files before 2.1 may hold lightmapped geometries with their vertices split.
constexpr quint16 WeldedVersion = 0x0201;
// 4 x 4 floats of 4 bytes each; it bounds a matrix count by the data at hand.
constexpr quint64 MatrixBytes = 64;

using JointIndices = std::array<quint16, 4>;
using JointWeights = std::array<float, 4>;

const char* const ReadDataErrorText = "Read data error: unexpected end of chunk data.";

[[noreturn]] void Fail(const char* text)
{
    throw SceneLoaderException(QString::fromLatin1(text));
}

[[noreturn]] void Fail(const QString& text)
{
    throw SceneLoaderException(text);
}

QString UVSetErrorText(int set)
{
    return QStringLiteral("Unable to read geometry uv set %1.").arg(set);
}

// A stream's declared length must be count x elementSize bytes, within the cap and what deflate can give.
void CheckStreamLength(const SceneChunkReader& in, quint64 count, quint64 elementSize, const QString& errorText)
{
    // The cap is divided rather than the count multiplied, so the product is formed only for
    // counts that passed and cannot wrap. With a cap of 1 GiB and 12 bytes per position,
    // 89,478,485 is the highest count let through.
    if (count > quint64(SceneFile::MaxStreamBytes) / elementSize ||
        in.PeekStreamLength(count * elementSize, errorText) != count * elementSize)
        Fail(errorText);
}

// Elements the reading refuses once inflated, so that the check pass refuses them too.
bool PositionsAreFinite(const unsigned char* elements, size_t elementCount)
{
    // elementCount counts positions, not floats: 2 positions make 6 floats to test.
    for (size_t i = 0; i < 3 * elementCount; ++i) {
        float value = 0.0f;
        // Copied out byte by byte because a raw buffer promises no alignment for floats.
        std::memcpy(&value, elements + i * sizeof(float), sizeof(float));
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

// The vertex count is captured by value because the returned check outlives this call. With no
// vertices every index is refused, while an empty stream still passes.
template <typename TIndex>
SceneChunkReader::PieceCheck IndicesBelow(quint32 vertexCount)
{
    return [vertexCount](const unsigned char* elements, size_t elementCount) {
        for (size_t i = 0; i < elementCount; ++i) {
            TIndex index = 0;
            std::memcpy(&index, elements + i * sizeof(TIndex), sizeof(TIndex));
            // With 3 vertices the indices 0 to 2 pass and 3 is refused.
            if (index >= vertexCount)
                return false;
        }
        return true;
    };
}

// A stream of count elements, each filling one T of the list. The list is sized only once the declared length
// has passed, and only in the reading: the check pass notes the stream, with the check of its elements.
template <typename T>
void ReadStream(sSceneReading& reading, std::vector<T>& list, size_t count, size_t elementSize,
                const QString& errorText, SceneChunkReader::PieceCheck elementCheck = {},
                const QString& elementErrorText = {})
{
    // Runs in both passes, ahead of any allocation, so a false count fails here and not in assign.
    CheckStreamLength(reading.in, count, elementSize, errorText);
    if (!reading.apply) {
        NoteStream(reading, count, elementSize, errorText, std::move(elementCheck), elementErrorText);
        return;
    }
    // T() zeroes each slot, which matters when the stream's elements are narrower than T: a 16-bit
    // index 0x1234 fills only the first two bytes of its uint32_t, and the other two must be 0 for
    // a little-endian machine to read 0x1234.
    list.assign(count, T());
    // The last argument is the step between slots, the one before it the bytes taken from the
    // stream. elementCheck is not run in this pass; ReadGeometry tests the finished lists itself.
    if (!reading.in.DecompressStream(list.data(), count, elementSize, sizeof(T)))
        Fail(errorText);
}

// One field of every vertex, at fieldOffset in the records.
void ReadVertexStream(sSceneReading& reading, std::vector<sVertex>& vertices, size_t vertexCount, size_t fieldOffset,
                      const QString& errorText, SceneChunkReader::PieceCheck elementCheck = {})
{
    CheckStreamLength(reading.in, vertexCount, sizeof(glm::vec3), errorText);
    if (!reading.apply) {
        // One text serves both a stream that cannot be read and an element the check refuses.
        NoteStream(reading, vertexCount, sizeof(glm::vec3), errorText, std::move(elementCheck), errorText);
        return;
    }
    // Positions and normals fill the same records, so whichever stream comes first sizes the list
    // and the second must not reset it. The defaults stay where a stream is absent: the origin for
    // positions, +Z for normals.
    if (vertices.size() != vertexCount)
        vertices.assign(vertexCount, sVertex{glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f)});
    // The data() of an empty vector may be null, and an offset must not be added to that; a count
    // of 0 goes with a null destination instead.
    auto* destination = vertexCount == 0 ? nullptr : reinterpret_cast<char*>(vertices.data()) + fieldOffset;
    if (!reading.in.DecompressStream(destination, vertexCount, sizeof(glm::vec3), sizeof(sVertex)))
        Fail(errorText);
}

// The skin records, or none when the skin names a joint outside the skeleton or carries a weight that is no
// number: such a skin would pull vertices to nowhere.
std::vector<sVertexSkinning> BuildSkin(const std::vector<JointIndices>& joints,
                                       const std::vector<JointWeights>& weights, size_t jointCount)
{
    // Sized by the joints and indexed alike in the weights, so both lists must have the same
    // length; ReadGeometry compares each with the vertex count before calling.
    std::vector<sVertexSkinning> skin(joints.size());
    for (size_t vertex = 0; vertex < joints.size(); ++vertex) {
        for (int k = 0; k < 4; ++k) {
            // A single bad entry drops the whole skin, even when the weight beside a bad joint is
            // 0. With 20 joints, 0 to 19 are accepted. For a geometry with vertices the empty
            // result differs from the vertex count, which is how the caller notices.
            if (joints[vertex][k] >= jointCount || !std::isfinite(weights[vertex][k]))
                return {};
            skin[vertex].joints[k] = joints[vertex][k];
            skin[vertex].weights[k] = weights[vertex][k];
        }
    }
    return skin;
}

// source points at the first element and stride is the distance to the next one, so a field can be
// taken straight out of larger records: positions use 12 of every 24 bytes.
void WriteStreamChunk(SceneChunkWriter& out, quint32 id, const void* source, size_t count, size_t elementSize,
                      size_t stride)
{
    out.WriteBytesChunk(id, SceneChunkWriter::CompressStream(source, count, elementSize, stride));
}

// count names, read one by one: a count larger than the names present fails at the first one missing, having
// sized nothing by the count. Kept only in the reading.
void ReadNames(sSceneReading& reading, quint32 count, std::vector<std::string>& names)
{
    // A repeated names chunk replaces the earlier list. In the check pass the list stays empty, so
    // callers record the arrival of names in a flag and not by its size.
    names.clear();
    for (quint32 i = 0; i < count; ++i) {
        // Read in both passes, since this is what moves through the data and fails when a name is
        // missing.
        const QString name = reading.in.ReadString();
        if (reading.apply)
            names.push_back(name.toStdString());
    }
}

void ReadMatrices(sSceneReading& reading, quint32 count, std::vector<glm::mat4>& matrices)
{
    // Three matrices need 192 bytes, and the count is held against the data before resize uses it.
    // In the check pass this is the whole test; the matrices themselves stay unread.
    reading.in.CheckCount(count, MatrixBytes, QString::fromLatin1(ReadDataErrorText));
    matrices.clear();
    if (reading.apply) {
        matrices.resize(count);
        for (glm::mat4& matrix : matrices)
            matrix = reading.in.ReadMatrix();
    }
}

// No count is written: the reader takes it from the skeleton's joint count, so the list has to
// hold exactly one matrix per joint.
void WriteMatricesChunk(SceneChunkWriter& out, quint32 id, const std::vector<glm::mat4>& matrices)
{
    out.BeginChunk(id);
    for (const glm::mat4& matrix : matrices)
        out.WriteMatrix(matrix);
    out.EndChunkData();
    out.EndChunk();
}

// The file holds x, y, z, w while the glm constructor takes w first. Each value gets its own
// variable because the order in which call arguments are evaluated is not fixed, and reads inside
// the call could swap components.
glm::quat ReadQuaternion(SceneChunkReader& in)
{
    const float x = in.ReadFloat();
    const float y = in.ReadFloat();
    const float z = in.ReadFloat();
    const float w = in.ReadFloat();
    return glm::quat(w, x, y, z);
}

// Must keep the component order of ReadQuaternion.
void WriteQuaternion(SceneChunkWriter& out, const glm::quat& rotation)
{
    out.WriteFloat(rotation.x);
    out.WriteFloat(rotation.y);
    out.WriteFloat(rotation.z);
    out.WriteFloat(rotation.w);
}

// One kind of keys: u32 key count, the times, then per key one value per joint. Both arrays are checked
// against the data before anything is sized by a count; values go to the animation only in the reading.
template <typename T, typename TReadValue, typename TAddKey>
void ReadKeys(SceneChunkReader& in, quint32 jointCount, quint64 valueBytes, TReadValue readValue, TAddKey addKey)
{
    const QString dataErrorText = QString::fromLatin1(ReadDataErrorText);
    // Two keys for three joints with vec3 values take 4 bytes of count, 8 of times and 2 x 36 of
    // values, 84 in all.
    const quint32 keyCount = in.ReadUint32();
    in.CheckCount(keyCount, sizeof(float), dataErrorText);
    std::vector<float> times(keyCount);
    for (float& time : times)
        time = in.ReadFloat();
    std::vector<T> values;
    for (const float time : times) {
        // Checked anew for every key against what is left by then, so the value list never grows
        // for data that is not there. The same list is reused from key to key, so addKey must take
        // what it needs before it returns.
        in.CheckCount(jointCount, valueBytes, dataErrorText);
        values.resize(jointCount);
        for (T& value : values)
            value = readValue(in);
        addKey(time, values);
    }
}

// The number of values per key is not stored: the reader assumes one per animated joint. Each
// entry of track.values must therefore have that length, and there must be as many entries as
// times.
template <typename T, typename TWriteValue>
void WriteKeys(SceneChunkWriter& out, quint32 id, const SkeletalAnimation::sTrack<T>& track, TWriteValue writeValue)
{
    out.BeginChunk(id);
    out.WriteUint32(quint32(track.times.size()));
    for (const float time : track.times)
        out.WriteFloat(time);
    for (const std::vector<T>& values : track.values) {
        for (const T& value : values)
            writeValue(out, value);
    }
    out.EndChunkData();
    out.EndChunk();
}

void ReadSkeletalAnimation(sSceneReading& reading, ISkeleton* skeleton)
{
    SceneChunkReader& in = reading.in;
    // Governs the names and the values of every key below; it is the animation's own joint count
    // and may differ from the skeleton's.
    const quint32 jointCount = in.ReadUint32();
    // Keys belong to the joints named before them.
    bool named = false;
    // Stays null when there is no skeleton, as in the check pass. The keys are still read then, so
    // that their counts and data are tested, and the callbacks drop the values.
    ISkeletalAnimation* animation = nullptr;
    std::vector<std::string> jointNames;
    const auto requireNames = [&named]() {
        if (!named)
            Fail("Invalid skeletal animation data.");
    };
    const auto readVec3 = [](SceneChunkReader& from) { return from.ReadVec3(); };

    in.SkipToSubchunks();
    while (in.IsInsideChunk()) {
        switch (in.OpenChunk()) {
        case SceneChunk::SkeletalJointNames:
            ReadNames(reading, jointCount, jointNames);
            // Only the first names chunk creates the animation; a further one is read but adds
            // none.
            if (!named && skeleton)
                animation = skeleton->AddAnimation(jointNames);
            named = true;
            break;
        case SceneChunk::SkeletalTranslations:
            requireNames();
            // The callback copies the animation pointer as it is now, which is final because
            // requireNames has made sure that the names came first.
            ReadKeys<glm::vec3>(in, jointCount, 3 * sizeof(float), readVec3,
                                [animation](float time, const std::vector<glm::vec3>& values) {
                                    if (animation)
                                        animation->AddTranslationKey(time, values);
                                });
            break;
        case SceneChunk::SkeletalRotations:
            requireNames();
            ReadKeys<glm::quat>(in, jointCount, 4 * sizeof(float), ReadQuaternion,
                                [animation](float time, const std::vector<glm::quat>& values) {
                                    if (animation)
                                        animation->AddRotationKey(time, values);
                                });
            break;
        case SceneChunk::SkeletalScales:
            requireNames();
            ReadKeys<glm::vec3>(in, jointCount, 3 * sizeof(float), readVec3,
                                [animation](float time, const std::vector<glm::vec3>& values) {
                                    if (animation)
                                        animation->AddScaleKey(time, values);
                                });
            break;
        default:
            // An unknown subchunk is left unread and closed like the others.
            break;
        }
        in.CloseChunk();
    }
}

} // namespace

void WriteGeometry(sSceneWriting& writing, Geometry& geometry)
{
    SceneChunkWriter& out = writing.out;
    const std::vector<sVertex>& vertices = geometry.GetVertices();
    const std::vector<uint32_t>& indices = geometry.GetIndices();
    const size_t vertexCount = vertices.size();
    const size_t indexCount = indices.size();
    // The reader refuses these sizes, so a file holding them could not be opened again.
    if (vertexCount > size_t(SceneFile::MaxStreamBytes) / sizeof(sVertex) ||
        indexCount > size_t(SceneFile::MaxStreamBytes) / sizeof(uint32_t)) {
        throw SceneSaverException(QStringLiteral("Scene data too large to be saved."));
    }
    IMaterial* material = geometry.GetMaterial();

    out.BeginChunk(SceneChunk::Geometry);
    // The id is written unconditionally below, so these flags have to include GeometryIdFollows
    // for the reader to take it.
    out.WriteUint32(SceneChunk::GeometryWrittenFlags);
    // The size test above keeps both counts far inside 32 bits: with a cap of 1 GiB at most
    // 44,739,242 vertices and 268,435,456 indices.
    out.WriteUint32(quint32(vertexCount));
    out.WriteUint32(quint32(indexCount));
    // A geometry without material gets an empty name. On reading, a name not found in
    // reading.materials leads to the default material.
    out.WriteString(material ? material->GetName() : QString());
    out.WriteString(geometry.GetId());
    out.EndChunkData();

    // Without vertices there is no record whose field could be addressed, so null goes along with
    // the count of 0.
    const sVertex* firstVertex = vertexCount == 0 ? nullptr : vertices.data();
    WriteStreamChunk(out, SceneChunk::GeometryPositions, firstVertex ? &firstVertex->position : nullptr, vertexCount,
                     sizeof(glm::vec3), sizeof(sVertex));
    WriteStreamChunk(out, SceneChunk::GeometryNormals, firstVertex ? &firstVertex->normal : nullptr, vertexCount,
                     sizeof(glm::vec3), sizeof(sVertex));
    if (vertexCount <= MaxUint16IndexedVertices) {
        // 65,535 vertices have 65,534 as their highest index, so narrowing loses nothing as long
        // as the indices stay below the vertex count.
        const std::vector<quint16> narrowed(indices.begin(), indices.end());
        WriteStreamChunk(out, SceneChunk::GeometryIndices16, narrowed.data(), indexCount, sizeof(quint16),
                         sizeof(quint16));
    } else {
        WriteStreamChunk(out, SceneChunk::GeometryIndices32, indices.data(), indexCount, sizeof(uint32_t),
                         sizeof(uint32_t));
    }
    // A set of another length counts as absent in the geometry, and the reader would refuse it.
    for (int set = 0; set < UVSetCount; ++set) {
        const std::vector<glm::vec2>& uvs = geometry.GetUVSet(set);
        if (!uvs.empty() && uvs.size() == vertexCount) {
            WriteStreamChunk(out, SceneChunk::GeometryUVSet0 + quint32(set), uvs.data(), vertexCount, sizeof(glm::vec2),
                             sizeof(glm::vec2));
        }
    }

    const std::vector<sVertexSkinning>& skin = geometry.GetSkinWeights();
    ISkeleton* skeleton = geometry.GetSkeleton();
    // The skin goes out whole or not at all: it needs a skeleton to name and one record per
    // vertex, as the reader expects streams of exactly the vertex count.
    if (skeleton && !skin.empty() && skin.size() == vertexCount) {
        out.WriteStringChunk(SceneChunk::GeometrySkeletonName, skeleton->GetName());
        out.BeginChunk(SceneChunk::GeometryBindMatrix);
        out.WriteMatrix(geometry.GetSkinBindMatrix());
        out.EndChunkData();
        out.EndChunk();
        // The stream holds four 16-bit indices, 8 bytes per vertex, so they are converted into a
        // list of their own. The weights already have the stored layout and are taken directly
        // from the records.
        std::vector<JointIndices> joints(vertexCount);
        for (size_t vertex = 0; vertex < vertexCount; ++vertex) {
            for (int k = 0; k < 4; ++k)
                joints[vertex][k] = quint16(skin[vertex].joints[k]);
        }
        WriteStreamChunk(out, SceneChunk::GeometryJointIndices, joints.data(), vertexCount, sizeof(JointIndices),
                         sizeof(JointIndices));
        // front() is valid here because the skin was found not to be empty.
        WriteStreamChunk(out, SceneChunk::GeometryJointWeights, skin.front().weights, vertexCount, sizeof(JointWeights),
                         sizeof(sVertexSkinning));
    }
    out.EndChunk();

    if (writing.onGeometryWritten)
        writing.onGeometryWritten();
}

void ReadGeometry(sSceneReading& reading, MeshNode* node)
{
    SceneChunkReader& in = reading.in;
    const quint32 flags = in.ReadUint32();
    const quint32 vertexCount = in.ReadUint32();
    const quint32 indexCount = in.ReadUint32();
    const QString materialName = in.ReadString();
    // Files without the flag hold no id at this place; reading one anyway would consume the bytes
    // that follow.
    const QString readId = (flags & SceneChunk::GeometryIdFollows) ? in.ReadString() : QString();
    // Widened before multiplying: 200,000,000 vertices x 24 is 4,800,000,000, which 32-bit
    // arithmetic would wrap to 505,032,704, below the limit.
    if (quint64(vertexCount) * sizeof(sVertex) > quint64(SceneFile::MaxStreamBytes) ||
        quint64(indexCount) * sizeof(uint32_t) > quint64(SceneFile::MaxStreamBytes)) {
        Fail("Invalid geometry size.");
    }

    // Everything is gathered in locals first, and the node is touched only after the size,
    // position and index tests, so a geometry failing those adds nothing to it.
    std::vector<sVertex> vertices;
    std::vector<uint32_t> indices;
    std::array<std::vector<glm::vec2>, UVSetCount> uvSets;
    QString skeletonName;
    glm::mat4 bindMatrix(1.0f);
    std::vector<JointIndices> joints;
    std::vector<JointWeights> weights;

    const QString positionsErrorText = QStringLiteral("Unable to read geometry positions.");
    const QString indicesErrorText = QStringLiteral("Unable to read geometry indices.");
    const QString invalidIndicesText = QStringLiteral("Invalid geometry indices.");
    // Needed because the check pass leaves the index list empty whether or not its stream came.
    bool hasIndices = false;
    in.SkipToSubchunks();
    while (in.IsInsideChunk()) {
        const quint32 id = in.OpenChunk();
        switch (id) {
        case SceneChunk::GeometryIndices16:
            ReadStream(reading, indices, indexCount, sizeof(quint16), indicesErrorText,
                       IndicesBelow<quint16>(vertexCount), invalidIndicesText);
            hasIndices = true;
            break;
        case SceneChunk::GeometryIndices32:
            ReadStream(reading, indices, indexCount, sizeof(uint32_t), indicesErrorText,
                       IndicesBelow<quint32>(vertexCount), invalidIndicesText);
            hasIndices = true;
            break;
        case SceneChunk::GeometryPositions:
            ReadVertexStream(reading, vertices, vertexCount, offsetof(sVertex, position), positionsErrorText,
                             PositionsAreFinite);
            break;
        case SceneChunk::GeometryNormals:
            ReadVertexStream(reading, vertices, vertexCount, offsetof(sVertex, normal),
                             QStringLiteral("Unable to read geometry normals."));
            break;
        case SceneChunk::GeometryUVSet0:
        case SceneChunk::GeometryUVSet0 + 1:
        case SceneChunk::GeometryUVSet0 + 2:
        case SceneChunk::GeometryUVSet0 + 3: {
            const int set = int(id - SceneChunk::GeometryUVSet0);
            // When skipped, the stream is not noted for checking either, and uvSets[3] stays
            // empty, so no set is handed to the geometry below.
            if (set != LightmapUVSet || reading.fullLoad)
                ReadStream(reading, uvSets[set], vertexCount, sizeof(glm::vec2), UVSetErrorText(set));
            break;
        }
        case SceneChunk::GeometrySkeletonName:
            skeletonName = in.ReadString();
            break;
        case SceneChunk::GeometryBindMatrix:
            bindMatrix = in.ReadMatrix();
            break;
        case SceneChunk::GeometryJointIndices:
            ReadStream(reading, joints, vertexCount, sizeof(JointIndices),
                       QStringLiteral("Unable to read geometry joint indices."));
            break;
        case SceneChunk::GeometryJointWeights:
            ReadStream(reading, weights, vertexCount, sizeof(JointWeights),
                       QStringLiteral("Unable to read geometry joint weights."));
            break;
        default:
            break;
        }
        in.CloseChunk();
    }
    if (!reading.apply) {
        // Missing indices read as 0, which no vertex backs when there are none.
        if (!hasIndices && indexCount > 0 && vertexCount == 0)
            Fail(invalidIndicesText);
        return;
    }

    // Reached with another size only when neither positions nor normals came; all vertices then
    // lie at the origin.
    if (vertices.size() != vertexCount)
        vertices.assign(vertexCount, sVertex{glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f)});
    // The finite check handed to ReadVertexStream serves the check pass only, so the reading
    // repeats it on the filled records.
    for (const sVertex& vertex : vertices) {
        if (!std::isfinite(vertex.position.x) || !std::isfinite(vertex.position.y) ||
            !std::isfinite(vertex.position.z)) {
            Fail(positionsErrorText);
        }
    }
    // Without an index stream the indices stay 0, which no vertex backs when there are none.
    if (indices.size() != indexCount)
        indices.assign(indexCount, 0);
    // Covers both index widths and also the zeros filled in above: 3 indices without any vertex
    // fail at the first one.
    for (const uint32_t index : indices) {
        if (index >= vertexCount)
            Fail(invalidIndicesText);
    }
    if (!node)
        return;

    // The geometry just added: a single-sided decal counts fewer than it holds.
    auto* geometry =
        static_cast<Geometry*>(node->AddGeometry(reading.materials.value(materialName, reading.defaultMaterial)));
    // The new geometry keeps the id it was created with unless TakeReadId accepts the stored one.
    if (TakeReadId(reading, readId, geometry->GetId()))
        geometry->SetId(readId);
    // Vertices go in ahead of UV sets and skin, whose lengths are measured against the vertex
    // count.
    geometry->SetVertices(vertices);
    geometry->SetIndices(indices);
    for (int set = 0; set < UVSetCount; ++set) {
        if (!uvSets[set].empty())
            geometry->SetUVSet(set, uvSets[set]);
    }

    // A name that was never entered gives null, and the geometry is then loaded without skin and
    // without a warning, just as when joints or weights are missing.
    ISkeleton* skeleton = skeletonName.isEmpty() ? nullptr : reading.skeletons.value(skeletonName);
    if (skeleton && joints.size() == vertexCount && weights.size() == vertexCount) {
        const std::vector<sVertexSkinning> skin = BuildSkin(joints, weights, skeleton->GetJointNames().size());
        if (skin.size() == vertexCount) {
            geometry->SetSkin(skin, bindMatrix, skeleton);
        } else {
            LogWarning() << QStringLiteral("Geometry %1: its skin names joints that skeleton '%2' lacks or has "
                                           "invalid weights; it is loaded without skin")
                                .arg(geometry->GetId(), skeletonName);
        }
    }

    // Comes last, once streams and skin are set, so that the welding sees the complete vertices.
    // Version 0x0200 with lightmap coordinates is welded, 0x0201 is not.
    if (reading.version < WeldedVersion && !geometry->GetUVSet(LightmapUVSet).empty())
        geometry->Optimize();
}

void WriteSkeleton(sSceneWriting& writing, Skeleton& skeleton)
{
    SceneChunkWriter& out = writing.out;
    const std::vector<std::string>& jointNames = skeleton.GetJointNames();
    out.BeginChunk(SceneChunk::Skeleton);
    out.WriteUint32(quint32(jointNames.size()));
    out.WriteString(skeleton.GetName());
    out.EndChunkData();

    // Names and both matrix lists must precede the animations, because ReadSkeleton creates the
    // skeleton on meeting the first animation and fails if a list is still to come.
    out.BeginChunk(SceneChunk::SkeletonJointNames);
    for (const std::string& name : jointNames)
        out.WriteString(QString::fromStdString(name));
    out.EndChunkData();
    out.EndChunk();
    WriteMatricesChunk(out, SceneChunk::SkeletonRestMatrices, skeleton.GetRestLocalMatrices());
    WriteMatricesChunk(out, SceneChunk::SkeletonBindMatrices, skeleton.GetBindMatrices());

    const auto writeVec3 = [](SceneChunkWriter& to, const glm::vec3& value) { to.WriteVec3(value); };
    for (size_t i = 0; i < skeleton.GetAnimationCount(); ++i) {
        SkeletalAnimation& animation = *skeleton.GetAnimation(i);
        const std::vector<std::string>& animatedJoints = animation.GetJointNames();
        out.BeginChunk(SceneChunk::SkeletalAnimation);
        out.WriteUint32(quint32(animatedJoints.size()));
        out.EndChunkData();
        // The names come before the keys, which ReadSkeletalAnimation refuses otherwise.
        out.BeginChunk(SceneChunk::SkeletalJointNames);
        for (const std::string& name : animatedJoints)
            out.WriteString(QString::fromStdString(name));
        out.EndChunkData();
        out.EndChunk();
        WriteKeys(out, SceneChunk::SkeletalTranslations, animation.GetTranslationKeys(), writeVec3);
        WriteKeys(out, SceneChunk::SkeletalRotations, animation.GetRotationKeys(), WriteQuaternion);
        WriteKeys(out, SceneChunk::SkeletalScales, animation.GetScaleKeys(), writeVec3);
        out.EndChunk();
    }
    out.EndChunk();
}

void ReadSkeleton(sSceneReading& reading, Node* node)
{
    SceneChunkReader& in = reading.in;
    const quint32 jointCount = in.ReadUint32();
    const QString name = in.ReadString();

    std::vector<std::string> jointNames;
    std::vector<glm::mat4> restMatrices;
    std::vector<glm::mat4> bindMatrices;
    // Each list read holds J entries (or the read fails); the check pass keeps no lists, only that they came.
    bool hasNames = false;
    bool hasRestMatrices = false;
    bool hasBindMatrices = false;
    bool created = false;
    ISkeleton* skeleton = nullptr;
    // Captures by reference, so it works with the lists as they stand when it is called, not as
    // they are here.
    const auto create = [&]() {
        // A skeleton without joints may leave out all three lists; with joints each one is
        // required, in both passes.
        if (jointCount != 0 && !(hasNames && hasRestMatrices && hasBindMatrices))
            Fail("Invalid skeleton data.");
        if (reading.apply && node)
            skeleton = node->CreateSkeleton(name.toUtf8().constData(), jointNames, bindMatrices, restMatrices);
        // Entered even when null, so the check pass records the name without a skeleton behind it.
        reading.skeletons.insert(name, skeleton);
        created = true;
    };

    in.SkipToSubchunks();
    while (in.IsInsideChunk()) {
        switch (in.OpenChunk()) {
        case SceneChunk::SkeletonJointNames:
            ReadNames(reading, jointCount, jointNames);
            hasNames = true;
            break;
        case SceneChunk::SkeletonRestMatrices:
            ReadMatrices(reading, jointCount, restMatrices);
            hasRestMatrices = true;
            break;
        case SceneChunk::SkeletonBindMatrices:
            ReadMatrices(reading, jointCount, bindMatrices);
            hasBindMatrices = true;
            break;
        case SceneChunk::SkeletalAnimation:
            // Several animations share one skeleton, so only the first of them creates it.
            if (!created)
                create();
            ReadSkeletalAnimation(reading, skeleton);
            break;
        default:
            break;
        }
        in.CloseChunk();
    }
    // No animation came, so the skeleton is still to be created and its lists still to be checked.
    if (!created)
        create();
}
