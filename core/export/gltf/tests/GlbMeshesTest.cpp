/*
 * Checks the geometry side of the binary glTF export: splitting into primitives, index width and
 * order, shared accessors, texture coordinate sets, and the repair of unusable input. A test
 * builds geometry in memory, exports the scene, parses the result and follows the indices from
 * mesh to primitive to accessor to buffer view, down to the raw bytes. The fixture's helpers do
 * this walk, so the tests can compare numbers read back from the binary chunk with the ones they
 * put in.
 */
#include "GlbTestSupport.h"

#include "IScalarParameter.h"
#include "IVec2Parameter.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A width x height grid of distinct vertices in the plane z = 0, UVs spanning 0-1, two triangles a cell.
sGeometryData Grid(int width, int height)
{
    sGeometryData grid;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            grid.vertices.push_back({glm::vec3(float(x), float(y), 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)});
            // Both sides must be at least 2; with 1 the division would be 0 / 0 and the coordinate
            // not a number.
            grid.uvSets[0].push_back(glm::vec2(float(x) / float(width - 1), float(y) / float(height - 1)));
        }
    }
    for (int y = 0; y + 1 < height; ++y) {
        for (int x = 0; x + 1 < width; ++x) {
            const auto corner = uint32_t(y * width + x);
            const auto w = uint32_t(width);
            // In a grid 3 wide the first cell gives 0, 3, 1 and 1, 3, 4. Seen from +z, where the
            // normals point, these triangles run clockwise; the export reverses them, so they come
            // out counter-clockwise.
            for (uint32_t index : {corner, corner + w, corner + 1, corner + 1, corner + w, corner + w + 1})
                grid.indices.push_back(index);
        }
    }
    return grid;
}

// Fixture whose helpers read a parsed file by index. By default they look at the first mesh and
// its first primitive, which suits the tests that export a single small geometry.
class GlbMeshesTest : public GlbExportTest
{
protected:
    // Goes from the accessor to its buffer view and cuts that range out of the binary chunk. The
    // whole view is returned and an accessor offset isn't considered, so this relies on an
    // accessor having a view to itself.
    QByteArray AccessorBytes(const sParsedGlb& glb, int accessor)
    {
        const QVariantMap view =
            At(glb.root, "bufferViews", At(glb.root, "accessors", accessor).value("bufferView").toInt());
        return glb.bin.mid(view.value("byteOffset").toInt(), view.value("byteLength").toInt());
    }
    // Reads the bytes as 32-bit floats, so it suits float accessors but not indices. Copying with
    // memcpy avoids reading floats through a pointer that may not be aligned; glTF data is
    // little-endian, so the host must be too.
    std::vector<float> Floats(const sParsedGlb& glb, int accessor)
    {
        const QByteArray bytes = AccessorBytes(glb, accessor);
        std::vector<float> values(size_t(bytes.size()) / 4);
        std::memcpy(values.data(), bytes.constData(), values.size() * 4);
        return values;
    }
    // An index past the end of the primitives gives an empty map, because QList::value returns a
    // default value instead of failing.
    QVariantMap Primitive(const sParsedGlb& glb, int mesh = 0, int primitive = 0)
    {
        return At(glb.root, "meshes", mesh).value("primitives").toList().value(primitive).toMap();
    }
    // Returns the accessor index of an attribute of the mesh's first primitive, or -1 when it is
    // absent. The explicit default matters: a plain toInt() would give 0, which is a valid
    // accessor index.
    int Attribute(const sParsedGlb& glb, const char* name, int mesh = 0)
    {
        return Primitive(glb, mesh).value("attributes").toMap().value(QLatin1String(name), -1).toInt();
    }
    // Sets the repeat and a small picture, then returns the texture it was given.
    TextureImpl& Texture(TextureImpl& texture, const glm::vec2& repeat)
    {
        texture.GetRepeatParameter()->SetValue(repeat);
        texture.SetImage(Picture(8, 8, IImage::RGB, IImage::Byte));
        return texture;
    }
};

TEST_F(GlbMeshesTest, ALargeGeometryIsOneMeshOfSeveralPrimitivesEachWithItsOwnAccessors)
{
    // 280 x 250 is 70,000 vertices, more than the 65,536 a chunk may hold, so at least two
    // primitives are needed.
    AddMesh("Grid", Grid(280, 250));
    const sParsedGlb glb = ParseGlb(Export().glb);
    const QVariantList primitives = At(glb.root, "meshes", 0).value("primitives").toList();
    ASSERT_GE(primitives.size(), 2);
    QSet<int> positions;
    for (const QVariant& entry : primitives) {
        const QVariantMap primitive = entry.toMap();
        EXPECT_EQ(primitive.value("mode").toInt(), 4);
        const QVariantMap position =
            At(glb.root, "accessors", primitive.value("attributes").toMap().value("POSITION").toInt());
        EXPECT_LE(position.value("count").toInt(), 65536);
        positions.insert(primitive.value("attributes").toMap().value("POSITION").toInt());
        const QVariantMap indices = At(glb.root, "accessors", primitive.value("indices").toInt());
        // Only a chunk that reaches index 65,535 needs 32-bit indices.
        const bool full = indices.value("max").toList().value(0).toInt() == 65535;
        EXPECT_EQ(indices.value("componentType").toInt(), full ? 5125 : 5123);
    }
    // The set drops duplicates, so equal sizes mean that no two primitives share a position
    // accessor.
    EXPECT_EQ(positions.size(), primitives.size());
}

// Mended: index 65,535 is the primitive-restart value of 16-bit indices.
TEST_F(GlbMeshesTest, AChunkOfExactlyTheLargestSizeHasThirtyTwoBitIndices)
{
    // 256 x 256 is 65,536 vertices, numbered 0 to 65,535: the chunk is exactly full and must not
    // be split.
    AddMesh("Full", Grid(256, 256));
    const sParsedGlb glb = ParseGlb(Export().glb);
    ASSERT_EQ(At(glb.root, "meshes", 0).value("primitives").toList().size(), 1);
    const QVariantMap indices = At(glb.root, "accessors", Primitive(glb).value("indices").toInt());
    EXPECT_EQ(indices.value("componentType").toInt(), 5125);
    EXPECT_EQ(indices.value("max").toList(), QVariantList{65535});
    // Four bytes per index show that the data really is 32 bits wide, not just declared so.
    EXPECT_EQ(AccessorBytes(glb, Primitive(glb).value("indices").toInt()).size(), indices.value("count").toInt() * 4);
}

TEST_F(GlbMeshesTest, IndicesAreReversedPerTriangleAndPaddedToFourBytes)
{
    sGeometryData three;
    for (int vertex = 0; vertex < 9; ++vertex)
        three.vertices.push_back({glm::vec3(float(vertex), float(vertex % 2), 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)});
    three.indices = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    MeshNode& node = AddMesh("Three", three);
    const sExportDataGLB result = Export();
    const sParsedGlb glb = ParseGlb(result.glb);
    const int accessorIndex = Primitive(glb).value("indices").toInt();
    const QVariantMap accessor = At(glb.root, "accessors", accessorIndex);
    EXPECT_EQ(accessor.value("count").toInt(), 9);
    EXPECT_EQ(accessor.value("type").toString(), "SCALAR");
    EXPECT_EQ(accessor.value("min").toList(), QVariantList{0});
    EXPECT_EQ(accessor.value("max").toList(), QVariantList{8});
    const QVariantMap view = At(glb.root, "bufferViews", accessor.value("bufferView").toInt());
    // Nine 16-bit indices take 18 bytes. The two zero bytes that fill up to 20 follow the view and
    // are not counted in its length.
    EXPECT_EQ(view.value("byteLength").toInt(), 18);
    EXPECT_EQ(result.bin.mid(view.value("byteOffset").toInt() + 18, 2), QByteArray(2, '\0'));

    // The comparison uses the geometry's own draw chunk, which is what gets exported, and not the
    // list passed in above.
    const std::vector<uint32_t>& source = node.GetGeometryImpl(0)->GetDrawChunks().at(0).indices;
    const QByteArray bytes = AccessorBytes(glb, accessorIndex);
    for (int corner = 0; corner < 9; ++corner) {
        uint16_t written = 0;
        std::memcpy(&written, bytes.constData() + corner * 2, 2);
        // The formula mirrors the position within a triangle: corners 3, 4 and 5 read source
        // entries 5, 4 and 3.
        EXPECT_EQ(written, source[size_t(corner / 3 * 3 + 2 - corner % 3)]) << corner;
    }
}

TEST_F(GlbMeshesTest, EqualBlocksShareOneAccessorAndViewsAreAlignedWithoutStride)
{
    // Positions that equal their normals: axis-aligned unit vectors stay bit for bit through normalising.
    sGeometryData corners;
    for (const glm::vec3& axis : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)})
        corners.vertices.push_back({axis, axis});
    corners.indices = {0, 1, 2};
    AddMesh("Corners", corners);
    AddMesh("Box", MakeTestCube());
    AddMesh("Twin", MakeTestCube());
    const sParsedGlb glb = ParseGlb(Export().glb);
    // Sharing goes by content and not by role: positions and normals with the same bytes end up in
    // one accessor.
    EXPECT_EQ(Attribute(glb, "POSITION", 0), Attribute(glb, "NORMAL", 0));
    // The maps are compared whole, so attributes, indices and any material must all agree. The
    // meshes themselves are not merged, as the count of three shows.
    EXPECT_EQ(Primitive(glb, 1), Primitive(glb, 2));
    EXPECT_EQ(glb.root.value("meshes").toList().size(), 3);

    // Without a stride the data in a view is tightly packed, and offsets divisible by 4 keep the
    // four-byte values aligned.
    for (const QVariant& entry : glb.root.value("bufferViews").toList()) {
        const QVariantMap view = entry.toMap();
        EXPECT_FALSE(view.contains("byteStride"));
        EXPECT_EQ(view.value("byteOffset").toInt() % 4, 0);
        EXPECT_TRUE(view.value("target").toInt() == 34962 || view.value("target").toInt() == 34963);
    }
}

TEST_F(GlbMeshesTest, TextureTransformsMakeTheCoordinateSets)
{
    MaterialImpl& repeated = AddMaterial("Repeated");
    // This material has a single transform, so it can be worked into the coordinates of one set.
    // The second material uses repeats 1 and 3, which no single set can serve.
    Texture(repeated.GetLayerImpl(0)->DiffuseColor().GetTextureImpl(), glm::vec2(2.0f));
    AddMesh("Repeated", MakeTestCube(), &repeated);
    MaterialImpl& two = AddMaterial("Two transforms");
    MaterialLayerImpl& layer = *two.GetLayerImpl(0);
    Texture(layer.DiffuseColor().GetTextureImpl(), glm::vec2(1.0f));
    layer.GetEmissiveEnabledParameter()->SetValue(true);
    Texture(dynamic_cast<TextureImpl&>(*layer.GetEmissiveColorParameter()->GetTexture()), glm::vec2(3.0f));
    AddMesh("Two", MakeTestCube(), &two);

    const sParsedGlb glb = ParseGlb(Export().glb);
    const QVariantMap coordinates = At(glb.root, "accessors", Attribute(glb, "TEXCOORD_0", 0));
    // The repeat scales about the centre 0.5: 0 becomes (0 - 0.5) * 2 + 0.5 = -0.5, and 1 becomes
    // 1.5.
    ExpectNumbers(coordinates.value("min"), {-0.5, -0.5});
    ExpectNumbers(coordinates.value("max"), {1.5, 1.5});
    EXPECT_EQ(Attribute(glb, "TEXCOORD_1", 0), -1);
    // UV (0, 0) lands at (-0.5, 1.5).
    const std::vector<float> values = Floats(glb, Attribute(glb, "TEXCOORD_0", 0));
    bool foundOrigin = false;
    // V is flipped after scaling, so 0 goes to -0.5 and then to 1 - (-0.5) = 1.5. These values are
    // exact in binary, which allows comparison with ==.
    for (size_t vertex = 0; vertex + 1 < values.size(); vertex += 2)
        foundOrigin = foundOrigin || (values[vertex] == -0.5f && values[vertex + 1] == 1.5f);
    EXPECT_TRUE(foundOrigin);

    EXPECT_NE(Attribute(glb, "TEXCOORD_1", 1), -1);
    const QVariantMap material = At(glb.root, "materials", Primitive(glb, 1).value("material").toInt());
    // The texCoord numbers must match the attribute names: diffuse reads TEXCOORD_0 and emissive
    // TEXCOORD_1.
    EXPECT_EQ(material.value("pbrMetallicRoughness").toMap().value("baseColorTexture").toMap().value("texCoord"), 0);
    EXPECT_EQ(material.value("emissiveTexture").toMap().value("texCoord"), 1);
}

// Mended: a textured material needs coordinates, a bump texture tangents, and normals unit length.
TEST_F(GlbMeshesTest, MissingCoordinatesBrokenNormalsAndBumpMapsAreMadeValid)
{
    MaterialImpl& bumpy = AddMaterial("Bumpy");
    MaterialLayerImpl& layer = *bumpy.GetLayerImpl(0);
    Texture(layer.Bump().GetTextureImpl(), glm::vec2(1.0f));
    layer.GetBumpParameter()->SetValue(0.5f);
    sGeometryData cube = MakeTestCube();
    // The coordinates are removed, one normal becomes zero, and three more get length 3, so that a
    // single export has to mend each kind of damage.
    cube.uvSets[0].clear();
    cube.vertices[0].normal = glm::vec3(0.0f);
    for (size_t vertex = 1; vertex < 4; ++vertex)
        cube.vertices[vertex].normal *= 3.0f;
    AddMesh("Bumpy", cube, &bumpy);

    const sParsedGlb glb = ParseGlb(Export().glb);
    ASSERT_NE(Attribute(glb, "TEXCOORD_0"), -1);
    const std::vector<float> coordinates = Floats(glb, Attribute(glb, "TEXCOORD_0"));
    // With no source coordinates, the vertices get one common value; which value it is stays open.
    for (size_t value = 0; value + 1 < coordinates.size(); value += 2) {
        EXPECT_EQ(coordinates[value], coordinates[0]);
        EXPECT_EQ(coordinates[value + 1], coordinates[1]);
    }
    const std::vector<float> normals = Floats(glb, Attribute(glb, "NORMAL"));
    int zUp = 0;
    for (size_t value = 0; value + 2 < normals.size(); value += 3) {
        const glm::vec3 n(normals[value], normals[value + 1], normals[value + 2]);
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-6f);
        // A zero normal has no direction to normalise, so the up vector (0, 0, 1) is expected in
        // its place.
        zUp += n == glm::vec3(0.0f, 0.0f, 1.0f) ? 1 : 0;
    }
    EXPECT_GE(zUp, 1);

    ASSERT_NE(Attribute(glb, "TANGENT"), -1);
    const QVariantMap tangentAccessor = At(glb.root, "accessors", Attribute(glb, "TANGENT"));
    EXPECT_EQ(tangentAccessor.value("type").toString(), "VEC4");
    const std::vector<float> tangents = Floats(glb, Attribute(glb, "TANGENT"));
    ASSERT_EQ(tangents.size() / 4, normals.size() / 3);
    // Constant coordinates have no gradient to derive a tangent from, yet each vertex still needs
    // a unit tangent perpendicular to its normal. The fourth component gives the sign of the
    // bitangent, cross(normal, tangent) * w, so it must be 1 or -1.
    for (size_t vertex = 0; vertex < tangents.size() / 4; ++vertex) {
        const glm::vec3 t(tangents[vertex * 4], tangents[vertex * 4 + 1], tangents[vertex * 4 + 2]);
        const glm::vec3 n(normals[vertex * 3], normals[vertex * 3 + 1], normals[vertex * 3 + 2]);
        EXPECT_NEAR(glm::length(t), 1.0f, 1e-5f) << vertex;
        EXPECT_NEAR(glm::dot(t, n), 0.0f, 1e-5f) << vertex;
        EXPECT_EQ(std::abs(tangents[vertex * 4 + 3]), 1.0f) << vertex;
    }
    const QVariantMap normalTexture = At(glb.root, "materials", 0).value("normalTexture").toMap();
    // The bump amount of 0.5 set above becomes the scale of the normal texture.
    EXPECT_DOUBLE_EQ(normalTexture.value("scale").toDouble(), 0.5);
}

TEST_F(GlbMeshesTest, NonFiniteValuesAndEmptyChunksGiveOneWarningAndNoEmptyAccessor)
{
    MaterialImpl& textured = AddMaterial("Textured");
    Texture(textured.GetLayerImpl(0)->DiffuseColor().GetTextureImpl(), glm::vec2(1.0f));
    sGeometryData cube = MakeTestCube();
    // The geometry zeroes a broken texture coordinate itself; a broken position reaches the export.
    cube.uvSets[0][0].x = std::numeric_limits<float>::quiet_NaN();
    cube.vertices[1].position.y = std::numeric_limits<float>::infinity();
    MeshNode& node = AddMesh("Broken", cube, &textured);
    // This second geometry has vertices but no indices, so it yields nothing to draw. It must be
    // left out, which is why one primitive is expected although the node holds two geometries.
    IGeometry* bare = node.AddGeometry(&textured);
    bare->SetVertices(cube.vertices);
    LogCapture log;
    const sParsedGlb glb = ParseGlb(Export().glb);
    // The count covers the whole export, so neither the broken vertex nor the geometry without
    // indices may add a warning of its own.
    EXPECT_EQ(log.Captured().filter("WARNING").size(), 1) << log.Captured().join("\n").toStdString();
    EXPECT_TRUE(log.Captured().contains("WARNING Non-finite values were written as 0 in the glTF export"));
    EXPECT_EQ(At(glb.root, "meshes", 0).value("primitives").toList().size(), 1);
    for (const QVariant& accessor : glb.root.value("accessors").toList())
        EXPECT_GT(accessor.toMap().value("count").toInt(), 0);
    for (const char* attribute : {"POSITION", "TEXCOORD_0"}) {
        for (const float value : Floats(glb, Attribute(glb, attribute)))
            EXPECT_TRUE(std::isfinite(value)) << attribute;
    }
}

} // namespace
