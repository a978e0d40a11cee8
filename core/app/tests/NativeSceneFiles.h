#pragma once

#include "DocumentEvents.h"
#include "TestFiles.h"

#include "app/Application.h"
#include "app/CoreInstance.h"
#include "app/MaterialCreator.h"
#include "app/scenefile/SceneChunkReader.h"
#include "app/scenefile/SceneChunkWriter.h"
#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileFormat.h"
#include "app/scenefile/VelmoraSceneLoader.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"

#include "IAnimation.h"
#include "ISkeletalAnimation.h"
#include "ISkeleton.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

// Scenes and hand-made files for the native scene file's tests.

// A document of the running application for each test, and a folder for its files.
class NativeSceneFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App().Init(LoggingModeNowhere);
        App().StartPlugins();
        ASSERT_TRUE(m_folder.isValid());
        m_pInstance = NewInstance();
    }

    static Application& App() { return *qobject_cast<Application*>(QCoreApplication::instance()); }
    static std::unique_ptr<CoreInstance> NewInstance()
    {
        return std::unique_ptr<CoreInstance>(qobject_cast<CoreInstance*>(App().CreateCoreInstance()));
    }
    QString Path(const QString& name) const { return QDir::toNativeSeparators(m_folder.filePath(name)); }
    // The document saved as the named file in the folder, which becomes its file name when asked.
    QByteArray SavedBytes(CoreInstance& instance, const QString& name, bool setFileName = false)
    {
        instance.SaveScene(Path(name), {true, false, setFileName});
        return ReadFile(Path(name));
    }
    // The named file in the folder loaded into the document, or imported when load is false.
    bool Load(CoreInstance& instance, const QString& name, bool load = true)
    {
        return instance.LoadScene(Path(name), {true, load});
    }

    // A damaged file and the error it is refused with.
    struct sRefusedFile
    {
        const char* name;
        QByteArray file;
        QString error;
    };
    // Each file is refused with its error as a load and as an import, and the document stays as it was: its one
    // node "Kept", its edited name, its file name and its undo stack.
    void ExpectRefusedKeepingTheDocument(const std::vector<sRefusedFile>& files)
    {
        Scene& scene = m_pInstance->GetSceneImpl();
        scene.GetRoot().CreateChildNode(QStringLiteral("Kept"), SceneElementNode, true);
        SavedBytes(*m_pInstance, "kept.mivoScene", true);
        scene.GetNameParameter()->SetValue(QStringLiteral("Edited"));
        const int undoCount = scene.GetUndoStack()->count();
        for (const sRefusedFile& file : files) {
            for (const bool load : {true, false}) {
                SCOPED_TRACE(std::string(file.name) + (load ? " (load)" : " (import)"));
                WriteFile(Path("bad.mivoScene"), file.file);
                DocumentEvents events(m_pInstance.get(), &scene);
                EXPECT_FALSE(Load(*m_pInstance, "bad.mivoScene", load));
                EXPECT_TRUE(events.Signals().contains("sceneLoadingError " + file.error))
                    << events.All().join('\n').toStdString();
                ASSERT_EQ(scene.GetRoot().GetChildren().size(), 1);
                EXPECT_EQ(scene.GetRoot().GetChildren()[0]->GetName(), "Kept");
                EXPECT_EQ(scene.GetNameParameter()->GetValue(), "Edited");
                EXPECT_EQ(m_pInstance->GetFileName(), Path("kept.mivoScene"));
                EXPECT_EQ(scene.GetUndoStack()->count(), undoCount);
            }
        }
    }

    QTemporaryDir m_folder;
    std::unique_ptr<CoreInstance> m_pInstance;
};

// A mesh of n vertices along a line (normals varying, so nothing welds by accident), one triangle per three
// vertices.
inline void FillLine(Geometry& geometry, size_t vertexCount)
{
    std::vector<sVertex> vertices(vertexCount);
    for (size_t index = 0; index < vertexCount; ++index) {
        const float t = float(index);
        vertices[index] = {glm::vec3(t * 0.001f, 0.5f - t * 0.0001f, 0.25f), glm::normalize(glm::vec3(0.1f, t, 1.0f))};
    }
    std::vector<uint32_t> indices;
    for (size_t index = 0; index + 2 < vertexCount; index += 3)
        indices.insert(indices.end(), {uint32_t(index), uint32_t(index + 1), uint32_t(index + 2)});
    geometry.SetVertices(vertices);
    geometry.SetIndices(indices);
}

inline std::vector<glm::vec2> UVs(size_t count, float shift)
{
    std::vector<glm::vec2> uvs(count);
    for (size_t index = 0; index < count; ++index)
        uvs[index] = glm::vec2(float(index) / 7.0f + shift, shift - float(index) / 3.0f);
    return uvs;
}

// Pieces of the rich scene that tests look at again.
struct sRichScene
{
    MeshNode* skinned = nullptr;
    Node* deepest = nullptr;
    IAnimation* nodeAnimation = nullptr;
    IAnimation* cameraAnimation = nullptr;
};

// Everything a document holds today: nodes four levels deep, geometries on both sides of the 16-bit index
// limit with UV sets 0-3, a skin bound to a three-joint skeleton with two skeletal animations, a second
// skeleton without any, two animations with tracks on nodes and the camera, settings, camera and metadata.
inline sRichScene BuildRichScene(Scene& scene)
{
    sRichScene rich;
    scene.GetNameParameter()->SetValueNoUndo(QStringLiteral("Rich scene"));
    scene.SetMetadata({{"client", "Acme"}, {"revision", 7}});
    scene.GetBackgroundBlurParameter()->SetValueNoUndo(12.3456f);
    scene.GetEnvironmentIntensityParameter()->SetValueNoUndo(87.654f);
    scene.GetShadowLevelParameter()->SetValueNoUndo(33.3333f);
    scene.GetGlowEnabledParameter()->SetValueNoUndo(true);
    scene.GetSnapshotDelayParameter()->SetValueNoUndo(2.5f);
    scene.GetStartSnapshotParameter()->SetValueNoUndo(0);

    Node& root = scene.GetRoot();
    auto* group = qobject_cast<Node*>(root.CreateChildNode(QStringLiteral("Group"), SceneElementNode, true));
    group->SetTransform(glm::vec3(1.5f, -2.25f, 3.0f), glm::vec3(10.0f, 20.0f, 30.0f), glm::vec3(2.0f));
    group->AssignMetadata({{"part", "A-17"}});
    auto* hidden = qobject_cast<Node*>(group->CreateChildNode(QStringLiteral("Hidden"), SceneElementNode, false));
    auto* level3 = qobject_cast<Node*>(hidden->CreateChildNode(QStringLiteral("Level 3"), SceneElementNode, true));
    rich.deepest = qobject_cast<Node*>(level3->CreateChildNode(QStringLiteral("Level 4"), SceneElementNode, true));
    rich.deepest->SetTransform(glm::vec3(0.1f), glm::vec3(0.0f, 45.0f, 0.0f), glm::vec3(1.0f, 0.5f, 0.25f));

    auto* big = qobject_cast<MeshNode*>(level3->CreateChildNode(QStringLiteral("Big"), SceneElementMeshNode, true));
    big->GetCastsShadowsParameter()->SetValueNoUndo(false);
    big->GetUsesLightmapParameter()->SetValueNoUndo(false);
    big->GetRenderingPriorityParameter()->SetValueNoUndo(-3);
    for (size_t count : {size_t(65535), size_t(65536)}) {
        auto* geometry = static_cast<Geometry*>(big->AddGeometry(nullptr));
        FillLine(*geometry, count);
        for (int set = 0; set < 4; ++set)
            geometry->SetUVSet(set, UVs(count, float(set)));
    }

    rich.skinned =
        qobject_cast<MeshNode*>(group->CreateChildNode(QStringLiteral("Skinned"), SceneElementMeshNode, true));
    const std::vector<std::string> joints{"hip", "hip/knee", "hip/knee/foot"};
    const std::vector<glm::mat4> bind{glm::mat4(1.0f), glm::translate(glm::mat4(1.0f), glm::vec3(0, 1, 0)),
                                      glm::translate(glm::mat4(1.0f), glm::vec3(0, 2, 0))};
    ISkeleton* skeleton = rich.skinned->CreateSkeleton("Legs", joints, bind, bind);
    for (int animationIndex = 0; animationIndex < 2; ++animationIndex) {
        ISkeletalAnimation* animation = skeleton->AddAnimation(joints);
        const float shift = float(animationIndex);
        animation->AddTranslationKey(0.0f, {glm::vec3(shift), glm::vec3(0, 1, 0), glm::vec3(0, 2, 0)});
        animation->AddTranslationKey(1.5f, {glm::vec3(0.5f), glm::vec3(0, 1.5f, 0), glm::vec3(0, 2, shift)});
        animation->AddRotationKey(0.25f, {glm::quat(0.9f, 0.1f, 0.2f, 0.3f), glm::quat(1, 0, 0, 0),
                                          glm::quat(0.5f, 0.5f, 0.5f, 0.5f)});
        animation->AddScaleKey(2.0f, {glm::vec3(1.0f), glm::vec3(1.25f), glm::vec3(0.75f + shift)});
    }
    auto* skin = static_cast<Geometry*>(rich.skinned->AddGeometry(nullptr));
    FillLine(*skin, 9);
    std::vector<sVertexSkinning> weights(9);
    for (size_t index = 0; index < weights.size(); ++index) {
        weights[index].joints[0] = int32_t(index % 3);
        weights[index].joints[1] = int32_t((index + 1) % 3);
        weights[index].weights[0] = 0.75f;
        weights[index].weights[1] = 0.25f;
    }
    skin->SetSkin(weights, glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)), skeleton);

    // A second skeleton without skeletal animations: its skin must survive too.
    auto* still = qobject_cast<MeshNode*>(level3->CreateChildNode(QStringLiteral("Still"), SceneElementMeshNode, true));
    ISkeleton* stillSkeleton = still->CreateSkeleton("Arm", {"shoulder"}, {glm::mat4(1.0f)}, {glm::mat4(1.0f)});
    auto* stillSkin = static_cast<Geometry*>(still->AddGeometry(nullptr));
    FillLine(*stillSkin, 3);
    std::vector<sVertexSkinning> single(3);
    for (sVertexSkinning& vertex : single)
        vertex.weights[0] = 1.0f;
    stillSkin->SetSkin(single, glm::mat4(1.0f), stillSkeleton);

    IAnimationManager* animations = scene.GetAnimationManager();
    rich.nodeAnimation = animations->CreateAnimation(10.0f, 100.0f);
    rich.nodeAnimation->GetFpsParameter()->SetValueNoUndo(30.0f);
    rich.nodeAnimation->GetNameParameter()->SetValueNoUndo(QStringLiteral("Open"));
    rich.cameraAnimation = animations->CreateAnimation(0.0f, 50.0f);
    rich.cameraAnimation->GetNameParameter()->SetValueNoUndo(QStringLiteral("Fly"));
    rich.cameraAnimation->GetControlsCameraParameter()->SetValueNoUndo(true);
    group->InsertAnimationTrack(rich.nodeAnimation, AnimationTrackRotateZ, false, {10.0f}, {90.0f});
    group->InsertAnimationTrack(rich.nodeAnimation, AnimationTrackTranslate, true, {10.0f, 50.0f},
                                {0, 0, 0, 1.5f, 2.5f, 3.5f});
    rich.deepest->InsertAnimationTrack(rich.nodeAnimation, AnimationTrackOrient, false, {20.0f},
                                       {0.0f, 0.0f, 0.38268343f, 0.9238795f});
    std::vector<float> matrix(16, 0.0f);
    for (int diagonal = 0; diagonal < 4; ++diagonal)
        matrix[size_t(diagonal * 5)] = 1.0f;
    matrix[12] = 4.0f;
    INode* cameraNode = scene.GetCamera()->GetNode();
    cameraNode->InsertAnimationTrack(rich.cameraAnimation, AnimationTrackTransform, false, {0.0f, 25.0f}, [&] {
        std::vector<float> both = matrix;
        both.insert(both.end(), matrix.begin(), matrix.end());
        return both;
    }());

    sStartupAnimation startup;
    startup.animation = 1;
    startup.play = true;
    startup.loop = true;
    startup.delay = 1.25f;
    startup.fadeInTime = 0.5f;
    scene.GetStartupAnimationsImpl().SetAnimations({startup});

    sCameraState state = scene.GetCameraImpl().GetState();
    state.target = glm::vec3(1.0f, 2.0f, 3.0f);
    state.distance = 12.5f;
    state.yaw = 33.0f;
    state.pitch = 12.0f;
    state.fov = 35.0f;
    state.depthOfField = true;
    state.panEnabled = false;
    state.diaphragmBlades = 6;
    state.idleAnimation = true;
    scene.GetCameraImpl().ApplyState(state);
    return rich;
}

// The chunk tree of a scene file: every chunk with its place, in file order.
struct sChunkEntry
{
    quint32 id = 0;
    qint64 offset = 0; // of the header
    qint64 size = 0;
    qint64 dataSize = 0;
    int depth = 0; // 0 for the root
};

inline void ListChunks(SceneChunkReader& reader, int depth, std::vector<sChunkEntry>& entries)
{
    while (reader.IsInsideChunk()) {
        const qint64 offset = reader.GetPosition();
        const quint32 id = reader.OpenChunk();
        entries.push_back({id, offset, reader.GetChunkEnd() - offset, reader.GetDataEnd() - offset - 12, depth});
        reader.SkipToSubchunks();
        ListChunks(reader, depth + 1, entries);
        reader.CloseChunk();
    }
}

inline std::vector<sChunkEntry> ListChunks(const QByteArray& file)
{
    std::vector<sChunkEntry> entries;
    SceneChunkReader reader(file);
    char signature[SceneFile::SignatureBytes];
    reader.ReadData(signature, SceneFile::SignatureBytes);
    ListChunks(reader, 0, entries);
    return entries;
}

inline const sChunkEntry* FindChunk(const std::vector<sChunkEntry>& entries, quint32 id, int occurrence = 0)
{
    for (const sChunkEntry& entry : entries) {
        if (entry.id == id && occurrence-- == 0)
            return &entry;
    }
    return nullptr;
}

// The ids of the subchunks of the n-th chunk of a file with that id.
inline std::vector<quint32> Subchunks(const std::vector<sChunkEntry>& chunks, quint32 id, int occurrence)
{
    std::vector<quint32> ids;
    const sChunkEntry* parent = FindChunk(chunks, id, occurrence);
    if (!parent)
        return ids;
    for (const sChunkEntry& entry : chunks) {
        if (entry.depth == parent->depth + 1 && entry.offset > parent->offset &&
            entry.offset < parent->offset + parent->size)
            ids.push_back(entry.id);
    }
    return ids;
}

inline glm::vec3 Vec3At(const QByteArray& file, qint64 offset)
{
    return glm::vec3(qFromLittleEndian<float>(file.constData() + offset),
                     qFromLittleEndian<float>(file.constData() + offset + 4),
                     qFromLittleEndian<float>(file.constData() + offset + 8));
}

// The picture as the bytes of a PNG file.
inline QByteArray PngBytes(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "PNG").write(picture);
    return bytes;
}

inline void PatchUint32(QByteArray& file, qint64 offset, quint32 value)
{
    qToLittleEndian(value, file.data() + offset);
}

// A file written by hand: the signature, the root chunk with the version, then what body writes into it.
inline QByteArray RawFile(const std::function<void(SceneChunkWriter&)>& body, quint16 version = 0x0300)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SceneChunkWriter out(&buffer);
    out.WriteBytes(SceneFile::Signature, SceneFile::SignatureBytes);
    out.BeginChunk(SceneFile::RootChunkId);
    out.WriteUint16(version);
    out.WriteUint16(0);
    out.EndChunkData();
    body(out);
    out.EndChunk();
    return buffer.data();
}

// A node chunk of the current form (visible, at the identity) with the body's subchunks.
inline void RawNode(SceneChunkWriter& out, quint32 id, const QString& name,
                    const std::function<void(SceneChunkWriter&)>& body = {})
{
    out.BeginChunk(id);
    out.WriteUint32(3);
    out.WriteVec3(glm::vec3(0.0f));
    out.WriteVec3(glm::vec3(0.0f));
    out.WriteVec3(glm::vec3(1.0f));
    out.WriteString(name);
    out.WriteString(QString());
    out.EndChunkData();
    if (body)
        body(out);
    out.EndChunk();
}

// A mesh node under the root holding one geometry chunk that body writes after the own fields.
inline QByteArray GeometryFile(quint32 vertexCount, quint32 indexCount,
                               const std::function<void(SceneChunkWriter&)>& body)
{
    return RawFile([&](SceneChunkWriter& out) {
        RawNode(out, 0xFF000401, "Root", [&](SceneChunkWriter& root) {
            RawNode(root, 0xFF000402, "Mesh", [&](SceneChunkWriter& mesh) {
                mesh.BeginChunk(0xFF000501);
                mesh.WriteUint32(0x103);
                mesh.WriteUint32(vertexCount);
                mesh.WriteUint32(indexCount);
                mesh.WriteString(QString());
                mesh.WriteString(QString());
                mesh.EndChunkData();
                body(mesh);
                mesh.EndChunk();
            });
        });
    });
}

inline QByteArray Stream(const void* data, size_t count, size_t elementSize)
{
    return SceneChunkWriter::CompressStream(data, count, elementSize, elementSize);
}

inline void StreamChunk(SceneChunkWriter& out, quint32 id, const QByteArray& stream)
{
    out.BeginChunk(id);
    out.WriteBytes(stream);
    out.EndChunkData();
    out.EndChunk();
}

// How many damaged copies of a file read whole; the reader refused the others with its own error.
struct sDamagedLoads
{
    int truncated = 0;
    int changed = 0;
};

// Every truncation of the file, then 2000 copies each with one byte changed at a seeded random place, written to
// path and read into scene as a document load reads them: the check, the emptied scene, the reading and its
// steps. Anything but a clean read or the reader's own refusal fails the test.
inline sDamagedLoads LoadDamagedCopies(const QByteArray& file, const QString& path, Scene& scene)
{
    const auto attempt = [&](const QByteArray& bytes) {
        // Each copy goes to a new file: the file system flushes a file cut to nothing and written again when it
        // is closed, which made these thousands of writes wait on the disk.
        QFile::remove(path);
        WriteFile(path, bytes);
        try {
            VelmoraSceneLoader loader;
            sModelLoadingContext context;
            context.fileName = path;
            loader.Check(context);
            scene.Clear();
            loader.Open(context, &scene);
            MaterialCreator creator(scene.GetMaterialManager());
            for (int step = 0; step < loader.GetStepsCount(); ++step)
                loader.DoStep(context, step, &creator);
            return 1;
        } catch (const SceneLoaderException&) {
            return 0;
        }
    };
    sDamagedLoads loads;
    for (int length = 0; length < file.size(); ++length)
        loads.truncated += attempt(file.left(length));
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> position(0, file.size() - 1);
    std::uniform_int_distribution<int> change(1, 255);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes = file;
        const int at = position(random);
        bytes[at] = char(quint8(bytes[at]) ^ quint8(change(random)));
        loads.changed += attempt(bytes);
    }
    return loads;
}
