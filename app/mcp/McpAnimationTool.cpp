/*
 * Applies a JSON arguments object to one animation, found by id or name. The outer macro is opened
 * once the animation is known, the plain settings are written first, and then each keyframes entry
 * has its node's old tracks deleted and its new ones added. A camera entry takes a detour: its
 * single combined track is turned into ordinary translate, orient and scale tracks, which the
 * common loop then adds. One edit step is handed through all of this; it must be told before each
 * edit, and at the end it decides which reply is given. The first error in an entry ends the call,
 * and the edits made up to then stay in the macro.
 */
#include "McpAnimationTool.h"

#include "McpArguments.h"
#include "McpEditStep.h"
#include "McpLookups.h"
#include "McpNames.h"
#include "McpParameterArguments.h"
#include "McpToolCall.h"

#include "IAnimation.h"
#include "IAnimationManager.h"
#include "ICamera.h"
#include "INode.h"
#include "IScalarParameter.h"
#include "IScene.h"
#include "IStringParameter.h"

#include <glm/gtc/quaternion.hpp>

#include <QUndoStack>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

namespace {

const QString CameraTrackName = QStringLiteral("camera_xyz_ypr_dist_fov");

QString Key(const char* key)
{
    return QString::fromLatin1(key);
}

// Beyond single precision a number would become infinite and the track be refused behind a success reply, so it
// counts as 0, as a non-number does.
float SingleOrZero(double value)
{
    // The range is tested on the double, before the cast: 1e39 is finite there but above FLT_MAX,
    // so it gives 0, while 1e38 passes.
    return std::isfinite(value) && std::fabs(value) <= double(FLT_MAX) ? float(value) : 0.0f;
}

float NumberOrZero(const QJsonValue& value)
{
    return SingleOrZero(ReadNumber(value));
}

// Sample times arrive as the keys of a JSON object, so they are text: "1.5" gives 1.5, and a key
// that is not a number gives 0 and lands at the start of the track.
float TimeOrZero(const QString& key)
{
    bool ok = false;
    const double time = key.toDouble(&ok);
    return ok ? SingleOrZero(time) : 0.0f;
}

// The macro is opened whatever the call then does, and closed on every way out, so even a call that changes
// nothing leaves one step.
class UndoMacro
{
public:
    // Needs a stack that outlives this object, since the destructor calls endMacro on it.
    UndoMacro(QUndoStack& stack, const QString& text) : m_stack(stack) { m_stack.beginMacro(text); }
    ~UndoMacro() { m_stack.endMacro(); }
    // A copy would end the same macro a second time, so copying is ruled out.
    UndoMacro(const UndoMacro&) = delete;
    UndoMacro& operator=(const UndoMacro&) = delete;

private:
    QUndoStack& m_stack;
};

// Null when there is no manager or no match. Callers hold a plain pointer that the manager gave
// out and do not delete it.
IAnimation* FindAnimation(IAnimationManager* animations, const QString& id)
{
    if (!animations)
        return nullptr;
    for (size_t index = 0; index < animations->GetAnimationCount(); ++index) {
        IAnimation* animation = animations->GetAnimation(index);
        // Id and name are tested in the same pass, so the first animation matching either way
        // wins, even if a later one has the text as its id.
        if (animation->GetId() == id || animation->GetNameParameter()->GetValue() == id)
            return animation;
    }
    return nullptr;
}

// The two flat lists that AddAnimationTrack takes. With n values per key, the values of times[i]
// start at values[i * n], so values holds n times as many entries as times.
struct KeyLists
{
    std::vector<float> times;
    std::vector<float> values;
};

// Keys sorted by their value as times; n values per key, an array's first n padded with zeros.
KeyLists ReadKeyLists(const QJsonObject& samples, int valueCount)
{
    // A list of pairs rather than a map, because different keys can give the same time: "1" and
    // "1.0" are two samples at time 1, and both are kept.
    std::vector<std::pair<float, QJsonValue>> keys;
    keys.reserve(size_t(samples.size()));
    for (auto it = samples.begin(); it != samples.end(); ++it)
        keys.emplace_back(TimeOrZero(it.key()), it.value());
    // The JSON object yields its keys in text order, where "10" comes before "2", so they have to
    // be sorted as numbers. The stable sort keeps samples of equal time in the object's order.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    KeyLists lists;
    lists.times.reserve(keys.size());
    // A negative count would turn into a huge size_t, so it is raised to 0 before the
    // multiplication.
    lists.values.reserve(keys.size() * size_t(std::max(valueCount, 0)));
    for (const auto& [time, value] : keys) {
        lists.times.push_back(time);
        // A track with one value per key takes a bare number as its sample, not an array of one;
        // an array here reads as 0.
        if (valueCount == 1) {
            lists.values.push_back(NumberOrZero(value));
            continue;
        }
        const QJsonArray array = ReadArray(value);
        // With three values per key, [1, 2] gives 1, 2, 0 and [1, 2, 3, 4] gives 1, 2, 3. A sample
        // that is not an array has size 0 and gives three zeros, so the two lists stay in step.
        for (int index = 0; index < valueCount; ++index)
            lists.values.push_back(index < array.size() ? NumberOrZero(array[index]) : 0.0f);
    }
    return lists;
}

// The camera track as a translate, an orient and a scale track of the camera's node; an error text instead when a
// sample has fewer than three values.
std::pair<QJsonArray, QString> ConvertCameraTrack(ICamera* camera, const QJsonObject& track)
{
    const QJsonObject samples = ReadObject(track.value(QLatin1String("time_samples")));
    // The camera's present state fills in whatever a sample leaves out after x, y and z. It is
    // read once, so the samples of a track share the same defaults.
    const float yaw = camera->GetYawParameter()->GetValue();
    const float pitch = camera->GetPitchParameter()->GetValue();
    const float roll = camera->GetRollParameter()->GetValue();
    const float distance = camera->GetDistanceParameter()->GetValue();
    const float fov = camera->GetFieldOfViewParameter()->GetValue();
    QJsonObject translate;
    QJsonObject orient;
    QJsonObject scale;
    for (auto it = samples.begin(); it != samples.end(); ++it) {
        const QJsonArray sample = ReadArray(it.value());
        if (sample.size() < 3)
            return {QJsonArray(),
                    QStringLiteral("Error: Camera track time sample '%1' must have at least 3 values (x, y, z).")
                        .arg(it.key())};
        // The default applies only to an index past the end of the sample. [0, 0, 5, 90] sets yaw
        // to 90 and keeps the current pitch, roll, distance and field of view, but a null or a
        // text inside the array reads as 0.
        const auto element = [&sample](int index, float current) {
            return index < sample.size() ? NumberOrZero(sample[index]) : current;
        };
        const glm::vec3 angles(element(3, yaw), element(4, pitch), element(5, roll));
        const float sampleDistance = element(6, distance);
        const float sampleFov = element(7, fov);
        // The camera composes the rotation itself, so the keys follow its own yaw, pitch and roll
        // convention. Only the 3x3 part goes into the quaternion, which leaves out any
        // translation; the sample's distance and field of view are not passed here but travel in
        // the scale track.
        const glm::quat rotation =
            glm::quat_cast(glm::mat3(camera->ComposeStateMatrix(glm::vec3(0.0f), angles, 1.0f, 1.0f)));
        translate.insert(it.key(), QJsonArray{element(0, 0.0f), element(1, 0.0f), element(2, 0.0f)});
        // The order is x, y, z, w, written out by member so that it does not depend on how glm
        // stores a quaternion.
        orient.insert(it.key(), QJsonArray{rotation.x, rotation.y, rotation.z, rotation.w});
        // The scale track carries the field of view in x and the distance in z, with y held at 1.
        scale.insert(it.key(), QJsonArray{sampleFov, 1.0f, sampleDistance});
    }
    const auto trackOf = [](const char* type, const QJsonObject& keys) {
        return QJsonObject{{QLatin1String("type"), QLatin1String(type)}, {QLatin1String("time_samples"), keys}};
    };
    // The three tracks reuse the sample's key text, so their times agree once ReadKeyLists parses
    // them.
    return {QJsonArray{trackOf("translate", translate), trackOf("orient", orient), trackOf("scale", scale)}, QString()};
}

// One node entry of "keyframes": the node's tracks in the animation replaced by the entry's. An error text, or
// empty.
QString ApplyNodeEntry(IScene* scene, IAnimation* animation, const QJsonObject& entry, McpEditStep& step)
{
    const QString nodeId = ReadText(entry.value(QLatin1String("node_id")));
    // "camera" in any letter case means the scene's camera and is not looked up as an element id.
    const bool isCamera = nodeId.toLower() == QLatin1String("camera");
    INode* node = nullptr;
    if (isCamera) {
        node = scene->GetCamera() ? scene->GetCamera()->GetNode() : nullptr;
    } else {
        ISceneElement* element = FindElementById(scene->GetRootNode(), nodeId);
        // The type bits are tested before the cast, so an id that belongs to a scene element other
        // than a node is reported as not found.
        if (element && (element->GetType() & SceneElementAllNodes))
            node = qobject_cast<INode*>(element);
    }
    if (!node)
        return QStringLiteral("Error: Node '%1' not found for keyframes.").arg(nodeId);

    // A local copy of the list, so deleting tracks from the node does not disturb the loop. The
    // loop runs from the last track to the first.
    const std::vector<IAnimationTrack*> existing = node->GetAnimationTracks(animation);
    for (auto it = existing.rbegin(); it != existing.rend(); ++it) {
        // Called before the edit, here and before AddAnimationTrack, because the step opens its
        // macro at the first one.
        step.Applying();
        node->DeleteAnimationTrack(animation, *it);
    }

    // Without a "tracks" array, an ordinary node simply ends up with no tracks in this animation.
    QJsonArray tracks = ReadArray(entry.value(QLatin1String("tracks")));
    if (isCamera) {
        // The first track of the camera type is used, and other tracks in a camera entry are
        // ignored.
        const auto cameraTrack = std::find_if(tracks.constBegin(), tracks.constEnd(), [](const QJsonValue& track) {
            return ReadText(ReadObject(track).value(QLatin1String("type"))).toLower() == CameraTrackName;
        });
        if (cameraTrack == tracks.constEnd())
            return QStringLiteral("Error: Camera node can only accept 'camera_xyz_ypr_dist_fov' track.");
        auto [converted, error] = ConvertCameraTrack(scene->GetCamera(), ReadObject(*cameraTrack));
        if (!error.isEmpty())
            return error;
        // From here on the camera's tracks are handled like those of any other node.
        tracks = converted;
    }
    for (const QJsonValue& value : std::as_const(tracks)) {
        const QJsonObject track = ReadObject(value);
        const QString typeName = ReadText(track.value(QLatin1String("type")));
        const eAnimationTrackType type = TrackTypeFromName(typeName);
        if (type == AnimationTrackInvalid)
            return QStringLiteral("Error: Invalid track type '%1'.").arg(typeName);
        // The number of values per key depends on the type, so the type must be known to be valid
        // before the samples are read.
        const KeyLists lists =
            ReadKeyLists(ReadObject(track.value(QLatin1String("time_samples"))), TrackValueCount(type));
        step.Applying();
        node->AddAnimationTrack(animation, type, false, lists.times, lists.values);
    }
    return QString();
}

} // namespace

QJsonArray UpdateAnimationTool(McpEditorAccess* editor, const QJsonObject& arguments)
{
    const QString id = ReadText(arguments.value(QLatin1String("id")));
    IScene* scene = ActiveScene(editor);
    if (!scene)
        return SceneNotFoundContent();
    IAnimation* animation = FindAnimation(scene->GetAnimationManager(), id);
    if (!animation)
        return MakeTextContent(QStringLiteral("Error: Animation '%1' not found.").arg(id));

    // The step only carries the change flag; its macro, opened at the first edit, nests inside this one.
    UndoMacro macro(*scene->GetUndoStack(), QStringLiteral("Update animation"));
    // Declared after the outer macro and so destroyed before it, which keeps the nesting right;
    // swapping the two declarations would turn it round.
    McpEditStep step(*scene->GetUndoStack(), QStringLiteral("Update animation"));
    ApplyStringArgument(animation->GetNameParameter(), arguments, Key("name"), step);
    ApplyScalarArgument(animation->GetFrameParameter(), arguments, Key("frame"), step);
    ApplyScalarArgument(animation->GetStartFrameParameter(), arguments, Key("start_frame"), step);
    ApplyScalarArgument(animation->GetEndFrameParameter(), arguments, Key("end_frame"), step);
    ApplyScalarArgument(animation->GetFpsParameter(), arguments, Key("fps"), step);
    ApplyBooleanArgument(animation->GetControlsCameraParameter(), arguments, Key("controls_camera"), step);
    if (arguments.contains(QLatin1String("keyframes"))) {
        const QJsonArray entries = ReadArray(arguments.value(QLatin1String("keyframes")));
        for (const QJsonValue& entry : entries) {
            // Entries are applied in order and the first error becomes the reply, so later entries
            // are not looked at.
            const QString error = ApplyNodeEntry(scene, animation, ReadObject(entry), step);
            if (!error.isEmpty())
                return MakeTextContent(error);
        }
    }
    // The replies repeat the id as the caller gave it, even if the call has just renamed the
    // animation.
    return MakeTextContent(step.HasChanged()
                               ? QStringLiteral("Successfully updated animation '%1'.").arg(id)
                               : QStringLiteral("No parameters provided for updating animation '%1'.").arg(id));
}
