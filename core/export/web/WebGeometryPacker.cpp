/*
 * Writes the arrays of draw chunks, quads and flat parts as blocks through the appender and builds
 * the maps that refer to those blocks by offset. Each Export function for one kind of array asks
 * that kind's cache for a byte-equal source, packs and appends only on a miss, then stores the
 * offsets under its keys. ExportChunk and ExportFlatPart run these steps in a fixed order,
 * vertices first, because the negative offset of a quantised UV block needs something written
 * ahead of it. The counters and the four caches live as long as the packer, so sharing reaches
 * across all geometries it exports.
 */
#include "export/web/WebGeometryPacker.h"

#include "export/web/WebGeometryBlocks.h"
#include "geometry/GeometryData.h"
#include "render/DrawChunk.h"

#include <QtGlobal>

#include <initializer_list>
#include <utility>

namespace {

// The bytes a cache compares, over the caller's array without copying it.
template <typename T>
QByteArray RawBytes(const std::vector<T>& values)
{
    // The view owns nothing and is valid only while the vector lives unchanged. Equality is by
    // bytes, not by value: 0.0 and -0.0 make two arrays differ, which costs a second block but
    // never merges unlike data.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(values.data()),
                                   static_cast<int>(values.size() * sizeof(T)));
}

} // namespace

QString FormatWebGeometryInfo(const sWebGeometryCounters& counters)
{
    // Each arg call fills the lowest marker left, so the calls have to follow the marker order,
    // with the unique count ahead of the total.
    return QStringLiteral("HTML info: %1 geometries, %2/%3 triangles, %4/%5 vertices")
        .arg(counters.geometries)
        .arg(counters.uniqueTriangles)
        .arg(counters.triangles)
        .arg(counters.uniqueVertices)
        .arg(counters.vertices);
}

WebGeometryPacker::WebGeometryPacker(WebDataBlockAppender appendBlock) : m_appendBlock(std::move(appendBlock))
{
    Q_ASSERT(m_appendBlock);
}

sWebBlockCacheWork WebGeometryPacker::GetCacheWork() const
{
    sWebBlockCacheWork sum;
    // Goes over pointers so that the caches, with their stored bytes, are not copied.
    for (const WebGeometryBlockCache* cache : {&m_vertexRuns, &m_uvSets, &m_indexLists, &m_skins}) {
        const sWebBlockCacheWork& work = cache->GetWork();
        sum.lookups += work.lookups;
        sum.entriesCompared += work.entriesCompared;
        sum.bytesHashed += work.bytesHashed;
        sum.bytesCompared += work.bytesCompared;
    }
    return sum;
}

int64_t WebGeometryPacker::Append(const QByteArray& payload)
{
    return m_appendBlock(payload).offset;
}

// Looks up the whole vertex run, so positions and normals are shared together or not at all.
// Without reuse the run is neither looked up nor remembered, and it counts as unique even if its
// bytes were written before. A run of 100 vertices exported twice with reuse adds 200 to vertices
// and 100 to uniqueVertices.
void WebGeometryPacker::ExportVertices(QVariantMap& part, const std::vector<sVertex>& vertices, bool reuse)
{
    const size_t count = vertices.size();
    m_counters.vertices += static_cast<int64_t>(count);
    const QByteArray source = RawBytes(vertices);
    const WebGeometryBlockCache::Values* cached = reuse ? m_vertexRuns.Find(count, source) : nullptr;
    WebGeometryBlockCache::Values offsets{};
    if (cached) {
        offsets = *cached;
    } else {
        m_counters.uniqueVertices += static_cast<int64_t>(count);
        offsets[0] = Append(PackWebPositions(vertices.data(), count));
        offsets[1] = Append(PackWebNormals(vertices.data(), count));
        if (reuse)
            m_vertexRuns.Add(count, source, offsets);
    }
    part.insert(QStringLiteral("vertices"), static_cast<qint64>(offsets[0]));
    part.insert(QStringLiteral("normals"), static_cast<qint64>(offsets[1]));
}

// The set number only names the key and takes no part in the look-up, so the same coordinates in
// sets 0 and 1 share one block.
void WebGeometryPacker::ExportUVSet(QVariantMap& part, int set, const std::vector<glm::vec2>& coordinates, bool reuse)
{
    if (coordinates.empty())
        return;
    const size_t count = coordinates.size();
    const QByteArray source = RawBytes(coordinates);
    const WebGeometryBlockCache::Values* cached = reuse ? m_uvSets.Find(count, source) : nullptr;
    WebGeometryBlockCache::Values value{};
    if (cached) {
        value = *cached;
    } else {
        const bool quantised = IsWebUvSetQuantised(coordinates.data(), count);
        const int64_t offset = Append(PackWebUvSet(coordinates.data(), count, quantised));
        // The sign tells the player which form it reads; offset 0 could not carry it, and never occurs here.
        Q_ASSERT(!quantised || offset > 0);
        // A quantised block at offset 4096 is stored as -4096. The cache keeps the signed value,
        // so a later hit carries the form along with the place and need not repeat the
        // quantisation test.
        value[0] = quantised ? -offset : offset;
        if (reuse)
            m_uvSets.Add(count, source, value);
    }
    part.insert(QStringLiteral("tc%1").arg(set), static_cast<qint64>(value[0]));
}

// Triangles are counted on every call but unique ones only on a miss. The division drops an
// incomplete last triangle from the counts, while every index is still written.
void WebGeometryPacker::ExportIndices(QVariantMap& part, const std::vector<uint32_t>& indices)
{
    const size_t count = indices.size();
    const int64_t triangles = static_cast<int64_t>(count / 3);
    m_counters.triangles += triangles;
    const QByteArray source = RawBytes(indices);
    WebGeometryBlockCache::Values offset{};
    if (const WebGeometryBlockCache::Values* cached = m_indexLists.Find(count, source)) {
        offset = *cached;
    } else {
        m_counters.uniqueTriangles += triangles;
        offset[0] = Append(PackWebIndices(indices.data(), count));
        m_indexLists.Add(count, source, offset);
    }
    part.insert(QStringLiteral("indices"), static_cast<qint64>(offset[0]));
}

// The assertion vanishes in release builds, so the caller has to make the same test itself, as
// ExportChunk does. Indices and weights share one cache entry, keyed by the whole records.
void WebGeometryPacker::ExportSkin(QVariantMap& part, const std::vector<sVertexSkinning>& records)
{
    Q_ASSERT(WebSkinFitsJointBytes(records.data(), records.size()));
    const size_t count = records.size();
    const QByteArray source = RawBytes(records);
    WebGeometryBlockCache::Values offsets{};
    if (const WebGeometryBlockCache::Values* cached = m_skins.Find(count, source)) {
        offsets = *cached;
    } else {
        offsets[0] = Append(PackWebJointIndices(records.data(), count));
        offsets[1] = Append(PackWebJointWeights(records.data(), count));
        m_skins.Add(count, source, offsets);
    }
    part.insert(QStringLiteral("jointIndices"), static_cast<qint64>(offsets[0]));
    part.insert(QStringLiteral("jointWeights"), static_cast<qint64>(offsets[1]));
}

sWebChunkPart WebGeometryPacker::ExportChunk(const sGeometryData& chunk, const sWebChunkOptions& options)
{
    sWebChunkPart result;
    QVariantMap& part = result.part;
    ExportVertices(part, chunk.vertices, true);
    for (int set = 0; set < 3; ++set)
        ExportUVSet(part, set, chunk.uvSets[set], true);
    // Without the option, set 3 is skipped even when the chunk holds coordinates for it.
    if (options.writeLightmap)
        ExportUVSet(part, 3, chunk.uvSets[3], true);
    // Tests whether a name is present, not whether it has text: a skeleton with an empty name
    // still gets its skin written.
    if (!chunk.skin.empty() && options.skeletonName) {
        // The test comes before any skin key is inserted, so a part has either all four keys or
        // none of them. A chunk that fails it still gets its vertices, UV sets and indices.
        if (WebSkinFitsJointBytes(chunk.skin.data(), chunk.skin.size())) {
            part.insert(QStringLiteral("skelId"), *options.skeletonName);
            part.insert(QStringLiteral("gbt"), WebMatrixValues(chunk.bindMatrix));
            ExportSkin(part, chunk.skin);
        } else {
            result.skinLeftOut = true;
        }
    }
    ExportIndices(part, chunk.indices);
    return result;
}

sWebGeometryObject WebGeometryPacker::ExportGeometry(const QString& id, const QString& materialKey,
                                                     const sBoundingBox& box, const std::vector<sDrawChunk>& chunks,
                                                     const sWebChunkOptions& options)
{
    // Counts the geometry even when it has no chunks; its "data" is then an empty list.
    ++m_counters.geometries;
    sWebGeometryObject result;
    QVariantList parts;
    for (const sDrawChunk& chunk : chunks) {
        sWebChunkPart part = ExportChunk(chunk, options);
        // One chunk that left its skin out marks the whole geometry, while the other chunks keep
        // theirs.
        result.skinLeftOut = result.skinLeftOut || part.skinLeftOut;
        parts.append(part.part);
    }
    result.object = {{QStringLiteral("id"), id},
                     {QStringLiteral("material"), materialKey},
                     {QStringLiteral("bb"), WebBoxValues(box)},
                     {QStringLiteral("data"), WebGeometryData(parts)}};
    return result;
}

// Vertices go out afresh on each call, but equal index lists share one block, so many labels built
// on WebLabelIndices add only one index block.
QVariantMap WebGeometryPacker::ExportFlatPart(const std::vector<sVertex>& vertices,
                                              const std::vector<glm::vec2>& coordinates,
                                              const std::vector<uint32_t>& indices, bool reuseCoordinates)
{
    QVariantMap part;
    ExportVertices(part, vertices, false);
    ExportUVSet(part, 0, coordinates, reuseCoordinates);
    ExportIndices(part, indices);
    return part;
}

QVariantMap WebGeometryPacker::ExportQuad(const QString& id, const glm::vec2& p0, const glm::vec2& p1,
                                          const glm::vec2& uv0, const glm::vec2& uv1)
{
    const glm::vec3 normal(0.0f, 0.0f, 1.0f);
    const std::vector<sVertex> vertices = {
        {{p0.x, p1.y, 0.0f}, normal},
        {{p1.x, p1.y, 0.0f}, normal},
        {{p1.x, p0.y, 0.0f}, normal},
        {{p0.x, p0.y, 0.0f}, normal},
    };
    // Has to keep the corner order of the vertices above, since one index picks both. The corner
    // (p0.x, p1.y) takes (uv0.x, uv1.y), and so on round the rectangle.
    const std::vector<glm::vec2> coordinates = {{uv0.x, uv1.y}, {uv1.x, uv1.y}, {uv1.x, uv0.y}, {uv0.x, uv0.y}};
    return {{QStringLiteral("data"), ExportFlatPart(vertices, coordinates, WebLabelIndices(), false)},
            {QStringLiteral("id"), id}};
}

QString WebSkinLeftOutWarning(const QString& skeletonName)
{
    // A joint-index block gives each joint one byte; a higher joint would skin against the wrong one.
    return QStringLiteral("Skeleton '%1' has more than 256 joints, its skinning is left out of the web export")
        .arg(skeletonName);
}

QVariant WebGeometryData(const QVariantList& parts)
{
    if (parts.size() == 1)
        return parts.front();
    return parts;
}

const std::vector<uint32_t>& WebLabelIndices()
{
    // Built on the first call and kept for the rest of the program, so callers may hold the
    // reference.
    static const std::vector<uint32_t> indices = {0, 1, 2, 0, 2, 3};
    return indices;
}

const std::vector<uint32_t>& WebLeaderIndices()
{
    // A fan of four triangles that reaches index 5, so the part using it needs at least six
    // vertices.
    static const std::vector<uint32_t> indices = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5};
    return indices;
}
