/*
 * Checks scene files at the level of whole documents: the chunks written and their order, a round
 * trip that keeps values and bytes, the uniqueness of ids, imports into a document with content of
 * its own, other format versions, and saves that fail. The tests build a scene in m_pInstance and
 * save it; where loading is the point, they read it into a fresh instance, so nothing left in
 * memory can stand in for what the file lacks. The helpers then walk the source and the copy side
 * by side. They pair tracks, geometries, children and snapshots by index, so a changed order
 * counts as a difference.
 */
#include "SceneFileFixture.h"

#include "DocumentEvents.h"
#include "GlmPrinters.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include "scene/animation/Skeleton.h"

#include "IAnimationTrack.h"
#include "IStringParameter.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

namespace {

// Compares memory instead of values. For floats this is stricter in one way and looser in another:
// 0.0 and -0.0 differ, while a NaN equals a NaN with the same bits. The test for empty vectors
// keeps memcmp from being handed a null pointer, which data() may return for them. T has to be a
// plain type without padding, as padding bytes would be compared too.
template <typename T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Takes one animation from each scene, since the tracks of a node are looked up by the animation
// they belong to. A failed ASSERT leaves this helper but not its caller, so the rest of the tree
// is still compared.
void ExpectSameTracks(Node& a, Node& b, IAnimation* animationA, IAnimation* animationB)
{
    const std::vector<IAnimationTrack*> tracksA = a.GetAnimationTracks(animationA);
    const std::vector<IAnimationTrack*> tracksB = b.GetAnimationTracks(animationB);
    ASSERT_EQ(tracksA.size(), tracksB.size()) << a.GetName().toStdString();
    for (size_t index = 0; index < tracksA.size(); ++index) {
        EXPECT_EQ(tracksA[index]->GetType(), tracksB[index]->GetType());
        EXPECT_EQ(tracksA[index]->IsInverted(), tracksB[index]->IsInverted());
        EXPECT_TRUE(SameBytes(tracksA[index]->GetTimeSamples(), tracksB[index]->GetTimeSamples()));
        EXPECT_TRUE(SameBytes(tracksA[index]->GetValues(), tracksB[index]->GetValues()));
    }
}

// Every value the file holds of the two subtrees, floats bit for bit.
void ExpectSameTree(Node& a, Node& b, Scene& sceneA, Scene& sceneB)
{
    SCOPED_TRACE(a.GetName().toStdString());
    EXPECT_EQ(a.GetType(), b.GetType());
    EXPECT_EQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.GetId(), b.GetId());
    EXPECT_EQ(a.GetVisibilityParameter()->GetValue(), b.GetVisibilityParameter()->GetValue());
    EXPECT_EQ(a.GetPositionParameter()->GetValue(), b.GetPositionParameter()->GetValue());
    EXPECT_EQ(a.GetRotationParameter()->GetValue(), b.GetRotationParameter()->GetValue());
    EXPECT_EQ(a.GetScaleParameter()->GetValue(), b.GetScaleParameter()->GetValue());
    EXPECT_EQ(a.GetMetadata(), b.GetMetadata());
    // The count comes from sceneA and the same index is used in sceneB, so both scenes must hold
    // equally many animations. The round trip test asserts that before it calls this function.
    for (size_t index = 0; index < sceneA.GetAnimationManager()->GetAnimationCount(); ++index) {
        ExpectSameTracks(a, b, sceneA.GetAnimationManager()->GetAnimation(index),
                         sceneB.GetAnimationManager()->GetAnimation(index));
    }
    auto* meshA = qobject_cast<MeshNode*>(&a);
    auto* meshB = qobject_cast<MeshNode*>(&b);
    // The negation turns the pointers into booleans, so this demands that both nodes are meshes or
    // neither is. After it, testing meshA alone is enough to use both.
    ASSERT_EQ(!meshA, !meshB);
    if (meshA) {
        EXPECT_EQ(meshA->GetCastsShadowsParameter()->GetValue(), meshB->GetCastsShadowsParameter()->GetValue());
        EXPECT_EQ(meshA->GetUsesLightmapParameter()->GetValue(), meshB->GetUsesLightmapParameter()->GetValue());
        EXPECT_EQ(meshA->GetRenderingPriorityParameter()->GetValue(),
                  meshB->GetRenderingPriorityParameter()->GetValue());
        ASSERT_EQ(meshA->GetGeometryCount(), meshB->GetGeometryCount());
        for (size_t index = 0; index < meshA->GetGeometryCount(); ++index) {
            Geometry& geometryA = *meshA->GetGeometryImpl(index);
            Geometry& geometryB = *meshB->GetGeometryImpl(index);
            EXPECT_EQ(geometryA.GetId(), geometryB.GetId());
            EXPECT_TRUE(SameBytes(geometryA.GetVertices(), geometryB.GetVertices()));
            EXPECT_TRUE(SameBytes(geometryA.GetIndices(), geometryB.GetIndices()));
            for (int set = 0; set < 4; ++set)
                EXPECT_TRUE(SameBytes(geometryA.GetUVSet(set), geometryB.GetUVSet(set))) << set;
            EXPECT_TRUE(SameBytes(geometryA.GetSkinWeights(), geometryB.GetSkinWeights()));
            EXPECT_EQ(geometryA.GetSkinBindMatrix(), geometryB.GetSkinBindMatrix());
            ASSERT_EQ(!geometryA.GetSkeleton(), !geometryB.GetSkeleton());
            if (geometryA.GetSkeleton()) {
                // Here a geometry's skeleton is identified by name. Its joints and matrices are
                // compared further down, on the node that returns it from GetSkeletonImpl.
                EXPECT_EQ(geometryA.GetSkeleton()->GetName(), geometryB.GetSkeleton()->GetName());
            }
        }
    }
    Skeleton* skeletonA = a.GetSkeletonImpl();
    Skeleton* skeletonB = b.GetSkeletonImpl();
    ASSERT_EQ(!skeletonA, !skeletonB);
    if (skeletonA) {
        EXPECT_EQ(skeletonA->GetName(), skeletonB->GetName());
        EXPECT_EQ(skeletonA->GetJointNames(), skeletonB->GetJointNames());
        EXPECT_TRUE(SameBytes(skeletonA->GetBindMatrices(), skeletonB->GetBindMatrices()));
        EXPECT_TRUE(SameBytes(skeletonA->GetRestLocalMatrices(), skeletonB->GetRestLocalMatrices()));
    }
    // Ends the function on unequal counts, because the loop below would otherwise index past the
    // shorter list.
    ASSERT_EQ(a.GetChildren().size(), b.GetChildren().size());
    for (int index = 0; index < a.GetChildren().size(); ++index)
        ExpectSameTree(*a.GetChildren()[index], *b.GetChildren()[index], sceneA, sceneB);
}

// The tolerance grows with the expected value: for 50 it is 0.0005. An expected value of 0 leaves
// no tolerance, so the actual one must then be exactly 0.
void ExpectNearRelative(float expected, float actual)
{
    EXPECT_NEAR(actual, expected, std::abs(expected) * 1e-5f);
}

// Every id of the tree, its geometries and the animations.
void CollectIds(Node& node, std::set<QString>& ids)
{
    // The walk takes in nodes and mesh geometries; the ids of animations are added by the caller
    // that needs them. Equal ids fall together in the set, so it cannot be used to detect
    // duplicates.
    ids.insert(node.GetId());
    if (auto* mesh = qobject_cast<MeshNode*>(&node)) {
        for (size_t index = 0; index < mesh->GetGeometryCount(); ++index)
            ids.insert(mesh->GetGeometryImpl(index)->GetId());
    }
    for (Node* child : node.GetChildren())
        CollectIds(*child, ids);
}

// The position of a switch in the list is its bit number: with just the first and third on, the
// result is 1 | 4 = 5. The order that Switches returns is therefore part of the expected values.
quint32 SwitchBits(SnapshotImpl& snapshot)
{
    const std::vector<IBooleanParameter*> switches = Switches(snapshot);
    quint32 flags = 0;
    for (size_t bit = 0; bit < switches.size(); ++bit)
        flags |= switches[bit]->GetValue() ? 1u << bit : 0u;
    return flags;
}

// Reads width times height bytes, which is right for a picture with one byte per pixel and no
// padding between rows. A 4 by 3 picture gives 12 bytes.
QByteArray GrayBytes(IImage& picture)
{
    return QByteArray(static_cast<const char*>(picture.GetData()), picture.GetWidth() * picture.GetHeight());
}

// Everything the file holds of the two lists; the crossfade exponent is not stored.
void ExpectSameSnapshots(Scene& source, Scene& copy)
{
    ASSERT_EQ(Snapshots(copy).GetSnapshotCount(), Snapshots(source).GetSnapshotCount());
    for (size_t index = 0; index < Snapshots(source).GetSnapshotCount(); ++index) {
        SnapshotImpl& a = *Snapshots(source).GetSnapshotImpl(index);
        SnapshotImpl& b = *Snapshots(copy).GetSnapshotImpl(index);
        SCOPED_TRACE(a.GetNameParameter()->GetValue().toStdString());
        EXPECT_EQ(b.GetNameParameter()->GetValue(), a.GetNameParameter()->GetValue());
        EXPECT_EQ(b.GetId(), a.GetId());
        EXPECT_EQ(SwitchBits(b), SwitchBits(a));
        EXPECT_EQ(b.GetHasLightmapParameter()->IsEnabled(), a.GetHasLightmapParameter()->IsEnabled());
        EXPECT_EQ(b.GetState(), a.GetState());
        EXPECT_EQ(b.GetMetadata(), a.GetMetadata());
        // Both previews are brought to one format first, so that the pixel format each happens to
        // use does not decide the comparison.
        EXPECT_EQ(b.GetPreview().convertToFormat(QImage::Format_ARGB32),
                  a.GetPreview().convertToFormat(QImage::Format_ARGB32));
        EXPECT_EQ(b.GetCrossfadeDurationParameter()->GetValue(), a.GetCrossfadeDurationParameter()->GetValue());
        // Compared with a constant and not with the source, because the copy is expected to show 2
        // whatever the source had.
        EXPECT_EQ(b.GetCrossfadeExponentParameter()->GetValue(), 2.0f);
        EXPECT_EQ(b.GetDurationParameter()->GetValue(), a.GetDurationParameter()->GetValue());
        EXPECT_EQ(b.GetNextSnapshotImpl().GetSnapshotId(), a.GetNextSnapshotImpl().GetSnapshotId());
        EXPECT_EQ(b.GetNextSnapshotParameter()->GetValue(), a.GetNextSnapshotParameter()->GetValue());
        // Demands a lightmap in both snapshots or in neither, which makes the two dereferences
        // below valid.
        ASSERT_EQ(!b.GetLightmap(), !a.GetLightmap());
        if (a.GetLightmap()) {
            EXPECT_EQ(b.GetLightmap()->GetFormat(), IImage::Gray);
            EXPECT_EQ(GrayBytes(*b.GetLightmap()), GrayBytes(*a.GetLightmap()));
        }
        const std::vector<sStartupAnimation> startupA = a.GetStartupAnimationsImpl().GetAnimations();
        const std::vector<sStartupAnimation> startupB = b.GetStartupAnimationsImpl().GetAnimations();
        ASSERT_EQ(startupB.size(), startupA.size());
        for (size_t entry = 0; entry < startupA.size(); ++entry) {
            EXPECT_EQ(startupB[entry].animation, startupA[entry].animation);
            EXPECT_EQ(startupB[entry].play, startupA[entry].play);
            EXPECT_EQ(startupB[entry].stop, startupA[entry].stop);
            EXPECT_EQ(startupB[entry].invert, startupA[entry].invert);
            EXPECT_EQ(startupB[entry].delay, startupA[entry].delay);
            EXPECT_EQ(startupB[entry].fadeInTime, startupA[entry].fadeInTime);
            EXPECT_EQ(startupB[entry].fadeOutTime, startupA[entry].fadeOutTime);
        }
    }
}

std::vector<quint32> SnapshotSubchunks(const std::vector<sChunkEntry>& chunks, int occurrence)
{
    return Subchunks(chunks, 0xFF000A01, occurrence);
}

} // namespace

TEST_F(SceneFileTest, NewDocumentSavesTheListedChunks)
{
    const QByteArray file = SavedBytes(*m_pInstance, "new.mivoScene");
    ASSERT_TRUE(file.startsWith("MIVO SCENE VER01"));
    const std::vector<sChunkEntry> chunks = ListChunks(file);
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks[0].id, SceneFile::RootChunkId);
    // The root chunk reaches to the end of the file, so nothing may follow it.
    EXPECT_EQ(chunks[0].offset + chunks[0].size, file.size());
    EXPECT_EQ(chunks[0].dataSize, 4);
    // The signature takes 16 bytes and the root chunk's header 12, so its own data starts at 28.
    // Those 4 bytes are two 16-bit words: the version, then a word expected to be 0.
    EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + 28), 0x0300);
    EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + 30), 0);

    std::vector<quint32> top;
    std::vector<quint32> settings;
    quint32 parent = 0;
    // The list runs in file order with a chunk ahead of its subchunks, so the last chunk seen at
    // depth 1 is the parent of those at depth 2 that follow. The settings chunks are picked out
    // this way.
    for (const sChunkEntry& entry : chunks) {
        if (entry.depth == 1) {
            top.push_back(entry.id);
            parent = entry.id;
        } else if (entry.depth == 2 && parent == 0xFF000100) {
            settings.push_back(entry.id);
        }
    }
    EXPECT_EQ(top, (std::vector<quint32>{0xFF000002, 0xFF000100, 0xFF000301, 0xFF000A00, 0xFF000D00, 0xFF000200,
                                         0xFF000401}));
    EXPECT_EQ(settings, (std::vector<quint32>{0xFF000101, 0xFF000116, 0xFF000115, 0xFF000102, 0xFF000103, 0xFF000105,
                                              0xFF000109, 0xFF000106, 0xFF000107, 0xFF000108, 0xFF000112, 0xFF000123,
                                              0xFF000113, 0xFF000114, 0xFF000124, 0xFF000125}));
    // Both lists are written even when empty; their own data is then a single count of 0.
    for (quint32 list : {0xFF000A00u, 0xFF000D00u}) {
        const sChunkEntry* entry = FindChunk(chunks, list);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->dataSize, 4);
        EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + entry->offset + 12), 0u);
    }
    // The materials list has no own data and holds the floor material's document.
    const sChunkEntry* materials = FindChunk(chunks, 0xFF000200);
    ASSERT_TRUE(materials);
    EXPECT_EQ(materials->dataSize, 0);
    const sChunkEntry* floor = FindChunk(chunks, 0xFF000201);
    ASSERT_TRUE(floor);
    EXPECT_EQ(floor->depth, 2);
    // The material ends exactly where the list ends, so nothing comes behind it inside the list.
    EXPECT_EQ(floor->offset + floor->size, materials->offset + materials->size);
    QDomDocument floorDocument;
    // The own data of a material chunk is an XML document, which starts after the 12-byte header.
    ASSERT_TRUE(floorDocument.setContent(file.mid(int(floor->offset + 12), int(floor->dataSize))));
    EXPECT_EQ(floorDocument.documentElement().attribute("name"), "Floor");
    // Occurrences count from 0, so this asks for a second material and expects none.
    EXPECT_EQ(FindChunk(chunks, 0xFF000201, 1), nullptr);
}

TEST_F(SceneFileTest, RoundTripKeepsEveryValueAndTheBytes)
{
    Scene& source = m_pInstance->GetSceneImpl();
    const sRichScene rich = BuildRichScene(source);
    // Moves the current frame to a value the copy must not show, which is checked after the load.
    rich.nodeAnimation->GetFrameParameter()->SetValueNoUndo(42.0f);
    AddTwoSnapshots(source);
    const QByteArray first = SavedBytes(*m_pInstance, "first.mivoScene");
    // The save recorded each snapshot's switches in its state, as the file's flags word says them.
    const std::vector<sChunkEntry> chunks = ListChunks(first);
    // The two patterns complement each other over nine bits, as 0x155 | 0x0AA = 0x1FF and 0x155 &
    // 0x0AA = 0. Each of those bits is thus on in one snapshot and off in the other, and a lost or
    // exchanged neighbouring bit would show.
    for (int index = 0; index < 2; ++index) {
        const sChunkEntry* chunk = FindChunk(chunks, 0xFF000A01, index);
        ASSERT_TRUE(chunk);
        const quint32 flags = qFromLittleEndian<quint32>(first.constData() + chunk->offset + 12);
        EXPECT_EQ(flags, index == 0 ? 0x155u : 0x0AAu);
        EXPECT_EQ(Snapshots(source).GetSnapshotImpl(size_t(index))->GetState().value("flags").toUInt(), flags);
    }
    // The first snapshot fills the optional parts and the second leaves them out, so the lists
    // show both the full order and the shortest form.
    EXPECT_EQ(SnapshotSubchunks(chunks, 0), (std::vector<quint32>{0xFF000A02, 0xFF000E00, 0xFF000A03, 0xFF000A04,
                                                                  0xFF000A05, 0xFF000A06, 0xFF000A10, 0xFF000A11}));
    EXPECT_EQ(SnapshotSubchunks(chunks, 1), (std::vector<quint32>{0xFF000A02, 0xFF000A04, 0xFF000A05}));

    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    ASSERT_TRUE(Load(*loaded, "first.mivoScene"));
    Scene& copy = loaded->GetSceneImpl();

    EXPECT_EQ(copy.GetNameParameter()->GetValue(), "Rich scene");
    EXPECT_EQ(copy.GetMetadata(), source.GetMetadata());
    ExpectNearRelative(source.GetBackgroundBlurParameter()->GetValue(), copy.GetBackgroundBlurParameter()->GetValue());
    ExpectNearRelative(source.GetEnvironmentIntensityParameter()->GetValue(),
                       copy.GetEnvironmentIntensityParameter()->GetValue());
    ExpectNearRelative(source.GetShadowLevelParameter()->GetValue(), copy.GetShadowLevelParameter()->GetValue());
    EXPECT_TRUE(copy.GetGlowEnabledParameter()->GetValue());
    EXPECT_EQ(copy.GetSnapshotDelayParameter()->GetValue(), 2.5f);
    EXPECT_EQ(copy.GetCameraImpl().GetState(), source.GetCameraImpl().GetState());

    IAnimationManager& animations = *copy.GetAnimationManager();
    // An ASSERT, since the loop here and ExpectSameTree both fetch animations from the copy by the
    // source's indices.
    ASSERT_EQ(animations.GetAnimationCount(), 2u);
    for (size_t index = 0; index < 2; ++index) {
        IAnimation* a = source.GetAnimationManager()->GetAnimation(index);
        IAnimation* b = animations.GetAnimation(index);
        EXPECT_EQ(b->GetId(), a->GetId());
        EXPECT_EQ(b->GetNameParameter()->GetValue(), a->GetNameParameter()->GetValue());
        EXPECT_EQ(b->GetStartFrameParameter()->GetValue(), a->GetStartFrameParameter()->GetValue());
        EXPECT_EQ(b->GetEndFrameParameter()->GetValue(), a->GetEndFrameParameter()->GetValue());
        EXPECT_EQ(b->GetFpsParameter()->GetValue(), a->GetFpsParameter()->GetValue());
        EXPECT_EQ(b->GetControlsCameraParameter()->GetValue(), a->GetControlsCameraParameter()->GetValue());
    }
    // The current frame is not stored.
    EXPECT_NE(animations.GetAnimation(0)->GetFrameParameter()->GetValue(), 42.0f);
    const std::vector<sStartupAnimation> startup = copy.GetStartupAnimationsImpl().GetAnimations();
    ASSERT_EQ(startup.size(), 1u);
    // The startup entry names its animation by index, so 1 means the second animation of the
    // loaded document.
    EXPECT_EQ(startup[0].animation, 1);
    EXPECT_TRUE(startup[0].play && startup[0].loop);
    EXPECT_EQ(startup[0].delay, 1.25f);
    EXPECT_EQ(startup[0].fadeInTime, 0.5f);

    ExpectSameTree(source.GetRoot(), copy.GetRoot(), source, copy);
    ExpectSameSnapshots(source, copy);
    // The camera's node is compared by a call of its own, with the camera animation matched to
    // index 1 in the copy.
    ExpectSameTracks(*qobject_cast<Node*>(source.GetCamera()->GetNode()),
                     *qobject_cast<Node*>(copy.GetCamera()->GetNode()), rich.cameraAnimation,
                     animations.GetAnimation(1));

    // Equal bytes cover whatever the checks above leave out, including the order in which things
    // are written.
    EXPECT_EQ(SavedBytes(*loaded, "second.mivoScene"), first);
    // A second load into the same document gives the same file again.
    ASSERT_TRUE(Load(*loaded, "second.mivoScene"));
    // The document was full before that load. Nodes, animations or snapshots left over from the
    // first one would make this file differ.
    EXPECT_EQ(SavedBytes(*loaded, "third.mivoScene"), first);
}

TEST_F(SceneFileTest, LoadedIdsAreNeverIssuedAgainAndDuplicatesAreRedrawn)
{
    Scene& source = m_pInstance->GetSceneImpl();
    BuildRichScene(source);
    auto* twin = qobject_cast<Node*>(source.GetRoot().CreateChildNode("Twin", SceneElementNode, true));
    const QString groupId = source.GetRoot().GetChildren()[0]->GetId();
    // Forces a clash: two nodes in the saved file now carry the same id.
    twin->SetId(groupId);
    Save(*m_pInstance, Path("ids.mivoScene"));
    std::set<QString> fileIds;
    CollectIds(source.GetRoot(), fileIds);
    // CollectIds stops at the tree, so the animation ids are added here; a fresh id must avoid
    // them too.
    for (size_t index = 0; index < source.GetAnimationManager()->GetAnimationCount(); ++index)
        fileIds.insert(source.GetAnimationManager()->GetAnimation(index)->GetId());

    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    Scene& copy = loaded->GetSceneImpl();
    // Offer the file's ids first, so that a fresh id could only avoid them by the scene's own bookkeeping.
    const std::vector<QString> offered(fileIds.begin(), fileIds.end());
    // The lambda owns its copy of the list and counts through it, hence mutable. It hands out each
    // id of the file once and then falls back to random ones of eight characters, so a scene that
    // keeps drawing will find a free id in the end.
    copy.SetIdSource([offered, next = size_t(0)]() mutable {
        return next < offered.size() ? offered[next++] : QUuid::createUuid().toString(QUuid::Id128).left(8);
    });
    DocumentEvents events(loaded.get(), &copy);
    ASSERT_TRUE(Load(*loaded, "ids.mivoScene"));

    // The first holder in file order keeps the id. The twin, which comes last, gets a new one that
    // is neither empty nor the old one.
    EXPECT_EQ(copy.GetRoot().GetChildren()[0]->GetId(), groupId);
    Node* loadedTwin = copy.GetRoot().GetChildren().back();
    EXPECT_EQ(loadedTwin->GetName(), "Twin");
    EXPECT_NE(loadedTwin->GetId(), groupId);
    EXPECT_FALSE(loadedTwin->GetId().isEmpty());
    // The warning has to name the id that clashed, so the pattern looks for it behind the level
    // word.
    EXPECT_FALSE(events.Messages().filter(QRegularExpression("^WARNING .*" + groupId)).isEmpty());
    // Many draws are made because the source may still have unused ids of the file to offer; none
    // of them may be passed on.
    for (int draw = 0; draw < 200; ++draw)
        EXPECT_EQ(fileIds.count(copy.CreateUniqueId()), 0u);
}

TEST_F(SceneFileTest, ImportAppendsTheFileNodesAndKeepsTheDocument)
{
    Scene& source = m_pInstance->GetSceneImpl();
    BuildRichScene(source);
    source.GetRoot().GetNameParameter()->SetValueNoUndo("File root");
    // A transform that would be plain to see if the import carried the file's root over to the
    // target's root. The matrix and name checks at the end depend on it.
    source.GetRoot().SetTransform(glm::vec3(5.0f), glm::vec3(0.0f), glm::vec3(3.0f));
    Save(*m_pInstance, Path("import.mivoScene"));
    std::set<QString> sourceIds;
    CollectIds(source.GetRoot(), sourceIds);

    const std::unique_ptr<CoreInstance> target = NewInstance();
    Scene& scene = target->GetSceneImpl();
    // From here the target gets content of its own for the things an import must leave alone: a
    // node, a name, metadata, a setting and an animation.
    scene.GetRoot().CreateChildNode("Existing", SceneElementNode, true);
    scene.GetNameParameter()->SetValueNoUndo("Target");
    scene.SetMetadata({{"own", true}});
    scene.GetGlowLevelParameter()->SetValueNoUndo(61.0f);
    IAnimation* own = scene.GetAnimationManager()->CreateAnimation(0.0f, 5.0f);
    // Saving with true gives the document its file name, which the last check expects to survive
    // the import.
    Save(*target, Path("target.mivoScene"), true);
    // Camera and root matrix are recorded right before the import, to be compared with their state
    // after it.
    const sCameraState camera = scene.GetCameraImpl().GetState();
    const glm::mat4 rootMatrix = scene.GetRoot().GetLocalMatrix();

    ASSERT_TRUE(Load(*target, "import.mivoScene", false));

    // The file's root is not added as a node. Its child is appended behind the existing one.
    EXPECT_EQ(ChildNames(scene.GetRoot()), QStringList({"Existing", "Group"}));
    std::set<QString> importedIds;
    CollectIds(*scene.GetRoot().GetChildren()[1], importedIds);
    // Ids must be fresh even though the target did not use the file's ids itself.
    for (const QString& id : importedIds)
        EXPECT_EQ(sourceIds.count(id), 0u) << id.toStdString();
    // Follows the fixed shape of the rich scene from the imported group down: first child, first
    // child again, then the second.
    auto* big =
        qobject_cast<MeshNode*>(scene.GetRoot().GetChildren()[1]->GetChildren()[0]->GetChildren()[0]->GetChildren()[1]);
    ASSERT_TRUE(big);
    ASSERT_EQ(big->GetGeometryCount(), 2u);
    // 65535 is the largest number that 16 unsigned bits can hold, so this set sits at that
    // boundary. The empty set beside it must stay empty.
    EXPECT_EQ(big->GetGeometryImpl(0)->GetUVSet(2).size(), 65535u);
    EXPECT_TRUE(big->GetGeometryImpl(0)->GetUVSet(3).empty());

    EXPECT_EQ(scene.GetNameParameter()->GetValue(), "Target");
    EXPECT_EQ(scene.GetMetadata(), QVariantMap({{"own", true}}));
    EXPECT_EQ(scene.GetGlowLevelParameter()->GetValue(), 61.0f);
    ASSERT_EQ(scene.GetAnimationManager()->GetAnimationCount(), 1u);
    // Compares pointers: the animation must be the same object as before and not an equal one made
    // anew.
    EXPECT_EQ(scene.GetAnimationManager()->GetAnimation(0), own);
    EXPECT_TRUE(scene.GetStartupAnimationsImpl().GetAnimations().empty());
    EXPECT_EQ(scene.GetCameraImpl().GetState(), camera);
    EXPECT_EQ(scene.GetRoot().GetLocalMatrix(), rootMatrix);
    EXPECT_NE(scene.GetRoot().GetName(), "File root");
    EXPECT_EQ(target->GetFileName(), Path("target.mivoScene"));
}

TEST_F(SceneFileTest, VersionGatesAndOlderForms)
{
    Scene& source = m_pInstance->GetSceneImpl();
    source.GetLightmapEnabledParameter()->SetValueNoUndo(false);
    source.GetFloorObstacleParameter()->SetValueNoUndo(false);
    // Neither visibility nor transformations: the lightmap switch is disabled, whatever its value.
    SetSwitches(*AppendSnapshot(source, "Plain"), 0);
    // With these switches off, a loader that applies the stored bits gives false and one that
    // ignores them leaves true, so the two cases can be told apart.
    auto* mesh = qobject_cast<MeshNode*>(source.GetRoot().CreateChildNode("Mesh", SceneElementMeshNode, true));
    mesh->GetCastsShadowsParameter()->SetValueNoUndo(false);
    mesh->GetUsesLightmapParameter()->SetValueNoUndo(false);
    const QByteArray file = SavedBytes(*m_pInstance, "gates.mivoScene");

    struct Row
    {
        quint16 version;
        bool bitsApplied;
    };
    // 0x0104 and 0x0105 lie on either side of the version from which the bits are applied, and
    // 0x0300 is the one the saver writes.
    for (const Row row : {Row{0x0104, false}, Row{0x0105, true}, Row{0x0300, true}}) {
        SCOPED_TRACE(row.version);
        QByteArray patched = file;
        // Changes just the version word at offset 28. The rest of the file stays as saved, so any
        // difference in the result comes from the version.
        qToLittleEndian(row.version, patched.data() + 28);
        WriteFile(Path("patched.mivoScene"), patched);
        const std::unique_ptr<CoreInstance> loaded = NewInstance();
        ASSERT_TRUE(Load(*loaded, "patched.mivoScene"));
        Scene& scene = loaded->GetSceneImpl();
        // Off was saved for all of these. A row that applies the bits therefore expects false, and
        // a row that does not expects the parameter to be on.
        EXPECT_EQ(scene.GetLightmapEnabledParameter()->GetValue(), !row.bitsApplied);
        EXPECT_EQ(scene.GetFloorObstacleParameter()->GetValue(), !row.bitsApplied);
        auto* loadedMesh = qobject_cast<MeshNode*>(scene.GetRoot().GetChildren()[0]);
        EXPECT_EQ(loadedMesh->GetCastsShadowsParameter()->GetValue(), !row.bitsApplied);
        EXPECT_EQ(loadedMesh->GetUsesLightmapParameter()->GetValue(), !row.bitsApplied);
        ASSERT_EQ(Snapshots(scene).GetSnapshotCount(), 1u);
        SnapshotImpl& snapshot = *Snapshots(scene).GetSnapshotImpl(0);
        // With 0x0104 one switch reads as on although 0 was stored: 0x40 is 1 << 6, the seventh in
        // the list.
        EXPECT_EQ(SwitchBits(snapshot), row.bitsApplied ? 0u : 0x40u);
        // Expected in all three rows, so whether the switch is enabled does not depend on the
        // version.
        EXPECT_FALSE(snapshot.GetHasLightmapParameter()->IsEnabled());
    }

    {
        // A newer file is refused after its version is logged.
        QByteArray newer = file;
        // One step above the version the saver writes; the log spells it 3.1.0.
        qToLittleEndian<quint16>(0x0301, newer.data() + 28);
        WriteFile(Path("newer.mivoScene"), newer);
        const std::unique_ptr<CoreInstance> loaded = NewInstance();
        DocumentEvents events(loaded.get(), &loaded->GetSceneImpl());
        EXPECT_FALSE(Load(*loaded, "newer.mivoScene"));
        const QStringList messages = events.Messages();
        const int about = messages.indexOf(
            QStringLiteral("INFO Mivo scene loader is about to load scene '%1'").arg(Path("newer.mivoScene")));
        const int version = messages.indexOf("INFO File format version: 3.1.0");
        // indexOf gives -1 for a missing message, and the version's index would then pass as
        // greater. So the first message must be proved present before the order is compared.
        EXPECT_GE(about, 0) << messages.join('\n').toStdString();
        EXPECT_GT(version, about) << messages.join(QLatin1Char(10)).toStdString();
    }

    // The other signature is 16 characters long as well, so the chunks behind it keep their
    // offsets.
    QByteArray older = file;
    older.replace(0, 16, "ZARVO SCENE VER1");
    WriteFile(Path("older.mivoScene"), older);
    EXPECT_TRUE(Load(*NewInstance(), "older.mivoScene"));

    // The older node form: a matrix in place of the three vectors, no id.
    const glm::mat4 matrix = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f));
    WriteFile(Path("matrix.mivoScene"), RawFile([&](SceneChunkWriter& out) {
                  RawNode(out, 0xFF000401, "Root", [&](SceneChunkWriter& inner) {
                      inner.BeginChunk(0xFF000401);
                      // The writing order is the format: a flags word, the matrix, then the name.
                      // No id follows, unlike in the current form.
                      inner.WriteUint32(1);
                      inner.WriteMatrix(matrix);
                      inner.WriteString("Old");
                      inner.EndChunkData();
                      inner.EndChunk();
                  });
              }));
    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    ASSERT_TRUE(Load(*loaded, "matrix.mivoScene"));
    Node* old = loaded->GetSceneImpl().GetRoot().GetChildren()[0];
    EXPECT_EQ(old->GetName(), "Old");
    // The translation is taken out of the matrix and becomes the position parameter.
    EXPECT_EQ(old->GetPositionParameter()->GetValue(), glm::vec3(1.0f, 2.0f, 3.0f));
}

TEST_F(SceneFileTest, SavingReportsEachMaterialAndGeometryAndFailsWithoutTouchingTheFile)
{
    Scene& scene = m_pInstance->GetSceneImpl();
    auto* mesh = qobject_cast<MeshNode*>(scene.GetRoot().CreateChildNode("Mesh", SceneElementMeshNode, true));
    // Four geometries and the floor material make five items. They share the first 0.9 of the
    // progress, so each adds 0.9 / 5 = 0.18, the step seen in the signals below.
    for (int index = 0; index < 4; ++index)
        FillLine(*static_cast<Geometry*>(mesh->AddGeometry(nullptr)), 3);
    {
        DocumentEvents events(m_pInstance.get(), &scene);
        m_pInstance->SaveScene(Path("four.mivoScene"), {false, false, false});
        // The save goes on after SaveScene has returned, so the test waits here; otherwise the
        // list of signals could be incomplete.
        while (m_pInstance->IsSaving())
            QThread::msleep(1);
        // The floor material, then the four geometries.
        EXPECT_EQ(events.Signals(),
                  QStringList({"beginProgress Saving file", "updateProgress 0.18", "updateProgress 0.36",
                               "updateProgress 0.54", "updateProgress 0.72", "updateProgress 0.9", "updateProgress 0.9",
                               "updateProgress 1", "endProgress", "sceneSavingDone"}));
        // The second of the five steps, 2 * 0.18 = 0.36, as it appears in the log.
        EXPECT_TRUE(events.Messages().contains("INFO Saving: 36.0%")) << events.All().join('\n').toStdString();
    }

    // Keeps the good file's bytes, which the failed save to the same path must leave as they are.
    const QByteArray previous = ReadFile(Path("four.mivoScene"));
    // 70000 characters of one byte each are more than the 65535 bytes a text may have.
    mesh->GetNameParameter()->SetValueNoUndo(QString(70000, 'x'));
    // Set up before the failing save so that its signal is counted. The same text is expected from
    // the signal and from the error the caller gets.
    QSignalSpy errors(m_pInstance.get(), &ICoreInstance::sceneSavingError);
    const QString tooLong = "Text too long to be saved (70000 bytes, at most 65535).";
    EXPECT_EQ(ErrorText([&] { Save(*m_pInstance, Path("four.mivoScene")); }), tooLong);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].toString(), tooLong);
    EXPECT_EQ(ReadFile(Path("four.mivoScene")), previous);

    // Restores a short name, so that the next save can fail because of the missing directory and
    // not because of the text.
    mesh->GetNameParameter()->SetValueNoUndo("Mesh");
    const QString missing = Path("missing/scene.mivoScene");
    EXPECT_EQ(ErrorText([&] { Save(*m_pInstance, missing); }),
              QStringLiteral("Can't open file '%1' for writing").arg(missing));
}
