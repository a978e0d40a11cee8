/*
 * Checks that skeletons and geometries survive a trip through their chunks, and that damaged
 * chunks are refused with the right text. Bytes come either from the real writers through Written,
 * or by hand from Chunk, StringBytes, FloatBytes and StreamChunk where a fault or an exact layout
 * is needed. sPass then runs them through ReadSkeleton and ReadGeometry, once without a scene to
 * check and once with one to load, and sDocument gives the scene, mesh and nodes to load into. The
 * reading context carries skeletons by name from one chunk to the next, so a skeleton has to come
 * before the geometries skinned to it.
 */
#include "SceneFileTestBytes.h"

#include "app/scenefile/chunks/GeometryChunks.h"
#include "app/scenefile/SceneChunkReader.h"
#include "app/scenefile/SceneChunkWriter.h"
#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/SceneFileWriting.h"
#include "materials/MaterialRenderState.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"
#include "scene/animation/SkeletalAnimation.h"
#include "scene/animation/Skeleton.h"

#include "GlmPrinters.h"
#include "LogCapture.h"
#include "MeshTestScene.h"
#include "QtPrinters.h"
#include "TestDocument.h"

#include "IMaterialManager.h"

#include <QBuffer>
#include <QFile>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Runs the given writer over an in-memory buffer and returns the bytes. The count of open chunks
// has to be back at zero, since a BeginChunk without its EndChunk would leave bytes that no reader
// can walk. A failed count marks the test but still returns the bytes.
template <typename TWrite>
QByteArray Written(TWrite write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SceneChunkWriter writer(&buffer);
    sSceneWriting writing(writer);
    write(writing);
    EXPECT_EQ(writer.GetOpenChunkCount(), 0);
    return buffer.data();
}

// One pass over top-level skeleton and geometry chunks, as the loader runs it: the check pass without a scene
// (its noted streams inflated at the end), the reading with one. Each skeleton goes to the next of the skeleton nodes.
struct sPass
{
    sPass(const QByteArray& bytes, Scene* scene) : in(bytes), reading(in)
    {
        // The scene pointer alone chooses the pass: null means check, anything else means apply.
        // Other settings of the reading, such as fullLoad, version and defaultMaterial, are set by
        // the tests between construction and Run.
        reading.apply = scene != nullptr;
        reading.scene = scene;
    }

    // The error text, empty when the chunks pass.
    QString Run(const std::vector<Node*>& skeletonNodes = {}, MeshNode* mesh = nullptr)
    {
        // Skeleton chunks take the nodes in file order: the first gets skeletonNodes[0], the
        // second skeletonNodes[1]. Once the nodes run out, as in a check pass that is given none,
        // ReadSkeleton gets a null node.
        size_t nextNode = 0;
        try {
            while (in.IsInsideChunk()) {
                const quint32 id = in.OpenChunk();
                if (id == SceneChunk::Skeleton)
                    ReadSkeleton(reading, nextNode < skeletonNodes.size() ? skeletonNodes[nextNode++] : nullptr);
                else if (id == SceneChunk::Geometry)
                    ReadGeometry(reading, mesh);
                // Closed for ids that match neither branch too, so an unknown chunk is stepped
                // over and the loop goes on with the next one.
                in.CloseChunk();
            }
            // Stays inside the try and after the loop: the streams are noted while the chunks are
            // read, and a stream that fails to inflate has to come back as error text like any
            // other fault.
            if (!reading.apply)
                CheckNotedStreams(reading);
        } catch (const SceneLoaderException& error) {
            // The throw leaves the loop with a chunk still open, so a pass that failed cannot be
            // run again; the tests build a new sPass for each run.
            return error.GetErrorText();
        }
        return QString();
    }

    // Declared before reading, which is constructed from it: members are initialized in the order
    // of their declaration, not in that of the initializer list.
    SceneChunkReader in;
    sSceneReading reading;
};

// A fresh document with one mesh node under its root. The tests use one for the source and another
// for the target, so nothing read can be mistaken for what was written.
struct sDocument
{
    sDocument() : scene(document.GetSceneImpl()) { mesh = AddMeshNode(scene.GetRoot(), "mesh"); }

    // Adds a plain element node under the root, to carry a skeleton.
    Node* AddNode(const char* name)
    {
        return static_cast<Node*>(scene.GetRoot().CreateChildNode(QString::fromLatin1(name), SceneElementNode, true));
    }

    // Has to stay ahead of scene, which is bound to a part of this document during construction
    // and is valid only as long as the document lives.
    TestDocument document;
    Scene& scene;
    MeshNode* mesh = nullptr;
};

// Bits, so that signed zeros, subnormals and NaN payloads count.
template <typename T>
bool SameBytes(const std::vector<T>& expected, const std::vector<T>& actual)
{
    // The sizes are compared first, so memcmp never runs past the shorter vector. Empty vectors
    // skip it, as their data() may be null, which memcmp does not allow even for a length of 0. T
    // must have no padding, since padding bytes would be compared as well.
    return expected.size() == actual.size() &&
           (expected.empty() || std::memcmp(expected.data(), actual.data(), expected.size() * sizeof(T)) == 0);
}

// Compares the key times as one block, then the values key by key, as each key holds its own
// vector with one value per joint. The number of value vectors is checked apart from the times, so
// the loop can index both sides.
template <typename T>
bool SameTrack(const SkeletalAnimation::sTrack<T>& expected, const SkeletalAnimation::sTrack<T>& actual)
{
    if (!SameBytes(expected.times, actual.times) || expected.values.size() != actual.values.size())
        return false;
    for (size_t key = 0; key < expected.values.size(); ++key) {
        if (!SameBytes(expected.values[key], actual.values[key]))
            return false;
    }
    return true;
}

// Lists the ids of the direct subchunks of the first chunk, in file order. The chunk's own fields
// carry no id and have to be skipped first, or their bytes would be taken for a subchunk header.
// Closing a subchunk right after opening it passes over its content.
std::vector<quint32> SubchunkIds(const QByteArray& chunk)
{
    SceneChunkReader in(chunk);
    in.OpenChunk();
    in.SkipToSubchunks();
    std::vector<quint32> ids;
    while (in.IsInsideChunk()) {
        ids.push_back(in.OpenChunk());
        in.CloseChunk();
    }
    return ids;
}

// Vertices whose floats a lossy path would change, the highest index, and four distinct UV sets.
Geometry* AddSampleGeometry(MeshNode& mesh, size_t vertexCount)
{
    // Needs at least three vertices, as the indices below name vertex 2 whatever the count.
    auto* geometry = static_cast<Geometry*>(mesh.AddGeometry(nullptr));
    std::vector<sVertex> vertices(vertexCount);
    for (size_t i = 0; i < vertexCount; ++i) {
        const float f = float(i);
        // Multiples of 0.1 and reciprocals have no exact binary form, so rounding or a detour
        // through text would show in the bits. The 3 added to f keeps the divisor away from zero
        // at the first vertex.
        vertices[i] = {glm::vec3(f * 0.1f, -f, 1.0f / (f + 3.0f)), glm::normalize(glm::vec3(1.0f, f, 2.0f))};
    }
    // The extremes in one vertex: a negative zero, the smallest subnormal and the largest finite
    // float. All three are finite, so they have to pass the check that refuses infinite positions.
    vertices[1].position =
        glm::vec3(-0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max());
    geometry->SetVertices(vertices);
    // For 65,535 vertices this is 65,534, for 65,536 it is 65,535. Both still fit 16 bits, so the
    // switch to the 32-bit chunk follows the vertex count and not the highest index used.
    const auto last = uint32_t(vertexCount - 1);
    geometry->SetIndices({0, 1, last, last, last - 1, 2});
    for (int set = 0; set < 4; ++set) {
        // The set number shifts both coordinates, so sets that were swapped would not compare
        // equal: vertex 7 is (1, 0) in set 0 and (3, -2) in set 2. In set 0 the second coordinate
        // is a negative zero.
        std::vector<glm::vec2> uvs(vertexCount);
        for (size_t i = 0; i < vertexCount; ++i)
            uvs[i] = glm::vec2(float(i) / 7.0f + float(set), -float(set));
        geometry->SetUVSet(set, uvs);
    }
    geometry->SetId(QStringLiteral("sample-geometry"));
    return geometry;
}

// A string as the chunks hold it: a 16-bit byte count, then the bytes without a terminator. "rig"
// gives the count 3 and three bytes, and the empty string just a count of 0.
QByteArray StringBytes(const char* text)
{
    return Uint16Bytes(quint16(std::strlen(text))) + QByteArray(text);
}

// Packs each float by its bit pattern, through the same Uint32Bytes as the integer fields. Copying
// the bits keeps infinities and signed zeros as they are, where a conversion to an integer would
// change the value.
QByteArray FloatBytes(std::initializer_list<float> values)
{
    QByteArray bytes;
    for (const float value : values) {
        quint32 bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        bytes += Uint32Bytes(bits);
    }
    return bytes;
}

// Own fields without an id: flags 0, V, I, material name.
QByteArray GeometryChunk(quint32 vertexCount, quint32 indexCount, const QByteArray& subchunks,
                         const char* material = "")
{
    // Both counts are stated apart from the streams and nothing here compares them, so a test can
    // declare counts that its streams do not meet.
    return Chunk(SceneChunk::Geometry,
                 Uint32Bytes(0) + Uint32Bytes(vertexCount) + Uint32Bytes(indexCount) + StringBytes(material),
                 subchunks);
}

// The length that qCompress puts in front of its data: four bytes, big-endian whatever the
// machine. 48 becomes 00 00 00 30 in hex. Used in front of bytes that are no zlib stream.
QByteArray DeclaredLength(quint32 byteCount)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(byteCount, bytes.data());
    return bytes;
}

// A stream of the packed bytes; a declared length, when given, replaces the true one.
QByteArray StreamChunk(quint32 id, const QByteArray& packed, qint64 declaredBytes = -1)
{
    // Level -1 is zlib's default. The result starts with the four-byte uncompressed length, and
    // only these bytes are overwritten below, so the zlib data stays intact and inflates to its
    // true size whatever length is declared.
    QByteArray stream = qCompress(packed, -1);
    if (declaredBytes >= 0)
        qToBigEndian(quint32(declaredBytes), stream.data());
    return Chunk(id, stream);
}

// Each joint is named by its whole path from the root joint, parents before children. Valid joint
// indices for a skin are therefore 0 to 2.
const std::vector<std::string> RigJoints = {"hip", "hip/knee", "hip/knee/foot"};

// Gives each joint its own matrices, so that neither swapped joints nor swapped bind and rest
// matrices go unnoticed. Joint 1 gets a bind translation of (0.1, 1/3, 0.25) and a rest rotation
// of 0.6 radians about x.
Skeleton* AddRig(Node& node)
{
    std::vector<glm::mat4> bind;
    std::vector<glm::mat4> rest;
    for (size_t joint = 0; joint < RigJoints.size(); ++joint) {
        bind.push_back(glm::translate(glm::mat4(1.0f), glm::vec3(0.1f, float(joint) / 3.0f, 0.25f)));
        rest.push_back(glm::rotate(glm::mat4(1.0f), 0.3f * float(joint + 1), glm::vec3(1.0f, 0.0f, 0.0f)));
    }
    return static_cast<Skeleton*>(node.CreateSkeleton("rig", RigJoints, bind, rest));
}

} // namespace

// Writes the sample geometry on both sides of the index width limit, then reads it back three
// ways: as a check, as a full load and as an import. The order of the subchunks is pinned too, not
// just their content.
TEST(GeometryChunks, RoundTripKeepsEveryStreamBitExact)
{
    // 16-bit indices up to 65,535 vertices, 32-bit ones above.
    const struct
    {
        size_t vertexCount;
        quint32 indexChunk;
    } rows[] = {{65535, SceneChunk::GeometryIndices16}, {65536, SceneChunk::GeometryIndices32}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.vertexCount);
        sDocument source;
        Geometry& written = *AddSampleGeometry(*source.mesh, row.vertexCount);
        int writtenCount = 0;
        const QByteArray bytes = Written([&](sSceneWriting& writing) {
            // Counts the writer's report, which has to come exactly once for a geometry however
            // many streams it has.
            writing.onGeometryWritten = [&writtenCount] { ++writtenCount; };
            WriteGeometry(writing, written);
        });
        EXPECT_EQ(writtenCount, 1);
        const std::vector<quint32> expectedIds = {
            SceneChunk::GeometryPositions, SceneChunk::GeometryNormals,    row.indexChunk,
            SceneChunk::GeometryUVSet0,    SceneChunk::GeometryUVSet0 + 1, SceneChunk::GeometryUVSet0 + 2,
            SceneChunk::GeometryUVSet0 + 3};
        EXPECT_EQ(SubchunkIds(bytes), expectedIds);
        EXPECT_EQ(sPass(bytes, nullptr).Run(), QString());

        // The same bytes are read into a new document each time; the two rounds differ only in
        // fullLoad, which has to be set before Run.
        for (const bool fullLoad : {true, false}) {
            SCOPED_TRACE(fullLoad ? "full load" : "import");
            sDocument target;
            sPass load(bytes, &target.scene);
            load.reading.fullLoad = fullLoad;
            ASSERT_EQ(load.Run({}, target.mesh), QString());
            ASSERT_EQ(target.mesh->GetGeometryCount(), 1u);
            Geometry& read = *target.mesh->GetGeometryImpl(0);
            EXPECT_TRUE(SameBytes(written.Vertices(), read.Vertices()));
            EXPECT_EQ(read.Indices(), written.Indices());
            for (int set = 0; set < 3; ++set)
                EXPECT_TRUE(SameBytes(written.UvSet(set), read.UvSet(set))) << set;
            // The lightmap coordinates and the id belong to the scene the geometry was saved in.
            EXPECT_EQ(read.UvSet(3).empty(), !fullLoad);
            // Compared only here, since an import leaves set 3 empty and the line above has
            // already checked that.
            if (fullLoad) {
                EXPECT_TRUE(SameBytes(written.UvSet(3), read.UvSet(3)));
            }
            // Both sides are booleans, so this checks two things: a full load has to bring the id
            // back, and an import must not.
            EXPECT_EQ(read.GetId() == QStringLiteral("sample-geometry"), fullLoad);
        }
    }
}

// Two skeletons and two geometries go through one pass, so a binding to whichever skeleton came
// first or last would fail for one of the geometries. Keys, joints and matrices are compared by
// their bits.
TEST(GeometryChunks, SkinnedGeometriesComeBackBoundToTheirSkeletons)
{
    sDocument source;
    Skeleton* rig = AddRig(*source.AddNode("armature"));
    ISkeletalAnimation* walk = rig->AddAnimation({"hip", "hip/knee/foot"});
    // A key takes one value for each joint of the animation, here two for the hip and the foot;
    // the knee is left out. 1e-38 lies below the smallest normal float, so it survives only if
    // subnormals are kept.
    walk->AddTranslationKey(0.0f, {glm::vec3(1.0f, 2.0f, 3.0f), glm::vec3(-0.0f, 0.5f, 1e-38f)});
    walk->AddTranslationKey(0.5f, {glm::vec3(4.0f, 5.0f, 6.0f), glm::vec3(7.0f, 8.0f, 9.0f)});
    walk->AddRotationKey(0.25f, {glm::quat(0.9f, 0.1f, 0.2f, 0.3f), glm::quat(0.6f, -0.4f, 0.5f, -0.7f)});
    walk->AddScaleKey(1.0f, {glm::vec3(1.5f), glm::vec3(0.5f, 2.0f, 1.0f)});
    // Joints the skeleton lacks are kept too.
    ISkeletalAnimation* wave = rig->AddAnimation({"hip/knee", "tail"});
    wave->AddRotationKey(2.0f, {glm::quat(0.0f, 1.0f, 0.0f, 0.0f), glm::quat(0.5f, 0.5f, 0.5f, 0.5f)});
    auto* propRig = static_cast<Skeleton*>(
        source.AddNode("prop")->CreateSkeleton("prop-rig", {"root"}, {glm::mat4(2.0f)}, {glm::mat4(1.0f)}));

    Geometry* body = AddQuad(*source.mesh, nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
    std::vector<sVertexSkinning> bodySkin(4);
    // Joint 0 of the four records runs 0, 1, 2, 0, so all three joints of the rig are used. At
    // vertex 2 both influences name joint 2, and such a repeat has to come back unmerged.
    for (int vertex = 0; vertex < 4; ++vertex) {
        bodySkin[vertex].joints[0] = vertex % 3;
        bodySkin[vertex].joints[1] = 2;
        bodySkin[vertex].weights[0] = 0.7f;
        bodySkin[vertex].weights[1] = 0.3f;
    }
    const glm::mat4 bodyBind = glm::translate(glm::mat4(1.0f), glm::vec3(0.1f, 0.2f, 0.3f));
    body->SetSkin(bodySkin, bodyBind, rig);
    Geometry* handle = AddQuad(*source.mesh, nullptr, 1.0f, eQuadFacing::FrontTowardsEye);
    // The prop's skeleton has a single joint, so its whole weight goes to one influence.
    sVertexSkinning whole;
    whole.weights[0] = 1.0f;
    handle->SetSkin(std::vector<sVertexSkinning>(4, whole), glm::mat4(3.0f), propRig);

    // Skeletons go first: the pass reads in file order, and the geometries find their skeletons by
    // the names already read.
    const QByteArray bytes = Written([&](sSceneWriting& writing) {
        WriteSkeleton(writing, *rig);
        WriteSkeleton(writing, *propRig);
        WriteGeometry(writing, *body);
        WriteGeometry(writing, *handle);
    });

    sPass check(bytes, nullptr);
    ASSERT_EQ(check.Run(), QString());
    // The check pass knows the names only.
    EXPECT_EQ(check.reading.skeletons.size(), 2);
    for (ISkeleton* skeleton : check.reading.skeletons)
        EXPECT_EQ(skeleton, nullptr);
    EXPECT_TRUE(check.reading.skeletons.contains(QStringLiteral("prop-rig")));

    sDocument target;
    sPass load(bytes, &target.scene);
    // The nodes stand in the order of the skeleton chunks: "rig" lands on the armature and
    // "prop-rig" on the prop.
    ASSERT_EQ(load.Run({target.AddNode("armature"), target.AddNode("prop")}, target.mesh), QString());
    // value() gives null for a name that was not read, so the assertions below have to come before
    // any use of the two pointers.
    auto* readRig = static_cast<Skeleton*>(load.reading.skeletons.value(QStringLiteral("rig")));
    auto* readPropRig = static_cast<Skeleton*>(load.reading.skeletons.value(QStringLiteral("prop-rig")));
    ASSERT_NE(readRig, nullptr);
    ASSERT_NE(readPropRig, nullptr);

    const struct
    {
        Skeleton* written;
        Skeleton* read;
    } skeletons[] = {{rig, readRig}, {propRig, readPropRig}};
    for (const auto& skeleton : skeletons) {
        SCOPED_TRACE(skeleton.written->GetName().toStdString());
        EXPECT_EQ(skeleton.read->GetName(), skeleton.written->GetName());
        EXPECT_EQ(skeleton.read->GetJointNames(), skeleton.written->GetJointNames());
        EXPECT_TRUE(SameBytes(skeleton.written->GetBindMatrices(), skeleton.read->GetBindMatrices()));
        EXPECT_TRUE(SameBytes(skeleton.written->GetRestLocalMatrices(), skeleton.read->GetRestLocalMatrices()));
        // An assertion, not an expectation, because the loop below fetches animations from the
        // read skeleton by the written one's count.
        ASSERT_EQ(skeleton.read->GetAnimationCount(), skeleton.written->GetAnimationCount());
        for (size_t i = 0; i < skeleton.written->GetAnimationCount(); ++i) {
            SkeletalAnimation& expected = *skeleton.written->GetAnimation(i);
            SkeletalAnimation& actual = *skeleton.read->GetAnimation(i);
            EXPECT_EQ(actual.GetJointNames(), expected.GetJointNames());
            EXPECT_TRUE(SameTrack(expected.GetTranslationKeys(), actual.GetTranslationKeys())) << i;
            EXPECT_TRUE(SameTrack(expected.GetRotationKeys(), actual.GetRotationKeys())) << i;
            EXPECT_TRUE(SameTrack(expected.GetScaleKeys(), actual.GetScaleKeys())) << i;
        }
    }

    ASSERT_EQ(target.mesh->GetGeometryCount(), 2u);
    Geometry& readBody = *target.mesh->GetGeometryImpl(0);
    Geometry& readHandle = *target.mesh->GetGeometryImpl(1);
    EXPECT_EQ(readBody.GetSkeleton(), readRig);
    EXPECT_TRUE(SameBytes(bodySkin, readBody.Skin()));
    EXPECT_EQ(std::memcmp(&readBody.BindMatrix(), &bodyBind, sizeof(glm::mat4)), 0);
    EXPECT_EQ(readHandle.GetSkeleton(), readPropRig);
    EXPECT_TRUE(SameBytes(handle->Skin(), readHandle.Skin()));
    EXPECT_EQ(readHandle.BindMatrix(), glm::mat4(3.0f));
}

// Rotations are stored x, y, z, w, while glm's constructor takes w first.
TEST(GeometryChunks, RotationKeysAreReadInTheOrderXYZW)
{
    // Laid out by hand, since a writer and a reader sharing the same wrong order would still agree
    // in a round trip. The animation states one joint, then its name; the rotations state one key,
    // then its time 0, then four floats for the joint.
    const QByteArray animation =
        Chunk(SceneChunk::SkeletalAnimation, Uint32Bytes(1),
              Chunk(SceneChunk::SkeletalJointNames, StringBytes("hip")) +
                  Chunk(SceneChunk::SkeletalRotations,
                        Uint32Bytes(1) + FloatBytes({0.0f}) + FloatBytes({0.1f, 0.2f, 0.3f, 0.9f})));
    // The identity reads the same by rows and by columns, so the matrix layout plays no part in
    // this test.
    const QByteArray identity = FloatBytes({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const QByteArray skeleton = Chunk(SceneChunk::Skeleton, Uint32Bytes(1) + StringBytes("rig"),
                                      Chunk(SceneChunk::SkeletonJointNames, StringBytes("hip")) +
                                          Chunk(SceneChunk::SkeletonRestMatrices, identity) +
                                          Chunk(SceneChunk::SkeletonBindMatrices, identity) + animation);

    sDocument target;
    sPass load(skeleton, &target.scene);
    ASSERT_EQ(load.Run({target.AddNode("armature")}), QString());
    auto* rig = static_cast<Skeleton*>(load.reading.skeletons.value(QStringLiteral("rig")));
    ASSERT_NE(rig, nullptr);
    ASSERT_EQ(rig->GetAnimationCount(), 1u);
    // Sampled exactly at the time of the only key, so nothing is blended. The four numbers are all
    // different, which shows any swap, and their squares add up to 0.95, so normalizing on the way
    // would change them as well.
    const glm::quat rotation = rig->GetAnimation(0)->GetRotation(0, 0.0f);
    EXPECT_EQ(rotation.x, 0.1f);
    EXPECT_EQ(rotation.y, 0.2f);
    EXPECT_EQ(rotation.z, 0.3f);
    EXPECT_EQ(rotation.w, 0.9f);
}

TEST(GeometryChunks, MissingNormalsAndUnknownMaterialTakeTheDefaults)
{
    // One vertex with a position stream and nothing else; the material name matches nothing in the
    // target document.
    const QByteArray bytes =
        GeometryChunk(1, 0, StreamChunk(SceneChunk::GeometryPositions, FloatBytes({1.0f, 2.0f, 3.0f})), "nowhere");
    sDocument target;
    sPass load(bytes, &target.scene);
    // Set before Run, as it is what the geometry falls back to when its material name is not
    // found.
    load.reading.defaultMaterial = GetDefaultMaterial(target.scene.GetMaterialManager());
    ASSERT_EQ(load.Run({}, target.mesh), QString());
    ASSERT_EQ(target.mesh->GetGeometryCount(), 1u);
    Geometry& read = *target.mesh->GetGeometryImpl(0);
    ASSERT_EQ(read.Vertices().size(), 1u);
    EXPECT_EQ(read.Vertices()[0].position, glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(read.Vertices()[0].normal, glm::vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(read.GetMaterial(), load.reading.defaultMaterial);
}

// A skin that does not fit its skeleton loads without skin and without error; only damaged records warn.
TEST(GeometryChunks, SkinThatDoesNotFitIsDropped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // clang-format off
    const struct
    {
        // Joint 3 is one past the last of the rig's three joints, whose indices end at 2. In the
        // last row the record itself is sound and the geometry was skinned to the rig, but the
        // rig's chunk is left out, so the name leads nowhere and no warning is due.
        const char* name;
        int joint;
        float weight;
        bool writeSkeleton;
        bool warns;
    } rows[] = {
        {"JointOutsideSkeleton", 3, 1.0f, true,  true},
        {"WeightNotANumber",     0, nan,  true,  true},
        {"SkeletonNotInFile",    0, 1.0f, false, false},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        sDocument source;
        Skeleton* rig = AddRig(*source.AddNode("armature"));
        Geometry* quad = AddQuad(*source.mesh, nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
        sVertexSkinning record;
        record.joints[0] = row.joint;
        record.weights[0] = row.weight;
        quad->SetSkin(std::vector<sVertexSkinning>(4, record), glm::mat4(1.0f), rig);
        const QByteArray bytes = Written([&](sSceneWriting& writing) {
            if (row.writeSkeleton)
                WriteSkeleton(writing, *rig);
            WriteGeometry(writing, *quad);
        });

        // Starts after the writing, so that the count below is about the loading.
        LogCapture log;
        sDocument target;
        sPass load(bytes, &target.scene);
        ASSERT_EQ(load.Run({target.AddNode("armature")}, target.mesh), QString());
        Geometry& read = *target.mesh->GetGeometryImpl(0);
        EXPECT_EQ(read.Vertices().size(), 4u);
        EXPECT_TRUE(read.Skin().empty());
        EXPECT_EQ(read.GetSkeleton(), nullptr);
        // All four vertices carry the same record, yet one warning is expected for the whole
        // geometry, not one per vertex.
        EXPECT_EQ(log.Captured().filter(QStringLiteral("without skin")).size(), row.warns ? 1 : 0);
    }
}

TEST(GeometryChunks, DamagedChunksFailWithTheirTexts)
{
    // Zero bytes of the right size for four positions, used uncompressed behind a correct length,
    // so that only the inflating can find the fault.
    const QByteArray positions = QByteArray(4 * 12, '\0');
    const QByteArray threeNames = StringBytes("a") + StringBytes("b") + StringBytes("c");
    // clang-format off
    const struct
    {
        // Sizes per vertex are 12 bytes for a position, 16 for weights and 8 for a UV pair. For
        // four vertices a UV set is 32 bytes, so declaring 40 is refused by the length alone.
        // StreamInflatingShort declares the right 48 bytes but inflates to 36, which shows only on
        // inflating. With three vertices the index 3 is the first one out of range.
        const char* name;
        QByteArray bytes;
        // The exact text tells which check fired, so a row does not pass because some other check
        // refused its bytes. The huge joint counts are expected to end as reads past the chunk's
        // data: after three names, the 16-bit length of a fourth is missing.
        const char* text;
    } rows[] = {
        {"VertexCountTooLarge", GeometryChunk(0x7FFFFFFF, 0, {}), "Invalid geometry size."},
        {"IndexCountTooLarge", GeometryChunk(3, 0x40000000, {}), "Invalid geometry size."},
        {"PositionsOneVertexShort",
         GeometryChunk(1000, 0, StreamChunk(SceneChunk::GeometryPositions, QByteArray(999 * 12, '\0'))),
         "Unable to read geometry positions."},
        {"WeightsOneVertexShort",
         GeometryChunk(4, 0, StreamChunk(SceneChunk::GeometryJointWeights, QByteArray(3 * 16, '\0'))),
         "Unable to read geometry joint weights."},
        {"StreamWithoutLength", GeometryChunk(4, 0, Chunk(SceneChunk::GeometryNormals, QByteArray(3, '\0'))),
         "Unable to read geometry normals."},
        {"UVSetDeclaringTooMuch",
         GeometryChunk(4, 0, StreamChunk(SceneChunk::GeometryUVSet0 + 2, QByteArray(4 * 8, '\0'), 5 * 8)),
         "Unable to read geometry uv set 2."},
        {"StreamInflatingShort",
         GeometryChunk(4, 0, StreamChunk(SceneChunk::GeometryPositions, QByteArray(3 * 12, '\0'), 4 * 12)),
         "Unable to read geometry positions."},
        {"StreamNotZlib",
         GeometryChunk(4, 0, Chunk(SceneChunk::GeometryPositions, DeclaredLength(4 * 12) + positions)),
         "Unable to read geometry positions."},
        {"PositionNotFinite",
         GeometryChunk(1, 0, StreamChunk(SceneChunk::GeometryPositions,
                                         FloatBytes({0.0f, std::numeric_limits<float>::infinity(), 0.0f}))),
         "Unable to read geometry positions."},
        {"IndexEqualToVertexCount",
         GeometryChunk(3, 3, StreamChunk(SceneChunk::GeometryIndices16,
                                         Uint16Bytes(0) + Uint16Bytes(1) + Uint16Bytes(3))),
         "Invalid geometry indices."},
        {"IndicesWithoutVertices", GeometryChunk(0, 3, {}), "Invalid geometry indices."},
        {"JointCountBeyondNames",
         Chunk(SceneChunk::Skeleton, Uint32Bytes(0x80000000) + StringBytes("rig"),
               Chunk(SceneChunk::SkeletonJointNames, threeNames)),
         "Read uint16 error: unexpected end of chunk data."},
        {"JointCountBeyondMatrices",
         Chunk(SceneChunk::Skeleton, Uint32Bytes(0x80000000) + StringBytes("rig"),
               Chunk(SceneChunk::SkeletonBindMatrices, QByteArray(3 * 64, '\0'))),
         "Read data error: unexpected end of chunk data."},
        {"SkeletonWithoutMatrices",
         Chunk(SceneChunk::Skeleton, Uint32Bytes(3) + StringBytes("rig"),
               Chunk(SceneChunk::SkeletonJointNames, threeNames)),
         "Invalid skeleton data."},
        {"KeysBeforeJointNames",
         Chunk(SceneChunk::Skeleton, Uint32Bytes(0) + StringBytes("rig"),
               Chunk(SceneChunk::SkeletalAnimation, Uint32Bytes(0),
                     Chunk(SceneChunk::SkeletalScales, Uint32Bytes(0)))),
         "Invalid skeletal animation data."},
        {"KeyTimesPastTheData",
         Chunk(SceneChunk::Skeleton, Uint32Bytes(0) + StringBytes("rig"),
               Chunk(SceneChunk::SkeletalAnimation, Uint32Bytes(0),
                     Chunk(SceneChunk::SkeletalJointNames, {}) +
                         Chunk(SceneChunk::SkeletalTranslations, Uint32Bytes(0xFFFFFFFF) + FloatBytes({0.0f})))),
         "Read data error: unexpected end of chunk data."},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString text = QString::fromLatin1(row.text);
        // The check pass sees every fault, so that no damaged file reaches the document.
        EXPECT_EQ(sPass(row.bytes, nullptr).Run(), text);
        sDocument target;
        sPass load(row.bytes, &target.scene);
        EXPECT_EQ(load.Run({target.AddNode("armature")}, target.mesh), text);
        // A failed load must not leave a half-read geometry on the mesh either.
        EXPECT_EQ(target.mesh->GetGeometryCount(), 0u);
    }
}

// Peak resident memory, from Linux's own count: 1 GiB sized by a declared length would show here.
void ResetPeakResidentMemory()
{
    // Writing 5 to this file sets the kernel's peak back to the memory resident now; without it, a
    // peak from an earlier test could hide a new one. The assertion leaves only this function, and
    // the calling test goes on, marked as failed.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
    clear.write("5");
}

// Takes the number from the VmHWM line, whose label is six characters long: "VmHWM:   1234 kB" is
// cut to "1234 kB" and gives 1234. The result is -1 when the file cannot be opened or has no such
// line.
qint64 PeakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Read in one go, because files under /proc report a size of 0 and a loop until the end of the
    // file would stop at once.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

// 2^28 16-bit indices declared by a stream of a few bytes: the check pass refuses it as the reading does,
// before either sizes anything by the count.
TEST(GeometryChunks, AStreamDeclaringMoreThanDeflateCanGiveIsRefusedBeforeAnythingIsSized)
{
    // Two bytes for each index make 536,870,912 declared bytes, the number in the expected text.
    // Deflate gives at most about 1,032 bytes for each compressed one, so a stream this short can
    // hold only some kilobytes.
    constexpr quint32 indexCount = 1u << 28;
    const QByteArray stream = StreamChunk(SceneChunk::GeometryIndices16,
                                          Uint16Bytes(0) + Uint16Bytes(1) + Uint16Bytes(2), qint64(indexCount) * 2);
    const QByteArray bytes = GeometryChunk(3, indexCount, stream);
    ASSERT_LT(bytes.size(), 80);
    // The text counts the compressed bytes alone: 12 bytes of the chunk around the stream and the
    // 4 of its declared length are taken off.
    const QString text = QStringLiteral("Compressed stream too large: 536870912 bytes declared from %1 compressed "
                                        "bytes.")
                             .arg(stream.size() - 12 - 4);

    sDocument target;
    // Reset after the target document is built, so that its own memory does not count towards the
    // peak of the two passes.
    ResetPeakResidentMemory();
    const qint64 before = PeakResidentKiB();
    EXPECT_EQ(sPass(bytes, nullptr).Run(), text);
    sPass load(bytes, &target.scene);
    EXPECT_EQ(load.Run({}, target.mesh), text);
    // Allows 64 MiB for both passes together, far below the 512 MiB that the declared length would
    // take.
    EXPECT_LT(PeakResidentKiB() - before, 64 * 1024);
    EXPECT_EQ(target.mesh->GetGeometryCount(), 0u);
}

// Files before 2.1 may hold lightmapped geometries with split vertices; they are welded when read.
TEST(GeometryChunks, OldLightmappedGeometriesAreWelded)
{
    sDocument source;
    auto* geometry = static_cast<Geometry*>(source.mesh->AddGeometry(nullptr));
    const glm::vec3 normal(0.0f, 0.0f, 1.0f);
    // The last vertex repeats the first in every attribute.
    geometry->SetVertices({{glm::vec3(0.0f), normal},
                           {glm::vec3(1.0f, 0.0f, 0.0f), normal},
                           {glm::vec3(0.0f, 1.0f, 0.0f), normal},
                           {glm::vec3(0.0f), normal}});
    // The second triangle uses vertex 3, the copy of vertex 0, so welding has to redirect an index
    // and not just drop an unused vertex.
    geometry->SetIndices({0, 1, 2, 3, 2, 1});
    // Set 3 holds the lightmap coordinates and makes this a lightmapped geometry. The last pair
    // equals the first; were they different, vertices 0 and 3 would not be the same in every
    // attribute.
    geometry->SetUVSet(3, {glm::vec2(0.0f), glm::vec2(1.0f, 0.0f), glm::vec2(0.0f, 1.0f), glm::vec2(0.0f)});
    const QByteArray bytes = Written([&](sSceneWriting& writing) { WriteGeometry(writing, *geometry); });

    // The high byte is the major version and the low byte the minor one: 2.0 welds four vertices
    // to three, while 2.1 keeps the four as they were written.
    const struct
    {
        quint16 version;
        size_t vertexCount;
    } rows[] = {{0x0200, 3}, {0x0201, 4}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        sDocument target;
        sPass load(bytes, &target.scene);
        // Both rows read the same bytes; the version given here is the only difference between
        // them, and it has to be set before Run.
        load.reading.version = row.version;
        ASSERT_EQ(load.Run({}, target.mesh), QString());
        EXPECT_EQ(target.mesh->GetGeometryImpl(0)->Vertices().size(), row.vertexCount);
    }
}
