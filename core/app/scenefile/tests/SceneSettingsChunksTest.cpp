/*
 * Writes scene-level chunks (name, settings, metadata, camera) from one document and reads them
 * into another, checking values, error texts and sometimes exact bytes. Reading goes through
 * SceneChunkPass, which takes either a null scene to check the bytes or a real one to apply them;
 * both ways must agree on success or on the error. WriteChunks turns a writing lambda into bytes,
 * while Chunk and its helpers build by hand what the writer is not asked for here: older forms,
 * missing values and damage. Metadata and the startup animation list are not put into the scene by
 * a pass but are picked up from the pass object after Run.
 */
#include "SceneChunkPass.h"
#include "SceneFileTestBytes.h"

#include "scene/Scene.h"
#include "scene/camera/Camera.h"
#include "scene/snapshots/SnapshotEnumParamImpl.h"

#include "GlmPrinters.h"
#include "QtPrinters.h"
#include "TestDocument.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"

#include <QDataStream>
#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The cast is unchecked, so it holds only as long as the scene creates this parameter as a
// SnapshotEnumParamImpl. The tests need that type to set and get the snapshot by its id.
SnapshotEnumParamImpl& StartSnapshot(Scene& scene)
{
    return *static_cast<SnapshotEnumParamImpl*>(scene.GetStartSnapshotParameter());
}

// Doubles as a fingerprint of a scene: equal bytes before and after a check pass show that no
// written setting changed. An exception from the writer passes through to the caller, which the
// test for too many animations relies on.
QByteArray SettingsBytes(Scene& scene)
{
    return WriteChunks([&](sSceneWriting& writing) { WriteSettings(writing, scene); });
}

// The camera's counterpart of SettingsBytes, used both as file content and as a before-and-after
// fingerprint.
QByteArray CameraBytes(Scene& scene)
{
    return WriteChunks([&](sSceneWriting& writing) { WriteCamera(writing, scene); });
}

// A map in the binary form older files hold.
QByteArray LegacyMapBytes(const QVariantMap& map)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Has to be set before the map is streamed, since the version decides the byte layout. The
    // offset computed in the damaged metadata test counts on exactly this layout.
    stream.setVersion(QDataStream::Qt_4_6);
    stream << map;
    return bytes;
}

// The length in front always matches the stream here, so damage passed in lies inside the stream
// itself. A false length needs a chunk built by hand.
QByteArray LegacyMetadataChunk(const QByteArray& stream)
{
    return Chunk(SceneChunk::LegacyMetadata, Uint32Bytes(quint32(stream.size())) + stream);
}

} // namespace

// The umlaut makes the text encoding matter, which plain ASCII would not show.
TEST(SceneSettingsChunks, SceneNameRoundTrips)
{
    TestDocument source;
    source.GetSceneImpl().GetNameParameter()->SetValueNoUndo(QStringLiteral("Küche"));
    const QByteArray bytes =
        WriteChunks([&](sSceneWriting& writing) { WriteSceneName(writing, source.GetSceneImpl()); });
    // Compared with hand-made bytes before reading, because a mistake shared by writer and reader
    // would still survive the round trip.
    EXPECT_EQ(bytes, Chunk(SceneChunk::SceneName, StringBytes(QStringLiteral("Küche"))));

    TestDocument target;
    // Both members hold the error text of their pass, and an empty text means that the pass
    // succeeded.
    const sBothPasses result = ReadBothPasses(bytes, target.GetSceneImpl());
    EXPECT_EQ(result.check, "");
    EXPECT_EQ(result.apply, "");
    EXPECT_EQ(target.GetSceneImpl().GetNameParameter()->GetValue(), QStringLiteral("Küche"));
}

// Tables of member pointers let the same rows set the source and check the target, so a new scalar
// or color needs one more row and no further code. Switches and modes are set and checked one by
// one.
TEST(SceneSettingsChunks, EverySettingsValueRoundTrips)
{
    struct sScalar
    {
        const char* name;
        IScalarParameter* (Scene::*parameter)();
        // In the parameter's own unit, not the stored one: a BackgroundBlur of 37.3 goes into the
        // file as about 0.373.
        float value;
        // Stored x 0.01, so the value comes back within float rounding only.
        bool percent;
    };
    // clang-format off
    const sScalar scalars[] = {
        {"BackgroundBlur", &Scene::GetBackgroundBlurParameter, 37.3f, true},
        {"EnvironmentIntensity", &Scene::GetEnvironmentIntensityParameter, 123.7f, true},
        {"EnvironmentSize", &Scene::GetEnvironmentSizeParameter, 321.45f, false},
        {"EnvironmentBlur", &Scene::GetEnvironmentBlurParameter, 12.9f, true},
        {"EnvironmentVerticalOffset", &Scene::GetEnvironmentVerticalOffsetParameter, -41.3f, true},
        {"EnvironmentHorizontalRotation", &Scene::GetEnvironmentHorizontalRotationParameter, 33.3f, false},
        {"EnvironmentVerticalRotation", &Scene::GetEnvironmentVerticalRotationParameter, -12.7f, false},
        {"ShadowLevel", &Scene::GetShadowLevelParameter, 61.7f, true},
        {"FloorTextureScale", &Scene::GetBackgroundFloorScaleParameter, 7.3f, true},
        {"GlowLevel", &Scene::GetGlowLevelParameter, 250.1f, true},
        {"GlowThreshold", &Scene::GetGlowThresholdParameter, 83.9f, true},
        {"SnapshotDelay", &Scene::GetSnapshotDelayParameter, 2.7f, false},
    };
    // clang-format on
    struct sColor
    {
        const char* name;
        IColorParameter* (Scene::*parameter)();
        glm::vec4 value;
    };
    // The four components of each color differ from one another, so a swapped channel shows up.
    // They are stored unscaled and therefore compared exactly.
    const sColor colors[] = {
        {"BackgroundColor", &Scene::GetBackgroundColorParameter, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f)},
        {"BackgroundColor2", &Scene::GetBackgroundColor2Parameter, glm::vec4(0.7f, 0.6f, 0.5f, 1.0f)},
        {"EnvironmentColor", &Scene::GetEnvironmentColorParameter, glm::vec4(0.9f, 0.8f, 0.25f, 0.5f)},
    };

    TestDocument source;
    Scene& written = source.GetSceneImpl();
    for (const sScalar& scalar : scalars)
        (written.*scalar.parameter)()->SetValueNoUndo(scalar.value);
    for (const sColor& color : colors)
        (written.*color.parameter)()->SetValueNoUndo(color.value);
    // Every switch away from its default.
    written.GetBackgroundModeParameter()->SetValueNoUndo(3);
    written.GetViewportModeParameter()->SetValueNoUndo(2);
    written.GetFloorEnabledParameter()->SetValueNoUndo(false);
    written.GetGlowEnabledParameter()->SetValueNoUndo(false);
    written.GetBackgroundFloorEnabledParameter()->SetValueNoUndo(true);
    written.GetLightmapEnabledParameter()->SetValueNoUndo(false);
    written.GetFloorObstacleParameter()->SetValueNoUndo(false);
    // The test creates no snapshot with this id in either document, so the id has to survive
    // loading without a snapshot to match it.
    StartSnapshot(written).SetSnapshotId(QStringLiteral("snap-0042"));
    const QByteArray bytes = SettingsBytes(written);

    TestDocument target;
    Scene& read = target.GetSceneImpl();
    // Serialising the target covers the written settings in one comparison, without a getter for
    // each.
    const QByteArray before = SettingsBytes(read);
    EXPECT_EQ(SceneChunkPass(bytes, nullptr).Run(), "");
    EXPECT_EQ(SettingsBytes(read), before) << "the check pass changed the document";
    // Stops the test on failure, since the value checks below would only repeat the same error
    // many times.
    ASSERT_EQ(SceneChunkPass(bytes, &read).Run(), "");

    for (const sScalar& scalar : scalars) {
        SCOPED_TRACE(scalar.name);
        const float value = (read.*scalar.parameter)()->GetValue();
        // The tolerance grows with the value: 250.1 may be off by about 0.0025. Without fabs,
        // -41.3 would give a negative tolerance that no difference can meet.
        if (scalar.percent)
            EXPECT_NEAR(value, scalar.value, 1e-5f * std::fabs(scalar.value));
        else
            EXPECT_EQ(value, scalar.value);
    }
    for (const sColor& color : colors) {
        SCOPED_TRACE(color.name);
        EXPECT_EQ((read.*color.parameter)()->GetValue(), color.value);
    }
    EXPECT_EQ(read.GetBackgroundModeParameter()->GetValue(), 3);
    EXPECT_EQ(read.GetViewportModeParameter()->GetValue(), 2);
    EXPECT_FALSE(read.GetFloorEnabledParameter()->GetValue());
    EXPECT_FALSE(read.GetGlowEnabledParameter()->GetValue());
    EXPECT_TRUE(read.GetBackgroundFloorEnabledParameter()->GetValue());
    EXPECT_FALSE(read.GetLightmapEnabledParameter()->GetValue());
    EXPECT_FALSE(read.GetFloorObstacleParameter()->GetValue());
    EXPECT_EQ(StartSnapshot(read).GetSnapshotId(), QStringLiteral("snap-0042"));
    // Loading must not leave steps behind that a user could undo.
    EXPECT_EQ(read.GetUndoStack()->count(), 0);
}

// The same clear bits mean different things by version: up to 0x0104 the two switches load as on,
// and from 0x0105 the bits are taken at their word and give off.
TEST(SceneSettingsChunks, FilesBeforeVersion0105KeepTheLightmapAndTheFloorObstacleOn)
{
    struct sCase
    {
        const char* name;
        quint16 version;
        bool expectedOn;
    };
    const sCase cases[] = {{"Version0104", 0x0104, true}, {"Version0105", 0x0105, false}};
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        TestDocument target;
        Scene& read = target.GetSceneImpl();
        // Starts from the opposite of the expected value, so a reader that leaves the switch alone
        // fails. For 0x0104 both switches start off and must end up on.
        read.GetLightmapEnabledParameter()->SetValueNoUndo(!row.expectedOn);
        read.GetFloorObstacleParameter()->SetValueNoUndo(!row.expectedOn);
        // Bits 13 and 14 clear.
        ASSERT_EQ(SceneChunkPass(Chunk(SceneChunk::Settings, Uint32Bytes(0)), &read, row.version).Run(), "");
        EXPECT_EQ(read.GetLightmapEnabledParameter()->GetValue(), row.expectedOn);
        EXPECT_EQ(read.GetFloorObstacleParameter()->GetValue(), row.expectedOn);
    }
}

// A missing size chunk is not the same as an untouched parameter: the reader has to set zero
// rather than keep what the document had.
TEST(SceneSettingsChunks, SettingsWithoutTheEnvironmentSizeGiveSizeZero)
{
    TestDocument target;
    Scene& read = target.GetSceneImpl();
    // Guards the test itself. If new documents started at size zero, the check below would pass
    // without the reader doing anything.
    ASSERT_NE(read.GetEnvironmentSizeParameter()->GetValue(), 0.0f);
    // The blur subchunk shows that the subchunks were really read: the stored 0.25 must come back
    // as 25 percent.
    const QByteArray bytes =
        Chunk(SceneChunk::Settings, Uint32Bytes(0), Chunk(SceneChunk::EnvironmentBlur, FloatBytes(0.25f)));
    ASSERT_EQ(SceneChunkPass(bytes, &read).Run(), "");
    EXPECT_EQ(read.GetEnvironmentSizeParameter()->GetValue(), 0.0f);
    EXPECT_FLOAT_EQ(read.GetEnvironmentBlurParameter()->GetValue(), 25.0f);
}

TEST(SceneSettingsChunks, TextureSlotsAndLightmapsAreSkippedAndAnOlderWatermarkBecomesANode)
{
    const glm::vec4 color(0.25f, 0.5f, 0.75f, 1.0f);
    // The texture slot sits inside the color chunk, after the color's own 16 bytes. Skipping it
    // must neither disturb the color nor throw off the chunks that follow.
    const QByteArray colorWithSlot =
        Chunk(SceneChunk::BackgroundColor,
              FloatBytes(color.r) + FloatBytes(color.g) + FloatBytes(color.b) + FloatBytes(color.a),
              Chunk(SceneChunk::TextureSlot, Uint16Bytes(1)));
    // In this older form the watermark is part of the settings, spread over a file name and an
    // alignment chunk and announced by the SettingsWatermark flag. It must come out as one image
    // node under the root.
    const QByteArray watermark = Chunk(SceneChunk::WatermarkFile, StringBytes(QStringLiteral("logo.png"))) +
                                 Chunk(SceneChunk::WatermarkAlignment, Uint16Bytes(2));
    // The lightmap's three bytes are no image and the last id is unknown. Neither may cause an
    // error, so the reader has to step over them by chunk size.
    const QByteArray bytes =
        Chunk(SceneChunk::Settings, Uint32Bytes(SceneChunk::SettingsWatermark),
              colorWithSlot + watermark + Chunk(SceneChunk::Lightmap, "PNG") + Chunk(0xFF0001FF, "?"));
    TestDocument target;
    Scene& read = target.GetSceneImpl();
    const sBothPasses result = ReadBothPasses(bytes, read);
    EXPECT_EQ(result.check, "");
    EXPECT_EQ(result.apply, "");
    EXPECT_EQ(read.GetBackgroundColorParameter()->GetValue(), color);
    // Has to stop the test on a mismatch, because the next line indexes the first child.
    ASSERT_EQ(read.GetRoot().GetChildren().size(), 1);
    EXPECT_EQ(read.GetRoot().GetChildren()[0]->GetType(), SceneElementImageNode);
}

// Startup entries name animations by index, and the settings are read while the target has no
// animations yet. The pass therefore keeps the list in its reading state instead of applying it,
// and the check pass keeps it too.
TEST(SceneSettingsChunks, StartupListIsHeldBackForTheAnimationsList)
{
    TestDocument source;
    Scene& written = source.GetSceneImpl();
    // Creates indices 0 to 2, which the two entries below refer to.
    for (int i = 0; i < 3; ++i)
        written.GetAnimationManagerImpl().CreateAnimation(0.0f, 100.0f);
    sStartupAnimation played;
    played.animation = 2;
    played.play = true;
    played.loop = true;
    played.invert = true;
    // The delay is stored as a float, so it is compared exactly below, unlike the fades, which are
    // stored as 16-bit milliseconds.
    played.delay = 0.25f;
    played.fadeInTime = 1.5f;
    // 70,000 ms do not fit 16 bits: stored as the longest fade instead of wrapping to 4,464 ms.
    played.fadeOutTime = 70.0f;
    sStartupAnimation stopped;
    stopped.animation = 0;
    stopped.stop = true;
    // 12.9 ms: truncating gives 12 where rounding would give 13, so the expected value tells the
    // two apart.
    stopped.fadeOutTime = 0.0129f;
    written.GetStartupAnimationsImpl().SetAnimations({played, stopped});
    const QByteArray bytes = SettingsBytes(written);

    TestDocument target;
    Scene& read = target.GetSceneImpl();
    SceneChunkPass check(bytes, nullptr);
    ASSERT_EQ(check.Run(), "");
    SceneChunkPass reading(bytes, &read);
    ASSERT_EQ(reading.Run(), "");
    EXPECT_TRUE(read.GetStartupAnimationsImpl().GetAnimations().empty()) << "applied before the animations list";

    // The pass without a scene must hold the same list as the one that applies.
    for (SceneChunkPass* pass : {&check, &reading}) {
        ASSERT_TRUE(pass->Reading().hasPendingStartup);
        const std::vector<sStartupAnimation>& list = pass->Reading().pendingStartup;
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].animation, 2);
        EXPECT_TRUE(list[0].play);
        EXPECT_TRUE(list[0].loop);
        EXPECT_TRUE(list[0].invert);
        EXPECT_FALSE(list[0].stop);
        EXPECT_EQ(list[0].delay, 0.25f);
        EXPECT_FLOAT_EQ(list[0].fadeInTime, 1.5f);
        EXPECT_FLOAT_EQ(list[0].fadeOutTime, 65.535f);
        EXPECT_EQ(list[1].animation, 0);
        EXPECT_FALSE(list[1].play);
        EXPECT_TRUE(list[1].stop);
        // Whole milliseconds, truncated.
        EXPECT_FLOAT_EQ(list[1].fadeOutTime, 0.012f);
    }
}

// The writer has to refuse an index it cannot store, since cutting it to 16 bits would make the
// file start a different animation.
TEST(SceneSettingsChunks, StartupIndexBeyondSixteenBitsIsRefused)
{
    TestDocument source;
    Scene& written = source.GetSceneImpl();
    // The last index is then 65536, the first that does not fit. Cut to 16 bits it would become 0
    // and silently name the first animation.
    constexpr int AnimationCount = 65537;
    for (int i = 0; i < AnimationCount; ++i)
        written.GetAnimationManagerImpl().CreateAnimation(0.0f, 100.0f);
    sStartupAnimation last;
    last.animation = AnimationCount - 1;
    last.play = true;
    written.GetStartupAnimationsImpl().SetAnimations({last});
    // Makes sure the entry was accepted into the list; otherwise the writer would have nothing to
    // refuse.
    ASSERT_EQ(written.GetStartupAnimationsImpl().GetAnimations().size(), 1u);

    // Stays empty if nothing is thrown, so the comparison at the end also fails when the save goes
    // through.
    QString error;
    try {
        SettingsBytes(written);
    } catch (const SceneSaverException& refused) {
        error = refused.GetErrorText();
    }
    EXPECT_EQ(error, "Too many animations to be saved.");
}

// An empty map writes no chunk at all, not even an empty object.
TEST(SceneSettingsChunks, MetadataIsWrittenAsCompactJsonOnlyWhenThereIsAny)
{
    // The length in front counts UTF-8 bytes, not characters: this text has 16 characters but 17
    // bytes, as the umlaut takes two.
    const QByteArray json = R"({"room":"Küche"})";
    EXPECT_EQ(WriteChunks([](sSceneWriting& writing) {
                  WriteMetadata(writing, {{QStringLiteral("room"), QStringLiteral("Küche")}});
              }),
              Chunk(SceneChunk::Metadata, Uint32Bytes(quint32(json.size())) + json));
    EXPECT_EQ(WriteChunks([](sSceneWriting& writing) { WriteMetadata(writing, {}); }), QByteArray());
}

// Both forms must give the same map, so whoever uses the metadata need not know which one the file
// held.
TEST(SceneSettingsChunks, MetadataRoundTripsInTheJsonFormAndReadsInTheOlderBinaryForm)
{
    // The numbers are doubles, which both forms can carry. Integer types are left to the
    // binary-only map further down.
    const QVariantMap metadata{
        {QStringLiteral("title"), QStringLiteral("Chair")},
        {QStringLiteral("price"), 12.5},
        {QStringLiteral("public"), true},
        {QStringLiteral("tags"), QVariantList{QStringLiteral("wood"), 3.0}},
        {QStringLiteral("size"), QVariantMap{{QStringLiteral("height"), 0.9}}},
    };
    const QByteArray json = WriteChunks([&](sSceneWriting& writing) { WriteMetadata(writing, metadata); });
    const QByteArray legacy = LegacyMetadataChunk(LegacyMapBytes(metadata));
    for (const QByteArray& bytes : {json, legacy}) {
        TestDocument target;
        EXPECT_EQ(SceneChunkPass(bytes, nullptr).Run(), "");
        SceneChunkPass reading(bytes, &target.GetSceneImpl());
        ASSERT_EQ(reading.Run(), "");
        EXPECT_EQ(reading.Metadata(), metadata);
    }

    // The binary form carries integer and text-list types that JSON has no word for.
    const QVariantMap typed{{QStringLiteral("count"), qint64(-7)},
                            {QStringLiteral("flags"), 4u},
                            {QStringLiteral("names"), QStringList{QStringLiteral("a"), QString()}},
                            {QStringLiteral("raw"), QByteArray("\x01\x02", 2)},
                            {QStringLiteral("none"), QVariant()}};
    // A null scene is enough here, because the metadata is kept by the pass and not by the
    // document.
    SceneChunkPass typedReading(LegacyMetadataChunk(LegacyMapBytes(typed)), nullptr);
    ASSERT_EQ(typedReading.Run(), "");
    EXPECT_EQ(typedReading.Metadata(), typed);
}

// Draws the line between two kinds of damage. Content that cannot be understood is dropped and
// loading goes on, while a length that does not fit the chunk is an error in both passes.
TEST(SceneSettingsChunks, DamagedMetadataReadsAsEmptyAndALengthPastTheDataFails)
{
    const QByteArray legacy = LegacyMapBytes({{QStringLiteral("a"), QVariantList{1, 2}}});
    // Qt_4_6 form of the one entry above: count, key "a", then the list variant (type 9, not null) and its
    // element count at the end of that prefix.
    const int listCountOffset = 4 + (4 + 2) + 4 + 1;
    // The offset adds up to 15: 4 bytes of map count, 4 of key length, 2 for the one UTF-16
    // character, 4 of type and 1 null flag. The list's count of 2 there becomes 0x7FFFFFFF, which
    // must not lead to a huge allocation or a long loop.
    QByteArray hugeList = legacy;
    hugeList.replace(listCountOffset, 4, QByteArray("\x7F\xFF\xFF\xFF", 4));
    QByteArray nested;
    {
        // Lists in lists, deeper than any metadata: refused rather than recursed into.
        QVariant value = QVariantList{};
        // Wraps the empty list 100 times, one level of nesting per turn.
        for (int i = 0; i < 100; ++i)
            value = QVariantList{value};
        nested = LegacyMapBytes({{QStringLiteral("deep"), value}});
    }
    struct sCase
    {
        const char* name;
        QByteArray bytes;
        // Empty where the pass must succeed and merely drop the metadata. The length 0xFFFFFFFF of
        // the last row would wrap to 3 if a reader added the four length bytes in 32 bits, so it
        // also tests how the bound is computed.
        QString expectedError;
    };
    // clang-format off
    const sCase cases[] = {
        {"JsonThatDoesNotParse", Chunk(SceneChunk::Metadata, Uint32Bytes(5) + "{bad}"), ""},
        {"JsonThatIsNoObject", Chunk(SceneChunk::Metadata, Uint32Bytes(3) + "[1]"), ""},
        {"JsonLengthPastTheData", Chunk(SceneChunk::Metadata, Uint32Bytes(100) + "{}"), "Metadata reading error."},
        {"JsonWithoutLength", Chunk(SceneChunk::Metadata, QByteArray(2, '\0')), "Read uint32 error: unexpected end of chunk data."},
        {"LegacyStreamCutShort", LegacyMetadataChunk(legacy.left(legacy.size() - 3)), ""},
        {"LegacyListCountPastTheStream", LegacyMetadataChunk(hugeList), ""},
        {"LegacyTypeOutsideThePlainValues", LegacyMetadataChunk(LegacyMapBytes({{"when", QDateTime::fromSecsSinceEpoch(0)}})), ""},
        {"LegacyNestingTooDeep", LegacyMetadataChunk(nested), ""},
        {"LegacyLengthPastTheData", Chunk(SceneChunk::LegacyMetadata, Uint32Bytes(0xFFFFFFFF) + legacy), "Metadata reading error."},
    };
    // clang-format on
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        TestDocument target;
        SceneChunkPass check(row.bytes, nullptr);
        SceneChunkPass reading(row.bytes, &target.GetSceneImpl());
        EXPECT_EQ(check.Run(), row.expectedError);
        EXPECT_EQ(reading.Run(), row.expectedError);
        // Holds for the failing rows too: no half-read map may be left in the pass.
        EXPECT_TRUE(reading.Metadata().isEmpty());
    }
}

// The orthographic projection is written to the file but not restored: loading gives perspective.
// The lower and upper limits differ in each pair, so swapped ones would be noticed.
TEST(SceneSettingsChunks, EveryCameraValueRoundTripsAndTheProjectionLoadsAsPerspective)
{
    sCameraState state;
    state.projection = CameraProjectionOrthographic;
    state.target = glm::vec3(1.5f, -2.25f, 3.125f);
    state.distance = 12.75f;
    state.yaw = 123.5f;
    state.pitch = -33.25f;
    state.roll = 7.5f;
    state.fov = 55.5f;
    state.aspect = 1.7f;
    state.nearZ = 0.3f;
    state.farZ = 2345.0f;
    state.sensitivity = 1.75f;
    state.depthOfField = true;
    state.fStop = 2.8f;
    state.diaphragmBlades = 7;
    state.bokehRotation = 15.5f;
    state.focusDistance = 9.5f;
    state.gamma = 1.1f;
    state.rotationEnabled = false;
    state.zoomEnabled = true;
    state.panEnabled = false;
    state.minDistance = 1.5f;
    state.maxDistance = 250.0f;
    state.minYaw = 10.0f;
    state.maxYaw = 300.0f;
    state.minPitch = -45.0f;
    state.maxPitch = 60.0f;
    state.idleAnimation = true;
    state.idleAnimationDelay = 3.5f;
    state.idleAnimationSpeed = -20.0f;
    TestDocument source;
    Camera& writtenCamera = source.GetSceneImpl().GetCameraImpl();
    writtenCamera.ApplyState(state);
    // The expectation is taken from the camera and not from the state above, so a value the camera
    // itself adjusts in ApplyState does not count as a fault of the file.
    const sCameraState written = writtenCamera.GetState();
    const QByteArray bytes = CameraBytes(source.GetSceneImpl());

    // Looks into the raw flags because the round trip cannot show the stored projection, which
    // loading replaces.
    SceneChunkReader flagsReader(bytes);
    ASSERT_EQ(flagsReader.OpenChunk(), SceneChunk::Camera);
    EXPECT_EQ(flagsReader.ReadUint32() & SceneChunk::CameraProjectionMask, quint32(CameraProjectionOrthographic));

    TestDocument target;
    Scene& read = target.GetSceneImpl();
    const QByteArray before = CameraBytes(read);
    EXPECT_EQ(SceneChunkPass(bytes, nullptr).Run(), "");
    EXPECT_EQ(CameraBytes(read), before) << "the check pass changed the camera";
    ASSERT_EQ(SceneChunkPass(bytes, &read).Run(), "");

    sCameraState expected = written;
    expected.projection = CameraProjectionPerspective;
    EXPECT_TRUE(read.GetCameraImpl().GetState() == expected);
    // The comparison of whole states only reports true or false, while these checks print the
    // values that differ.
    EXPECT_EQ(read.GetCameraImpl().GetState().target, written.target);
    EXPECT_EQ(read.GetCameraImpl().GetState().diaphragmBlades, 7);
    EXPECT_EQ(read.GetUndoStack()->count(), 0);
}

// Values without a subchunk must come from InitCameraState and not from the target's current
// camera. The flags are always present, so clear rotation and pan bits count as off and not as
// missing.
TEST(SceneSettingsChunks, CameraValuesTheFileLacksComeFromTheInitialStateAtTheOrigin)
{
    TestDocument target;
    Camera& camera = target.GetSceneImpl().GetCameraImpl();
    const QByteArray bytes = Chunk(SceneChunk::Camera, Uint32Bytes(SceneChunk::CameraZoom),
                                   Chunk(SceneChunk::CameraFieldOfView, FloatBytes(60.0f)));
    ASSERT_EQ(SceneChunkPass(bytes, &target.GetSceneImpl()).Run(), "");

    sCameraState expected = InitCameraState(glm::vec3(0.0f), 0.0f);
    expected.fov = 60.0f;
    expected.rotationEnabled = false;
    expected.panEnabled = false;
    // The expected state goes through ApplyState of a second camera, so both sides have had the
    // same adjustments before they are compared.
    TestDocument reference;
    reference.GetSceneImpl().GetCameraImpl().ApplyState(expected);
    EXPECT_TRUE(camera.GetState() == reference.GetSceneImpl().GetCameraImpl().GetState());
}

// Had the check pass accepted what the apply pass refuses, the error would come up only once the
// document was already being changed. Each expected text also names the kind of read that ran out
// of data.
TEST(SceneSettingsChunks, DamagedSceneChunksFailTheSameWayInBothPasses)
{
    // One record takes 4 + 4 + 2 + 2 = 12 bytes. With a count of 0x80000000 the list size is six
    // times 2^32, which is 0 in 32 bits, so a product computed that narrowly would find no data
    // missing. The record cut short leaves 23 of the 24 bytes that two records need.
    const QByteArray startupRecord = Uint32Bytes(1) + FloatBytes(0.0f) + Uint16Bytes(0) + Uint16Bytes(0);
    struct sCase
    {
        const char* name;
        QByteArray bytes;
        QString expectedError;
    };
    // clang-format off
    const sCase cases[] = {
        {"SceneNameCutShort", Chunk(SceneChunk::SceneName, Uint16Bytes(9) + "Kitchen"), "Read string error: unexpected end of chunk data."},
        {"SettingsWithoutFlags", Chunk(SceneChunk::Settings, Uint16Bytes(0)), "Read uint32 error: unexpected end of chunk data."},
        {"ColorCutShort", Chunk(SceneChunk::Settings, Uint32Bytes(0), Chunk(SceneChunk::BackgroundColor, QByteArray(12, '\0'))), "Read color error: unexpected end of chunk data."},
        {"PercentValueCutShort", Chunk(SceneChunk::Settings, Uint32Bytes(0), Chunk(SceneChunk::GlowLevel, Uint16Bytes(0))), "Read float error: unexpected end of chunk data."},
        {"StartSnapshotCutShort", Chunk(SceneChunk::Settings, Uint32Bytes(0), Chunk(SceneChunk::StartSnapshot, Uint16Bytes(4) + "ab")), "Read string error: unexpected end of chunk data."},
        {"StartupCountOfTwoToTheThirtyFirst", Chunk(SceneChunk::Settings, Uint32Bytes(0), Chunk(SceneChunk::StartupAnimations, Uint32Bytes(0x80000000) + startupRecord)), "Read data error: unexpected end of chunk data."},
        {"StartupRecordCutShort", Chunk(SceneChunk::Settings, Uint32Bytes(0), Chunk(SceneChunk::StartupAnimations, Uint32Bytes(2) + startupRecord + startupRecord.left(11))), "Read data error: unexpected end of chunk data."},
        {"CameraWithoutFlags", Chunk(SceneChunk::Camera, {}), "Read uint32 error: unexpected end of chunk data."},
        {"CameraTargetCutShort", Chunk(SceneChunk::Camera, Uint32Bytes(0), Chunk(SceneChunk::CameraTarget, QByteArray(8, '\0'))), "Read vec3 error: unexpected end of chunk data."},
        {"CameraLimitsCutShort", Chunk(SceneChunk::Camera, Uint32Bytes(0), Chunk(SceneChunk::CameraPitchLimits, QByteArray(4, '\0'))), "Read vec2 error: unexpected end of chunk data."},
    };
    // clang-format on
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A new document for each row, so that nothing applied before an error reaches the next
        // case.
        TestDocument target;
        const sBothPasses result = ReadBothPasses(row.bytes, target.GetSceneImpl());
        EXPECT_EQ(result.check, row.expectedError);
        EXPECT_EQ(result.apply, row.expectedError);
    }
}
