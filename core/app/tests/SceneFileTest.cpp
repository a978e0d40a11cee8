/*
 * Tests saving, loading, importing and pasting of scene files from end to end. Most tests build a
 * document in the fixture's instance, save it, read it into another document and compare values,
 * ids and, by saving again, bytes. Others patch single words of a saved file or assemble chunks by
 * hand, to reach older versions and damage that a save does not give. The helpers in the unnamed
 * namespaces compare trees, tracks and snapshots. Load with false as its last argument imports
 * into the document instead of replacing it.
 */
#include "NativeSceneFiles.h"

#include "DocumentEvents.h"
#include "TestFiles.h"
#include "GlmPrinters.h"
#include "QtPrinters.h"
#include "TestDocument.h"
#include "TestTapActionNode.h"

#include "app/Application.h"
#include "app/CoreInstance.h"
#include "app/scenefile/NodeChunks.h"
#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/SceneFileWriting.h"
#include "app/scenefile/SnapshotChunks.h"
#include "app/scenefile/VelmoraSceneLoader.h"
#include "app/scenefile/VelmoraSceneSaver.h"
#include "materials/ImageManager.h"
#include "materials/MaterialEnumParamImpl.h"
#include "scene/animation/Skeleton.h"
#include "scene/annotations/ImageNode.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/callouts/CalloutStyleEnumParamImpl.h"
#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/CalloutStyleManager.h"
#include "scene/parameters/SceneLockGuard.h"
#include "scene/snapshots/SnapshotEnumParamImpl.h"
#include "scene/snapshots/SnapshotImpl.h"
#include "scene/snapshots/SnapshotManager.h"

#include "ClassKeys.h"
#include "Exceptions.h"
#include "IAnimationTrack.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IImageSaver.h"
#include "IIntegerParameter.h"
#include "IMaterial.h"
#include "IMaterialCreator.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"
#include "ITexture.h"
#include "IVec2Parameter.h"
#include "ParameterIds.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

namespace {

// The cast gives null when the running application object is of another type, and the result is
// dereferenced at once. The test program therefore has to create an Application before a test
// calls this.
Application& App()
{
    return *qobject_cast<Application*>(QCoreApplication::instance());
}

// Lists the direct children in their order in the tree and does not go deeper. Tests compare the
// whole list, so a missing, extra or misplaced child shows.
QStringList ChildNames(Node& node)
{
    QStringList names;
    for (Node* child : node.GetChildren())
        names.append(child->GetName());
    return names;
}

// Compares raw memory rather than values, so that a NaN equals its own copy and -0.0 differs from
// 0.0. The element counts must match before memcmp runs, and the empty case is settled first
// because the data pointers may then be null. Padding inside T would be compared too.
template <typename T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Tracks are paired by position, so their order within the animation counts as well. A failed size
// assertion leaves only this helper; the caller carries on with its other checks.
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
    // The traces of the recursive calls stack up, so a failure deep in the tree also prints the
    // names of the nodes above it.
    SCOPED_TRACE(a.GetName().toStdString());
    EXPECT_EQ(a.GetType(), b.GetType());
    EXPECT_EQ(a.GetName(), b.GetName());
    // Ids must be equal here, which suits a full load only: an import or a paste draws fresh ids.
    EXPECT_EQ(a.GetId(), b.GetId());
    EXPECT_EQ(a.GetVisibilityParameter()->GetValue(), b.GetVisibilityParameter()->GetValue());
    EXPECT_EQ(a.GetPositionParameter()->GetValue(), b.GetPositionParameter()->GetValue());
    EXPECT_EQ(a.GetRotationParameter()->GetValue(), b.GetRotationParameter()->GetValue());
    EXPECT_EQ(a.GetScaleParameter()->GetValue(), b.GetScaleParameter()->GetValue());
    EXPECT_EQ(a.GetMetadata(), b.GetMetadata());
    // The animations of the two scenes are paired by index and only the first scene is counted.
    // The caller has to check beforehand that the second holds as many.
    for (size_t index = 0; index < sceneA.GetAnimationManager()->GetAnimationCount(); ++index) {
        ExpectSameTracks(a, b, sceneA.GetAnimationManager()->GetAnimation(index),
                         sceneB.GetAnimationManager()->GetAnimation(index));
    }
    auto* meshA = qobject_cast<MeshNode*>(&a);
    auto* meshB = qobject_cast<MeshNode*>(&b);
    // The negated pointers are compared to ask only whether both nodes are meshes or neither is.
    // After that a non-null meshA implies a non-null meshB, which the block below relies on.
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
            // Empty UV sets go through the comparison too, so a set that appears in only one of
            // the geometries is found.
            for (int set = 0; set < 4; ++set)
                EXPECT_TRUE(SameBytes(geometryA.GetUVSet(set), geometryB.GetUVSet(set))) << set;
            EXPECT_TRUE(SameBytes(geometryA.GetSkinWeights(), geometryB.GetSkinWeights()));
            EXPECT_EQ(geometryA.GetSkinBindMatrix(), geometryB.GetSkinBindMatrix());
            ASSERT_EQ(!geometryA.GetSkeleton(), !geometryB.GetSkeleton());
            // Each geometry points to a skeleton of its own document, so the pointers cannot be
            // compared and the name has to identify it.
            if (geometryA.GetSkeleton()) {
                EXPECT_EQ(geometryA.GetSkeleton()->GetName(), geometryB.GetSkeleton()->GetName());
            }
        }
    }
    // The skeleton that a node owns is compared in full: joint names in order, bind and rest
    // matrices bit for bit. The geometry check above looked only at names.
    Skeleton* skeletonA = a.GetSkeletonImpl();
    Skeleton* skeletonB = b.GetSkeletonImpl();
    ASSERT_EQ(!skeletonA, !skeletonB);
    if (skeletonA) {
        EXPECT_EQ(skeletonA->GetName(), skeletonB->GetName());
        EXPECT_EQ(skeletonA->GetJointNames(), skeletonB->GetJointNames());
        EXPECT_TRUE(SameBytes(skeletonA->GetBindMatrices(), skeletonB->GetBindMatrices()));
        EXPECT_TRUE(SameBytes(skeletonA->GetRestLocalMatrices(), skeletonB->GetRestLocalMatrices()));
    }
    // The loop below indexes both lists with the count of the first, so the counts must agree
    // before it starts.
    ASSERT_EQ(a.GetChildren().size(), b.GetChildren().size());
    for (int index = 0; index < a.GetChildren().size(); ++index)
        ExpectSameTree(*a.GetChildren()[index], *b.GetChildren()[index], sceneA, sceneB);
}

// The tolerance grows with the expected value: 50 may be off by 0.0005. An expected 0 leaves no
// room and demands an exact 0.
void ExpectNearRelative(float expected, float actual)
{
    EXPECT_NEAR(actual, expected, std::abs(expected) * 1e-5f);
}

// Every id of the tree, its geometries and the animations.
void CollectIds(Node& node, std::set<QString>& ids)
{
    // A set keeps a repeated id once, so its size says nothing about the number of nodes. The
    // tests ask it only whether an id occurs.
    ids.insert(node.GetId());
    if (auto* mesh = qobject_cast<MeshNode*>(&node)) {
        for (size_t index = 0; index < mesh->GetGeometryCount(); ++index)
            ids.insert(mesh->GetGeometryImpl(index)->GetId());
    }
    for (Node* child : node.GetChildren())
        CollectIds(*child, ids);
}

SnapshotManager& Snapshots(Scene& scene)
{
    return scene.GetSnapshotManagerImpl();
}

// Inserting at the current count puts the snapshot last. The pointer is returned so that a test
// can go on filling the snapshot after it has joined the list.
SnapshotImpl* AppendSnapshot(Scene& scene, const QString& name)
{
    auto* snapshot = new SnapshotImpl(&scene, name);
    Snapshots(scene).InsertSnapshot(snapshot, Snapshots(scene).GetSnapshotCount());
    return snapshot;
}

// The nine switches in the order of the file's flag bits.
std::vector<IBooleanParameter*> Switches(SnapshotImpl& snapshot)
{
    // The position in this list is the bit number: the lightmap switch at index 6 answers to 0x40,
    // the selection switch at index 5 to 0x20. Reordering the entries would silently change what
    // the flag constants in the tests mean.
    return {snapshot.GetVisibleParameter(),
            snapshot.GetHasCameraStateParameter(),
            snapshot.GetHasTransformationsParameter(),
            snapshot.GetHasVisibilityParameter(),
            snapshot.GetHasAssignedMaterialsParameter(),
            snapshot.GetAffectsSelectionParameter(),
            snapshot.GetHasLightmapParameter(),
            snapshot.GetHasEnvironmentParameter(),
            snapshot.GetHasBackgroundParameter()};
}

// Sets all nine switches, so a clear bit turns its switch off. With 0x155, binary 1 0101 0101,
// positions 0, 2, 4, 6 and 8 go on and the others off.
void SetSwitches(SnapshotImpl& snapshot, quint32 flags)
{
    const std::vector<IBooleanParameter*> switches = Switches(snapshot);
    for (size_t bit = 0; bit < switches.size(); ++bit)
        switches[bit]->SetValueNoUndo((flags >> bit) & 1u);
}

// The reverse of SetSwitches. It reads the parameters themselves and not the flags number that a
// save puts into the snapshot's state.
quint32 SwitchBits(SnapshotImpl& snapshot)
{
    const std::vector<IBooleanParameter*> switches = Switches(snapshot);
    quint32 flags = 0;
    for (size_t bit = 0; bit < switches.size(); ++bit)
        flags |= switches[bit]->GetValue() ? 1u << bit : 0u;
    return flags;
}

// Copies width times height bytes, which fits only a picture with one byte per pixel and no
// padding between rows. ExpectSameSnapshots checks for the gray format just before it calls this.
QByteArray GrayBytes(IImage& picture)
{
    return QByteArray(static_cast<const char*>(picture.GetData()), picture.GetWidth() * picture.GetHeight());
}

// Two snapshots that between them hold every flag both ways; the first has every optional part, the second none.
void AddTwoSnapshots(Scene& scene)
{
    // One letter outside ASCII shows whether the text encoding of names survives the file.
    SnapshotImpl* front = AppendSnapshot(scene, "Front \u00e9");
    SnapshotImpl* back = AppendSnapshot(scene, "Back");
    // 0x155 and 0x0AA are complements within nine bits; that is how each switch gets tested both
    // on and off.
    SetSwitches(*front, 0x155);
    SetSwitches(*back, 0x0AA);
    // The state has no flags entry yet. The round trip test looks for one after saving.
    front->SetState({{"name", "Front"},
                     {"camera", QVariantMap{{"dist", 42.5}, {"rotation", QVariantList{5.0, 10.0, 20.0}}}},
                     {"selection", QVariantList{"0000000a", "0000000b"}}});
    front->AssignMetadata({{"shot", 3.0}, {"tags", QVariantList{"x", "y"}}});
    QImage preview(8, 6, QImage::Format_ARGB32);
    for (int y = 0; y < preview.height(); ++y) {
        // The channels stay below 256: in the last column and row red reaches 217, green 235 and
        // alpha 215. The changing alpha shows whether transparency is kept.
        for (int x = 0; x < preview.width(); ++x)
            preview.setPixel(x, y, qRgba(x * 31, y * 47, (x * y * 13) % 256, 40 + x * 25));
    }
    front->SetPreview(preview);
    front->GetCrossfadeDurationParameter()->SetValueNoUndo(1.5f);
    // Differs from the 2.0 that a loaded snapshot is expected to have, so ExpectSameSnapshots can
    // tell that the value was not stored.
    front->GetCrossfadeExponentParameter()->SetValueNoUndo(4.0f);
    front->GetDurationParameter()->SetValueNoUndo(7.25f);
    // The link is made by id, so the second snapshot has to exist with its final id before the
    // first can name it.
    front->GetNextSnapshotImpl().SetSnapshotId(back->GetId());
    std::shared_ptr<IImage> lightmap = App().GetImageManager()->CreateImage(5, 3, IImage::Gray, IImage::Byte);
    // Steps of 17 give 0 to 238: fifteen different bytes, so a shifted or reordered picture would
    // be noticed.
    for (int index = 0; index < 15; ++index)
        static_cast<uchar*>(lightmap->GetData())[index] = uchar(index * 17);
    front->SetLightmap(lightmap);
    // This entry uses the play switch, the delay and the fade-in; the next uses stop, inversion
    // and the fade-out. A value stored in the wrong field would therefore show in one of them.
    sStartupAnimation play;
    play.animation = 0;
    play.play = true;
    play.delay = 0.5f;
    play.fadeInTime = 0.25f;
    sStartupAnimation stop;
    stop.animation = 1;
    stop.stop = true;
    stop.invert = true;
    stop.fadeOutTime = 0.75f;
    front->GetStartupAnimationsImpl().SetAnimations({play, stop});
}

// Everything the file holds of the two lists; the crossfade exponent is not stored.
void ExpectSameSnapshots(Scene& source, Scene& copy)
{
    // The loop below uses the source's count for both lists, so a copy with fewer snapshots must
    // end the comparison here.
    ASSERT_EQ(Snapshots(copy).GetSnapshotCount(), Snapshots(source).GetSnapshotCount());
    for (size_t index = 0; index < Snapshots(source).GetSnapshotCount(); ++index) {
        SnapshotImpl& a = *Snapshots(source).GetSnapshotImpl(index);
        SnapshotImpl& b = *Snapshots(copy).GetSnapshotImpl(index);
        SCOPED_TRACE(a.GetNameParameter()->GetValue().toStdString());
        EXPECT_EQ(b.GetNameParameter()->GetValue(), a.GetNameParameter()->GetValue());
        EXPECT_EQ(b.GetId(), a.GetId());
        EXPECT_EQ(SwitchBits(b), SwitchBits(a));
        // Whether the lightmap switch can be used depends on other switches, so its enabled state
        // is checked besides its value.
        EXPECT_EQ(b.GetHasLightmapParameter()->IsEnabled(), a.GetHasLightmapParameter()->IsEnabled());
        EXPECT_EQ(b.GetState(), a.GetState());
        EXPECT_EQ(b.GetMetadata(), a.GetMetadata());
        // Comparing QImages takes the pixel format into account. Both sides are brought to one
        // format, so that only the pixels decide.
        EXPECT_EQ(b.GetPreview().convertToFormat(QImage::Format_ARGB32),
                  a.GetPreview().convertToFormat(QImage::Format_ARGB32));
        EXPECT_EQ(b.GetCrossfadeDurationParameter()->GetValue(), a.GetCrossfadeDurationParameter()->GetValue());
        EXPECT_EQ(b.GetCrossfadeExponentParameter()->GetValue(), 2.0f);
        EXPECT_EQ(b.GetDurationParameter()->GetValue(), a.GetDurationParameter()->GetValue());
        EXPECT_EQ(b.GetNextSnapshotImpl().GetSnapshotId(), a.GetNextSnapshotImpl().GetSnapshotId());
        // The id could be kept while the choice made from it points elsewhere, so the parameter's
        // value is compared too.
        EXPECT_EQ(b.GetNextSnapshotParameter()->GetValue(), a.GetNextSnapshotParameter()->GetValue());
        // Both or neither must have a lightmap; the format and bytes are looked at only when there
        // is one.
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

// Occurrences count from 0 in file order, so 0 stands for the first snapshot of the list.
std::vector<quint32> SnapshotSubchunks(const std::vector<sChunkEntry>& chunks, int occurrence)
{
    return Subchunks(chunks, 0xFF000A01, occurrence);
}

class SceneFileTest : public NativeSceneFileTest
{
protected:
    static void Save(CoreInstance& instance, const QString& path, bool setFileName = false)
    {
        // The first option makes the call return only when the save is finished; the progress test
        // passes false there and has to poll IsSaving. The last decides whether the document takes
        // the path as its own file name.
        instance.SaveScene(path, {true, false, setFileName});
    }
};

} // namespace

// Pins down the layout of the smallest document: signature, version, the order of the top chunks
// and of the settings. A chunk that is added, dropped or moved by a change to the saver fails here
// first.
TEST_F(SceneFileTest, NewDocumentSavesTheListedChunks)
{
    const QByteArray file = SavedBytes(*m_pInstance, "new.mivoScene");
    // The signature takes 16 bytes, so the root chunk starts at byte 16 and its own data, after a
    // 12-byte header, at byte 28.
    ASSERT_TRUE(file.startsWith("MIVO SCENE VER01"));
    const std::vector<sChunkEntry> chunks = ListChunks(file);
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks[0].id, SceneFile::RootChunkId);
    // A chunk's size counts its header and its subchunks, so the root reaches from byte 16 to the
    // end of the file. Its data size of 4 covers just the two 16-bit words read next.
    EXPECT_EQ(chunks[0].offset + chunks[0].size, file.size());
    EXPECT_EQ(chunks[0].dataSize, 4);
    EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + 28), 0x0300);
    EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + 30), 0);

    std::vector<quint32> top;
    std::vector<quint32> settings;
    // The entries come in file order with a parent before its children. The last chunk seen at
    // depth 1 is therefore the parent of the depth 2 chunks that follow it.
    quint32 parent = 0;
    for (const sChunkEntry& entry : chunks) {
        if (entry.depth == 1) {
            top.push_back(entry.id);
            parent = entry.id;
        } else if (entry.depth == 2 && parent == 0xFF000100) {
            settings.push_back(entry.id);
        }
    }
    // The materials list, 0xFF000200, stands before the root node, 0xFF000401, whose geometries
    // refer to materials by name.
    EXPECT_EQ(top, (std::vector<quint32>{0xFF000002, 0xFF000100, 0xFF000301, 0xFF000A00, 0xFF000D00, 0xFF000200,
                                         0xFF000401}));
    EXPECT_EQ(settings, (std::vector<quint32>{0xFF000101, 0xFF000116, 0xFF000115, 0xFF000102, 0xFF000103, 0xFF000105,
                                              0xFF000109, 0xFF000106, 0xFF000107, 0xFF000108, 0xFF000112, 0xFF000123,
                                              0xFF000113, 0xFF000114, 0xFF000124, 0xFF000125}));
    // The snapshot and callout style lists are written even when empty, with nothing but a count
    // of 0 as their data.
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
    // The floor's chunk ends exactly where the list ends, so neither a second material nor stray
    // bytes follow it.
    EXPECT_EQ(floor->offset + floor->size, materials->offset + materials->size);
    QDomDocument floorDocument;
    // The XML is the whole data of the chunk, without a length in front: it starts right after the
    // header and runs for dataSize bytes.
    ASSERT_TRUE(floorDocument.setContent(file.mid(int(floor->offset + 12), int(floor->dataSize))));
    EXPECT_EQ(floorDocument.documentElement().attribute("name"), "Floor");
    // Occurrences count from 0, so 1 asks for a second material, which a new document does not
    // have.
    EXPECT_EQ(FindChunk(chunks, 0xFF000201, 1), nullptr);
}

// Saves a document with a bit of everything, loads it elsewhere and compares it twice: value by
// value, which names the field that went wrong, and byte by byte, which also covers fields that no
// comparison names.
TEST_F(SceneFileTest, RoundTripKeepsEveryValueAndTheBytes)
{
    Scene& source = m_pInstance->GetSceneImpl();
    const sRichScene rich = BuildRichScene(source);
    // Set to an unusual frame so that the copy can show later that the file leaves it out.
    rich.nodeAnimation->GetFrameParameter()->SetValueNoUndo(42.0f);
    AddTwoSnapshots(source);
    const QByteArray first = SavedBytes(*m_pInstance, "first.mivoScene");
    // The save recorded each snapshot's switches in its state, as the file's flags word says them.
    const std::vector<sChunkEntry> chunks = ListChunks(first);
    for (int index = 0; index < 2; ++index) {
        const sChunkEntry* chunk = FindChunk(chunks, 0xFF000A01, index);
        ASSERT_TRUE(chunk);
        // The flags are the first word of the snapshot's data, just past the chunk header.
        const quint32 flags = qFromLittleEndian<quint32>(first.constData() + chunk->offset + 12);
        EXPECT_EQ(flags, index == 0 ? 0x155u : 0x0AAu);
        // The source document is asked here, not a loaded one: saving itself writes the flags into
        // the live snapshot's state.
        EXPECT_EQ(Snapshots(source).GetSnapshotImpl(size_t(index))->GetState().value("flags").toUInt(), flags);
    }
    EXPECT_EQ(SnapshotSubchunks(chunks, 0), (std::vector<quint32>{0xFF000A02, 0xFF000E00, 0xFF000A03, 0xFF000A04,
                                                                  0xFF000A05, 0xFF000A06, 0xFF000A10, 0xFF000A11}));
    // The second snapshot has none of the optional parts, so these three chunks are the ones that
    // even the plainest snapshot gets.
    EXPECT_EQ(SnapshotSubchunks(chunks, 1), (std::vector<quint32>{0xFF000A02, 0xFF000A04, 0xFF000A05}));

    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    ASSERT_TRUE(Load(*loaded, "first.mivoScene"));
    Scene& copy = loaded->GetSceneImpl();

    EXPECT_EQ(copy.GetNameParameter()->GetValue(), "Rich scene");
    EXPECT_EQ(copy.GetMetadata(), source.GetMetadata());
    // These three values are compared within a relative error and not exactly. The byte comparison
    // near the end still demands that saving the copy gives the same stored numbers.
    ExpectNearRelative(source.GetBackgroundBlurParameter()->GetValue(), copy.GetBackgroundBlurParameter()->GetValue());
    ExpectNearRelative(source.GetEnvironmentIntensityParameter()->GetValue(),
                       copy.GetEnvironmentIntensityParameter()->GetValue());
    ExpectNearRelative(source.GetShadowLevelParameter()->GetValue(), copy.GetShadowLevelParameter()->GetValue());
    EXPECT_TRUE(copy.GetGlowEnabledParameter()->GetValue());
    EXPECT_EQ(copy.GetSnapshotDelayParameter()->GetValue(), 2.5f);
    EXPECT_EQ(copy.GetCameraImpl().GetState(), source.GetCameraImpl().GetState());

    IAnimationManager& animations = *copy.GetAnimationManager();
    // This has to hold before ExpectSameTree runs, since that helper indexes the copy's animations
    // by the source's count.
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
    // The entry names its animation by index, so 1 keeps its meaning only if the animations are
    // loaded in their old order.
    EXPECT_EQ(startup[0].animation, 1);
    EXPECT_TRUE(startup[0].play && startup[0].loop);
    EXPECT_EQ(startup[0].delay, 1.25f);
    EXPECT_EQ(startup[0].fadeInTime, 0.5f);

    ExpectSameTree(source.GetRoot(), copy.GetRoot(), source, copy);
    ExpectSameSnapshots(source, copy);
    // The camera's tracks are compared through the camera's own node. The source side takes the
    // animation that BuildRichScene returned, the other side the second animation of the copy.
    ExpectSameTracks(*qobject_cast<Node*>(source.GetCamera()->GetNode()),
                     *qobject_cast<Node*>(copy.GetCamera()->GetNode()), rich.cameraAnimation,
                     animations.GetAnimation(1));

    // This asks more than equal values: the loader must bring back all that the saver writes, and
    // the saver must write the same document the same way twice.
    EXPECT_EQ(SavedBytes(*loaded, "second.mivoScene"), first);
    // A second load into the same document gives the same file again.
    ASSERT_TRUE(Load(*loaded, "second.mivoScene"));
    EXPECT_EQ(SavedBytes(*loaded, "third.mivoScene"), first);
}

// Covers both sides of the id bookkeeping: an id that a load brings in counts as used from then
// on, and an id that occurs twice in a file stays with the node read first.
TEST_F(SceneFileTest, LoadedIdsAreNeverIssuedAgainAndDuplicatesAreRedrawn)
{
    Scene& source = m_pInstance->GetSceneImpl();
    BuildRichScene(source);
    auto* twin = qobject_cast<Node*>(source.GetRoot().CreateChildNode("Twin", SceneElementNode, true));
    const QString groupId = source.GetRoot().GetChildren()[0]->GetId();
    // Forces a duplicate: the twin goes into the file with the id of the group, which stands
    // before it among the root's children.
    twin->SetId(groupId);
    Save(*m_pInstance, Path("ids.mivoScene"));
    std::set<QString> fileIds;
    CollectIds(source.GetRoot(), fileIds);
    // Animations take their ids from the same scene, so their ids have to be avoided as well as
    // those of nodes and geometries.
    for (size_t index = 0; index < source.GetAnimationManager()->GetAnimationCount(); ++index)
        fileIds.insert(source.GetAnimationManager()->GetAnimation(index)->GetId());

    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    Scene& copy = loaded->GetSceneImpl();
    // Offer the file's ids first, so that a fresh id could only avoid them by the scene's own bookkeeping.
    const std::vector<QString> offered(fileIds.begin(), fileIds.end());
    // The position lives in the closure, hence mutable. When the file's ids are used up, the first
    // 8 digits of random UUIDs follow, so that CreateUniqueId can still find a free one.
    copy.SetIdSource([offered, next = size_t(0)]() mutable {
        return next < offered.size() ? offered[next++] : QUuid::createUuid().toString(QUuid::Id128).left(8);
    });
    // Created before the load, so that the warning about the duplicate is caught.
    DocumentEvents events(loaded.get(), &copy);
    ASSERT_TRUE(Load(*loaded, "ids.mivoScene"));

    // The node read first keeps the id; the later twin gets a new one, and a warning names the
    // old.
    EXPECT_EQ(copy.GetRoot().GetChildren()[0]->GetId(), groupId);
    Node* loadedTwin = copy.GetRoot().GetChildren().back();
    EXPECT_EQ(loadedTwin->GetName(), "Twin");
    EXPECT_NE(loadedTwin->GetId(), groupId);
    EXPECT_FALSE(loadedTwin->GetId().isEmpty());
    EXPECT_FALSE(events.Messages().filter(QRegularExpression("^WARNING .*" + groupId)).isEmpty());
    // The first call has to refuse whatever is left of the offered list; the remaining ones go on
    // through random ids.
    for (int draw = 0; draw < 200; ++draw)
        EXPECT_EQ(fileIds.count(copy.CreateUniqueId()), 0u);
}

// An import takes only the nodes below the file's root. Name, metadata, settings, animations,
// camera and file name of the document are prepared here with values of its own and must come out
// unchanged.
TEST_F(SceneFileTest, ImportAppendsTheFileNodesAndKeepsTheDocument)
{
    Scene& source = m_pInstance->GetSceneImpl();
    BuildRichScene(source);
    // The root's own name and transform go into the file, so that the end of the test can show
    // that an import takes neither.
    source.GetRoot().GetNameParameter()->SetValueNoUndo("File root");
    source.GetRoot().SetTransform(glm::vec3(5.0f), glm::vec3(0.0f), glm::vec3(3.0f));
    Save(*m_pInstance, Path("import.mivoScene"));
    std::set<QString> sourceIds;
    CollectIds(source.GetRoot(), sourceIds);

    const std::unique_ptr<CoreInstance> target = NewInstance();
    Scene& scene = target->GetSceneImpl();
    scene.GetRoot().CreateChildNode("Existing", SceneElementNode, true);
    scene.GetNameParameter()->SetValueNoUndo("Target");
    scene.SetMetadata({{"own", true}});
    // A value of the document's own: an import that read or reset the settings would overwrite it.
    scene.GetGlowLevelParameter()->SetValueNoUndo(61.0f);
    IAnimation* own = scene.GetAnimationManager()->CreateAnimation(0.0f, 5.0f);
    // Saving with setFileName gives the document a file name, which the import must not replace
    // with the name of the imported file.
    Save(*target, Path("target.mivoScene"), true);
    const sCameraState camera = scene.GetCameraImpl().GetState();
    const glm::mat4 rootMatrix = scene.GetRoot().GetLocalMatrix();

    ASSERT_TRUE(Load(*target, "import.mivoScene", false));

    EXPECT_EQ(ChildNames(scene.GetRoot()), QStringList({"Existing", "Group"}));
    // Only the imported branch is collected, child 1 after the existing child 0. None of its node
    // or geometry ids may match one from the file, since an import draws them anew.
    std::set<QString> importedIds;
    CollectIds(*scene.GetRoot().GetChildren()[1], importedIds);
    for (const QString& id : importedIds)
        EXPECT_EQ(sourceIds.count(id), 0u) << id.toStdString();
    // Walks down by position through the tree that BuildRichScene makes: the group, its first
    // child, the first child there and then the second child below that.
    auto* big =
        qobject_cast<MeshNode*>(scene.GetRoot().GetChildren()[1]->GetChildren()[0]->GetChildren()[0]->GetChildren()[1]);
    ASSERT_TRUE(big);
    ASSERT_EQ(big->GetGeometryCount(), 2u);
    // 65535 is the largest number that 16 bits can hold; the whole set has to arrive, and the
    // unused set after it has to stay empty.
    EXPECT_EQ(big->GetGeometryImpl(0)->GetUVSet(2).size(), 65535u);
    EXPECT_TRUE(big->GetGeometryImpl(0)->GetUVSet(3).empty());

    EXPECT_EQ(scene.GetNameParameter()->GetValue(), "Target");
    EXPECT_EQ(scene.GetMetadata(), QVariantMap({{"own", true}}));
    EXPECT_EQ(scene.GetGlowLevelParameter()->GetValue(), 61.0f);
    ASSERT_EQ(scene.GetAnimationManager()->GetAnimationCount(), 1u);
    // The same pointer as before the import, so the document's animation was neither replaced nor
    // recreated, and the file's two were left out.
    EXPECT_EQ(scene.GetAnimationManager()->GetAnimation(0), own);
    EXPECT_TRUE(scene.GetStartupAnimationsImpl().GetAnimations().empty());
    EXPECT_EQ(scene.GetCameraImpl().GetState(), camera);
    // The file's root was moved by 5 and scaled by 3, so a root transform taken from it would
    // change this matrix.
    EXPECT_EQ(scene.GetRoot().GetLocalMatrix(), rootMatrix);
    EXPECT_NE(scene.GetRoot().GetName(), "File root");
    EXPECT_EQ(target->GetFileName(), Path("target.mivoScene"));
}

namespace {

// The world box of a subtree.
sBoundingBox WorldBox(Node& node)
{
    // The boxes are brought up to date before they go into the new local box, so that a node that
    // has just moved is not measured at its old place.
    node.UpdateBoundingBoxes();
    sBoundingBox box;
    node.ExpandWorldBoundingBox(box, false);
    return box;
}

// Drops the translation and keeps rotation and scale, the part of the world matrix that a paste
// must not change.
glm::mat3 Upper(const glm::mat4& matrix)
{
    return glm::mat3(matrix);
}

void ExpectNear(const glm::vec3& expected, const glm::vec3& actual)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Goes column by column, as glm indexes matrices by column, and hands each to the vector form with
// its fixed tolerance of 0.0001.
void ExpectNear(const glm::mat3& expected, const glm::mat3& actual)
{
    for (int column = 0; column < 3; ++column)
        ExpectNear(expected[column], actual[column]);
}

} // namespace

// A pasted node keeps its rotation and scale in the world, though its parent changes, and only its
// position is chosen anew. The test also follows what hangs on nodes from outside the copied data:
// animations and skeletons.
TEST_F(SceneFileTest, PasteKeepsTheWorldShapeAndLandsOnTheTarget)
{
    Scene& source = m_pInstance->GetSceneImpl();
    auto* holder = qobject_cast<Node*>(source.GetRoot().CreateChildNode("Holder", SceneElementNode, true));
    // The parent shifts and turns the group, so the group's world matrix differs from its local
    // one. A paste that simply reused the local values would fail.
    holder->SetTransform(glm::vec3(0.0f, 0.0f, 7.0f), glm::vec3(0.0f, 0.0f, 15.0f), glm::vec3(1.0f));
    auto* group = qobject_cast<Node*>(holder->CreateChildNode("Group", SceneElementNode, true));
    group->SetTransform(glm::vec3(3.0f, 4.0f, 2.0f), glm::vec3(30.0f, 0.0f, 45.0f), glm::vec3(2.0f, 1.0f, 0.5f));
    auto* mesh = qobject_cast<MeshNode*>(group->CreateChildNode("Mesh", SceneElementMeshNode, true));
    FillLine(*static_cast<Geometry*>(mesh->AddGeometry(nullptr)), 300);
    IAnimation* kept = source.GetAnimationManager()->CreateAnimation(0.0f, 10.0f);
    IAnimation* dropped = source.GetAnimationManager()->CreateAnimation(0.0f, 10.0f);
    // Two tracks on two animations, of which only one will have a counterpart in the target
    // document.
    group->InsertAnimationTrack(kept, AnimationTrackRotateX, false, {1.0f}, {5.0f});
    group->InsertAnimationTrack(dropped, AnimationTrackRotateY, false, {1.0f}, {6.0f});
    // A skin bound to a skeleton of a node that is not copied binds to nothing in the paste.
    holder->CreateSkeleton("Outside", {"joint"}, {glm::mat4(1.0f)}, {glm::mat4(1.0f)});
    auto* skinned = static_cast<Geometry*>(mesh->AddGeometry(nullptr));
    FillLine(*skinned, 3);
    std::vector<sVertexSkinning> skin(3);
    for (sVertexSkinning& vertex : skin)
        vertex.weights[0] = 1.0f;
    // The skeleton belongs to the holder, the parent of the copied group, and so stays outside the
    // copied data.
    skinned->SetSkin(skin, glm::mat4(1.0f), holder->GetSkeletonImpl());
    // Taken before copying; this is the orientation and scale that both pastes are held against.
    const glm::mat4 world = group->GetWorldMatrix();

    VelmoraSceneSaver saver;
    const QByteArray data = saver.SaveNodes({group});

    TestDocument target;
    Scene& scene = target.GetSceneImpl();
    IAnimation* match = scene.GetAnimationManager()->CreateAnimation(0.0f, 10.0f);
    // Tracks find their animation in the target by id, so the test plants the id of one of the
    // two. The other animation's track has nothing to attach to.
    static_cast<AnimationImpl*>(match)->SetId(kept->GetId());
    auto* empty = qobject_cast<Node*>(scene.GetRoot().CreateChildNode("Empty", SceneElementNode, true));
    empty->SetTransform(glm::vec3(5.0f, 6.0f, 7.0f), glm::vec3(0.0f), glm::vec3(1.0f));

    struct Row
    {
        const char* name;
        Node* parent;
        glm::vec3 landing;
    };
    // The landing point is the position of the new parent: the origin under the root and (5, 6, 7)
    // under the empty node.
    const Row rows[] = {{"root", &scene.GetRoot(), glm::vec3(0.0f)}, {"empty node", empty, glm::vec3(5, 6, 7)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // As pasting does: the unlock refreshes world matrices and boxes.
        scene.LockScene(SceneModificationStructure);
        VelmoraSceneLoader loader;
        loader.LoadNodesFromData(row.parent, &scene, data);
        scene.UnlockScene(SceneModificationStructure);
        Node* pasted = row.parent->GetChildren().back();
        ASSERT_EQ(pasted->GetName(), "Group");
        EXPECT_NE(pasted->GetId(), group->GetId());
        // The 15 degrees of the old parent are part of this matrix although the new parents are
        // not turned, so the paste has to work them into the node's own transform.
        ExpectNear(Upper(world), Upper(pasted->GetWorldMatrix()));
        const sBoundingBox box = WorldBox(*pasted);
        // The reference point is the middle of the box in x and y but its lowest z, so the shape
        // stands on the landing point instead of being centred on it.
        ExpectNear(row.landing, glm::vec3((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, box.min.z));

        EXPECT_EQ(pasted->GetAnimationTracks(match).size(), 1u);
        auto* pastedMesh = qobject_cast<MeshNode*>(pasted->GetChildren()[0]);
        ASSERT_TRUE(pastedMesh);
        ASSERT_EQ(pastedMesh->GetGeometryCount(), 2u);
        // Geometry 1 is the skinned one. Its weights referred to a skeleton that the pasted data
        // cannot supply, so the reference ends up null.
        EXPECT_FALSE(pastedMesh->GetGeometryImpl(1)->GetSkeleton());
    }
}

TEST_F(SceneFileTest, ABackgroundPictureKeepsItsSettingsThroughAFile)
{
    ITexture* background = m_pInstance->GetSceneImpl().GetBackgroundColorParameter()->GetTexture();
    ASSERT_TRUE(background);
    // After the crop come the two wrap modes, 2 and 2, and then the UV set 1, which the copy is
    // expected to show as 0.
    background->SetValues(true, Path("sky.png"), glm::vec4(0.1f, 0.2f, 0.9f, 0.8f), 2, 2, 1, glm::vec2(2.0f),
                          glm::vec2(0.25f, 0.5f), 30.0f, true, 0.2f, -0.3f, 2.2f, false, 0, 0);
    const QByteArray first = SavedBytes(*m_pInstance, "picture.mivoScene");

    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    ASSERT_TRUE(Load(*loaded, "picture.mivoScene"));
    ITexture* copy = loaded->GetSceneImpl().GetBackgroundColorParameter()->GetTexture();
    // Compared in the platform's own form, because the parameter may hold forward slashes where
    // Path gives native separators.
    EXPECT_EQ(QDir::toNativeSeparators(copy->GetFileNameParameter()->GetValue()), Path("sky.png"));
    EXPECT_EQ(copy->GetRepeatParameter()->GetValue(), glm::vec2(2.0f));
    EXPECT_EQ(copy->GetOffsetParameter()->GetValue(), glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(copy->GetRotationParameter()->GetValue(), 30.0f);
    EXPECT_EQ(copy->GetCropLeftParameter()->GetValue(), 0.1f);
    EXPECT_EQ(copy->GetCropBottomParameter()->GetValue(), 0.8f);
    EXPECT_EQ(copy->GetWrapXParameter()->GetValue(), 2);
    EXPECT_EQ(copy->GetWrapYParameter()->GetValue(), 2);
    EXPECT_EQ(copy->GetBrightnessParameter()->GetValue(), 0.2f);
    EXPECT_EQ(copy->GetContrastParameter()->GetValue(), -0.3f);
    EXPECT_EQ(copy->GetGammaParameter()->GetValue(), 2.2f);
    EXPECT_TRUE(copy->GetInvertParameter()->GetValue());
    EXPECT_EQ(copy->GetFilteringParameter()->GetValue(), 0);
    // Not stored: the UV set stays the document's.
    EXPECT_EQ(copy->GetMappingParameter()->GetValue(), 0);
    // Source and copy differ in their UV set and still give equal bytes, which confirms that the
    // set is not part of the file.
    EXPECT_EQ(SavedBytes(*loaded, "again.mivoScene"), first);
}

TEST_F(SceneFileTest, SlotFilteringCountsOnlyFromItsVersionAndPlainColoursSkipSlots)
{
    m_pInstance->GetSceneImpl().GetBackgroundColorParameter()->GetTexture()->GetFilteringParameter()->SetValueNoUndo(0);
    const QByteArray file = SavedBytes(*m_pInstance, "filtering.mivoScene");
    // One saved file serves both rounds and only its version word changes, so a different result
    // can come only from the reader's treatment of versions.
    for (const quint16 version : {quint16(0x0104), quint16(0x0105)}) {
        SCOPED_TRACE(version);
        QByteArray patched = file;
        qToLittleEndian(version, patched.data() + 28);
        WriteFile(Path("patched.mivoScene"), patched);
        const std::unique_ptr<CoreInstance> loaded = NewInstance();
        ASSERT_TRUE(Load(*loaded, "patched.mivoScene"));
        ITexture* background = loaded->GetSceneImpl().GetBackgroundColorParameter()->GetTexture();
        EXPECT_EQ(background->GetFilteringParameter()->GetValue(), version < 0x0105 ? 1 : 0);
    }

    // The gradient colour has no texture: a slot inside its chunk is read and left alone.
    WriteFile(Path("slot.mivoScene"), RawFile([](SceneChunkWriter& out) {
                  out.BeginChunk(0xFF000100);
                  out.WriteUint32(0);
                  out.EndChunkData();
                  out.BeginChunk(0xFF000116);
                  out.WriteColor(glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
                  out.EndChunkData();
                  // The slot sits inside the colour's chunk, behind the colour itself. Its flags
                  // and its file name have to be passed over in full, or the root node after the
                  // settings would not be found.
                  out.BeginChunk(0xFF000701);
                  out.WriteUint16(3);
                  out.EndChunkData();
                  out.WriteStringChunk(0xFF000702, "ignored.png");
                  out.EndChunk();
                  out.EndChunk();
                  out.EndChunk();
                  RawNode(out, 0xFF000401, "Root");
              }));
    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    ASSERT_TRUE(Load(*loaded, "slot.mivoScene"));
    Scene& scene = loaded->GetSceneImpl();
    EXPECT_EQ(scene.GetBackgroundColor2Parameter()->GetValue(), glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
    // The background colour does have a texture, so this is where a misplaced slot would leave its
    // name.
    EXPECT_TRUE(scene.GetBackgroundColorParameter()->GetTexture()->GetFileNameParameter()->GetValue().isEmpty());
}

// Files from 0x0105 on carry bits that older readers and files did not use, so the version decides
// whether they count. The rest of the test tries the edges: a version that is too new, the other
// accepted signature and the older layout of a node.
TEST_F(SceneFileTest, VersionGatesAndOlderForms)
{
    Scene& source = m_pInstance->GetSceneImpl();
    // The switches are turned off because a bit that is ignored leaves them on. A stored true
    // could not tell the two cases apart.
    source.GetLightmapEnabledParameter()->SetValueNoUndo(false);
    source.GetFloorObstacleParameter()->SetValueNoUndo(false);
    // Neither visibility nor transformations: the lightmap switch is disabled, whatever its value.
    SetSwitches(*AppendSnapshot(source, "Plain"), 0);
    auto* mesh = qobject_cast<MeshNode*>(source.GetRoot().CreateChildNode("Mesh", SceneElementMeshNode, true));
    mesh->GetCastsShadowsParameter()->SetValueNoUndo(false);
    mesh->GetUsesLightmapParameter()->SetValueNoUndo(false);
    const QByteArray file = SavedBytes(*m_pInstance, "gates.mivoScene");

    struct Row
    {
        quint16 version;
        bool bitsApplied;
    };
    // 0x0104 is the last version whose bits are ignored, 0x0105 the first where they count, and
    // 0x0300 is what a save writes.
    for (const Row row : {Row{0x0104, false}, Row{0x0105, true}, Row{0x0300, true}}) {
        SCOPED_TRACE(row.version);
        QByteArray patched = file;
        qToLittleEndian(row.version, patched.data() + 28);
        WriteFile(Path("patched.mivoScene"), patched);
        const std::unique_ptr<CoreInstance> loaded = NewInstance();
        ASSERT_TRUE(Load(*loaded, "patched.mivoScene"));
        Scene& scene = loaded->GetSceneImpl();
        // The file holds false. Below 0x0105 that bit is passed over and the value is true; from
        // there on the stored false comes through.
        EXPECT_EQ(scene.GetLightmapEnabledParameter()->GetValue(), !row.bitsApplied);
        EXPECT_EQ(scene.GetFloorObstacleParameter()->GetValue(), !row.bitsApplied);
        auto* loadedMesh = qobject_cast<MeshNode*>(scene.GetRoot().GetChildren()[0]);
        EXPECT_EQ(loadedMesh->GetCastsShadowsParameter()->GetValue(), !row.bitsApplied);
        EXPECT_EQ(loadedMesh->GetUsesLightmapParameter()->GetValue(), !row.bitsApplied);
        ASSERT_EQ(Snapshots(scene).GetSnapshotCount(), 1u);
        SnapshotImpl& snapshot = *Snapshots(scene).GetSnapshotImpl(0);
        // 0x40 is bit 6, the lightmap switch: a file below 0x0105 turns it on although its flags
        // word is 0. The enabled state depends on the other switches and is off in all three rows.
        EXPECT_EQ(SwitchBits(snapshot), row.bitsApplied ? 0u : 0x40u);
        EXPECT_FALSE(snapshot.GetHasLightmapParameter()->IsEnabled());
    }

    {
        // A newer file is refused after its version is logged.
        QByteArray newer = file;
        // One step above the 0x0300 that a save writes. The high byte 3 and the low byte 1 appear
        // in the log as 3.1.
        qToLittleEndian<quint16>(0x0301, newer.data() + 28);
        WriteFile(Path("newer.mivoScene"), newer);
        const std::unique_ptr<CoreInstance> loaded = NewInstance();
        DocumentEvents events(loaded.get(), &loaded->GetSceneImpl());
        EXPECT_FALSE(Load(*loaded, "newer.mivoScene"));
        const QStringList messages = events.Messages();
        const int about = messages.indexOf(
            QStringLiteral("INFO Mivo scene loader is about to load scene '%1'").arg(Path("newer.mivoScene")));
        const int version = messages.indexOf("INFO File format version: 3.1.0");
        // A missing line gives -1, so the two checks together ask that both lines are present and
        // that the path comes before the version.
        EXPECT_GE(about, 0) << messages.join('\n').toStdString();
        EXPECT_GT(version, about) << messages.join(QLatin1Char(10)).toStdString();
    }

    QByteArray older = file;
    // The other accepted signature is 16 bytes long as well, so nothing behind it moves.
    older.replace(0, 16, "ZARVO SCENE VER1");
    WriteFile(Path("older.mivoScene"), older);
    EXPECT_TRUE(Load(*NewInstance(), "older.mivoScene"));

    // The older node form: a matrix in place of the three vectors, no id.
    const glm::mat4 matrix = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f));
    WriteFile(Path("matrix.mivoScene"), RawFile([&](SceneChunkWriter& out) {
                  RawNode(out, 0xFF000401, "Root", [&](SceneChunkWriter& inner) {
                      inner.BeginChunk(0xFF000401);
                      // With 1 in this word the reader takes a matrix and a name. The position is
                      // then recovered from the matrix, here (1, 2, 3) from its last column.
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
    EXPECT_EQ(old->GetPositionParameter()->GetValue(), glm::vec3(1.0f, 2.0f, 3.0f));
}

namespace {

// A small file with one of every chunk the malformed cases damage: metadata, a start-up list, a track, a skin
// with its skeleton, an image node and a callout of each type (these before the mesh node, which stays the root's
// last subchunk).
void BuildSmallScene(Scene& scene)
{
    for (const int type : {CalloutTypeText, CalloutTypeImage}) {
        auto* callout =
            qobject_cast<CalloutNode*>(scene.GetRoot().CreateChildNode("Callout", SceneElementCalloutNode, true));
        callout->GetCalloutTypeParameter()->SetValueNoUndo(type);
        callout->GetRenderingPriorityParameter()->SetValueNoUndo(2);
        // The type was set directly on the parameter, so the node is told of it by hand and can
        // adapt before it is saved.
        callout->OnParameterChanged(ParameterIds::CalloutType);
    }
    IAnimation* animation = scene.GetAnimationManager()->CreateAnimation(0.0f, 10.0f);
    sStartupAnimation startup;
    startup.animation = 0;
    startup.play = true;
    // The entry refers to the animation by index 0, so the animation is created first to give the
    // index a meaning.
    scene.GetStartupAnimationsImpl().SetAnimations({startup});
    auto* image = qobject_cast<ImageNode*>(scene.GetRoot().CreateChildNode("Image", SceneElementImageNode, true));
    image->GetRenderingPriorityParameter()->SetValueNoUndo(2);
    image->GetActionTypeParameter()->SetValueNoUndo(TapActionLink);
    auto* mesh = qobject_cast<MeshNode*>(scene.GetRoot().CreateChildNode("Mesh", SceneElementMeshNode, true));
    mesh->AssignMetadata({{"note", "small"}});
    mesh->InsertAnimationTrack(animation, AnimationTrackTranslate, false, {0.0f, 1.0f}, {0, 0, 0, 1, 1, 1});
    // Joint names are paths with the parent before its child, from a down to a/b/c, and all
    // matrices are the identity.
    const std::vector<std::string> joints{"a", "a/b", "a/b/c"};
    const std::vector<glm::mat4> identities(3, glm::mat4(1.0f));
    ISkeleton* skeleton = mesh->CreateSkeleton("Skeleton", joints, identities, identities);
    // One key at time 0 with a vector for each of the three joints, so that the file holds
    // skeleton animation data too.
    skeleton->AddAnimation(joints)->AddTranslationKey(0.0f, std::vector<glm::vec3>(3, glm::vec3(1.0f)));
    auto* geometry = static_cast<Geometry*>(mesh->AddGeometry(nullptr));
    FillLine(*geometry, 6);
    // One entry per vertex, six for the six vertices of the line, each with its full weight in the
    // first joint slot.
    std::vector<sVertexSkinning> skin(6);
    for (sVertexSkinning& vertex : skin)
        vertex.weights[0] = 1.0f;
    geometry->SetSkin(skin, glm::mat4(1.0f), skeleton);
    SnapshotImpl* snapshot = AppendSnapshot(scene, "View");
    snapshot->SetState({{"name", "View"}});
    // The scene's entry is used again, which gives the file one such list in the settings and one
    // in a snapshot. The malformed cases damage both.
    snapshot->GetStartupAnimationsImpl().SetAnimations({startup});
}

} // namespace

// Runs each damaged file through a load and an import, and asks for an exact error text, so that a
// file refused for the wrong reason does not pass. Afterwards the document must be as it was, undo
// steps included.
TEST_F(SceneFileTest, MalformedFilesAreRefusedAndTheDocumentStays)
{
    BuildSmallScene(m_pInstance->GetSceneImpl());
    const QByteArray small = SavedBytes(*m_pInstance, "small.mivoScene");
    const std::vector<sChunkEntry> chunks = ListChunks(small);
    // Field is the distance in bytes from the chunk's start: 0 is the id, 4 the size, 8 the data
    // size and 12 the first word of data. Each call works on its own copy. A chunk that is not
    // found fails the expectation, and the copy comes back undamaged.
    const auto patched = [&](quint32 id, qint64 field, quint32 value) {
        const sChunkEntry* entry = FindChunk(chunks, id);
        EXPECT_TRUE(entry) << std::hex << id;
        QByteArray file = small;
        if (entry)
            PatchUint32(file, entry->offset + field, value);
        return file;
    };
    // The mesh node is the root node's last subchunk.
    const sChunkEntry* meshNode = FindChunk(chunks, 0xFF000402);
    // As the last subchunk, the mesh node ends where the root node ends, so a size that is one
    // byte larger already reaches past the parent.
    ASSERT_TRUE(meshNode);
    const sChunkEntry* metadata = FindChunk(chunks, 0xFF000E00);
    ASSERT_TRUE(metadata);
    const std::vector<glm::vec3> positions(1000, glm::vec3(0.0f));
    const std::vector<glm::vec3> three(3, glm::vec3(0.0f));
    const std::vector<glm::vec4> weights(2, glm::vec4(1.0f));
    // The 3.1 comes from the patched version word 0x0301, while the second version is that of the
    // running application.
    const QString upgrade = QStringLiteral("This project needs at least Mivo 3.1, while you have version %1\nPlease "
                                           "upgrade your copy of Mivo to load this project.")
                                .arg(QCoreApplication::applicationVersion());
    const sChunkEntry* state = FindChunk(chunks, 0xFF000A02);
    ASSERT_TRUE(state);
    // The declared length of the state text leads its stream, big-endian.
    const auto stateLength = [&](quint32 length) {
        QByteArray file = small;
        qToBigEndian(length, file.data() + state->offset + 12);
        return file;
    };
    // Declaring one byte more than this is the smallest mismatch between the announced and the
    // unpacked length.
    const quint32 declaredState = qFromBigEndian<quint32>(small.constData() + state->offset + 12);
    // A valid signature followed by a complete chunk header, 12 bytes with no data, whose id is
    // that of the settings instead of the root.
    QByteArray wrongHeader = QByteArray(SceneFile::Signature) + QByteArray(12, '\0');
    PatchUint32(wrongHeader, 16, 0xFF000100);
    PatchUint32(wrongHeader, 20, 12);

    struct Row
    {
        const char* name;
        QByteArray file;
        QString error;
    };
    // The error when a list or stream needs more bytes than its chunk has left. Counts such as
    // 0x80000000 are expected to end here, at the chunk's end, rather than being believed.
    const QString dataError = "Read data error: unexpected end of chunk data.";
    // clang-format off
    const Row rows[] = {
        {"empty", QByteArray(), "Invalid file signature."},
        {"15 bytes", QByteArray("MIVO SCENE VER0"), "Invalid file signature."},
        {"signature only", QByteArray(SceneFile::Signature), "OpenChunk failed: unexpected end of data."},
        {"not the root", wrongHeader, "Invalid file header."},
        {"newer", [&] { QByteArray f = small; qToLittleEndian<quint16>(0x0301, f.data() + 28); return f; }(), upgrade},
        {"chunk past parent", patched(0xFF000402, 4, quint32(meshNode->size + 1)),
         "OpenChunk failed: invalid chunk size."},
        {"data past chunk", patched(0xFF000E00, 8, quint32(metadata->size - 12 + 1)),
         "OpenChunk failed: invalid chunk data size."},
        {"track keys", patched(0xFF001201, 16, 0xFFFFFFFFu), dataError},
        {"start-up count", patched(0xFF000126, 12, 0x80000000u), dataError},
        {"joint count", patched(0xFF001301, 12, 0x80000000u), "Read uint16 error: unexpected end of chunk data."},
        {"vertex count", patched(0xFF000501, 16, 0x7FFFFFFFu), "Invalid geometry size."},
        {"metadata length", patched(0xFF000E00, 12, quint32(metadata->dataSize - 4 + 1)), "Metadata reading error."},
        {"texture slot flags", patched(0xFF000701, 8, 0), "Read uint16 error: unexpected end of chunk data."},
        {"texture crop", patched(0xFF000703, 8, 12), "Read float error: unexpected end of chunk data."},
        {"texture wrap", patched(0xFF000707, 8, 2), "Read uint16 error: unexpected end of chunk data."},
        {"track type 0", patched(0xFF001201, 12, 0), "Invalid animation type."},
        {"track type 14", patched(0xFF001201, 12, 14), "Invalid animation type."},
        {"snapshot without state", patched(0xFF000A02, 0, 0xFF000A7F), "Snapshot loading error."},
        {"state above 64 MiB", stateLength((64u << 20) + 1), "Snapshot loading error."},
        {"state shorter than declared", stateLength(declaredState + 1), "Snapshot loading error."},
        {"snapshot start-up count", patched(0xFF000A11, 12, 0x80000000u), dataError},
        {"short positions", GeometryFile(1000, 0, [&](SceneChunkWriter& out) {
             // Announces 1000 vertices but streams 999 positions of 12 bytes each.
             StreamChunk(out, 0xFF000504, Stream(positions.data(), 999, 12)); }),
         "Unable to read geometry positions."},
        {"short weights", GeometryFile(3, 0, [&](SceneChunkWriter& out) {
             // The positions are complete here, so that the reader gets as far as the weights, of
             // which only 2 follow for 3 vertices.
             StreamChunk(out, 0xFF000504, Stream(three.data(), 3, 12));
             StreamChunk(out, 0xFF000513, Stream(weights.data(), 2, 16)); }),
         "Unable to read geometry joint weights."},
        {"geometry in a plain node", RawFile([](SceneChunkWriter& out) {
             // A geometry belongs in a mesh node, 0xFF000402; the parent here is a plain node,
             // 0xFF000401.
             RawNode(out, 0xFF000401, "Root", [](SceneChunkWriter& root) {
                 RawNode(root, 0xFF000401, "Plain", [](SceneChunkWriter& plain) {
                     plain.BeginChunk(0xFF000501);
                     plain.EndChunk(); }); }); }),
         "Invalid geometry chunk location."},
        {"image data in a plain node", RawFile([](SceneChunkWriter& out) {
             RawNode(out, 0xFF000401, "Root", [](SceneChunkWriter& root) {
                 RawNode(root, 0xFF000401, "Plain", [](SceneChunkWriter& plain) {
                     plain.WriteUint32Chunk(0xFF001001, 0); }); }); }),
         "Invalid image chunk location."},
        {"priority in a plain node", RawFile([](SceneChunkWriter& out) {
             RawNode(out, 0xFF000401, "Root", [](SceneChunkWriter& root) {
                 RawNode(root, 0xFF000401, "Plain", [](SceneChunkWriter& plain) {
                     plain.WriteUint32Chunk(0xFF000B01, 2); }); }); }),
         "Invalid rendering priority chunk location."},
        {"callout data in a plain node", RawFile([](SceneChunkWriter& out) {
             RawNode(out, 0xFF000401, "Root", [](SceneChunkWriter& root) {
                 RawNode(root, 0xFF000401, "Plain", [](SceneChunkWriter& plain) {
                     plain.BeginChunk(0xFF000C01);
                     plain.WriteUint32(1);
                     plain.EndChunkData();
                     plain.EndChunk(); }); }); }),
         "Invalid callout chunk location."},
        {"image data in a callout", RawFile([](SceneChunkWriter& out) {
             RawNode(out, 0xFF000401, "Root", [](SceneChunkWriter& root) {
                 // A callout may hold callout data but no image data, so the chunk is judged by
                 // the exact kind of node around it.
                 RawNode(root, 0xFF000406, "Callout", [](SceneChunkWriter& callout) {
                     callout.BeginChunk(0xFF001001);
                     callout.WriteUint32(0);
                     callout.EndChunkData();
                     callout.EndChunk(); }); }); }),
         "Invalid image chunk location."},
        {"too deep", RawFile([](SceneChunkWriter& out) {
             RawNode(out, 0xFF000401, "Root", [](SceneChunkWriter& root) {
                 // The lambda calls itself and so needs a named std::function that it can capture
                 // by reference. It starts at level 1 and stops at 257, which hangs 257 nested
                 // nodes under the root.
                 std::function<void(SceneChunkWriter&, int)> nest = [&](SceneChunkWriter& parent, int level) {
                     RawNode(parent, 0xFF000401, "Deep", [&](SceneChunkWriter& child) {
                         if (level < 257)
                             nest(child, level + 1);
                     });
                 };
                 nest(root, 1); }); }),
         "Node tree too deep."},
    };
    // clang-format on

    Scene& scene = m_pInstance->GetSceneImpl();
    // The document gets a child, a file name and an undoable edit, so that each can be seen to
    // survive the refused files.
    scene.GetRoot().CreateChildNode("Kept", SceneElementNode, true);
    Save(*m_pInstance, Path("kept.mivoScene"), true);
    scene.GetNameParameter()->SetValue("Edited");
    const QStringList children = ChildNames(scene.GetRoot());
    const int undoCount = scene.GetUndoStack()->count();
    // With an empty undo stack the later comparison would hold even if a failed load had cleared
    // the stack.
    ASSERT_GT(undoCount, 0);
    for (const Row& row : rows) {
        // Both ways of reading meet the same damage, and one document serves all cases, so
        // leftovers of one failure would show in the next.
        for (const bool load : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (load ? " (load)" : " (import)"));
            WriteFile(Path("bad.mivoScene"), row.file);
            // Created anew for each round, so that messages of an earlier case cannot satisfy the
            // checks.
            DocumentEvents events(m_pInstance.get(), &scene);
            EXPECT_FALSE(Load(*m_pInstance, "bad.mivoScene", load));
            // The same text has to arrive twice, as a signal and as an error line in the log.
            EXPECT_TRUE(events.Signals().contains("sceneLoadingError " + row.error))
                << events.All().join('\n').toStdString();
            EXPECT_TRUE(events.Messages().contains("ERROR " + row.error)) << events.All().join('\n').toStdString();
            EXPECT_EQ(ChildNames(scene.GetRoot()), children);
            EXPECT_EQ(m_pInstance->GetFileName(), Path("kept.mivoScene"));
            EXPECT_EQ(scene.GetUndoStack()->count(), undoCount);
        }
    }
}

// Two separate limits of the reader: node chunks of a kind it does not support are passed over
// together with all they contain, and a loading step outside the known range is an error instead
// of a silent no-op.
TEST_F(SceneFileTest, UnknownNodeChunksAreSkippedAndStepsAreBounded)
{
    const QByteArray file = RawFile([](SceneChunkWriter& out) {
        RawNode(out, 0xFF000401, "Root", [](SceneChunkWriter& root) {
            // The three ids are skipped with everything below them. The geometry inside has one
            // word and nothing more, so an attempt to read it would run out of data.
            for (quint32 id : {0xFF000403u, 0xFF000404u, 0xFF000405u}) {
                RawNode(root, id, "Skipped", [](SceneChunkWriter& skipped) {
                    skipped.BeginChunk(0xFF000501);
                    skipped.WriteUint32(0xFFFFFFFF);
                    skipped.EndChunkData();
                    skipped.EndChunk();
                });
            }
            RawNode(root, 0xFF000401, "After");
        });
    });
    WriteFile(Path("skip.mivoScene"), file);
    ASSERT_TRUE(Load(*m_pInstance, "skip.mivoScene"));
    // The node behind the skipped ones is found, so the reader moved on by the size of each
    // skipped chunk.
    EXPECT_EQ(ChildNames(m_pInstance->GetSceneImpl().GetRoot()), QStringList({"After"}));

    TestDocument document;
    VelmoraSceneLoader loader;
    sModelLoadingContext context;
    context.fileName = Path("skip.mivoScene");
    // The file has to be opened first, since the number of steps depends on what it holds.
    loader.Open(context, &document.GetSceneImpl());
    // Valid steps run from 0 to the count minus 1, so the count itself and -1 are the nearest
    // wrong ones on either side.
    EXPECT_EQ(ErrorText([&] { loader.DoStep(context, loader.GetStepsCount(), nullptr); }), "Invalid loading step.");
    EXPECT_EQ(ErrorText([&] { loader.DoStep(context, -1, nullptr); }), "Invalid loading step.");
}

TEST_F(SceneFileTest, DamagedCopiesOfASmallFileNeverCrashTheReader)
{
    BuildSmallScene(m_pInstance->GetSceneImpl());
    const QByteArray small = SavedBytes(*m_pInstance, "small.mivoScene");
    TestDocument document;
    // All the damaged copies go into one scene, so an attempt may also meet what an earlier one
    // left there. The run itself is the main check, since a crash would end the test program.
    const sDamagedLoads loads = LoadDamagedCopies(small, Path("damaged.mivoScene"), document.GetSceneImpl());
    EXPECT_EQ(loads.truncated, 0);
    EXPECT_GT(loads.changed, 0);
}

// The first half follows the progress of a save that runs in the background; the second makes two
// saves fail and looks at what the caller, the signal and the file on disk show afterwards.
TEST_F(SceneFileTest, SavingReportsEachMaterialAndGeometryAndFailsWithoutTouchingTheFile)
{
    Scene& scene = m_pInstance->GetSceneImpl();
    auto* mesh = qobject_cast<MeshNode*>(scene.GetRoot().CreateChildNode("Mesh", SceneElementMeshNode, true));
    for (int index = 0; index < 4; ++index)
        FillLine(*static_cast<Geometry*>(mesh->AddGeometry(nullptr)), 3);
    {
        DocumentEvents events(m_pInstance.get(), &scene);
        // With false as the first option the save goes on after the call returns, and the loop
        // below waits for it. Five items share the progress up to 0.9, so each adds 0.9 / 5 =
        // 0.18. A repeated 0.9 and the final 1 close the list.
        m_pInstance->SaveScene(Path("four.mivoScene"), {false, false, false});
        while (m_pInstance->IsSaving())
            QThread::msleep(1);
        // The floor material, then the four geometries.
        EXPECT_EQ(events.Signals(),
                  QStringList({"beginProgress Saving file", "updateProgress 0.18", "updateProgress 0.36",
                               "updateProgress 0.54", "updateProgress 0.72", "updateProgress 0.9", "updateProgress 0.9",
                               "updateProgress 1", "endProgress", "sceneSavingDone"}));
        // The log gives the progress as a percentage with one decimal; 36.0% is reached with the
        // second of the five items.
        EXPECT_TRUE(events.Messages().contains("INFO Saving: 36.0%")) << events.All().join('\n').toStdString();
    }

    const QByteArray previous = ReadFile(Path("four.mivoScene"));
    // 70000 bytes are more than a 16-bit length can express. The name is met while the node is
    // being written, so the failure comes in the middle of a save and not at its start.
    mesh->GetNameParameter()->SetValueNoUndo(QString(70000, 'x'));
    QSignalSpy errors(m_pInstance.get(), &ICoreInstance::sceneSavingError);
    const QString tooLong = "Text too long to be saved (70000 bytes, at most 65535).";
    // The error reaches the caller as an exception and listeners as a signal, with the same text.
    EXPECT_EQ(ErrorText([&] { Save(*m_pInstance, Path("four.mivoScene")); }), tooLong);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].toString(), tooLong);
    // The file of the earlier save is still whole, so a failing save must not have written over
    // it.
    EXPECT_EQ(ReadFile(Path("four.mivoScene")), previous);

    mesh->GetNameParameter()->SetValueNoUndo("Mesh");
    // The directory does not exist, so the save fails on opening the file.
    const QString missing = Path("missing/scene.mivoScene");
    EXPECT_EQ(ErrorText([&] { Save(*m_pInstance, missing); }),
              QStringLiteral("Can't open file '%1' for writing").arg(missing));
}

// Writes the action of one node into a buffer and reads it into another, without a file or a
// loader. Each row names the chunks that its type needs.
TEST(SceneFileTapActionTest, EachActionTypeRoundTripsThroughItsChunks)
{
    TestDocument document;
    Scene& scene = document.GetSceneImpl();
    auto* source = new TestTapActionNode("Source", &scene);
    auto* target = new TestTapActionNode("Target", &scene);
    scene.GetRoot().AddChild(source, false);
    scene.GetRoot().AddChild(target, false);

    struct Row
    {
        int type;
        int slot;
        // The ids expected for the type in the order of writing; type 0 writes none.
        std::vector<quint32> chunks;
    };
    // clang-format off
    const Row rows[] = {
        {0, 0, {}},
        {1, 0, {0xFF000C10}},
        {2, 0, {0xFF000C11, 0xFF000C12}},
        {3, 0, {0xFF000C13}},
        {3, 1, {0xFF000C14}},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Type and slot in one number: 31 is type 3 with slot 1.
        SCOPED_TRACE(row.type * 10 + row.slot);
        source->GetActionTypeParameter()->SetValueNoUndo(row.type);
        // The values of all types are set in each row, so a chunk written for a type it does not
        // belong to would show in the list of ids.
        static_cast<SnapshotEnumParamImpl*>(source->GetSnapshotParameter())->SetSnapshotId("snapshot-7");
        source->GetUrlParameter()->SetValueNoUndo("https://example.com/");
        // The spaces around the name are there to be lost: the target must read back as _blank.
        source->GetLinkTargetParameter()->SetValueNoUndo("  _blank ");
        static_cast<MaterialEnumParamImpl*>(source->GetMaterialParameter())->SetMaterialGuid("guid-3");
        source->GetTextureSlotParameter()->SetValueNoUndo(row.slot);
        // Reset because the target still holds the type read in the round before; for type 0
        // nothing would overwrite it.
        target->GetActionTypeParameter()->SetValueNoUndo(0);

        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        SceneChunkWriter out(&buffer);
        sSceneWriting writing(out);
        // An enclosing chunk gives the reading loop its end: IsInsideChunk turns false once the
        // contents are used up.
        out.BeginChunk(1);
        WriteTapAction(writing, *source);
        out.EndChunk();

        SceneChunkReader in(buffer.data());
        sSceneReading reading(in);
        reading.scene = &scene;
        in.OpenChunk();
        std::vector<quint32> chunks;
        while (in.IsInsideChunk()) {
            const quint32 id = in.OpenChunk();
            chunks.push_back(id);
            // True means that the id was recognised as part of a tap action.
            EXPECT_TRUE(ReadTapActionChunk(reading, id, target));
            in.CloseChunk();
        }
        // For type 3 the slot shows in the chunk's id: 0xFF000C13 for slot 0 and 0xFF000C14 for
        // slot 1.
        EXPECT_EQ(chunks, row.chunks);
        EXPECT_EQ(target->GetActionTypeParameter()->GetValue(), row.type);
        if (row.type == 1) {
            EXPECT_EQ(static_cast<SnapshotEnumParamImpl*>(target->GetSnapshotParameter())->GetSnapshotId(),
                      "snapshot-7");
        }
        if (row.type == 2) {
            EXPECT_EQ(target->GetUrlParameter()->GetValue(), "https://example.com/");
            EXPECT_EQ(target->GetLinkTargetParameter()->GetValue(), "_blank");
        }
        if (row.type == 3) {
            EXPECT_EQ(static_cast<MaterialEnumParamImpl*>(target->GetMaterialParameter())->GetMaterialGuid(), "guid-3");
            EXPECT_EQ(target->GetTextureSlotParameter()->GetValue(), row.slot);
        }
    }
}

namespace {

// A material document as the file holds it.
QByteArray MaterialXml(const QString& name, const QString& guid, bool doubleSided)
{
    // Name and guid go into the attributes as they are, so they must hold no quotes or other
    // markup. Passing the three texts to a single arg call fills the places at once, so a percent
    // sign in a name is not taken for a placeholder.
    return QStringLiteral("<material name=\"%1\" guid=\"%2\">%3</material>")
        .arg(name, guid, doubleSided ? QStringLiteral("<double-sided>1</double-sided>") : QString())
        .toUtf8();
}

// The clipboard form by hand: a materials list with the documents, then a mesh node whose one empty geometry
// names its material.
QByteArray ClipboardData(const std::vector<QByteArray>& materials, const QString& geometryMaterial)
{
    // Clipboard data has neither signature nor root chunk; it begins with the materials list
    // itself.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SceneChunkWriter out(&buffer);
    out.BeginChunk(0xFF000200);
    for (const QByteArray& xml : materials)
        out.WriteBytesChunk(0xFF000201, xml);
    // Closed without EndChunkData, as the list has no data of its own and consists of subchunks
    // only.
    out.EndChunk();
    RawNode(out, 0xFF000402, "Mesh", [&](SceneChunkWriter& mesh) {
        mesh.BeginChunk(0xFF000501);
        mesh.WriteUint32(0x103);
        // The two zeros leave the geometry empty, so no streams have to follow. The material's
        // name comes next, then an empty string.
        mesh.WriteUint32(0);
        mesh.WriteUint32(0);
        mesh.WriteString(geometryMaterial);
        mesh.WriteString(QString());
        mesh.EndChunkData();
        mesh.EndChunk();
    });
    return buffer.data();
}

// Reads pasted nodes under the root inside the structure lock, as pasting does; the error text.
QString Paste(Scene& scene, const QByteArray& data)
{
    // ErrorText gives "nothing thrown" when the lambda ends normally. The lock object releases the
    // scene when it goes out of scope, also when the loader throws.
    return ErrorText([&] {
        SceneLockGuard lock(&scene, SceneModificationStructure);
        VelmoraSceneLoader().LoadNodesFromData(&scene.GetRoot(), &scene, data);
    });
}

// Null when the last child is no mesh or has no geometry, so a caller asserts before using it.
Geometry* LastGeometry(Scene& scene)
{
    auto* mesh = qobject_cast<MeshNode*>(scene.GetRoot().GetChildren().back());
    return mesh && mesh->GetGeometryCount() ? mesh->GetGeometryImpl(mesh->GetGeometryCount() - 1) : nullptr;
}

// Gives null for any input, which lets a test reach the loader's answer to a creator that makes
// nothing.
class NullMaterialCreator : public IMaterialCreator
{
public:
    IMaterial* CreateMaterialFromXml(const QString&, const QDomElement&, const sModelLoadingContext&) override
    {
        return nullptr;
    }
    IMaterial* CreateMaterialFromProperties(const QString&, const QVariantMap&, const sModelLoadingContext&,
                                            bool) override
    {
        return nullptr;
    }
};

} // namespace

// A geometry in the file refers to its material by name, while the material's guid tells whether
// the document already has it. The test follows both through a load and through two imports of the
// same file.
TEST_F(SceneFileTest, MaterialsTravelWithTheFileAndGeometriesFindThemByName)
{
    Scene& source = m_pInstance->GetSceneImpl();
    IMaterialManager* sourceMaterials = source.GetMaterialManager();
    IMaterial* red = sourceMaterials->CreateMaterial("Red");
    red->GetLayer(0)->GetDiffuseColorParameter()->SetValue(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    IMaterial* glass = sourceMaterials->CreateMaterial("Glass");
    // Material 0 is the floor that a new document already has. Changing it shows whether a load
    // updates the existing floor or adds another one.
    sourceMaterials->GetMaterial(0)->GetDoubleSidedParameter()->SetValue(true);
    auto* mesh = qobject_cast<MeshNode*>(source.GetRoot().CreateChildNode("Mesh", SceneElementMeshNode, true));
    // The third geometry gets no material; its copy is expected to have the default material.
    for (IMaterial* material : {red, glass, static_cast<IMaterial*>(nullptr)})
        FillLine(*static_cast<Geometry*>(mesh->AddGeometry(material)), 3);
    const QByteArray first = SavedBytes(*m_pInstance, "materials.mivoScene");

    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    ASSERT_TRUE(Load(*loaded, "materials.mivoScene"));
    IMaterialManager* materials = loaded->GetSceneImpl().GetMaterialManager();
    // The floor and the two created materials: the floor from the file has merged with the one
    // that the copy already had.
    ASSERT_EQ(materials->GetMaterialCount(), 3u);
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(materials->GetMaterial(index)->GetName(), sourceMaterials->GetMaterial(index)->GetName());
        EXPECT_EQ(materials->GetMaterial(index)->GetGuid(), sourceMaterials->GetMaterial(index)->GetGuid());
    }
    EXPECT_TRUE(materials->GetMaterial(0)->GetDoubleSidedParameter()->GetValue()) << "the floor was updated";
    EXPECT_EQ(materials->GetMaterial(1)->GetLayer(0)->GetDiffuseColorParameter()->GetValue(),
              glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    auto* copy = qobject_cast<MeshNode*>(loaded->GetSceneImpl().GetRoot().GetChildren()[0]);
    ASSERT_TRUE(copy);
    // The floor takes index 0, so Red is at 1 and Glass at 2, in the order in which they were
    // created.
    EXPECT_EQ(copy->GetGeometryImpl(0)->GetMaterial(), materials->GetMaterial(1));
    EXPECT_EQ(copy->GetGeometryImpl(1)->GetMaterial(), materials->GetMaterial(2));
    EXPECT_TRUE(materials->IsDefaultMaterial(copy->GetGeometryImpl(2)->GetMaterial()));
    EXPECT_EQ(SavedBytes(*loaded, "again.mivoScene"), first);

    // Imported twice, the file's materials are listed once; the document keeps its own floor.
    const std::unique_ptr<CoreInstance> target = NewInstance();
    // In the second round the materials are already there and have to be found again rather than
    // added.
    for (int round = 0; round < 2; ++round)
        ASSERT_TRUE(Load(*target, "materials.mivoScene", false));
    IMaterialManager* imported = target->GetSceneImpl().GetMaterialManager();
    ASSERT_EQ(imported->GetMaterialCount(), 3u);
    // An import leaves the floor alone, unlike the load above, which took over the double-sided
    // value from the file.
    EXPECT_FALSE(imported->GetMaterial(0)->GetDoubleSidedParameter()->GetValue());
    EXPECT_EQ(imported->GetMaterial(2)->GetGuid(), glass->GetGuid());
}

// Copied data has to bring the materials its geometries need, as the target may not know them. The
// list holds only what is used: no material twice, none that is unused, and no entry for the
// default one.
TEST_F(SceneFileTest, CopiedNodesCarryTheMaterialsTheyUseOnceEachAndOnlyWithAGuid)
{
    Scene& source = m_pInstance->GetSceneImpl();
    IMaterial* used = source.GetMaterialManager()->CreateMaterial("Used");
    source.GetMaterialManager()->CreateMaterial("Unused");
    auto* group = qobject_cast<Node*>(source.GetRoot().CreateChildNode("Group", SceneElementNode, true));
    auto* mesh = qobject_cast<MeshNode*>(group->CreateChildNode("Mesh", SceneElementMeshNode, true));
    // One material twice and none once, so the list has to hold a single entry for three
    // geometries.
    for (IMaterial* material : {used, used, static_cast<IMaterial*>(nullptr)})
        FillLine(*static_cast<Geometry*>(mesh->AddGeometry(material)), 3);
    auto* bare = qobject_cast<MeshNode*>(source.GetRoot().CreateChildNode("Bare", SceneElementMeshNode, true));
    FillLine(*static_cast<Geometry*>(bare->AddGeometry(nullptr)), 3);

    // Only the group is named, but the mesh below it decides which materials are copied.
    const QByteArray data = VelmoraSceneSaver().SaveNodes({group});
    SceneChunkReader reader(data);
    ASSERT_EQ(reader.OpenChunk(), 0xFF000200u);
    // After OpenChunk the reader stands at the start of the chunk's data. A data end at the same
    // position means that there is none.
    EXPECT_EQ(reader.GetDataEnd(), reader.GetPosition()) << "no own fields";
    std::vector<quint32> listed;
    while (reader.IsInsideChunk()) {
        listed.push_back(reader.OpenChunk());
        reader.CloseChunk();
    }
    EXPECT_EQ(listed, std::vector<quint32>{0xFF000201});
    SceneChunkReader bareReader(VelmoraSceneSaver().SaveNodes({bare}));
    // The mesh node comes first here, so a reader cannot take a materials list at the start for
    // granted.
    EXPECT_EQ(bareReader.OpenChunk(), 0xFF000402u) << "no list without materials";

    TestDocument target;
    Scene& scene = target.GetSceneImpl();
    // The second round meets a document that already has the material, and the new mesh has to be
    // bound to that one.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(Paste(scene, data), "nothing thrown");
        IMaterialManager* materials = scene.GetMaterialManager();
        ASSERT_EQ(materials->GetMaterialCount(), 2u) << "pasted twice, listed once";
        EXPECT_EQ(materials->GetMaterial(1)->GetGuid(), used->GetGuid());
        // The last child of the root is the group of the current round, and its first child is the
        // mesh.
        auto* pasted = qobject_cast<MeshNode*>(scene.GetRoot().GetChildren().back()->GetChildren()[0]);
        ASSERT_TRUE(pasted);
        EXPECT_EQ(pasted->GetGeometryImpl(1)->GetMaterial(), materials->GetMaterial(1));
        EXPECT_TRUE(materials->IsDefaultMaterial(pasted->GetGeometryImpl(2)->GetMaterial()));
    }
}

namespace {

CalloutStyleImpl* AppendCalloutStyle(Scene& scene, const QString& name)
{
    CalloutStyleManager& styles = scene.GetCalloutStyleManagerImpl();
    auto style = std::make_unique<CalloutStyleImpl>(&scene, name);
    // Taken before the move, because the unique_ptr is empty afterwards and the manager owns the
    // style from then on.
    CalloutStyleImpl* added = style.get();
    styles.InsertStyle(std::move(style), styles.GetStyleCount());
    return added;
}

// Only sets the type. Callers give the callout its other values first and then call
// OnParameterChanged themselves.
CalloutNode* AddCallout(Node& parent, const QString& name, int type)
{
    auto* callout = qobject_cast<CalloutNode*>(parent.CreateChildNode(name, SceneElementCalloutNode, true));
    callout->GetCalloutTypeParameter()->SetValueNoUndo(type);
    return callout;
}

CalloutStyleEnumParamImpl& StyleChoice(CalloutNode& callout)
{
    return *static_cast<CalloutStyleEnumParamImpl*>(callout.GetStyleParameter());
}

} // namespace

// A callout's label is a painted picture that is not part of the values compared, so the test also
// asks whether loading painted it anew, for a text callout and for one that shows an image.
TEST_F(SceneFileTest, CalloutsKeepTheirValuesAndLoadWithTheirLabelsPainted)
{
    Scene& source = m_pInstance->GetSceneImpl();
    const QString styleId = AppendCalloutStyle(source, "Notes")->GetGuid();
    CalloutNode* text = AddCallout(source.GetRoot(), "Text", CalloutTypeText);
    text->GetTextParameter()->SetValueNoUndo("First line\nsecond line");
    StyleChoice(*text).SetStyleId(styleId);
    text->GetOffsetParameter()->SetValueNoUndo(glm::vec2(12.5f, -40.25f));
    // The cast picks the callout's own scale, a single number; the node class has a parameter of
    // the same name for its transform.
    static_cast<ICalloutNode*>(text)->GetScaleParameter()->SetValueNoUndo(1.75f);
    text->GetVisibilityAngleParameter()->SetValueNoUndo(75.5f);
    text->GetVisibilityDistanceParameter()->SetValueNoUndo(250.0f);
    text->GetRenderingPriorityParameter()->SetValueNoUndo(7);
    text->GetActionTypeParameter()->SetValueNoUndo(TapActionLink);
    text->GetUrlParameter()->SetValueNoUndo("https://example.com/a");
    text->GetLinkTargetParameter()->SetValueNoUndo("_blank");
    // Neither is stored.
    text->GetAnchorParameter()->SetValueNoUndo(glm::vec2(1.0f, -1.0f));
    text->GetFixedSizeParameter()->SetValueNoUndo(false);
    // Called once the text and the style are set, since the size of this label is compared with
    // the copy's below.
    text->OnParameterChanged(ParameterIds::CalloutType);

    CalloutNode* picture = AddCallout(source.GetRoot(), "Picture", CalloutTypeImage);
    // A real picture of 6 by 4 pixels, as the copy is later expected to report exactly that as its
    // content size.
    QImage pin(6, 4, QImage::Format_RGB32);
    pin.fill(Qt::red);
    ASSERT_TRUE(pin.save(Path("pin.png")));
    picture->GetImageParameter()->SetValueNoUndo(glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
    // Wrap modes 1 and 2 and repeats 2 and 3 differ between x and y, so a mix-up of the two
    // directions would show.
    picture->GetImageParameter()->GetTexture()->SetValues(true, Path("pin.png"), glm::vec4(0.0f, 0.0f, 1.0f, 1.0f), 1,
                                                          2, 0, glm::vec2(2.0f, 3.0f), glm::vec2(0.5f), 15.0f, false,
                                                          0.0f, 0.0f, 1.0f, false, 0, 0);
    picture->GetVisibilityAngleParameter()->SetValueNoUndo(30.0f);
    picture->OnParameterChanged(ParameterIds::CalloutType);

    const QByteArray first = SavedBytes(*m_pInstance, "callouts.mivoScene");
    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    ASSERT_TRUE(Load(*loaded, "callouts.mivoScene"));
    Node& root = loaded->GetSceneImpl().GetRoot();
    ASSERT_EQ(ChildNames(root), QStringList({"Text", "Picture"}));

    auto* textCopy = qobject_cast<CalloutNode*>(root.GetChildren()[0]);
    ASSERT_TRUE(textCopy);
    EXPECT_EQ(textCopy->GetCalloutTypeParameter()->GetValue(), CalloutTypeText);
    EXPECT_EQ(textCopy->GetTextParameter()->GetValue(), "First line\nsecond line");
    // The id could survive without its style, so the next checks make sure that it leads to a
    // style in the loaded document.
    EXPECT_EQ(StyleChoice(*textCopy).GetStyleId(), styleId);
    ASSERT_TRUE(textCopy->GetCurrentStyle());
    EXPECT_EQ(textCopy->GetCurrentStyle()->GetGuid(), styleId) << "the style travels with the file";
    EXPECT_EQ(textCopy->GetOffsetParameter()->GetValue(), glm::vec2(12.5f, -40.25f));
    EXPECT_EQ(static_cast<ICalloutNode*>(textCopy)->GetScaleParameter()->GetValue(), 1.75f);
    EXPECT_EQ(textCopy->GetVisibilityAngleParameter()->GetValue(), 75.5f);
    EXPECT_EQ(textCopy->GetVisibilityDistanceParameter()->GetValue(), 250.0f);
    EXPECT_EQ(textCopy->GetRenderingPriorityParameter()->GetValue(), 7);
    EXPECT_EQ(textCopy->GetActionTypeParameter()->GetValue(), TapActionLink);
    EXPECT_EQ(textCopy->GetUrlParameter()->GetValue(), "https://example.com/a");
    EXPECT_EQ(textCopy->GetLinkTargetParameter()->GetValue(), "_blank");
    // Which parameters are visible depends on the type and the action, and the load has to bring
    // that up to date without an edit by the user.
    EXPECT_TRUE(textCopy->GetUrlParameter()->IsVisible()) << "the parameters follow the read type";
    EXPECT_TRUE(textCopy->GetTextParameter()->IsVisible());
    // Lost by design: the file has no room for them.
    EXPECT_EQ(textCopy->GetAnchorParameter()->GetValue(), glm::vec2(0.0f));
    EXPECT_TRUE(textCopy->GetFixedSizeParameter()->GetValue());
    EXPECT_TRUE(textCopy->GetLabelTexture().GetWorkingImage()) << "the label is painted while loading";
    // Equal sizes speak for a label painted with the loaded text and style and not with default
    // ones.
    EXPECT_EQ(textCopy->GetLabelSize(), text->GetLabelSize());

    auto* pictureCopy = qobject_cast<CalloutNode*>(root.GetChildren()[1]);
    ASSERT_TRUE(pictureCopy);
    EXPECT_EQ(pictureCopy->GetCalloutTypeParameter()->GetValue(), CalloutTypeImage);
    EXPECT_EQ(pictureCopy->GetImageParameter()->GetValue(), glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
    ITexture* texture = pictureCopy->GetImageParameter()->GetTexture();
    EXPECT_EQ(QDir::toNativeSeparators(texture->GetFileNameParameter()->GetValue()), Path("pin.png"));
    EXPECT_EQ(texture->GetRepeatParameter()->GetValue(), glm::vec2(2.0f, 3.0f));
    EXPECT_EQ(texture->GetRotationParameter()->GetValue(), 15.0f);
    EXPECT_EQ(texture->GetWrapYParameter()->GetValue(), 2);
    // The size comes from the picture on disk, so this also shows that the picture was found and
    // read.
    EXPECT_EQ(pictureCopy->GetContentSize(), glm::vec2(6.0f, 4.0f));
    EXPECT_EQ(pictureCopy->GetVisibilityAngleParameter()->GetValue(), 30.0f);
    EXPECT_FALSE(pictureCopy->GetTextParameter()->IsVisible());

    EXPECT_EQ(SavedBytes(*loaded, "again.mivoScene"), first);
}

// Pasted data does not carry callout styles, unlike a loaded file. The pasted callout therefore
// names a style that the target document lacks and has to fall back without losing the name.
TEST_F(SceneFileTest, APastedCalloutWhoseStyleIsUnknownThereShowsTheDefaultStyle)
{
    Scene& source = m_pInstance->GetSceneImpl();
    CalloutStyleImpl* large = AppendCalloutStyle(source, "Large");
    large->GetFontSizeParameter()->SetValueNoUndo(40.0f);
    CalloutNode* callout = AddCallout(source.GetRoot(), "Note", CalloutTypeText);
    StyleChoice(*callout).SetStyleId(large->GetGuid());
    callout->OnParameterChanged(ParameterIds::CalloutType);
    // Makes sure that the source really uses the large style, or the size comparison at the end
    // would prove nothing.
    ASSERT_EQ(callout->GetCurrentStyle(), large);

    TestDocument target;
    Scene& scene = target.GetSceneImpl();
    ASSERT_EQ(Paste(scene, VelmoraSceneSaver().SaveNodes({callout})), "nothing thrown");
    auto* pasted = qobject_cast<CalloutNode*>(scene.GetRoot().GetChildren().back());
    ASSERT_TRUE(pasted);
    // The unknown id is kept although no style here answers to it. The choice shows entry 0
    // meanwhile, and the default style is the one in use.
    EXPECT_EQ(StyleChoice(*pasted).GetStyleId(), large->GetGuid());
    EXPECT_EQ(pasted->GetStyleParameter()->GetValue(), 0);
    EXPECT_EQ(pasted->GetCurrentStyle(), scene.GetCalloutStyleManagerImpl().GetDefaultStyle());
    EXPECT_TRUE(pasted->GetLabelTexture().GetWorkingImage());
    // The same text in the smaller default font gives a lower label, so the painted picture used
    // the fallback as well.
    EXPECT_LT(pasted->GetLabelSize().y, callout->GetLabelSize().y);
}

// Three stages at which a material can fail: its XML does not parse, its content is no material,
// or the creator makes nothing. Only the first is found before the document has been changed.
TEST_F(SceneFileTest, MaterialChunksThatCannotBeReadOrMadeStopTheReading)
{
    const QString guid = QUuid::createUuid().toString();
    TestDocument document;
    Scene& scene = document.GetSceneImpl();
    struct Row
    {
        const char* name;
        QByteArray xml;
        QString error;
        // XML that does not parse is refused before anything is read; what was read before a later fault stays.
        size_t nodesLeft;
    };
    // The second document is well-formed; its 300 nested levels are what is refused. The last one
    // parses, but its root element is no material, so it fails only when the material is to be
    // made.
    const Row rows[] = {
        {"not XML", "<material name=\"Broken\"", "Unable to read material.", 0},
        {"too deep",
         QByteArray("<material name=\"Deep\">") + QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300) +
             "</material>",
         "Unable to read material.", 0},
        {"not a material", "<layer name=\"Layer\"/>", "Unable to create material.", 1},
    };
    // The scene is shared by the rows and not emptied between them, so the row that leaves a node
    // behind has to come last.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Paste(scene, ClipboardData({row.xml}, "Broken")), row.error);
        EXPECT_EQ(size_t(scene.GetRoot().GetChildren().size()), row.nodesLeft);
        // Just the floor: none of the rows may add a material.
        EXPECT_EQ(scene.GetMaterialManager()->GetMaterialCount(), 1u);
    }

    // A file whose material the creator does not make.
    WriteFile(Path("material.mivoScene"), RawFile([&](SceneChunkWriter& out) {
                  out.BeginChunk(0xFF000200);
                  out.WriteBytesChunk(0xFF000201, MaterialXml("Made", guid, false));
                  out.EndChunk();
              }));
    VelmoraSceneLoader loader;
    sModelLoadingContext context;
    context.fileName = Path("material.mivoScene");
    loader.Open(context, &scene);
    // The file holds one material and no nodes, which gives a single step.
    ASSERT_EQ(loader.GetStepsCount(), 1);
    NullMaterialCreator creator;
    // The XML is a proper material this time, so the failure comes from the creator's null alone.
    EXPECT_EQ(ErrorText([&] { loader.DoStep(context, 0, &creator); }), "Unable to create material.");

    // Refused by the check, so the document stays.
    WriteFile(Path("broken.mivoScene"), RawFile([](SceneChunkWriter& out) {
                  out.BeginChunk(0xFF000200);
                  out.WriteBytesChunk(0xFF000201, "<material");
                  out.EndChunk();
              }));
    m_pInstance->GetSceneImpl().GetRoot().CreateChildNode("Kept", SceneElementNode, true);
    for (const bool load : {true, false}) {
        // XML that does not parse is noticed before the document is touched, so even a load keeps
        // the child.
        EXPECT_FALSE(Load(*m_pInstance, "broken.mivoScene", load));
        EXPECT_EQ(ChildNames(m_pInstance->GetSceneImpl().GetRoot()), QStringList({"Kept"}));
    }
}

// Names need not be unique within the data read, so the test fixes which of two materials a name
// leads to.
TEST_F(SceneFileTest, OfTwoMaterialsOfOneNameGeometriesGetTheOneReadLast)
{
    TestDocument document;
    Scene& scene = document.GetSceneImpl();
    const QString firstGuid = QUuid::createUuid().toString();
    const QString secondGuid = QUuid::createUuid().toString();
    // Both documents carry the name Twin but different guids, so both are kept and the second is
    // renamed.
    ASSERT_EQ(Paste(scene, ClipboardData({MaterialXml("Twin", firstGuid, false), MaterialXml("Twin", secondGuid, true)},
                                         "Twin")),
              "nothing thrown");
    IMaterialManager* materials = scene.GetMaterialManager();
    ASSERT_EQ(materials->GetMaterialCount(), 3u);
    EXPECT_EQ(materials->GetMaterial(2)->GetName(), "Twin 1");
    Geometry* geometry = LastGeometry(scene);
    ASSERT_TRUE(geometry);
    // The geometry asks for Twin and gets the material that the list now calls Twin 1: the name in
    // the file counts, not the one after renaming.
    EXPECT_EQ(geometry->GetMaterial(), materials->GetMaterial(2));
    EXPECT_EQ(geometry->GetMaterial()->GetGuid(), secondGuid);
}

TEST_F(SceneFileTest, ALoadAnnouncesEachSnapshotThenTheListOnceAndAnImportReadsNone)
{
    Scene& source = m_pInstance->GetSceneImpl();
    const QByteArray none = SavedBytes(*m_pInstance, "none.mivoScene");
    AddTwoSnapshots(source);
    Save(*m_pInstance, Path("two.mivoScene"));

    struct Row
    {
        const char* file;
        size_t count;
    };
    // An empty list is expected to stay silent: there is neither a signal for a snapshot nor the
    // closing one for the list.
    for (const Row row : {Row{"none.mivoScene", 0}, Row{"two.mivoScene", 2}}) {
        SCOPED_TRACE(row.file);
        const std::unique_ptr<CoreInstance> loaded = NewInstance();
        SnapshotManager& manager = Snapshots(loaded->GetSceneImpl());
        QSignalSpy announced(&manager, &ISnapshotManager::listChanged);
        ASSERT_TRUE(Load(*loaded, row.file));
        // Lets announcements that are still queued arrive before they are counted.
        QCoreApplication::processEvents();
        ASSERT_EQ(manager.GetSnapshotCount(), row.count);
        std::vector<ISnapshot*> expected;
        for (size_t index = 0; index < row.count; ++index)
            expected.push_back(manager.GetSnapshot(index));
        if (row.count > 0)
            expected.push_back(nullptr);
        // Comparing the pointers as one list checks the number of signals, their order and the
        // closing null together.
        std::vector<ISnapshot*> signalled;
        for (const QList<QVariant>& arguments : announced)
            signalled.push_back(arguments[0].value<ISnapshot*>());
        EXPECT_EQ(signalled, expected);
    }

    const std::unique_ptr<CoreInstance> target = NewInstance();
    // A snapshot of the document's own, to be recognised by its pointer after the import.
    SnapshotImpl* own = AppendSnapshot(target->GetSceneImpl(), "Own");
    QSignalSpy announced(&Snapshots(target->GetSceneImpl()), &ISnapshotManager::listChanged);
    ASSERT_TRUE(Load(*target, "two.mivoScene", false));
    QCoreApplication::processEvents();
    ASSERT_EQ(Snapshots(target->GetSceneImpl()).GetSnapshotCount(), 1u);
    EXPECT_EQ(Snapshots(target->GetSceneImpl()).GetSnapshotImpl(0), own);
    EXPECT_EQ(announced.count(), 0);
}

namespace {

// A snapshot chunk by hand: the key only when given, the state text as the file stores it.
void RawSnapshot(SceneChunkWriter& out, const QString& name, const QString* key, const QByteArray& json,
                 const std::function<void(SceneChunkWriter&)>& body = {})
{
    out.BeginChunk(0xFF000A01);
    // 479 in decimal, the number that the first state text of the key test gives as its flags.
    out.WriteUint32(0x1DF);
    out.WriteString(name);
    // Without a key the snapshot's own data ends with the name, and the reader has to draw an id
    // itself.
    if (key)
        out.WriteString(*key);
    out.EndChunkData();
    out.BeginChunk(0xFF000A02);
    out.WriteBytes(SceneChunkWriter::CompressStream(json.constData(), size_t(json.size()), 1, 1));
    out.EndChunkData();
    out.EndChunk();
    // Further parts go behind the state but still inside the snapshot, whose end is written last.
    if (body)
        body(out);
    out.EndChunk();
}

QByteArray SnapshotFile(const std::function<void(SceneChunkWriter&)>& snapshots)
{
    return RawFile([&](SceneChunkWriter& out) {
        // The count is 1 whatever the callback writes. The key test reads four snapshots all the
        // same, so the chunks present decide and not this number.
        out.BeginChunk(0xFF000A00);
        out.WriteUint32(1);
        out.EndChunkData();
        snapshots(out);
        out.EndChunk();
        RawNode(out, 0xFF000401, "Root");
    });
}

QByteArray Png(const QSize& size)
{
    // A single colour keeps the PNG small even at 16385 pixels across; the tests care about the
    // size, not the contents.
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    return PngBytes(picture);
}

// A PSD file whose header alone claims the size: nothing after it decodes.
QByteArray PsdHeader(const QSize& size)
{
    // The explicit length keeps the zero bytes, at the first of which a plain C string would end.
    QByteArray file("8BPS\0\1\0\0\0\0\0\0\0\3", 14);
    for (const int side : {size.height(), size.width()})
        file.append(char(side >> 24)).append(char(side >> 16)).append(char(side >> 8)).append(char(side));
    // Eight bits per channel and colour mode 3 complete the PSD header. The 12 zero bytes are the
    // lengths of three empty sections.
    return file + QByteArray("\0\x08\0\3", 4) + QByteArray(12, '\0');
}

bool IsFreshId(const QString& id)
{
    return QRegularExpression("^[0-9a-f]{8}$").match(id).hasMatch();
}

} // namespace

TEST_F(SceneFileTest, SnapshotKeysAreKeptOnlyWhenUsableAndBadStateTextGivesAnEmptyState)
{
    const QString key = "0badc0de";
    const QString empty;
    WriteFile(Path("keys.mivoScene"), SnapshotFile([&](SceneChunkWriter& out) {
                  RawSnapshot(out, "Keyed", &key, R"({"name":"Keyed","flags":479})");
                  RawSnapshot(out, "Older", nullptr, "{}");
                  RawSnapshot(out, "Empty key", &empty, "{}");
                  // Repeats the key of the first snapshot and carries text that is no JSON;
                  // neither may stop the load.
                  RawSnapshot(out, "Twin", &key, "{not json");
              }));
    ASSERT_TRUE(Load(*m_pInstance, "keys.mivoScene"));
    SnapshotManager& manager = Snapshots(m_pInstance->GetSceneImpl());
    ASSERT_EQ(manager.GetSnapshotCount(), 4u);
    EXPECT_EQ(manager.GetSnapshotImpl(0)->GetId(), key);
    EXPECT_EQ(manager.GetSnapshotImpl(0)->GetState(), QVariantMap({{"name", "Keyed"}, {"flags", 479}}));
    std::set<QString> ids{key};
    // Each insertion must succeed, which makes the three new ids differ from the kept key and from
    // one another.
    for (size_t index = 1; index < 4; ++index) {
        SnapshotImpl& snapshot = *manager.GetSnapshotImpl(index);
        SCOPED_TRACE(snapshot.GetNameParameter()->GetValue().toStdString());
        EXPECT_TRUE(IsFreshId(snapshot.GetId())) << snapshot.GetId().toStdString();
        EXPECT_TRUE(ids.insert(snapshot.GetId()).second);
    }
    EXPECT_TRUE(manager.GetSnapshotImpl(3)->GetState().isEmpty());
    // The kept key is never issued afterwards, even when it is the first candidate.
    Scene& scene = m_pInstance->GetSceneImpl();
    scene.SetIdSource([key, offered = false]() mutable {
        const bool first = !offered;
        offered = true;
        return first ? key : QUuid::createUuid().toString(QUuid::Id128).left(8);
    });
    EXPECT_NE(scene.CreateUniqueId(), key);
}

TEST_F(SceneFileTest, SnapshotPicturesAboveTheirLimitsAreSkippedByTheirHeader)
{
    struct Row
    {
        const char* name;
        quint32 chunk;
        QSize size;
        bool kept;
        // The PNG of that size when empty. Qt cannot measure the others, so only their decoder can refuse them
        // before decoding.
        QByteArray file;
    };
    // The limits show in pairs: a preview of 4096 passes and one of 4097 does not, while a
    // lightmap of 4097 passes and one of 16385 does not.
    const Row rows[] = {
        {"preview at the limit", 0xFF000A03, QSize(4096, 1), true, {}},
        {"preview too wide", 0xFF000A03, QSize(4097, 1), false, {}},
        {"preview too high", 0xFF000A03, QSize(1, 4097), false, {}},
        {"lightmap above the preview limit", 0xFF000A10, QSize(4097, 2), true, {}},
        {"lightmap too wide", 0xFF000A10, QSize(16385, 1), false, {}},
        {"PSD preview too wide", 0xFF000A03, QSize(4097, 1), false, PsdHeader(QSize(4097, 1))},
        {"Radiance lightmap too high", 0xFF000A10, QSize(1, 16385), false,
         "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 16385 +X 1\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray file = row.file.isEmpty() ? Png(row.size) : row.file;
        WriteFile(Path("picture.mivoScene"), SnapshotFile([&](SceneChunkWriter& out) {
                      RawSnapshot(out, "Pictured", nullptr, "{}",
                                  [&](SceneChunkWriter& snapshot) { snapshot.WriteBytesChunk(row.chunk, file); });
                  }));
        // The instance serves all rows, and each load replaces the snapshot of the row before. The
        // events are recorded anew in each round.
        DocumentEvents events(m_pInstance.get(), &m_pInstance->GetSceneImpl());
        ASSERT_TRUE(Load(*m_pInstance, "picture.mivoScene"));
        SnapshotImpl& snapshot = *Snapshots(m_pInstance->GetSceneImpl()).GetSnapshotImpl(0);
        const QImage preview = snapshot.GetPreview();
        const std::shared_ptr<IImage> lightmap = snapshot.GetLightmap();
        // A default QSize is invalid and differs from that of a real picture, so a skipped picture
        // cannot pass for a kept one.
        QSize loaded;
        if (row.chunk == 0xFF000A03 && !preview.isNull())
            loaded = preview.size();
        if (row.chunk == 0xFF000A10 && lightmap)
            loaded = QSize(lightmap->GetWidth(), lightmap->GetHeight());
        EXPECT_EQ(loaded, row.kept ? row.size : QSize());
        // Whole messages are counted, so a skipped picture has to give this warning exactly once.
        EXPECT_EQ(events.Messages().count("WARNING Snapshot picture too large, skipped"), row.kept ? 0 : 1);
    }
}

namespace {

// An encoder that always fails, as a broken plug-in would.
class FailingPngSaver : public IImageSaver
{
public:
    // The parameters have no names because the call throws before it could use them.
    QByteArray Save(std::shared_ptr<IImage>, IImageManager*, int) override
    {
        throw ImageFormatException(QStringLiteral("Encoder out of order"));
    }
};

} // namespace

TEST_F(SceneFileTest, APreviewThatCannotBeEncodedIsLeftOutWithAWarning)
{
    RegisterClassKey<FailingPngSaver>("images.saving.failingPng");
    // A manager of the test's own, so that the failing encoder is not registered in the one the
    // application shares.
    ImageManager images(App().GetMainFactory(), App().GetLog(), false);
    images.RegisterSaver("images.saving.failingPng", {"image/png", "PNG files", "png", IImage::Byte});
    Scene& scene = m_pInstance->GetSceneImpl();
    SnapshotImpl* snapshot = AppendSnapshot(scene, "Broken preview");
    QImage preview(4, 4, QImage::Format_ARGB32);
    preview.fill(Qt::red);
    snapshot->SetPreview(preview);

    DocumentEvents events(m_pInstance.get(), &scene);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SceneChunkWriter out(&buffer);
    sSceneWriting writing(out);
    // Called directly instead of through a save, which lets the test choose the image manager.
    WriteSnapshots(writing, Snapshots(scene), &images);

    EXPECT_TRUE(events.Messages().contains("WARNING Error while saving snapshot preview: Encoder out of order"))
        << events.All().join('\n').toStdString();
    std::vector<quint32> ids;
    SceneChunkReader reader(buffer.data());
    ASSERT_EQ(reader.OpenChunk(), 0xFF000A00u);
    // Passes over the count of the list; the second call does the same for the flags, name and key
    // of the snapshot.
    reader.SkipToSubchunks();
    ASSERT_EQ(reader.OpenChunk(), 0xFF000A01u);
    reader.SkipToSubchunks();
    while (reader.IsInsideChunk()) {
        ids.push_back(reader.OpenChunk());
        reader.CloseChunk();
    }
    // The preview, 0xFF000A03, is missing and the chunks after it can still be walked, so the
    // failure left no half-written chunk behind.
    EXPECT_EQ(ids, (std::vector<quint32>{0xFF000A02, 0xFF000A04, 0xFF000A05}));
}

namespace {

ImageNode* AddImageNode(Node& parent, const QString& name)
{
    return qobject_cast<ImageNode*>(parent.CreateChildNode(name, SceneElementImageNode, true));
}

// Without resizing, the drawn size is the picture's own whatever the frame.
const glm::vec2 AnyFrame(1000.0f, 500.0f);

} // namespace

// An image node is placed on the screen by percentages, while a node in the file has a position, a
// rotation and a scale in space. The test checks the conversion in the bytes first and then the
// way back.
TEST_F(SceneFileTest, AnImageNodeStoresItsPlacementAsTheNodeTransformAndRoundTrips)
{
    // The picture has to be on disk before the node is given its name, as the loaded copy is later
    // asked whether it has a picture.
    WriteFile(Path("logo.png"), Png(QSize(40, 20)));
    Scene& source = m_pInstance->GetSceneImpl();
    ImageNode* image = AddImageNode(source.GetRoot(), "Logo");
    // The interface offers two-dimensional placement under names that the node class uses for its
    // transform, so the reference makes clear which parameters are meant.
    IImageNode& facet = *image;
    // Percentages of 0 to 100 are stored as -1 to 1 with y reversed: x gives 25 / 50 - 1 = -0.5
    // and y gives 1 - 75 / 50 = -0.5.
    facet.GetPositionParameter()->SetValueNoUndo(glm::vec2(25.0f, 75.0f));
    facet.GetAngleParameter()->SetValueNoUndo(30.0f);
    facet.GetScaleParameter()->SetValueNoUndo(200.0f);
    facet.GetResizeWithViewportParameter()->SetValueNoUndo(true);
    facet.GetSendToBackParameter()->SetValueNoUndo(true);
    facet.GetRenderingPriorityParameter()->SetValueNoUndo(-3);
    facet.GetFileNameParameter()->SetValue(Path("logo.png"));
    image->GetActionTypeParameter()->SetValueNoUndo(TapActionLink);
    image->GetUrlParameter()->SetValueNoUndo("https://example.com/logo");
    const QByteArray first = SavedBytes(*m_pInstance, "image.mivoScene");

    const std::vector<sChunkEntry> chunks = ListChunks(first);
    const sChunkEntry* node = FindChunk(chunks, 0xFF000408);
    ASSERT_TRUE(node);
    // The node's data starts at 12 with a word of flags. Position, rotation and scale follow at
    // 16, 28 and 40, 12 bytes each. The angle of 30 becomes a turn about z, and 200 percent a
    // scale of 2.
    EXPECT_EQ(Vec3At(first, node->offset + 16), glm::vec3(-0.5f, -0.5f, 0.0f));
    EXPECT_EQ(Vec3At(first, node->offset + 28), glm::vec3(0.0f, 0.0f, 30.0f));
    EXPECT_EQ(Vec3At(first, node->offset + 40), glm::vec3(2.0f));
    const sChunkEntry* data = FindChunk(chunks, 0xFF001001);
    ASSERT_TRUE(data);
    // Both low bits are set, as both resizing with the viewport and sending to the back were
    // turned on.
    EXPECT_EQ(qFromLittleEndian<quint32>(first.constData() + data->offset + 12), 3u);
    EXPECT_EQ(Subchunks(chunks, 0xFF001001, 0), (std::vector<quint32>{0xFF001002, 0xFF000B01, 0xFF000C11, 0xFF000C12}));
    // The picture beside the file is referred to by its name alone.
    const sChunkEntry* file = FindChunk(chunks, 0xFF001002);
    ASSERT_TRUE(file);
    // Behind the 12-byte header lie two bytes of length, so the text starts at 14 and is two bytes
    // shorter than the data.
    EXPECT_EQ(first.mid(int(file->offset + 14), int(file->dataSize - 2)), QByteArray("logo.png"));

    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    ASSERT_TRUE(Load(*loaded, "image.mivoScene"));
    ASSERT_EQ(loaded->GetSceneImpl().GetRoot().GetChildren().size(), 1);
    auto* copy = qobject_cast<ImageNode*>(loaded->GetSceneImpl().GetRoot().GetChildren()[0]);
    ASSERT_TRUE(copy);
    IImageNode& copied = *copy;
    EXPECT_EQ(copy->GetName(), "Logo");
    EXPECT_EQ(copied.GetPositionParameter()->GetValue(), glm::vec2(25.0f, 75.0f));
    EXPECT_EQ(copied.GetAngleParameter()->GetValue(), 30.0f);
    EXPECT_EQ(copied.GetScaleParameter()->GetValue(), 200.0f);
    EXPECT_TRUE(copied.GetResizeWithViewportParameter()->GetValue());
    EXPECT_TRUE(copied.GetSendToBackParameter()->GetValue());
    EXPECT_EQ(copied.GetRenderingPriorityParameter()->GetValue(), -3);
    // The file holds only the bare name, so the loader must have completed the path from the place
    // of the scene file.
    EXPECT_EQ(QDir::toNativeSeparators(copied.GetFileNameParameter()->GetValue()), Path("logo.png"));
    EXPECT_TRUE(copy->HasPicture());
    EXPECT_EQ(copy->GetActionTypeParameter()->GetValue(), TapActionLink);
    EXPECT_EQ(copy->GetUrlParameter()->GetValue(), "https://example.com/logo");
    EXPECT_TRUE(copy->GetUrlParameter()->IsVisible());

    EXPECT_EQ(SavedBytes(*loaded, "again.mivoScene"), first);
}

// Older files describe a watermark in their settings instead of a node. The reader turns it into
// an image node under the root, so its alignment, scale and flags have to be translated into the
// node's parameters.
TEST_F(SceneFileTest, AnOlderWatermarkBecomesAnImageNodeWhileTheSettingsAreRead)
{
    WriteFile(Path("mark.png"), Png(QSize(8, 4)));
    // Bit 10 says that there is a watermark, bit 11 that it resizes with the viewport.
    constexpr quint32 Watermark = 1u << 10;
    constexpr quint32 Resizes = 1u << 11;
    // Builds a file of version 0x0104 whose settings describe the watermark with the given flags
    // and alignment, followed by a root with one child.
    const auto file = [](quint32 flags, quint16 alignment) {
        return RawFile(
            [&](SceneChunkWriter& out) {
                out.BeginChunk(0xFF000100);
                out.WriteUint32(flags);
                out.EndChunkData();
                out.WriteStringChunk(0xFF000120, "mark.png");
                out.BeginChunk(0xFF000121);
                out.WriteUint16(alignment);
                out.EndChunkData();
                out.EndChunk();
                out.WriteFloatChunk(0xFF000122, 0.5f);
                out.EndChunk();
                RawNode(out, 0xFF000401, "Root", [](SceneChunkWriter& root) { RawNode(root, 0xFF000401, "Model"); });
            },
            0x0104);
    };

    struct Row
    {
        quint16 alignment;
        glm::vec2 position;
    };
    // Alignments 0 to 2 lie at y 0 and 3 to 5 at y 100, with x as 50 times the remainder by 3: 5
    // gives (100, 100). 9 belongs to neither row and ends up in the centre.
    const Row rows[] = {{0, {0, 0}},    {1, {50, 0}},    {2, {100, 0}}, {3, {0, 100}},
                        {4, {50, 100}}, {5, {100, 100}}, {9, {50, 50}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.alignment);
        WriteFile(Path("old.mivoScene"), file(Watermark | Resizes, row.alignment));
        ASSERT_TRUE(Load(*m_pInstance, "old.mivoScene"));
        Node& root = m_pInstance->GetSceneImpl().GetRoot();
        // The watermark stands before the file's own node because the settings are read ahead of
        // the node tree.
        ASSERT_EQ(ChildNames(root), QStringList({"Watermark", "Model"}));
        auto* watermark = qobject_cast<ImageNode*>(root.GetChildren()[0]);
        ASSERT_TRUE(watermark);
        IImageNode& facet = *watermark;
        EXPECT_TRUE(watermark->GetVisibilityParameter()->GetValue());
        EXPECT_EQ(facet.GetPositionParameter()->GetValue(), row.position);
        // The file stores the scale as the fraction 0.5, the parameter holds it as a percentage.
        EXPECT_EQ(facet.GetScaleParameter()->GetValue(), 50.0f);
        EXPECT_TRUE(facet.GetResizeWithViewportParameter()->GetValue());
        EXPECT_EQ(QDir::toNativeSeparators(facet.GetFileNameParameter()->GetValue()), Path("mark.png"));
        EXPECT_TRUE(watermark->HasPicture());
    }

    WriteFile(Path("old.mivoScene"), file(Watermark, 0));
    ASSERT_TRUE(Load(*m_pInstance, "old.mivoScene"));
    auto* watermark = qobject_cast<ImageNode*>(m_pInstance->GetSceneImpl().GetRoot().GetChildren()[0]);
    ASSERT_TRUE(watermark);
    // Without bit 11 the watermark is still made, only with resizing turned off.
    EXPECT_FALSE(watermark->GetResizeWithViewportParameter()->GetValue());

    // Without bit 10 the watermark's chunks mean nothing; an import never reads the settings.
    WriteFile(Path("none.mivoScene"), file(Resizes, 0));
    ASSERT_TRUE(Load(*m_pInstance, "none.mivoScene"));
    EXPECT_EQ(ChildNames(m_pInstance->GetSceneImpl().GetRoot()), QStringList({"Model"}));
    // The file imported here does have bit 10, so a Watermark child would appear if its settings
    // were read. Only its Model joins the one already there.
    ASSERT_TRUE(Load(*m_pInstance, "old.mivoScene", false));
    EXPECT_EQ(ChildNames(m_pInstance->GetSceneImpl().GetRoot()), QStringList({"Model", "Model"}));
}

// Ordinary nodes are pasted so that their place and shape in the world are kept. For an image node
// that would be wrong, as its transform stands for a place on the screen.
TEST_F(SceneFileTest, ACopiedImageNodeKeepsItsPlacementRatherThanItsWorldTransform)
{
    Scene& source = m_pInstance->GetSceneImpl();
    auto* holder = qobject_cast<Node*>(source.GetRoot().CreateChildNode("Holder", SceneElementNode, true));
    // Shifted, turned and doubled in size: if this transform were worked into the pasted image,
    // its position, angle and scale would all change.
    holder->SetTransform(glm::vec3(3.0f, 4.0f, 5.0f), glm::vec3(0.0f, 0.0f, 40.0f), glm::vec3(2.0f));
    ImageNode* image = AddImageNode(*holder, "Logo");
    IImageNode& facet = *image;
    facet.GetPositionParameter()->SetValueNoUndo(glm::vec2(10.0f, 90.0f));
    facet.GetAngleParameter()->SetValueNoUndo(-45.0f);
    facet.GetScaleParameter()->SetValueNoUndo(30.0f);
    // Pasted beside a mesh, the pasted nodes are moved to land on the target: the image must not care.
    auto* mesh = qobject_cast<MeshNode*>(source.GetRoot().CreateChildNode("Mesh", SceneElementMeshNode, true));
    FillLine(*static_cast<Geometry*>(mesh->AddGeometry(nullptr)), 30);

    VelmoraSceneSaver saver;
    // The two are copied together, so the image takes part in the same paste as a node that has to
    // be moved.
    const QByteArray data = saver.SaveNodes({image, mesh});
    TestDocument target;
    Scene& scene = target.GetSceneImpl();
    scene.LockScene(SceneModificationStructure);
    VelmoraSceneLoader loader;
    loader.LoadNodesFromData(&scene.GetRoot(), &scene, data);
    scene.UnlockScene(SceneModificationStructure);

    ASSERT_EQ(ChildNames(scene.GetRoot()), QStringList({"Logo", "Mesh"}));
    auto* pasted = qobject_cast<ImageNode*>(scene.GetRoot().GetChildren()[0]);
    ASSERT_TRUE(pasted);
    IImageNode& copied = *pasted;
    // The numbers set on the source, without any share of the holder's transform or of the move
    // applied to the mesh.
    EXPECT_EQ(copied.GetPositionParameter()->GetValue(), glm::vec2(10.0f, 90.0f));
    EXPECT_EQ(copied.GetAngleParameter()->GetValue(), -45.0f);
    EXPECT_EQ(copied.GetScaleParameter()->GetValue(), 30.0f);
}

// A file watch reports changes through the event loop of the thread an object lives in, so a node
// made by a loader on another thread has to end up in the main one to notice them.
TEST_F(SceneFileTest, ALoadedImageNodeFollowsARewriteOfItsPictureOnDisk)
{
    WriteFile(Path("live.png"), Png(QSize(30, 10)));
    ImageNode* image = AddImageNode(m_pInstance->GetSceneImpl().GetRoot(), "Live");
    image->GetFileNameParameter()->SetValue(Path("live.png"));
    Save(*m_pInstance, Path("live.mivoScene"));

    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    ASSERT_TRUE(Load(*loaded, "live.mivoScene"));
    auto* copy = qobject_cast<ImageNode*>(loaded->GetSceneImpl().GetRoot().GetChildren()[0]);
    ASSERT_TRUE(copy);
    // Read on a worker thread, it lives where the image manager announces reloads.
    EXPECT_EQ(copy->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(copy->GetPictureTexture().thread(), QCoreApplication::instance()->thread());
    // The known starting size makes sure that the change seen later comes from the rewritten file.
    ASSERT_EQ(copy->GetPictureSize(AnyFrame), glm::vec2(30.0f, 10.0f));

    // In place, so that the watch on the file survives.
    WriteFile(Path("live.png"), Png(QSize(60, 20)));
    // Waits up to 20 seconds and keeps processing events meanwhile, as the notice of the change
    // arrives through the event loop. It returns as soon as the new size is there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return copy->GetPictureSize(AnyFrame) == glm::vec2(60.0f, 20.0f); }, 20000));
    ASSERT_TRUE(copy->UpdateScreenRect(glm::vec2(1000.0f, 500.0f), 2.0f));
    // The working image is 64 wide and not 60 like the picture on disk, so its size must not be
    // taken for the picture's own.
    EXPECT_EQ(copy->GetPictureTexture().GetWorkingImage()->GetWidth(), 64);
}
