#pragma once

#include "export/web/WebDataBlob.h"
#include "export/web/WebGeometryBlockCache.h"

#include "SceneTypes.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct sDrawChunk;
struct sGeometryData;

// What the driver logs once every geometry is written.
struct sWebGeometryCounters
{
    int64_t geometries = 0;
    int64_t vertices = 0;
    int64_t uniqueVertices = 0; // written in a block of their own, not shared
    int64_t triangles = 0;
    int64_t uniqueTriangles = 0;
};

// "HTML info: G geometries, U/T triangles, U/T vertices".
QString FormatWebGeometryInfo(const sWebGeometryCounters& counters);

// How one draw chunk is written.
struct sWebChunkOptions
{
    // Writes UV set 3 as "tc3": the export asked for the lightmap and the mesh node uses it.
    bool writeLightmap = false;
    // The name of the skeleton the geometry is bound to (possibly empty); none leaves the skin out.
    std::optional<QString> skeletonName;
};

// One chunk's part object and whether a skin it had was left out because a joint index does not fit a byte (the
// part then draws in its bind pose; the driver warns once per skeleton).
struct sWebChunkPart
{
    QVariantMap part;
    bool skinLeftOut = false;
};

// A geometry object and whether any of its parts left its skin out (sWebChunkPart).
struct sWebGeometryObject
{
    QVariantMap object;
    bool skinLeftOut = false;
};

// Writes geometry blocks through an appender and builds the part objects that name them. Equal arrays of one kind
// (vertex runs, UV sets, index lists, skin lists) are written once when reuse is asked for; index lists and skins
// always reuse. One packer serves one export; it is not thread-safe.
class WebGeometryPacker
{
public:
    explicit WebGeometryPacker(WebDataBlockAppender appendBlock);

    // "vertices" and "normals".
    void ExportVertices(QVariantMap& part, const std::vector<sVertex>& vertices, bool reuse);
    // "tc<set>": the block's offset, or its negative for a quantised block (never at offset 0: a part's positions
    // are written first). An empty set writes nothing.
    void ExportUVSet(QVariantMap& part, int set, const std::vector<glm::vec2>& coordinates, bool reuse);
    // "indices"; the indices must lie below 65536.
    void ExportIndices(QVariantMap& part, const std::vector<uint32_t>& indices);
    // "jointIndices" and "jointWeights"; every joint index must lie in 0 to 255 (WebSkinFitsJointBytes).
    void ExportSkin(QVariantMap& part, const std::vector<sVertexSkinning>& records);

    // The part object of one draw chunk: vertices and UV sets 0 to 2 with reuse, set 3 under the option, the skin
    // keys ("skelId", "gbt", "jointIndices", "jointWeights") when the chunk has skin records and the geometry a
    // skeleton, then the indices.
    sWebChunkPart ExportChunk(const sGeometryData& chunk, const sWebChunkOptions& options);
    // The geometry object {"id", "material", "bb", "data"} over the geometry's draw chunks, one part each; counts
    // the geometry. "data" is the part itself for one chunk, else the list of parts.
    sWebGeometryObject ExportGeometry(const QString& id, const QString& materialKey, const sBoundingBox& box,
                                      const std::vector<sDrawChunk>& chunks, const sWebChunkOptions& options);
    // A flat part (picture and note quads, callout labels and leader lines): vertices without reuse, UV set 0
    // with or without it, then the indices.
    QVariantMap ExportFlatPart(const std::vector<sVertex>& vertices, const std::vector<glm::vec2>& coordinates,
                               const std::vector<uint32_t>& indices, bool reuseCoordinates);
    // The quad object {"data", "id"} of the rectangle p0-p1 at z = 0 facing +z, mapped to uv0-uv1; its corners
    // run (p0.x, p1.y), p1, (p1.x, p0.y), p0, as two triangles 0 1 2 and 0 2 3.
    QVariantMap ExportQuad(const QString& id, const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& uv0,
                           const glm::vec2& uv1);

    const sWebGeometryCounters& GetCounters() const { return m_counters; }
    // The work of the four caches together (for tests).
    sWebBlockCacheWork GetCacheWork() const;

private:
    int64_t Append(const QByteArray& payload);

    WebDataBlockAppender m_appendBlock;
    WebGeometryBlockCache m_vertexRuns;
    WebGeometryBlockCache m_uvSets;
    WebGeometryBlockCache m_indexLists;
    WebGeometryBlockCache m_skins;
    sWebGeometryCounters m_counters;
};

// The warning the driver logs once per skeleton whose skin a part left out.
QString WebSkinLeftOutWarning(const QString& skeletonName);

// A geometry's "data": the one part object itself, else the list of parts (empty without chunks).
QVariant WebGeometryData(const QVariantList& parts);

// The index lists of a callout's label (two triangles) and leader line (four triangles around vertex 0).
const std::vector<uint32_t>& WebLabelIndices();
const std::vector<uint32_t>& WebLeaderIndices();
