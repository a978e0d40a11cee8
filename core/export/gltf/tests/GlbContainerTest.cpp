/*
 * Checks the exported container from the outside: tests build a small scene, export it through the
 * fixture and parse the bytes back with ParseGlb. The parsed chunks are compared with the separate
 * results of the same export, such as bin, gltfJson and the byte counts, so the binary and text
 * forms must agree. Further tests cover an empty scene, repeated exports and the log lines.
 */
#include "GlbTestSupport.h"

#include "IImageManager.h"

#include <QJsonDocument>

namespace {

TEST(GlbPadding, PadsToFourBytesWithTheFill)
{
    struct sCase
    {
        int length;
        int padded;
    };
    // Lengths 0 and 4 are already multiples of four and must stay as they are; 5 needs three fill
    // bytes, 6 two and 7 one.
    for (const sCase c : {sCase{0, 0}, sCase{1, 4}, sCase{4, 4}, sCase{5, 8}, sCase{6, 8}, sCase{7, 8}}) {
        SCOPED_TRACE(c.length);
        QByteArray bytes(c.length, 'a');
        PadToFourBytes(bytes, ' ');
        EXPECT_EQ(bytes, QByteArray(c.length, 'a') + QByteArray(c.padded - c.length, ' '));
    }
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class GlbContainerTest : public GlbExportTest
{
};

TEST_F(GlbContainerTest, TheContainerHoldsTheJsonAndTheBinaryChunk)
{
    AddMesh(QStringLiteral("Box"), MakeTestCube());
    const sExportDataGLB result = Export();
    const sParsedGlb glb = ParseGlb(result.glb);
    EXPECT_EQ(glb.magic, 0x46546C67u);
    EXPECT_EQ(glb.version, 2u);
    EXPECT_EQ(glb.jsonType, 0x4E4F534Au);
    ASSERT_TRUE(glb.hasBin);
    EXPECT_EQ(glb.binType, 0x004E4942u);
    EXPECT_EQ(qint64(glb.total), result.glb.size());
    // 28 is the 12-byte file header plus an 8-byte header for each of the two chunks.
    EXPECT_EQ(glb.total, glb.jsonBytes + glb.binBytes + 28);
    EXPECT_EQ(glb.jsonBytes % 4, 0u);
    EXPECT_EQ(glb.binBytes % 4, 0u);
    EXPECT_EQ(glb.bin, result.bin);
    // Textures and geometry together must account for the whole binary data, with no bytes left
    // uncounted.
    EXPECT_EQ(result.textureBytes + result.geometryBytes, result.bin.size());
    // The JSON text is compact, padded with spaces only.
    EXPECT_EQ(glb.json.trimmed(), QJsonDocument::fromVariant(glb.root).toJson(QJsonDocument::Compact));

    EXPECT_EQ(glb.root.value("asset").toMap(),
              (QVariantMap{{"generator", "Mivo 3.0.0 [ https://www.mivo.example ]"}, {"version", "2.0"}}));
    EXPECT_EQ(glb.root.value("scene").toInt(), 0);
    // The scene lists node 0 alone, the root; the other nodes are reached through children.
    EXPECT_EQ(glb.root.value("scenes").toList(), (QVariantList{QVariantMap{{"nodes", QVariantList{0}}}}));
    EXPECT_EQ(glb.root.value("buffers").toList(), (QVariantList{QVariantMap{{"byteLength", result.bin.size()}}}));
    // QVariantMap keeps its keys sorted, so accessors comes first whatever order the exporter
    // inserted them in.
    EXPECT_TRUE(glb.json.startsWith("{\"accessors\":")) << glb.json.left(40).constData();
}

TEST_F(GlbContainerTest, TheIndentedJsonNamesTheBinaryFileWithSpacesKept)
{
    AddMesh(QStringLiteral("Box"), MakeTestCube());
    const sExportDataGLB result = Export(Named(QStringLiteral("my scene")));
    const QVariantMap glbRoot = ParseGlb(result.glb).root;
    // Starts from the JSON inside the container and replaces only buffers, so a difference
    // anywhere else between the two forms fails the comparison.
    QVariantMap expected = glbRoot;
    expected.insert("buffers", QVariantList{QVariantMap{{"byteLength", result.bin.size()},
                                                        {"uri", QStringLiteral("my scene.bin")}}});
    EXPECT_EQ(result.gltfJson, QJsonDocument::fromVariant(expected).toJson(QJsonDocument::Indented));
    EXPECT_TRUE(result.gltfJson.contains("\n    \"asset\": {\n        \"generator\""));
}

// Mended: no empty arrays and no BIN chunk of no bytes, which glTF refuses.
TEST_F(GlbContainerTest, AnEmptySceneHasOnlyTheRootTheCameraAndNoBinaryChunk)
{
    const sExportDataGLB result = Export();
    const sParsedGlb glb = ParseGlb(result.glb);
    EXPECT_FALSE(glb.hasBin);
    EXPECT_EQ(qint64(glb.total), result.glb.size());
    // Without a binary chunk only the 12-byte file header and one 8-byte chunk header remain,
    // hence 20.
    EXPECT_EQ(glb.total, glb.jsonBytes + 20);
    // The two nodes are the root and the one that holds the camera.
    EXPECT_EQ(glb.root.value("nodes").toList().size(), 2);
    EXPECT_EQ(glb.root.value("cameras").toList().size(), 1);
    for (const char* key :
         {"meshes", "materials", "accessors", "bufferViews", "buffers", "textures", "samplers", "images"})
        EXPECT_FALSE(glb.root.contains(QLatin1String(key))) << key;
    EXPECT_TRUE(result.bin.isEmpty());
    EXPECT_EQ(result.textureBytes + result.geometryBytes, 0);
    // The separate JSON must not name a binary file either, since there are no bytes to put in it.
    EXPECT_FALSE(QJsonDocument::fromJson(result.gltfJson).toVariant().toMap().contains("buffers"));
}

TEST_F(GlbContainerTest, TwoExportsOfOneDocumentGiveTheSameBytes)
{
    MaterialImpl& material = AddMaterial(QStringLiteral("Textured"));
    // A texture makes the comparison cover picture encoding as well as geometry.
    material.GetLayerImpl(0)->DiffuseColor().GetTextureImpl().SetImage(Picture(64, 32, IImage::RGB, IImage::Byte,
                                                                               QStringLiteral("a.png")));
    AddMesh(QStringLiteral("Box"), MakeTestCube(), &material);
    // One exporter runs twice on purpose: nodes or buffers left over from the first run would
    // shift the indices and change the second result.
    GLBExporter exporter;
    const sExportDataGLB first = exporter.Export(&GetScene(), nullptr, Named("scene"));
    const sExportDataGLB second = exporter.Export(&GetScene(), nullptr, Named("scene"));
    EXPECT_EQ(first.glb, second.glb);
    EXPECT_EQ(first.gltfJson, second.gltfJson);
    // An export through the fixture must match too, so the bytes do not depend on this exporter
    // object.
    EXPECT_EQ(Export().glb, first.glb);
    EXPECT_GT(first.textureBytes, 0);
    EXPECT_EQ(first.textureBytes + first.geometryBytes, first.bin.size());
}

TEST_F(GlbContainerTest, TheLogSaysWhatWasWrittenAndWhatWasShared)
{
    // Both meshes have equal cubes of 12 triangles and 24 vertices. The log is expected to give 12
    // of 24 triangles and 24 of 48 vertices, as the second cube shares the first one's data, while
    // both geometries are counted.
    AddMesh(QStringLiteral("One"), MakeTestCube());
    AddMesh(QStringLiteral("Two"), MakeTestCube());
    LogCapture log;
    const sExportDataGLB result = Export();
    const QString dashes(64, QLatin1Char('-'));
    // Used for two of the lines: with no textures, the total equals the geometry size.
    const QString geometry = QString::number(result.geometryBytes);
    const QStringList expected = {
        "INFO " + dashes,
        "INFO GLB info: 2 geometries, 12/24 triangles, 24/48 vertices",
        "INFO Geometries data size: " + geometry,
        "INFO Textures data size: 0",
        "INFO Total binary data size: " + geometry,
        "INFO " + dashes,
        "INFO File size: " + QString::number(result.glb.size()),
    };
    QStringList lines = log.Captured();
    // Material lines and mesh optimization lines are dropped, wherever they stand. What is left
    // must match in content, number and order.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString& line) {
                                   return line.contains(" metallicFactor=") ||
                                          line.startsWith("INFO Mesh optimization");
                               }),
                lines.end());
    EXPECT_EQ(lines, expected);
}

} // namespace
