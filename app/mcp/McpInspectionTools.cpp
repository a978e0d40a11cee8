/*
 * Answers the read-only queries about the open document: the scene, one object, one material or
 * one animation. Each tool fetches the active scene, looks up what was asked for, gathers a JSON
 * object through the helpers above it and returns that as compact text content. A missing scene or
 * an unknown id is answered as text content too, so callers get an array in either case. The
 * helpers keep no state between calls and read the scene through its interfaces.
 */
#include "McpInspectionTools.h"

#include "McpColorText.h"
#include "McpDescriptions.h"
#include "McpLookups.h"
#include "McpNames.h"
#include "McpToolCall.h"

#include "IAnimation.h"
#include "IAnimationManager.h"
#include "IAnimationTrack.h"
#include "IBooleanParameter.h"
#include "ICalloutStyleManager.h"
#include "ICamera.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IGeometry.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "IMeshNode.h"
#include "IMetadata.h"
#include "INode.h"
#include "IScalarParameter.h"
#include "IScene.h"
#include "ISceneProperties.h"
#include "ISnapshotManager.h"
#include "IStringParameter.h"
#include "ITexture.h"
#include "IVec3Parameter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

// Compact form puts the whole object on one line, so the content array carries a single JSON text.
QJsonArray JsonContent(const QJsonObject& object)
{
    return MakeTextContent(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

double Number(IScalarParameter* parameter)
{
    return double(parameter->GetValue());
}

QJsonArray Numbers(const glm::vec3& value)
{
    return QJsonArray{double(value.x), double(value.y), double(value.z)};
}

// An index outside the parameter's items gives an empty text instead of asking for an item that
// does not exist.
QString OptionText(IEnumParameter* parameter)
{
    const int index = parameter->GetValue();
    return index >= 0 && index < parameter->GetCount() ? parameter->GetItemText(index) : QString();
}

// Column after column, as glm stores it.
QJsonArray MatrixNumbers(const glm::mat4& matrix)
{
    // The result is a flat array of sixteen numbers; for an affine matrix the translation stands
    // at indexes 12, 13 and 14.
    QJsonArray numbers;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row)
            numbers.append(double(matrix[column][row]));
    }
    return numbers;
}

// One inverted axis is enough to count as empty. A flat box, with min equal to max on an axis, is
// not empty and keeps its numbers.
bool IsEmptyBox(const sBoundingBox& box)
{
    return box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z;
}

// Null for the box of empty content, whose +FLT_MAX / -FLT_MAX corners mean nothing to a reader.
QJsonValue BoxValue(const sBoundingBox& box)
{
    if (IsEmptyBox(box))
        return QJsonValue::Null;
    return QJsonArray{double(box.min.x), double(box.min.y), double(box.min.z),
                      double(box.max.x), double(box.max.y), double(box.max.z)};
}

// Gives the axis-aligned box around the transformed box without visiting its eight corners: the
// centre is transformed as a point, and each world half size sums the absolute matrix entries
// times the local half sizes. A half size of (1, 2, 0.5) turned 90 degrees about Z becomes (2, 1,
// 0.5). This holds for affine matrices, as the bottom row is not used.
sBoundingBox WorldBox(const sBoundingBox& local, const glm::mat4& world)
{
    // An empty box must stay inverted, because BoxValue recognises it by that and writes null;
    // arithmetic on its extreme corners would give no usable box.
    if (IsEmptyBox(local))
        return local;
    const glm::vec3 centre = (local.min + local.max) * 0.5f;
    const glm::vec3 halfSize = centre - local.min;
    const glm::vec3 worldCentre(world * glm::vec4(centre, 1.0f));
    glm::vec3 worldHalfSize(0.0f);
    for (int row = 0; row < 3; ++row) {
        // Without the absolute value, rotations would let terms cancel and the box would come out
        // too small. The matrix is indexed column first.
        for (int column = 0; column < 3; ++column)
            worldHalfSize[row] += std::abs(world[column][row]) * halfSize[column];
    }
    return sBoundingBox{worldCentre - worldHalfSize, worldCentre + worldHalfSize};
}

// A colour without a texture still gets all three keys, with the image disabled and an empty file
// name, so readers need not test for their presence. BackgroundSection and EnvironmentSection add
// their own keys to this object.
QJsonObject TexturedColor(IColorParameter* color)
{
    ITexture* texture = color->GetTexture();
    return QJsonObject{
        {QStringLiteral("color"), ColorToHexString(color->GetValue())},
        {QStringLiteral("image_enabled"), texture ? texture->GetEnabledParameter()->GetValue() : false},
        {QStringLiteral("filename"), texture ? texture->GetFileNameParameter()->GetValue() : QString()},
    };
}

QJsonObject BackgroundSection(ISceneProperties* properties)
{
    QJsonObject section = TexturedColor(properties->GetBackgroundColorParameter());
    section.insert(QStringLiteral("mode"), OptionText(properties->GetBackgroundModeParameter()));
    section.insert(QStringLiteral("color2"), ColorToHexString(properties->GetBackgroundColor2Parameter()->GetValue()));
    section.insert(QStringLiteral("blur"), Number(properties->GetBackgroundBlurParameter()));
    return section;
}

QJsonObject EnvironmentSection(ISceneProperties* properties)
{
    QJsonObject section = TexturedColor(properties->GetEnvironmentColorParameter());
    section.insert(QStringLiteral("intensity"), Number(properties->GetEnvironmentIntensityParameter()));
    section.insert(QStringLiteral("blur"), Number(properties->GetEnvironmentBlurParameter()));
    section.insert(QStringLiteral("vertical_offset"), Number(properties->GetEnvironmentVerticalOffsetParameter()));
    section.insert(QStringLiteral("horizontal_rotation"),
                   Number(properties->GetEnvironmentHorizontalRotationParameter()));
    section.insert(QStringLiteral("vertical_rotation"), Number(properties->GetEnvironmentVerticalRotationParameter()));
    return section;
}

// Walks any manager that offers a count and an indexed getter, both passed as member pointers. The
// caller names Element explicitly, and describe is a plain function taking one argument. Null
// elements are skipped, so the list can be shorter than the count and a position in it need not be
// the manager's index.
template <typename Element, typename Manager, typename Count, typename Get>
QJsonArray ListDescriptions(Manager* manager, Count count, Get get, QJsonObject (*describe)(Element*))
{
    QJsonArray list;
    const size_t size = (manager->*count)();
    for (size_t index = 0; index < size; ++index) {
        if (Element* element = (manager->*get)(index))
            list.append(describe(element));
    }
    return list;
}

// Binds the second argument so that the function fits ListDescriptions; GetMaterialInfoTool passes
// false there instead.
QJsonObject BriefMaterial(IMaterial* material)
{
    return MaterialToJson(material, true);
}

// The elements are dereferenced unchecked, so the vector must not hold null pointers.
template <typename Element>
QJsonArray Ids(const std::vector<Element*>& elements)
{
    QJsonArray ids;
    for (Element* element : elements)
        ids.append(element->GetId());
    return ids;
}

// Adds the sections named in fields to info. An empty list selects all of them; names are compared
// case-sensitively, and one that matches no section adds nothing and raises no error. A new
// section needs its own wanted test here.
void AddSceneSections(IScene* scene, const QStringList& fields, QJsonObject& info)
{
    const auto wanted = [&fields](const char* section) {
        return fields.isEmpty() || fields.contains(QLatin1String(section));
    };
    ISceneProperties* properties = scene->GetProperties();
    if (wanted("basic")) {
        // These conventions are constants, not read from the scene, and they go directly into info
        // as separate keys rather than under a "basic" object.
        const std::pair<const char*, const char*> basic[] = {
            {"up_axis", "Z"}, {"floor_level", "z=0"}, {"units", "cm"}, {"up", "+Z"},   {"down", "-Z"},
            {"right", "+Y"},  {"left", "-Y"},         {"front", "+X"}, {"back", "-X"},
        };
        for (const auto& [key, value] : basic)
            info.insert(QLatin1String(key), QLatin1String(value));
    }
    if (wanted("camera"))
        info.insert(QStringLiteral("camera"), CameraToJson(scene->GetCamera()));
    // The description starts at the root node, whereas materials, styles, animations and snapshots
    // come from their managers as flat lists.
    if (wanted("tree"))
        info.insert(QStringLiteral("tree"), NodeToJson(scene->GetRootNode()));
    if (wanted("materials")) {
        info.insert(QStringLiteral("materials"),
                    ListDescriptions<IMaterial>(scene->GetMaterialManager(), &IMaterialManager::GetMaterialCount,
                                                &IMaterialManager::GetMaterial, &BriefMaterial));
    }
    if (wanted("callout_styles")) {
        info.insert(QStringLiteral("callout_styles"),
                    ListDescriptions<ICalloutStyle>(scene->GetCalloutStyleManager(),
                                                    &ICalloutStyleManager::GetStyleCount,
                                                    &ICalloutStyleManager::GetStyle, &CalloutStyleToJson));
    }
    if (wanted("animations")) {
        info.insert(QStringLiteral("animations"),
                    ListDescriptions<IAnimation>(scene->GetAnimationManager(), &IAnimationManager::GetAnimationCount,
                                                 &IAnimationManager::GetAnimation, &AnimationToJson));
    }
    if (wanted("snapshots")) {
        info.insert(QStringLiteral("snapshots"),
                    ListDescriptions<ISnapshot>(scene->GetSnapshotManager(), &ISnapshotManager::GetSnapshotCount,
                                                &ISnapshotManager::GetSnapshot, &SnapshotToJson));
    }
    if (wanted("background"))
        info.insert(QStringLiteral("background"), BackgroundSection(properties));
    if (wanted("environment"))
        info.insert(QStringLiteral("environment"), EnvironmentSection(properties));
    if (wanted("floor")) {
        info.insert(
            QStringLiteral("floor"),
            QJsonObject{
                {QStringLiteral("enabled"), properties->GetFloorEnabledParameter()->GetValue()},
                {QStringLiteral("stops_camera"), properties->GetFloorObstacleParameter()->GetValue()},
                {QStringLiteral("use_environment_texture"),
                 properties->GetBackgroundFloorEnabledParameter()->GetValue()},
                {QStringLiteral("environment_texture_scale"), Number(properties->GetBackgroundFloorScaleParameter())},
            });
    }
    if (wanted("shadow")) {
        info.insert(QStringLiteral("shadow"),
                    QJsonObject{
                        {QStringLiteral("level"), Number(properties->GetShadowLevelParameter())},
                        {QStringLiteral("lightmap_enabled"), properties->GetLightmapEnabledParameter()->GetValue()},
                    });
    }
    if (wanted("glow")) {
        info.insert(QStringLiteral("glow"),
                    QJsonObject{
                        {QStringLiteral("enabled"), properties->GetGlowEnabledParameter()->GetValue()},
                        {QStringLiteral("level"), Number(properties->GetGlowLevelParameter())},
                        {QStringLiteral("threshold"), Number(properties->GetGlowThresholdParameter())},
                    });
    }
    // One section name yields two top-level keys here, and there is no key called "selection".
    // Both lists hold ids only, and are empty arrays when nothing is selected.
    if (wanted("selection")) {
        info.insert(QStringLiteral("node_selection"), Ids(scene->GetSelectedNodes()));
        info.insert(QStringLiteral("geometry_selection"), Ids(scene->GetSelectedGeometries()));
    }
}

// Adds the placement of a node, and for mesh nodes also the rendering flags and geometry ids. The
// world box is derived here from the local box and the world matrix.
void AddNodeMembers(INode* node, QJsonObject& info)
{
    const sBoundingBox& local = node->GetBoundingBox();
    const glm::mat4& world = node->GetWorldMatrix();
    info.insert(QStringLiteral("local_bounding_box"), BoxValue(local));
    info.insert(QStringLiteral("world_bounding_box"), BoxValue(WorldBox(local, world)));
    info.insert(QStringLiteral("position"), Numbers(node->GetPositionParameter()->GetValue()));
    info.insert(QStringLiteral("rotation"), Numbers(node->GetRotationParameter()->GetValue()));
    info.insert(QStringLiteral("scale"), Numbers(node->GetScaleParameter()->GetValue()));
    info.insert(QStringLiteral("local_matrix"), MatrixNumbers(node->GetLocalMatrix()));
    info.insert(QStringLiteral("global_matrix"), MatrixNumbers(world));

    // The type bit is tested before the cast. For other nodes the function ends here, so the mesh
    // keys are absent rather than null.
    auto* meshNode = (node->GetType() & SceneElementMeshNode) ? qobject_cast<IMeshNode*>(node) : nullptr;
    if (!meshNode)
        return;
    info.insert(QStringLiteral("uses_lightmap"), meshNode->GetUsesLightmapParameter()->GetValue());
    info.insert(QStringLiteral("casts_shadow"), meshNode->GetCastsShadowsParameter()->GetValue());
    QJsonArray geometries;
    const size_t geometryCount = meshNode->GetGeometryCount();
    for (size_t index = 0; index < geometryCount; ++index) {
        if (IGeometry* geometry = meshNode->GetGeometry(index))
            geometries.append(geometry->GetId());
    }
    info.insert(QStringLiteral("geometries"), geometries);
}

// printf's "%g": the shorter of fixed and exponent form with at most six significant digits, so 1e6 is "1e+06".
QString TimeName(float time)
{
    return QString::asprintf("%g", double(time));
}

// Describes one track as an object from key time to sample. The values lie flat, a fixed number of
// components per key: with three components, key 2 takes indexes 6 to 8. If only seven values
// exist, that sample holds just the one at index 6.
QJsonObject TrackDescription(IAnimationTrack* track)
{
    const std::vector<float>& times = track->GetTimeSamples();
    const std::vector<float>& values = track->GetValues();
    // A negative component count is raised to 0 before the conversion, which would otherwise turn
    // it into a huge size. With 0 components each sample is an empty array.
    const size_t valueCount = size_t(std::max(track->GetComponentCount(), 0));
    QJsonObject samples;
    for (size_t key = 0; key < times.size(); ++key) {
        // A track whose values fall short of its keys gives what it holds rather than reading past them.
        const size_t first = std::min(key * valueCount, values.size());
        const size_t last = std::min(first + valueCount, values.size());
        QJsonValue sample;
        // A single component is written as a bare number, or null where the value is missing;
        // other counts give an array.
        if (valueCount == 1) {
            sample = first < last ? double(values[first]) : QJsonValue();
        } else {
            QJsonArray numbers;
            for (size_t index = first; index < last; ++index)
                numbers.append(double(values[index]));
            sample = numbers;
        }
        // QJsonObject orders its keys as text, so "10" comes before "2"; readers have to sort the
        // times as numbers.
        samples.insert(TimeName(times[key]), sample);
    }
    QJsonObject description{{QStringLiteral("type"), TrackTypeName(track->GetType())},
                            {QStringLiteral("time_samples"), samples}};
    // The key is written only when true, so its absence means the track is not inverted.
    if (track->IsInverted())
        description.insert(QStringLiteral("inverted"), true);
    return description;
}

// Depth first in pre-order; the camera's node and its subtree are described apart.
void BuildNodeKeyframes(INode* node, IAnimation* animation, INode* cameraNode, QJsonArray& keyframes)
{
    // With a null cameraNode nothing matches and the whole tree is walked.
    if (node == cameraNode)
        return;
    QJsonArray tracks;
    // Tracks without key times are left out, and a node left with no tracks gets no entry, though
    // its children are still visited.
    for (IAnimationTrack* track : node->GetAnimationTracks(animation)) {
        if (track && !track->GetTimeSamples().empty())
            tracks.append(TrackDescription(track));
    }
    if (!tracks.isEmpty())
        keyframes.append(QJsonObject{{QStringLiteral("node_id"), node->GetId()}, {QStringLiteral("tracks"), tracks}});

    // The count and the getter must use the same type filter, or the index would run over a
    // different set of children.
    const size_t childCount = node->GetChildCount(SceneElementAllNodes);
    for (size_t index = 0; index < childCount; ++index) {
        if (auto* child = qobject_cast<INode*>(node->GetChild(index, SceneElementAllNodes)))
            BuildNodeKeyframes(child, animation, cameraNode, keyframes);
    }
}

// One sample of eight numbers per distinct key time of the camera node: target, yaw, pitch, roll, distance and field
// of view of the camera posed at that time.
void BuildCameraKeyframes(ICamera* camera, IAnimation* animation, QJsonArray& keyframes)
{
    // A camera without a node adds nothing, and neither does one whose tracks hold no key times.
    INode* node = camera->GetNode();
    if (!node)
        return;
    // The set merges the times of all the node's tracks, sorted and without repeats: keys at 0 and
    // 1 on one track and at 0.5 and 1 on another give 0, 0.5 and 1.
    std::set<float> times;
    for (IAnimationTrack* track : node->GetAnimationTracks(animation)) {
        if (track)
            times.insert(track->GetTimeSamples().begin(), track->GetTimeSamples().end());
    }
    if (times.empty())
        return;
    QJsonObject samples;
    for (float time : times) {
        glm::vec3 target(0.0f);
        glm::vec3 yawPitchRoll(0.0f);
        float distance = 0.0f;
        float fov = 0.0f;
        // The matrix is taken for the whole node, so a key on a single track still produces a full
        // sample. The decomposition writes into the four variables, which start at zero for each
        // time.
        camera->DecomposeStateMatrix(node->GetAnimatedLocalMatrix(animation, time), target, yawPitchRoll, distance,
                                     fov);
        samples.insert(TimeName(time),
                       QJsonArray{double(target.x), double(target.y), double(target.z), double(yawPitchRoll.x),
                                  double(yawPitchRoll.y), double(yawPitchRoll.z), double(distance), double(fov)});
    }
    // The type name spells out the order of the eight numbers, so the two must be changed
    // together.
    const QJsonObject track{{QStringLiteral("type"), QStringLiteral("camera_xyz_ypr_dist_fov")},
                            {QStringLiteral("time_samples"), samples}};
    // The entry carries the fixed id "camera" instead of the node's own, the same word
    // GetObjectInfoTool accepts for the camera.
    keyframes.append(QJsonObject{{QStringLiteral("node_id"), QStringLiteral("camera")},
                                 {QStringLiteral("tracks"), QJsonArray{track}}});
}

// Returns the first animation whose id or name equals the key exactly, or null. Both are tested at
// each index, so an earlier animation with that name wins over a later one with that id.
IAnimation* FindAnimation(IAnimationManager* animations, const QString& key)
{
    const size_t count = animations->GetAnimationCount();
    for (size_t index = 0; index < count; ++index) {
        IAnimation* animation = animations->GetAnimation(index);
        if (animation && (animation->GetId() == key || animation->GetNameParameter()->GetValue() == key))
            return animation;
    }
    return nullptr;
}

} // namespace

// An empty field list asks for the full description; a list of unknown names alone gives an empty
// object.
QJsonArray GetSceneInfoTool(McpEditorAccess* editor, const QStringList& fields)
{
    IScene* scene = ActiveScene(editor);
    if (!scene)
        return SceneNotFoundContent();
    QJsonObject info;
    AddSceneSections(scene, fields, info);
    return JsonContent(info);
}

QJsonArray GetObjectInfoTool(McpEditorAccess* editor, const QString& id)
{
    IScene* scene = ActiveScene(editor);
    if (!scene)
        return SceneNotFoundContent();
    // Compared in any letter case and before the tree is searched, so this word leads to the
    // camera even if an element has it as its id.
    if (id.toLower() == QLatin1String("camera"))
        return JsonContent(CameraToJson(scene->GetCamera()));

    ISceneElement* element = FindElementById(scene->GetRootNode(), id);
    if (!element)
        return MakeTextContent(QStringLiteral("Error: Object '%1' not found.").arg(id));
    const eSceneElementType type = element->GetType();
    QJsonObject info{{QStringLiteral("name"), element->GetName()}, {QStringLiteral("type"), GetNodeTypeName(type)}};
    // Geometry is matched by its exact type, while nodes are matched by any bit of the node mask,
    // which covers several types. An element fitting neither keeps just its name, type and
    // possible metadata.
    if (type == SceneElementGeometry) {
        if (auto* geometry = qobject_cast<IGeometry*>(element)) {
            // A geometry without a material reports an empty name, so the key is present in both
            // cases.
            IMaterial* material = geometry->GetMaterial();
            info.insert(QStringLiteral("material"), material ? material->GetName() : QString());
            info.insert(QStringLiteral("bounding_box"), BoxValue(geometry->GetBoundingBox()));
        }
    } else if (type & SceneElementAllNodes) {
        if (auto* node = qobject_cast<INode*>(element))
            AddNodeMembers(node, info);
    }
    // Asked of the element itself, whatever its type; the key is missing when the element does not
    // offer the interface.
    if (auto* metadata = qobject_cast<IMetadata*>(element))
        info.insert(QStringLiteral("metadata"), QJsonObject::fromVariantMap(metadata->GetMetadata()));
    return JsonContent(info);
}

QJsonArray GetMaterialInfoTool(McpEditorAccess* editor, const QString& id)
{
    IScene* scene = ActiveScene(editor);
    if (!scene)
        return SceneNotFoundContent();
    // Unlike the brief list of GetSceneInfoTool, the lookup here leads to the description made
    // with the flag set to false.
    IMaterial* material = FindMaterialByIdOrName(scene->GetMaterialManager(), id);
    if (!material)
        return MakeTextContent(QStringLiteral("Error: Material '%1' not found.").arg(id));
    return JsonContent(MaterialToJson(material, false));
}

// Gives the same description as the scene's animation list, extended by the keyframes: first the
// nodes in tree order, then the camera's entry if there is one.
QJsonArray GetAnimationInfoTool(McpEditorAccess* editor, const QString& id)
{
    IScene* scene = ActiveScene(editor);
    if (!scene)
        return SceneNotFoundContent();
    IAnimation* animation = FindAnimation(scene->GetAnimationManager(), id);
    if (!animation)
        return MakeTextContent(QStringLiteral("Error: Animation '%1' not found.").arg(id));

    QJsonObject info = AnimationToJson(animation);
    ICamera* camera = scene->GetCamera();
    QJsonArray keyframes;
    // The camera's node is passed so that the walk leaves it out. Its keys then appear only
    // through BuildCameraKeyframes, hence not at all when the animation does not control the
    // camera.
    BuildNodeKeyframes(scene->GetRootNode(), animation, camera->GetNode(), keyframes);
    if (animation->GetControlsCameraParameter()->GetValue())
        BuildCameraKeyframes(camera, animation, keyframes);
    // Inserted even when empty, so an animation without keys shows an empty array.
    info.insert(QStringLiteral("keyframes"), keyframes);
    return JsonContent(info);
}
