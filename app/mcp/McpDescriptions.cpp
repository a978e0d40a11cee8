/*
 * Describes scene objects as JSON objects, reading their current values through getters. Small
 * helpers at the top turn one parameter into a number, an array, a colour text or an option name,
 * and the public functions put these together. Larger descriptions are nested: a material holds
 * its layers, a layer holds its textures and indexes of refraction, and a node holds its child
 * nodes by recursion. Apart from TextureToJson, the public functions need a pointer that is not
 * null.
 */
#include "McpDescriptions.h"

#include "McpColorText.h"
#include "McpNames.h"

#include "IAnimation.h"
#include "IBooleanParameter.h"
#include "ICalloutStyle.h"
#include "ICamera.h"
#include "ICameraProjector.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IGeometry.h"
#include "IIndexOfRefraction.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMeshNode.h"
#include "INode.h"
#include "IScalarParameter.h"
#include "ISceneElement.h"
#include "ISnapshot.h"
#include "IStringParameter.h"
#include "ITexture.h"
#include "IVec2Parameter.h"
#include "IVec3Parameter.h"

#include <QJsonArray>

#include <array>
#include <utility>

namespace {

// The option names of the texture and index-of-refraction settings, by option index.
const std::array<const char*, 3> IndexOfRefractionTypeNames{"scalar", "complex", "measured"};
// A name's position is the option's index, here and in the tables beside it, so a change to the
// order of a parameter's options must be made here too.
const std::array<const char*, 3> WrapNames{"repeat", "clamp", "mirror"};
const std::array<const char*, 4> ChannelNames{"r", "g", "b", "a"};
const std::array<const char*, 2> FilteringNames{"nearest", "linear"};

// Empty for an index the table does not know, which the parameters' clamping to their options rules out.
template <size_t Count>
QString OptionName(const std::array<const char*, Count>& names, IEnumParameter* parameter)
{
    const int index = parameter->GetValue();
    // The sign is tested before the cast, since -1 as size_t would be a huge number. With
    // WrapNames, index 2 gives "mirror" and index 3 gives an empty text.
    return index >= 0 && size_t(index) < Count ? QLatin1String(names[size_t(index)]) : QString();
}

// The parameter holds single precision, and widening keeps its exact value, so a setting of 0.1 is
// written as about 0.10000000149.
double Number(IScalarParameter* parameter)
{
    return double(parameter->GetValue());
}

// Vectors are written as plain arrays in x, y order, with no member names; the overload below does
// the same for three components.
QJsonArray Numbers(const glm::vec2& value)
{
    return QJsonArray{double(value.x), double(value.y)};
}

QJsonArray Numbers(const glm::vec3& value)
{
    return QJsonArray{double(value.x), double(value.y), double(value.z)};
}

// The text has eight bits per component, so it is not exact: 0.5 is written as "80", which reads
// back as about 0.502. Components outside 0 to 1 are clamped in the text.
QString ColorText(IColorParameter* parameter)
{
    return ColorToHexString(parameter->GetValue());
}

QJsonObject GeometryEntry(IGeometry* geometry)
{
    // The hidden default material has an empty name, so a geometry on it names "".
    IMaterial* material = geometry->GetMaterial();
    // The material is given by name, not by its id. An empty name can therefore also mean that the
    // geometry has no material at all.
    return QJsonObject{{QStringLiteral("id"), geometry->GetId()},
                       {QStringLiteral("name"), geometry->GetName()},
                       {QStringLiteral("material"), material ? material->GetName() : QString()}};
}

} // namespace

QJsonObject CameraToJson(ICamera* camera)
{
    // Any projection value other than perspective is reported as orthographic.
    const bool perspective = camera->GetProjectionParameter()->GetValue() == CameraProjectionPerspective;
    // The id is the fixed word "camera", which is also what a keyframes entry gives as node_id to
    // reach this camera. QJsonObject keeps its members sorted by key, so the order in which they
    // are listed here does not show in the output.
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("camera")},
        {QStringLiteral("type"), QStringLiteral("camera")},
        {QStringLiteral("projection"), perspective ? QStringLiteral("perspective") : QStringLiteral("orthographic")},
        {QStringLiteral("target"), Numbers(camera->GetTargetParameter()->GetValue())},
        {QStringLiteral("distance"), Number(camera->GetDistanceParameter())},
        {QStringLiteral("yaw"), Number(camera->GetYawParameter())},
        {QStringLiteral("pitch"), Number(camera->GetPitchParameter())},
        {QStringLiteral("roll"), Number(camera->GetRollParameter())},
        {QStringLiteral("fov"), Number(camera->GetFieldOfViewParameter())},
        {QStringLiteral("aspect"), Number(camera->GetAspectParameter())},
        {QStringLiteral("near_z"), Number(camera->GetNearZParameter())},
        {QStringLiteral("far_z"), Number(camera->GetFarZParameter())},
        {QStringLiteral("sensitivity"), Number(camera->GetSensitivityParameter())},
    };
}

// The fields are written whatever the type is, so a "scalar" entry still carries k and a file
// name. A reader has to look at "type" to know which of them count.
QJsonObject IndexOfRefractionToJson(IIndexOfRefraction* ior)
{
    return QJsonObject{
        {QStringLiteral("type"), OptionName(IndexOfRefractionTypeNames, ior->GetTypeParameter())},
        {QStringLiteral("n"), Number(ior->GetNParameter())},
        {QStringLiteral("k"), Number(ior->GetKParameter())},
        {QStringLiteral("filename"), ior->GetFileNameParameter()->GetValue()},
    };
}

QJsonObject TextureToJson(ITexture* texture)
{
    // A missing or empty texture becomes an empty object, so a caller can pass a texture pointer
    // without testing it first.
    if (!texture || texture->IsEmpty())
        return QJsonObject();
    // The crop is one array in the order left, top, right, bottom. Wrapping, channel and filtering
    // are written as option names, while "uv_set" is the mapping parameter's value as it stands.
    return QJsonObject{
        {QStringLiteral("enabled"), texture->GetEnabledParameter()->GetValue()},
        {QStringLiteral("filename"), texture->GetFileNameParameter()->GetValue()},
        {QStringLiteral("normal_map"), texture->GetNormalMapParameter()->GetValue()},
        {QStringLiteral("invert"), texture->GetInvertParameter()->GetValue()},
        {QStringLiteral("uv_set"), texture->GetMappingParameter()->GetValue()},
        {QStringLiteral("repeat"), Numbers(texture->GetRepeatParameter()->GetValue())},
        {QStringLiteral("offset"), Numbers(texture->GetOffsetParameter()->GetValue())},
        {QStringLiteral("rotation"), Number(texture->GetRotationParameter())},
        {QStringLiteral("crop"),
         QJsonArray{Number(texture->GetCropLeftParameter()), Number(texture->GetCropTopParameter()),
                    Number(texture->GetCropRightParameter()), Number(texture->GetCropBottomParameter())}},
        {QStringLiteral("wrap_x"), OptionName(WrapNames, texture->GetWrapXParameter())},
        {QStringLiteral("wrap_y"), OptionName(WrapNames, texture->GetWrapYParameter())},
        {QStringLiteral("brightness"), Number(texture->GetBrightnessParameter())},
        {QStringLiteral("contrast"), Number(texture->GetContrastParameter())},
        {QStringLiteral("gamma"), Number(texture->GetGammaParameter())},
        {QStringLiteral("channel"), OptionName(ChannelNames, texture->GetChannelParameter())},
        {QStringLiteral("filtering"), OptionName(FilteringNames, texture->GetFilteringParameter())},
    };
}

QJsonObject MaterialLayerToJson(IMaterialLayer* layer)
{
    // Built first because it is nested whole under "thin_film". Its "ior" is the film's own index
    // of refraction, separate from the layer's "ior" below, though both have the same shape.
    const QJsonObject thinFilm{
        {QStringLiteral("enabled"), layer->GetThinFilmEnabledParameter()->GetValue()},
        {QStringLiteral("thickness"), Number(layer->GetThinFilmThicknessParameter())},
        {QStringLiteral("min_thickness"), Number(layer->GetThinFilmMinThicknessParameter())},
        {QStringLiteral("ior"), IndexOfRefractionToJson(layer->GetThinFilmIndexOfRefraction())},
    };
    // Values are written even when the part they belong to is switched off, so "diffuse_layer"
    // being false does not remove "diffuse". The object is not const because the textures are
    // added to it afterwards.
    QJsonObject description{
        {QStringLiteral("name"), layer->GetNameParameter()->GetValue()},
        {QStringLiteral("enabled"), layer->GetEnabledParameter()->GetValue()},
        {QStringLiteral("mask"), Number(layer->GetMaskParameter())},
        {QStringLiteral("bump"), Number(layer->GetBumpParameter())},
        {QStringLiteral("parallax_mapping"), layer->GetParallaxMappingParameter()->GetValue()},
        {QStringLiteral("diffuse_layer"), layer->GetDiffuseEnabledParameter()->GetValue()},
        {QStringLiteral("diffuse"), ColorText(layer->GetDiffuseColorParameter())},
        {QStringLiteral("diffuse_opacity"), Number(layer->GetDiffuseOpacityParameter())},
        {QStringLiteral("emissive_layer"), layer->GetEmissiveEnabledParameter()->GetValue()},
        {QStringLiteral("emissive"), ColorText(layer->GetEmissiveColorParameter())},
        {QStringLiteral("emissive_level"), Number(layer->GetEmissiveLevelParameter())},
        {QStringLiteral("specular_layer"), layer->GetSpecularEnabledParameter()->GetValue()},
        {QStringLiteral("ior"), IndexOfRefractionToJson(layer->GetIndexOfRefraction())},
        {QStringLiteral("reflection"), ColorText(layer->GetReflectionParameter())},
        {QStringLiteral("reflection90"), ColorText(layer->GetReflection90Parameter())},
        {QStringLiteral("reflection90_level"), Number(layer->GetReflection90LevelParameter())},
        {QStringLiteral("transmission"), ColorText(layer->GetTransmissionParameter())},
        {QStringLiteral("roughness"), Number(layer->GetRoughnessParameter())},
        {QStringLiteral("anisotropy"), Number(layer->GetAnisotropyParameter())},
        {QStringLiteral("anisotropy_angle"), Number(layer->GetAnisotropyAngleParameter())},
        {QStringLiteral("refraction_level"), Number(layer->GetRefractionLevelParameter())},
        {QStringLiteral("thin_film"), thinFilm},
    };

    // Each texture hangs on the parameter it modulates, so it is fetched through that parameter
    // and not from the layer. The array size must grow with the list: one entry too many does not
    // compile, while an unfilled slot holds a null texture and is skipped below.
    const std::array<std::pair<const char*, ITexture*>, 8> textureSlots{{
        {"bump_texture", layer->GetBumpParameter()->GetTexture()},
        {"diffuse_texture", layer->GetDiffuseColorParameter()->GetTexture()},
        {"emissive_texture", layer->GetEmissiveColorParameter()->GetTexture()},
        {"reflection_texture", layer->GetReflectionParameter()->GetTexture()},
        {"transmission_texture", layer->GetTransmissionParameter()->GetTexture()},
        {"roughness_texture", layer->GetRoughnessParameter()->GetTexture()},
        {"anisotropy_texture", layer->GetAnisotropyParameter()->GetTexture()},
        {"anisotropy_angle_texture", layer->GetAnisotropyAngleParameter()->GetTexture()},
    }};
    for (const auto& [key, texture] : textureSlots) {
        // An unused slot is left out altogether. Without this test TextureToJson would return an
        // empty object, and each layer would list all eight keys.
        if (texture && !texture->IsEmpty())
            description.insert(QLatin1String(key), TextureToJson(texture));
    }
    return description;
}

QJsonObject MaterialToJson(IMaterial* material, bool brief)
{
    // The id is the material's GUID. The brief form stops at these two members, which is enough to
    // tell materials apart without walking their layers.
    QJsonObject description{{QStringLiteral("id"), material->GetGuid()}, {QStringLiteral("name"), material->GetName()}};
    if (brief)
        return description;
    description.insert(QStringLiteral("double_sided"), material->GetDoubleSidedParameter()->GetValue());
    QJsonArray layers;
    const size_t layerCount = material->GetLayerCount();
    for (size_t index = 0; index < layerCount; ++index) {
        // A null layer is skipped, so positions in the array match GetLayer's indexes only when
        // there is none.
        if (IMaterialLayer* layer = material->GetLayer(index))
            layers.append(MaterialLayerToJson(layer));
    }
    // Inserted even when empty, unlike a node's "geometries" and "children", so a full description
    // always has this key.
    description.insert(QStringLiteral("layers"), layers);
    return description;
}

QJsonObject NodeToJson(ISceneElement* element)
{
    const eSceneElementType type = element->GetType();
    // An element without a parent among the nodes is the top of the tree. It gets a name and a
    // type but neither an id nor a visibility.
    const bool hasParent = element->GetParent(SceneElementAllNodes) != nullptr;
    QJsonObject description{{QStringLiteral("name"), element->GetName()}};
    if (hasParent)
        description.insert(QStringLiteral("id"), element->GetId());
    description.insert(QStringLiteral("type"), GetNodeTypeName(type));
    if (hasParent) {
        // The visibility is a member of INode, so an element that does not cast to it is described
        // without "visible".
        if (auto* node = qobject_cast<INode*>(element))
            description.insert(QStringLiteral("visible"), node->GetVisibilityParameter()->GetValue());
    }

    // A decal node carries the mesh bit, and its facet lists one geometry unless it is double-sided.
    auto* meshNode = (type & SceneElementMeshNode) ? qobject_cast<IMeshNode*>(element) : nullptr;
    // The type bit is tested before the cast, so meshNode is null for other kinds of node and they
    // get no "geometries" key.
    if (meshNode) {
        QJsonArray geometries;
        const size_t geometryCount = meshNode->GetGeometryCount();
        for (size_t index = 0; index < geometryCount; ++index) {
            if (IGeometry* geometry = meshNode->GetGeometry(index))
                geometries.append(GeometryEntry(geometry));
        }
        // An empty list is left out, so a missing key and a mesh without geometries look the same
        // to a reader.
        if (!geometries.isEmpty())
            description.insert(QStringLiteral("geometries"), geometries);
    }

    QJsonArray children;
    // The mask limits count and index alike to children that are nodes, so the same mask must be
    // used in both calls. An index counted with one mask would name a different child under
    // another.
    const size_t childCount = element->GetChildCount(SceneElementAllNodes);
    for (size_t index = 0; index < childCount; ++index) {
        // Describes the whole subtree depth first, so calling this on the root gives the full tree
        // in one object. The recursion goes as deep as the tree does, and the size of the result
        // grows with the number of nodes.
        if (ISceneElement* child = element->GetChild(index, SceneElementAllNodes))
            children.append(NodeToJson(child));
    }
    if (!children.isEmpty())
        description.insert(QStringLiteral("children"), children);
    return description;
}

QJsonObject CalloutStyleToJson(ICalloutStyle* style)
{
    // The style is written flat, with prefixes such as "shadow_" and "border_" in place of nested
    // objects. The values of a part that is switched off are still written next to its "enabled"
    // flag. Padding and shadow offset are arrays, and colours use the same text form as in
    // materials.
    return QJsonObject{
        {QStringLiteral("name"), style->GetNameParameter()->GetValue()},
        {QStringLiteral("text_color"), ColorText(style->GetTextColorParameter())},
        {QStringLiteral("text_alignment"), style->GetTextAlignmentParameter()->GetValue()},
        {QStringLiteral("font"), style->GetFontParameter()->GetValue()},
        {QStringLiteral("font_size"), Number(style->GetFontSizeParameter())},
        {QStringLiteral("font_bold"), style->GetFontBoldParameter()->GetValue()},
        {QStringLiteral("font_italic"), style->GetFontItalicParameter()->GetValue()},
        {QStringLiteral("padding"), Numbers(style->GetPaddingParameter()->GetValue())},
        {QStringLiteral("shadow_enabled"), style->GetShadowEnabledParameter()->GetValue()},
        {QStringLiteral("shadow_color"), ColorText(style->GetShadowColorParameter())},
        {QStringLiteral("shadow_offset"), Numbers(style->GetShadowOffsetParameter()->GetValue())},
        {QStringLiteral("shadow_blur_radius"), Number(style->GetShadowBlurRadiusParameter())},
        {QStringLiteral("shadow_outline_radius"), Number(style->GetShadowOutlineRadiusParameter())},
        {QStringLiteral("background_enabled"), style->GetBackgroundEnabledParameter()->GetValue()},
        {QStringLiteral("background_opacity"), Number(style->GetBackgroundOpacityParameter())},
        {QStringLiteral("background_color"), ColorText(style->GetBackgroundColorParameter())},
        {QStringLiteral("border_radius"), Number(style->GetBorderRadiusParameter())},
        {QStringLiteral("border_enabled"), style->GetBorderEnabledParameter()->GetValue()},
        {QStringLiteral("leader_line_enabled"), style->GetLeaderLineEnabledParameter()->GetValue()},
        {QStringLiteral("line_width"), Number(style->GetLineWidthParameter())},
        {QStringLiteral("line_color"), ColorText(style->GetLineColorParameter())},
    };
}

QJsonObject SnapshotToJson(ISnapshot* snapshot)
{
    // The "has_" flags tell which parts of the scene the snapshot covers. Of those parts only the
    // camera state is written out, further down; for the others the flag is all that is given.
    QJsonObject description{
        {QStringLiteral("name"), snapshot->GetNameParameter()->GetValue()},
        {QStringLiteral("visible"), snapshot->GetVisibleParameter()->GetValue()},
        {QStringLiteral("has_camera_state"), snapshot->GetHasCameraStateParameter()->GetValue()},
        {QStringLiteral("has_transformations"), snapshot->GetHasTransformationsParameter()->GetValue()},
        {QStringLiteral("has_visibility"), snapshot->GetHasVisibilityParameter()->GetValue()},
        {QStringLiteral("has_assigned_materials"), snapshot->GetHasAssignedMaterialsParameter()->GetValue()},
        {QStringLiteral("has_lightmap"), snapshot->GetHasLightmapParameter()->GetValue()},
        {QStringLiteral("affects_selection"), snapshot->GetAffectsSelectionParameter()->GetValue()},
        {QStringLiteral("has_environment"), snapshot->GetHasEnvironmentParameter()->GetValue()},
        {QStringLiteral("has_background"), snapshot->GetHasBackgroundParameter()->GetValue()},
        {QStringLiteral("crossfade_duration"), Number(snapshot->GetCrossfadeDurationParameter())},
        {QStringLiteral("crossfade_exponent"), Number(snapshot->GetCrossfadeExponentParameter())},
        {QStringLiteral("duration"), Number(snapshot->GetDurationParameter())},
    };
    const sSnapshotDescription stored = snapshot->GetDescription();
    // The test uses the stored description and not the parameter read above, because the values
    // that follow come from that same description. Without a camera state they would mean nothing,
    // so the key is left out.
    if (stored.hasCameraState) {
        // This is the camera as the snapshot stored it, not as it is now. The members use the same
        // names as in CameraToJson, but without the id, type, projection and sensitivity.
        description.insert(QStringLiteral("camera"), QJsonObject{
                                                         {QStringLiteral("target"), Numbers(stored.target)},
                                                         {QStringLiteral("yaw"), double(stored.yaw)},
                                                         {QStringLiteral("pitch"), double(stored.pitch)},
                                                         {QStringLiteral("roll"), double(stored.roll)},
                                                         {QStringLiteral("distance"), double(stored.distance)},
                                                         {QStringLiteral("aspect"), double(stored.aspect)},
                                                         {QStringLiteral("fov"), double(stored.fov)},
                                                         {QStringLiteral("near_z"), double(stored.nearZ)},
                                                         {QStringLiteral("far_z"), double(stored.farZ)},
                                                     });
    }
    return description;
}

// The keys other than the id are the argument names UpdateAnimationTool reads, so a value taken
// from here can be sent back under the same name. Tracks and their keys are not included.
QJsonObject AnimationToJson(IAnimation* animation)
{
    return QJsonObject{
        {QStringLiteral("id"), animation->GetId()},
        {QStringLiteral("name"), animation->GetNameParameter()->GetValue()},
        {QStringLiteral("frame"), Number(animation->GetFrameParameter())},
        {QStringLiteral("start_frame"), Number(animation->GetStartFrameParameter())},
        {QStringLiteral("end_frame"), Number(animation->GetEndFrameParameter())},
        {QStringLiteral("fps"), Number(animation->GetFpsParameter())},
        {QStringLiteral("controls_camera"), animation->GetControlsCameraParameter()->GetValue()},
    };
}
