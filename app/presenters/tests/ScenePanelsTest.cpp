/*
 * Checks the presenters behind the scene and camera panels, which build a keyed map of parameter
 * proxies and publish it to a QML context. Two tables spell out the keys, titles and classes
 * expected, and ExpectEntries compares a presenter's map with them. The later part hides both
 * presenter types behind functions on a void pointer, so that one test can take each through the
 * same steps: attach, attach again, detach, edit and undo.
 */
#include "CameraInfo.h"
#include "ColorParamProxy.h"
#include "SceneInfo.h"
#include "TextureParamProxy.h"

#include "ProxyTestSupport.h"
#include "QtPrinters.h"

#include "ICamera.h"
#include "IColorParameter.h"
#include "IScalarParameter.h"
#include "ISceneProperties.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QUndoStack>

#include <functional>

namespace {

// One row of a presenter's table: key, proxy title and proxy class.
struct sEntry
{
    // Tells rows apart where titles repeat, as "Color" and "Blur" do for the background and the
    // environment.
    const char* key;
    const char* title;
    // The exact class name as the meta-object reports it; a class derived from it would not match.
    const char* kind;
};

// The order of the rows is part of the expectation. The two animation switches are expected with
// an empty title, so an empty string here is a checked value and not a gap.
const std::vector<sEntry> SceneEntries = {
    {"bgMode", "Mode", "EnumParamProxy"},
    {"bgColor", "Color", "ColorParamProxy"},
    {"bgColor2", "Gradient color", "ColorParamProxy"},
    {"bgBlur", "Blur", "ScalarParamProxy"},
    {"envColor", "Color", "ColorParamProxy"},
    {"envIntensity", "Intensity", "ScalarParamProxy"},
    {"envSize", "Size", "ScalarParamProxy"},
    {"envBlur", "Blur", "ScalarParamProxy"},
    {"envVerticalOffset", "Vertical offset", "ScalarParamProxy"},
    {"envHorizontalRotation", "Horizontal rotation", "ScalarParamProxy"},
    {"envVerticalRotation", "Vertical rotation", "ScalarParamProxy"},
    {"floorEnabled", "Show floor", "BooleanParamProxy"},
    {"floorObstacleEnabled", "Floor stops camera", "BooleanParamProxy"},
    {"bgFloorEnabled", "Use environment texture", "BooleanParamProxy"},
    {"bgFloorScale", "Texture scale", "ScalarParamProxy"},
    {"shadowLevel", "Shadow level", "ScalarParamProxy"},
    {"lightmapEnabled", "Lightmap enabled", "BooleanParamProxy"},
    {"glowEnabled", "Glow", "BooleanParamProxy"},
    {"glowLevel", "Level", "ScalarParamProxy"},
    {"glowThreshold", "Threshold", "ScalarParamProxy"},
    {"startSnapshot", "Activate snapshot", "EnumParamProxy"},
    {"snapshotDelay", "With delay", "ScalarParamProxy"},
    {"animationEnabled", "", "BooleanParamProxy"},
    {"animationLooped", "", "BooleanParamProxy"},
    {"canSetAnimationKeyframe", "Can set keyframe", "BooleanParamProxy"},
    {"canDeleteAnimationKeyframe", "Can delete keyframe", "BooleanParamProxy"},
};

// Compared in order as well: with gamma moved below depthOfField the test fails, although every
// key is still present.
const std::vector<sEntry> CameraEntries = {
    {"projection", "Projection", "EnumParamProxy"},
    {"target", "Target", "Vec3ParamProxy"},
    {"distance", "Distance", "ScalarParamProxy"},
    {"yaw", "Yaw", "ScalarParamProxy"},
    {"pitch", "Pitch", "ScalarParamProxy"},
    {"roll", "Roll", "ScalarParamProxy"},
    {"fov", "Field of view", "ScalarParamProxy"},
    {"aspect", "Aspect", "ScalarParamProxy"},
    {"nearZ", "Z near", "ScalarParamProxy"},
    {"farZ", "Z far", "ScalarParamProxy"},
    {"sensitivity", "Sensitivity", "ScalarParamProxy"},
    {"gamma", "Gamma", "ScalarParamProxy"},
    {"depthOfField", "Depth of field", "BooleanParamProxy"},
    {"fStop", "f-Stop", "ScalarParamProxy"},
    {"focusDistance", "Focus distance", "ScalarParamProxy"},
    {"diaphragmBlades", "Diaphragm blades", "IntegerParamProxy"},
    {"bokehRotation", "Bokeh rotation", "ScalarParamProxy"},
    {"rotationEnabled", "Allow rotation", "BooleanParamProxy"},
    {"zoomEnabled", "Allow zoom", "BooleanParamProxy"},
    {"panEnabled", "Allow pan", "BooleanParamProxy"},
    {"minDistance", "Min distance", "ScalarParamProxy"},
    {"maxDistance", "Max distance", "ScalarParamProxy"},
    {"minYaw", "Min yaw", "ScalarParamProxy"},
    {"maxYaw", "Max yaw", "ScalarParamProxy"},
    {"minPitch", "Min pitch", "ScalarParamProxy"},
    {"maxPitch", "Max pitch", "ScalarParamProxy"},
    {"idleAnim", "Idle animation", "BooleanParamProxy"},
    {"idleAnimDelay", "Delay", "ScalarParamProxy"},
    {"idleAnimSpeed", "Rotation speed", "ScalarParamProxy"},
};

// The map carries its proxies as QObject pointers inside variants. A missing key, a null pointer
// or an object of another class all come back as null, which callers check.
ParamProxy* ProxyAt(const ParamProxyMap& proxies, const QString& key)
{
    return qobject_cast<ParamProxy*>(proxies.GetMap().value(key).value<QObject*>());
}

// The map holds the table's keys in its order, each with its title and class.
void ExpectEntries(const ParamProxyMap& proxies, const std::vector<sEntry>& entries)
{
    QStringList keys;
    for (const sEntry& entry : entries)
        keys.append(QLatin1String(entry.key));
    // Comparing whole lists catches a missing, added, repeated or moved key at once.
    EXPECT_EQ(proxies.GetKeys(), keys);
    // The key list and the map are separate answers of the presenter; the size shows an entry in
    // the map that the key list leaves out.
    EXPECT_EQ(proxies.GetMap().size(), keys.size());
    for (const sEntry& entry : entries) {
        SCOPED_TRACE(entry.key);
        ParamProxy* proxy = ProxyAt(proxies, entry.key);
        // Ends the helper at the first missing proxy, so the rows after it are not checked in that
        // run; the trace names the key.
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(proxy->GetTitle(), QLatin1String(entry.title));
        EXPECT_STREQ(proxy->metaObject()->className(), entry.kind);
    }
}

// Any missing link, be it the proxy, its kind or its texture, turns into the text "no texture", so
// a failed comparison prints that instead of crashing on a null pointer.
QString TextureTitle(const ParamProxyMap& proxies, const QString& key)
{
    auto* proxy = qobject_cast<TexturedParamProxy*>(ProxyAt(proxies, key));
    TextureParamProxy* texture = proxy ? proxy->GetTextureProxy() : nullptr;
    return texture ? texture->GetMap().value("title").toString() : QStringLiteral("no texture");
}

using ScenePanelsTest = DocumentTest;

} // namespace

TEST_F(ScenePanelsTest, SceneMapHoldsTheTwentySixSettingsWithTheirTitlesAndTextures)
{
    SceneInfo scene(Scene()->GetProperties());

    ExpectEntries(scene.GetProxies(), SceneEntries);
    // Both colour proxies have the title "Color"; their textures' titles show that each is tied to
    // its own map.
    EXPECT_EQ(TextureTitle(scene.GetProxies(), "bgColor"), "Background map");
    EXPECT_EQ(TextureTitle(scene.GetProxies(), "envColor"), "Environment map");
}

TEST_F(ScenePanelsTest, CameraMapHoldsTheTwentyNineParametersGammaBeforeDepthOfField)
{
    CameraInfo camera(Scene()->GetCamera());

    ExpectEntries(camera.GetProxies(), CameraEntries);
}

TEST_F(ScenePanelsTest, NullSourcesLeaveEveryProxyUnbound)
{
    // Both constructors have to accept null. The proxies must still exist in the maps, but hidden.
    SceneInfo scene(nullptr);
    CameraInfo camera(nullptr);

    // Loops over pointers, so the maps are read in place and not copied into the list.
    for (const ParamProxyMap* proxies : {&scene.GetProxies(), &camera.GetProxies()}) {
        for (const QVariant& value : proxies->GetMap()) {
            auto* proxy = qobject_cast<ParamProxy*>(value.value<QObject*>());
            ASSERT_NE(proxy, nullptr);
            EXPECT_FALSE(proxy->IsVisible()) << proxy->GetTitle().toStdString();
        }
    }
}

namespace {

// A panel presenter of a document: the name it publishes, its proxies, and an undoable edit of one parameter whose
// proxy the row names.
struct sPublisher
{
    const char* name;
    // A shared_ptr<void> keeps the deleter of the type it was made with, so the presenter is
    // destroyed properly although its type is no longer visible here.
    std::function<std::shared_ptr<void>(IScene* scene)> make;
    // The pointer must come from make of the same row, since it is cast back without a check.
    std::function<void(void* presenter, QQmlContext* context)> setContext;
    // The reference points into the presenter and is good as long as that lives.
    std::function<const ParamProxyMap&(void* presenter)> proxies;
    const char* editedKey;
    std::function<void(IScene* scene)> edit;
};

// TPresenter has to be the type that make creates, as both casts below rely on it; the compiler
// cannot check this through the void pointer.
template <class TPresenter>
sPublisher Publisher(const char* name, std::function<std::shared_ptr<void>(IScene*)> make, const char* editedKey,
                     std::function<void(IScene*)> edit)
{
    // The second lambda states its return type because a deduced one would drop the reference and
    // return a copy of the map.
    return {name,
            std::move(make),
            [](void* presenter, QQmlContext* context) { static_cast<TPresenter*>(presenter)->SetContext(context); },
            [](void* presenter) -> const ParamProxyMap& { return static_cast<TPresenter*>(presenter)->GetProxies(); },
            editedKey,
            std::move(edit)};
}

std::vector<sPublisher> Publishers()
{
    return {
        Publisher<SceneInfo>(
            "sceneModel", [](IScene* scene) { return std::make_shared<SceneInfo>(scene->GetProperties()); }, "bgColor",
            [](IScene* scene) {
                // Edits the scene's parameter and not the proxy, so the test sees whether the
                // proxy follows its source.
                scene->GetProperties()->GetBackgroundColorParameter()->SetValue(glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
            }),
        Publisher<CameraInfo>(
            "cameraModel", [](IScene* scene) { return std::make_shared<CameraInfo>(scene->GetCamera()); }, "distance",
            [](IScene* scene) { scene->GetCamera()->GetDistanceParameter()->SetValue(42.0f); }),
    };
}

} // namespace

TEST_F(ScenePanelsTest, PublishOnlyWhileAttachedAndFollowUndoWhileDetached)
{
    // One engine and root context serve both rows; they do not collide because each publishes
    // under its own name.
    QQmlEngine engine;
    QQmlContext* context = engine.rootContext();
    for (const sPublisher& row : Publishers()) {
        SCOPED_TRACE(row.name);
        std::shared_ptr<void> presenter = row.make(Scene());
        EXPECT_FALSE(context->contextProperty(row.name).isValid()) << "a tab never shown publishes nothing";

        row.setContext(presenter.get(), context);
        // Attaching publishes the very map the presenter holds.
        EXPECT_EQ(context->contextProperty(row.name).toMap(), row.proxies(presenter.get()).GetMap());

        // Replaces the published map with a marker. If setting the same context again published
        // once more, the marker would be overwritten.
        context->setContextProperty(row.name, "sentinel");
        row.setContext(presenter.get(), context);
        EXPECT_EQ(context->contextProperty(row.name), QVariant("sentinel"));

        // Detaching leaves the name defined with a null object, which is not the same as the
        // invalid variant seen before the first attach.
        row.setContext(presenter.get(), nullptr);
        const QVariant detached = context->contextProperty(row.name);
        EXPECT_EQ(detached.userType(), QMetaType::QObjectStar);
        EXPECT_EQ(detached.value<QObject*>(), nullptr);

        ParamProxy* proxy = ProxyAt(row.proxies(presenter.get()), row.editedKey);
        ASSERT_NE(proxy, nullptr);
        const QVariant before = proxy->GetValue();
        // Done while detached: the proxy must follow the edit, and then the undo, without a
        // context.
        row.edit(Scene());
        const QVariant edited = proxy->GetValue();
        EXPECT_NE(edited, before);
        Scene()->GetUndoStack()->undo();
        EXPECT_EQ(proxy->GetValue(), before);
        // Neither the edit nor the undo may put the map back, so the null object from detaching is
        // still there.
        EXPECT_EQ(context->contextProperty(row.name).value<QObject*>(), nullptr) << "undo publishes nothing";
    }
}
