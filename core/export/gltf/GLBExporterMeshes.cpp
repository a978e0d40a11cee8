/*
 * Turns the draw chunks of a mesh node into glTF primitives and packs their vertices and indices
 * into the shared binary buffer. AddMesh passes each geometry to AddPrimitives, which settles the
 * material first, because its transforms decide the coordinate sets, and then has one accessor
 * made per attribute. An accessor's bytes are built in full, looked up with FindAccessor and, if
 * new, stored through StoreAccessor and AddBufferView. Equal data is therefore written once, and
 * the counters keep what was met apart from what was written. Offsets into the buffer stay valid
 * because it only grows during an export.
 */
#include "export/gltf/GLBExporter.h"

#include "geometry/SafeNormalize.h"
#include "geometry/TangentFrames.h"
#include "render/DrawChunk.h"
#include "render/MeshBuilders.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"

#include "IStringParameter.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

// glTF buffers are little-endian and the values are copied from memory unconverted, so another
// byte order must stop the build.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "buffers are written as they lie in memory");

namespace {

constexpr int ArrayBuffer = 34962;
constexpr int ElementArrayBuffer = 34963;
constexpr int ComponentFloat = 5126;
constexpr int ComponentUnsignedShort = 5123;
constexpr int ComponentUnsignedInt = 5125;
constexpr int Triangles = 4;
// The primitive-restart value of 16-bit indices: a chunk that uses it needs 32-bit ones.
constexpr uint32_t LargestShortIndex = 0xFFFE;

uint64_t HashBytes(const QByteArray& bytes)
{
    // The length is passed along, so zero bytes inside the data do not end it early. The hash
    // serves the cache of this process only and is not written to the file.
    return std::hash<std::string_view>()(std::string_view(bytes.constData(), size_t(bytes.size())));
}

QByteArray FloatBytes(const std::vector<float>& values)
{
    return QByteArray(reinterpret_cast<const char*>(values.data()), int(values.size() * sizeof(float)));
}

const char* TypeOf(int components)
{
    switch (components) {
    case 2:
        return "VEC2";
    case 3:
        return "VEC3";
    default:
        return "VEC4";
    }
}

} // namespace

int GLBExporter::AddBufferView(const char* data, int byteLength, int target)
{
    QVariantMap view;
    view.insert(QStringLiteral("buffer"), 0);
    // Read before the append, while the size is still where the new bytes will begin.
    view.insert(QStringLiteral("byteOffset"), m_binary.size());
    view.insert(QStringLiteral("byteLength"), byteLength);
    if (target > 0)
        view.insert(QStringLiteral("target"), target);
    m_binary.append(data, byteLength);
    // Keeps the next view on a 4-byte boundary. Three 16-bit indices at offset 0 have a byteLength
    // of 6, the buffer grows to 8 and the next view starts there.
    PadToFourBytes(m_binary, '\0');
    const int index = m_bufferViews.size();
    m_bufferViews.append(view);
    return index;
}

int GLBExporter::FindAccessor(eAccessorKind kind, const QByteArray& bytes, uint64_t hash) const
{
    // The length is part of the key, so the candidates below are exactly as long as the new bytes
    // and memcmp stays within them.
    const auto found = m_accessorCache.find({kind, bytes.size(), hash});
    if (found == m_accessorCache.end())
        return -1;
    // Confirmed byte for byte: equal hashes are only a hint.
    for (const sCachedAccessor& cached : found->second) {
        // Compares with the buffer itself, so the cache needs no copy of the data. It keeps
        // offsets because an append may move the buffer's memory.
        if (std::memcmp(m_binary.constData() + cached.byteOffset, bytes.constData(), size_t(bytes.size())) == 0)
            return cached.accessor;
    }
    return -1;
}

int GLBExporter::StoreAccessor(eAccessorKind kind, const QByteArray& bytes, uint64_t hash, QVariantMap accessor)
{
    // Must be taken before AddBufferView appends, or the cache would point past these bytes.
    const int byteOffset = m_binary.size();
    const bool indices = kind == eAccessorKind::Index16 || kind == eAccessorKind::Index32;
    accessor.insert(QStringLiteral("bufferView"),
                    AddBufferView(bytes.constData(), bytes.size(), indices ? ElementArrayBuffer : ArrayBuffer));
    // Counted from the start of the view, and each accessor stored here has a view of its own.
    accessor.insert(QStringLiteral("byteOffset"), 0);
    const int index = m_accessors.size();
    m_accessors.append(accessor);
    // A list per key, since different bytes can have the same kind, length and hash.
    m_accessorCache[{kind, bytes.size(), hash}].push_back({index, byteOffset});
    return index;
}

int GLBExporter::AddFloatAccessor(eAccessorKind kind, const std::vector<float>& values, bool withBounds, bool* written)
{
    const int components = kind == eAccessorKind::Vec2 ? 2 : kind == eAccessorKind::Vec4 ? 4 : 3;
    const QByteArray bytes = FloatBytes(values);
    const uint64_t hash = HashBytes(bytes);
    const int cached = FindAccessor(kind, bytes, hash);
    // Set before the early return, so that the caller learns of a reused accessor as well.
    if (written)
        *written = cached < 0;
    if (cached >= 0)
        return cached;
    // Twelve floats of kind Vec3 make a count of 4.
    const size_t count = values.size() / size_t(components);
    QVariantMap accessor;
    accessor.insert(QStringLiteral("componentType"), ComponentFloat);
    accessor.insert(QStringLiteral("count"), qint64(count));
    accessor.insert(QStringLiteral("type"), QLatin1String(TypeOf(components)));
    if (withBounds) {
        // From the stored single-precision values, which readers compare them with.
        std::vector<float> minimum(size_t(components), std::numeric_limits<float>::max());
        // The lowest float is the negated max(); min() would be the smallest positive one and
        // wrong for negative values.
        std::vector<float> maximum(size_t(components), -std::numeric_limits<float>::max());
        for (size_t value = 0; value < values.size(); ++value) {
            // The values lie vector after vector: value 7 of a Vec3 list is 7 % 3 = 1, the y of
            // the third vector.
            const size_t component = value % size_t(components);
            minimum[component] = std::min(minimum[component], values[value]);
            maximum[component] = std::max(maximum[component], values[value]);
        }
        QVariantList minimumList, maximumList;
        for (int component = 0; component < components; ++component) {
            minimumList.append(double(minimum[size_t(component)]));
            maximumList.append(double(maximum[size_t(component)]));
        }
        accessor.insert(QStringLiteral("min"), minimumList);
        accessor.insert(QStringLiteral("max"), maximumList);
    }
    return StoreAccessor(kind, bytes, hash, accessor);
}

int GLBExporter::AddPositionsAccessor(const std::vector<glm::vec3>& positions)
{
    // Counted whether or not the data is reused: two chunks with the same 24 positions give 48
    // here and 24 in m_writtenVertices.
    m_allVertices += int(positions.size());
    std::vector<float> values;
    values.reserve(positions.size() * 3);
    for (const glm::vec3& position : positions)
        values.insert(values.end(), {position.x, position.y, position.z});
    bool written = false;
    const int index = AddFloatAccessor(eAccessorKind::Vec3, values, true, &written);
    if (written)
        m_writtenVertices += int(positions.size());
    return index;
}

int GLBExporter::AddNormalsAccessor(const std::vector<glm::vec3>& normals)
{
    std::vector<float> values;
    values.reserve(normals.size() * 3);
    for (const glm::vec3& normal : normals)
        values.insert(values.end(), {normal.x, normal.y, normal.z});
    // Normals have the same kind as positions, so equal bytes share one accessor. They carry
    // bounds for that reason too, as glTF requires min and max on POSITION.
    return AddFloatAccessor(eAccessorKind::Vec3, values, true, nullptr);
}

int GLBExporter::AddTexCoordsAccessor(const std::vector<glm::vec2>& coordinates)
{
    std::vector<float> values;
    values.reserve(coordinates.size() * 2);
    for (const glm::vec2& coordinate : coordinates)
        values.insert(values.end(), {coordinate.x, coordinate.y});
    return AddFloatAccessor(eAccessorKind::Vec2, values, true, nullptr);
}

int GLBExporter::AddTangentsAccessor(const sDrawChunk& chunk, const std::vector<glm::vec3>& positions,
                                     const std::vector<glm::vec3>& normals, const std::vector<glm::vec2>& coordinates)
{
    // Normals and coordinates are read with the same vertex number, so both must hold at least
    // this many entries.
    const size_t count = positions.size();
    std::vector<sVertex> vertices(count);
    for (size_t vertex = 0; vertex < count; ++vertex)
        vertices[vertex] = {positions[vertex], normals[vertex]};
    std::vector<glm::vec3> tangents(count), bitangents(count);
    // From the exported coordinates: the chunk's own set points elsewhere once the texture turns or mirrors.
    ComputeTangentFrames(vertices.data(), count, chunk.indices.data(), chunk.indices.size(), coordinates.data(),
                         tangents.data(), bitangents.data());
    std::vector<float> values;
    values.reserve(count * 4);
    for (size_t vertex = 0; vertex < count; ++vertex) {
        const glm::vec3& n = normals[vertex];
        const glm::vec3& t = tangents[vertex];
        // Takes out the part of the tangent along the normal. With n = (0, 0, 1) and t = (0.6, 0,
        // 0.8) the dot product is 0.8, (0.6, 0, 0) remains and is normalised to (1, 0, 0).
        glm::vec3 tangent = SafeNormalize(t - n * glm::dot(n, t));
        // glTF readers rebuild the bitangent as cross(normal, tangent) times this sign. In the
        // example above the cross product is (0, 1, 0), so a computed bitangent of (0, -1, 0)
        // gives -1; a dot product of 0 gives 1.
        float handedness = glm::dot(glm::cross(n, tangent), bitangents[vertex]) < 0.0f ? -1.0f : 1.0f;
        // Nothing is left when the tangent is parallel to the normal, for example, and a zero
        // vector is no valid tangent, so a replacement is taken from the normal alone.
        if (tangent == glm::vec3(0.0f)) {
            tangent = GetPerpendicular(n);
            handedness = 1.0f;
        }
        values.insert(values.end(), {tangent.x, tangent.y, tangent.z, handedness});
    }
    return AddFloatAccessor(eAccessorKind::Vec4, values, false, nullptr);
}

int GLBExporter::AddIndicesAccessor(const std::vector<uint32_t>& indices, size_t indexCount)
{
    // indexCount must be a multiple of 3, above 0 and within the list; AddPrimitives rounds it
    // down and skips chunks without a triangle.
    const int triangles = int(indexCount / 3);
    m_allTriangles += triangles;
    // Starts from the opposite ends so that the first index replaces both.
    uint32_t minimum = std::numeric_limits<uint32_t>::max();
    uint32_t maximum = 0;
    for (size_t corner = 0; corner < indexCount; ++corner) {
        minimum = std::min(minimum, indices[corner]);
        maximum = std::max(maximum, indices[corner]);
    }
    // A largest index of 65534 still fits 16 bits, 65535 does not. The choice follows the indices
    // used, not the number of vertices.
    const bool wide = maximum > LargestShortIndex;
    const eAccessorKind kind = wide ? eAccessorKind::Index32 : eAccessorKind::Index16;
    // Left unfilled because the loops below write every byte, which holds only for whole
    // triangles.
    QByteArray bytes(int(indexCount * (wide ? 4 : 2)), Qt::Uninitialized);
    // glTF's front faces wind counter-clockwise, ours clockwise: each triangle is written (c, b, a).
    for (size_t first = 0; first < indexCount; first += 3) {
        for (size_t corner = 0; corner < 3; ++corner) {
            // For a triangle (5, 6, 7) the corners 0, 1 and 2 read positions 2, 1 and 0 and write
            // 7, 6, 5.
            const uint32_t index = indices[first + 2 - corner];
            if (wide) {
                std::memcpy(bytes.data() + (first + corner) * 4, &index, 4);
            } else {
                // Loses nothing, as the narrow case has no index above 65534.
                const uint16_t low = uint16_t(index & 0xFFFF);
                std::memcpy(bytes.data() + (first + corner) * 2, &low, 2);
            }
        }
    }
    // Taken over the reversed and narrowed bytes, the form in which earlier lists lie in the
    // buffer.
    const uint64_t hash = HashBytes(bytes);
    const int cached = FindAccessor(kind, bytes, hash);
    if (cached >= 0)
        return cached;
    m_writtenTriangles += triangles;
    QVariantMap accessor;
    accessor.insert(QStringLiteral("componentType"), wide ? ComponentUnsignedInt : ComponentUnsignedShort);
    accessor.insert(QStringLiteral("count"), qint64(indexCount));
    accessor.insert(QStringLiteral("type"), QStringLiteral("SCALAR"));
    accessor.insert(QStringLiteral("min"), QVariantList{qint64(minimum)});
    accessor.insert(QStringLiteral("max"), QVariantList{qint64(maximum)});
    return StoreAccessor(kind, bytes, hash, accessor);
}

void GLBExporter::AddPrimitives(QVariantList& primitives, const std::vector<sDrawChunk>& chunks, IMaterial* material)
{
    // Counts the geometry even if its chunks are all skipped below.
    ++m_geometries;
    for (const sDrawChunk& chunk : chunks) {
        const size_t vertexCount = chunk.vertices.size();
        // Drops an incomplete last triangle: 8 indices become 6.
        const size_t indexCount = chunk.indices.size() / 3 * 3;
        // Accessors of no elements are invalid, and a broken index list draws nothing in the viewport either.
        if (vertexCount == 0 || indexCount == 0 || !chunk.IndicesInRange())
            continue;
        QVariantMap primitive;
        // Without a material it keeps its defaults: no transforms and a normalTexCoord of -1,
        // hence no texture coordinates and no tangents.
        sExportedMaterial exported;
        if (material) {
            exported = AddMaterial(material);
            primitive.insert(QStringLiteral("material"), exported.index);
        }
        primitive.insert(QStringLiteral("mode"), Triangles);

        std::vector<glm::vec3> positions(vertexCount);
        std::vector<glm::vec3> normals(vertexCount);
        for (size_t vertex = 0; vertex < vertexCount; ++vertex) {
            const glm::vec3& position = chunk.vertices[vertex].position;
            positions[vertex] = glm::vec3(Finite(position.x), Finite(position.y), Finite(position.z));
            const glm::vec3 normal = SafeNormalize(chunk.vertices[vertex].normal);
            // A normal without a direction becomes +z, because glTF expects unit vectors.
            normals[vertex] = normal == glm::vec3(0.0f) ? glm::vec3(0.0f, 0.0f, 1.0f) : normal;
        }
        QVariantMap attributes;
        attributes.insert(QStringLiteral("POSITION"), AddPositionsAccessor(positions));
        attributes.insert(QStringLiteral("NORMAL"), AddNormalsAccessor(normals));

        // Without a usable first set every vertex reads the texel at the origin, as in the viewport.
        const std::vector<glm::vec2>& uvs = chunk.uvSets[0];
        const bool hasUvs = uvs.size() == vertexCount;
        std::vector<glm::vec2> tangentCoordinates;
        // The position in the list is the "texCoord" that AddTextureInfo put into the material, so
        // set 1 here must become TEXCOORD_1.
        for (int set = 0; set < exported.transforms.size(); ++set) {
            const UvTransform& t = exported.transforms[set];
            std::vector<glm::vec2> coordinates(vertexCount);
            for (size_t vertex = 0; vertex < vertexCount; ++vertex) {
                const glm::vec2 uv = hasUvs ? uvs[vertex] : glm::vec2(0.0f);
                // Applies the two rows of the transform, then flips v, as glTF counts it from the
                // top of the picture. With t = (1, 0, 0, 0, 1, 0) the point (0.25, 0.25) becomes
                // (0.25, 0.75).
                coordinates[vertex] = glm::vec2(Finite(uv.x * t[0] + uv.y * t[1] + t[2]),
                                                Finite(1.0f - (uv.x * t[3] + uv.y * t[4] + t[5])));
            }
            attributes.insert(QStringLiteral("TEXCOORD_%1").arg(set), AddTexCoordsAccessor(coordinates));
            // Moved only after the accessor has been made from the coordinates, since the move
            // empties them.
            if (set == exported.normalTexCoord)
                tangentCoordinates = std::move(coordinates);
        }
        if (exported.normalTexCoord >= 0 && tangentCoordinates.size() == vertexCount)
            attributes.insert(QStringLiteral("TANGENT"),
                              AddTangentsAccessor(chunk, positions, normals, tangentCoordinates));
        primitive.insert(QStringLiteral("attributes"), attributes);
        // The whole list is passed with the rounded count, so leftover indices are not read.
        primitive.insert(QStringLiteral("indices"), AddIndicesAccessor(chunk.indices, indexCount));
        primitives.append(primitive);
    }
}

int GLBExporter::AddMesh(MeshNode* node)
{
    QVariantList primitives;
    const size_t count = node->GetGeometryCount();
    for (size_t index = 0; index < count; ++index) {
        Geometry* geometry = node->GetGeometryImpl(index);
        // An empty geometry slot is passed over, while a geometry without a material is still
        // exported.
        if (geometry)
            AddPrimitives(primitives, geometry->GetDrawChunks(), geometry->GetMaterial());
    }
    // A glTF mesh needs at least one primitive, so a node with nothing to draw gets -1 in place of
    // a mesh index.
    if (primitives.isEmpty())
        return -1;
    const int index = m_meshes.size();
    m_meshes.append(QVariantMap{{QStringLiteral("name"), node->GetNameParameter()->GetValue()},
                                {QStringLiteral("primitives"), primitives}});
    return index;
}
