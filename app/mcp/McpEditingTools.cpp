/*
 * Changes nodes, the camera, materials and the selection of the active scene from a tool's JSON
 * arguments. A call finds its target first, then hands the parameters one by one to the Apply
 * helpers together with a McpEditStep, which opens its undo macro at the first argument applied
 * and closes it when the function returns. The step's change flag also decides whether the update
 * tools answer with success or with "No parameters provided". Checks that fail before the first
 * applied argument therefore leave the undo stack untouched, while later failures keep what was
 * already applied. Files named by arguments have to pass the path policy.
 */
#include "McpEditingTools.h"

#include "McpArguments.h"
#include "McpEditStep.h"
#include "McpLookups.h"
#include "McpParameterArguments.h"
#include "McpPathPolicy.h"
#include "McpToolCall.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "ICamera.h"
#include "IColorParameter.h"
#include "IGeometry.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IMeshNode.h"
#include "IModelLoader.h"
#include "INode.h"
#include "IScalarParameter.h"
#include "IScene.h"
#include "IStringParameter.h"
#include "IVec3Parameter.h"
#include "Loggers.h"

#include <QJsonDocument>
#include <QStringList>
#include <QUndoStack>

#include <set>
#include <vector>

namespace {

QString Key(const char* key)
{
    return QString::fromLatin1(key);
}

QString IdText(const QJsonObject& arguments)
{
    return ReadText(arguments.value(QLatin1String("id")));
}

// Applies one element of "layers" to its layer, key by key in the fixed order below, whatever
// order the JSON has. A value and its texture are separate keys, so either can be sent alone. A
// refused texture file throws out of here: if "diffuse_texture" is refused, "bump" and "diffuse"
// stay applied, while "roughness" and the rest of the layer are not reached.
void ApplyLayerArguments(IMaterialLayer* layer, const QJsonObject& element, McpEditStep& step, McpEditorAccess* editor)
{
    ApplyStringArgument(layer->GetNameParameter(), element, Key("name"), step);
    ApplyBooleanArgument(layer->GetEnabledParameter(), element, Key("enabled"), step);
    // The mask has no texture key here, just as MaterialLayerToJson describes none for it.
    ApplyScalarArgument(layer->GetMaskParameter(), element, Key("mask"), step);
    ApplyBooleanArgument(layer->GetParallaxMappingParameter(), element, Key("parallax_mapping"), step);
    IScalarParameter* bump = layer->GetBumpParameter();
    ApplyScalarArgument(bump, element, Key("bump"), step);
    // The texture belongs to the parameter, so it can only be asked for once the parameter is
    // known to exist. The editor goes along because a texture may name a file, which the path
    // policy has to judge.
    ApplyTextureArguments(bump ? bump->GetTexture() : nullptr, element, Key("bump_texture"), step, editor);
    ApplyBooleanArgument(layer->GetDiffuseEnabledParameter(), element, Key("diffuse_layer"), step);
    IColorParameter* diffuse = layer->GetDiffuseColorParameter();
    ApplyColorArgument(diffuse, element, Key("diffuse"), step);
    ApplyTextureArguments(diffuse ? diffuse->GetTexture() : nullptr, element, Key("diffuse_texture"), step, editor);
    ApplyScalarArgument(layer->GetDiffuseOpacityParameter(), element, Key("diffuse_opacity"), step);
    ApplyBooleanArgument(layer->GetEmissiveEnabledParameter(), element, Key("emissive_layer"), step);
    ApplyScalarArgument(layer->GetEmissiveLevelParameter(), element, Key("emissive_level"), step);
    IColorParameter* emissive = layer->GetEmissiveColorParameter();
    ApplyColorArgument(emissive, element, Key("emissive"), step);
    ApplyTextureArguments(emissive ? emissive->GetTexture() : nullptr, element, Key("emissive_texture"), step, editor);
    ApplyBooleanArgument(layer->GetSpecularEnabledParameter(), element, Key("specular_layer"), step);
    // The refraction keys are read from the layer's element itself, not from an object of their
    // own.
    ApplyIndexOfRefractionArguments(layer->GetIndexOfRefraction(), element, step);
    IColorParameter* reflection = layer->GetReflectionParameter();
    ApplyColorArgument(reflection, element, Key("reflection"), step);
    ApplyTextureArguments(reflection ? reflection->GetTexture() : nullptr, element, Key("reflection_texture"), step,
                          editor);
    IColorParameter* transmission = layer->GetTransmissionParameter();
    ApplyColorArgument(transmission, element, Key("transmission"), step);
    ApplyTextureArguments(transmission ? transmission->GetTexture() : nullptr, element, Key("transmission_texture"),
                          step, editor);
    IScalarParameter* roughness = layer->GetRoughnessParameter();
    ApplyScalarArgument(roughness, element, Key("roughness"), step);
    ApplyTextureArguments(roughness ? roughness->GetTexture() : nullptr, element, Key("roughness_texture"), step,
                          editor);
    // This colour and its level have no texture key, unlike the reflection above.
    ApplyColorArgument(layer->GetReflection90Parameter(), element, Key("reflection90"), step);
    ApplyScalarArgument(layer->GetReflection90LevelParameter(), element, Key("reflection90_level"), step);
    IScalarParameter* anisotropy = layer->GetAnisotropyParameter();
    ApplyScalarArgument(anisotropy, element, Key("anisotropy"), step);
    ApplyTextureArguments(anisotropy ? anisotropy->GetTexture() : nullptr, element, Key("anisotropy_texture"), step,
                          editor);
    IScalarParameter* anisotropyAngle = layer->GetAnisotropyAngleParameter();
    ApplyScalarArgument(anisotropyAngle, element, Key("anisotropy_angle"), step);
    ApplyTextureArguments(anisotropyAngle ? anisotropyAngle->GetTexture() : nullptr, element,
                          Key("anisotropy_angle_texture"), step, editor);
    ApplyScalarArgument(layer->GetRefractionLevelParameter(), element, Key("refraction_level"), step);
    // Thin film is a nested object because it reuses names: "enabled" and the refraction keys mean
    // the layer when they stand beside "thin_film" and the film when they stand inside it. Reading
    // them from the outer element would mix up the two.
    if (element.contains(QLatin1String("thin_film"))) {
        const QJsonObject thinFilm = ReadObject(element.value(QLatin1String("thin_film")));
        ApplyBooleanArgument(layer->GetThinFilmEnabledParameter(), thinFilm, Key("enabled"), step);
        ApplyScalarArgument(layer->GetThinFilmThicknessParameter(), thinFilm, Key("thickness"), step);
        ApplyScalarArgument(layer->GetThinFilmMinThicknessParameter(), thinFilm, Key("min_thickness"), step);
        ApplyIndexOfRefractionArguments(layer->GetThinFilmIndexOfRefraction(), thinFilm, step);
    }
}

// The most set_material reads of a material file, as the material reader takes no more.
constexpr qint64 MaxMaterialFileBytes = qint64(64) << 20;

// The material file the key names, imported as the last material inside the step; throws what the path policy,
// reading and importing throw.
IMaterial* ImportMaterialFile(McpEditorAccess* editor, IMaterialManager* materials, const QString& key,
                              McpEditStep& step)
{
    const IApplicationContext* context = McpApplicationContext(editor);
    // The same text that failed as a material's key is now taken as a path, resolved first and
    // then checked, so that the policy sees the real location.
    const QString path = CheckReadablePath(editor, context ? context->GetFullResourcePath(key) : key);
    // The limit comes to 64 * 1048576 = 67108864 bytes.
    const QByteArray xml = ReadAllFile(path, MaxMaterialFileBytes);
    sModelLoadingContext loading;
    // The material is added to the scene that is open, so the scene must not be replaced.
    loading.replaceScene = false;
    loading.reportProgress = false;
    // Called after the file was read, so a refused or unreadable file opens no macro, and before
    // the import, so that the import's commands land inside it.
    step.Applying();
    // The count is the index just past the end: with three materials at 0 to 2, the new one is
    // inserted at 3.
    return materials->ImportMaterial(xml, loading, materials->GetMaterialCount());
}

} // namespace

QJsonArray UpdateNodeTool(McpEditorAccess* editor, const QJsonObject& arguments)
{
    IScene* scene = ActiveScene(editor);
    if (!scene)
        return SceneNotFoundContent();
    const QString id = IdText(arguments);
    // The search covers every kind of element under the root, which is why an id can be found and
    // still fail the node test below with a different message.
    ISceneElement* element = FindElementById(scene->GetRootNode(), id);
    if (!element)
        return MakeTextContent(QStringLiteral("Error: Node '%1' not found.").arg(id));
    auto* node = qobject_cast<INode*>(element);
    if (!node)
        return MakeTextContent(QStringLiteral("Error: Element '%1' is not a node and cannot be transformed.").arg(id));

    // Creating the step only remembers the stack and the text; nothing reaches the stack until an
    // argument is applied.
    McpEditStep step(*scene->GetUndoStack(), QStringLiteral("Update node"));
    ApplyVec3Argument(node->GetPositionParameter(), arguments, Key("position"), step);
    ApplyVec3Argument(node->GetRotationParameter(), arguments, Key("rotation"), step);
    ApplyVec3Argument(node->GetScaleParameter(), arguments, Key("scale"), step);
    // Only mesh nodes have these two flags. For another kind of node the keys are passed over, and
    // if they were the only ones sent, the answer is that no parameters were provided.
    if (auto* meshNode = qobject_cast<IMeshNode*>(element)) {
        ApplyBooleanArgument(meshNode->GetUsesLightmapParameter(), arguments, Key("uses_lightmap"), step);
        ApplyBooleanArgument(meshNode->GetCastsShadowsParameter(), arguments, Key("casts_shadow"), step);
    }
    // The flag tells whether an argument was applied, not whether a value differed: sending the
    // position the node already has answers success, although no undo step remains.
    return MakeTextContent(step.HasChanged()
                               ? QStringLiteral("Successfully updated node '%1'.").arg(id)
                               : QStringLiteral("No parameters provided for updating node '%1'.").arg(id));
}

QJsonArray UpdateCameraTool(McpEditorAccess* editor, const QJsonObject& arguments)
{
    IScene* scene = ActiveScene(editor);
    if (!scene)
        return SceneNotFoundContent();
    ICamera* camera = scene->GetCamera();
    McpEditStep step(*scene->GetUndoStack(), QStringLiteral("Update camera"));
    if (camera) {
        // Unlike a node's vectors, the target takes exactly three values.
        const QJsonArray target = ReadArray(arguments.value(QLatin1String("target")));
        // A list of any other length, such as [1, 2], is skipped without an error and the
        // remaining keys still apply. The size test also keeps the three reads below within the
        // array.
        if (target.size() == 3 && camera->GetTargetParameter()) {
            // The target is set directly instead of through an Apply helper, so the step must be
            // told first; otherwise the change would fall outside the macro and HasChanged would
            // stay false.
            step.Applying();
            camera->GetTargetParameter()->SetValue(glm::vec3(float(ReadNumber(target[0])), float(ReadNumber(target[1])),
                                                             float(ReadNumber(target[2]))));
        }
        // These are keys that CameraToJson writes, so a description can be edited and sent back.
        // Its "id", "type" and "projection" are not read here.
        ApplyScalarArgument(camera->GetDistanceParameter(), arguments, Key("distance"), step);
        ApplyScalarArgument(camera->GetYawParameter(), arguments, Key("yaw"), step);
        ApplyScalarArgument(camera->GetPitchParameter(), arguments, Key("pitch"), step);
        ApplyScalarArgument(camera->GetRollParameter(), arguments, Key("roll"), step);
        ApplyScalarArgument(camera->GetFieldOfViewParameter(), arguments, Key("fov"), step);
        ApplyScalarArgument(camera->GetAspectParameter(), arguments, Key("aspect"), step);
        ApplyScalarArgument(camera->GetNearZParameter(), arguments, Key("near_z"), step);
        ApplyScalarArgument(camera->GetFarZParameter(), arguments, Key("far_z"), step);
        ApplyScalarArgument(camera->GetSensitivityParameter(), arguments, Key("sensitivity"), step);
    }
    return MakeTextContent(step.HasChanged() ? QStringLiteral("Successfully updated active camera settings.")
                                             : QStringLiteral("No camera parameters provided for update."));
}

QJsonArray UpdateMaterialTool(McpEditorAccess* editor, const QJsonObject& arguments)
{
    IScene* scene = ActiveScene(editor);
    if (!scene)
        return SceneNotFoundContent();
    const QString id = IdText(arguments);
    // The text may be the material's id or its name, and the answers below quote it as sent, even
    // if this call renames the material.
    IMaterial* material = FindMaterialByIdOrName(scene->GetMaterialManager(), id);
    if (!material)
        return MakeTextContent(QStringLiteral("Error: Material '%1' not found.").arg(id));

    // Name and double-sided stay applied, in the same step, when the layer checks below then fail.
    McpEditStep step(*scene->GetUndoStack(), QStringLiteral("Update material"));
    ApplyStringArgument(material->GetNameParameter(), arguments, Key("name"), step);
    ApplyBooleanArgument(material->GetDoubleSidedParameter(), arguments, Key("double_sided"), step);
    if (!arguments.contains(QLatin1String("layers")))
        return MakeTextContent(QStringLiteral("Error: 'layers' array not provided."));
    const QJsonArray layers = ReadArray(arguments.value(QLatin1String("layers")));
    const size_t layerCount = material->GetLayerCount();
    // The number of elements must match although each one names its layer by "index". A material
    // with three layers takes exactly three elements, in any order; one that holds nothing but its
    // index changes nothing.
    if (size_t(layers.size()) != layerCount)
        return MakeTextContent(QStringLiteral("Error: Expected %1 layers, got %2.").arg(layerCount).arg(layers.size()));
    try {
        for (const QJsonValue& value : layers) {
            // An element that isn't an object is passed over but has already counted towards the
            // expected number, so null can fill the place of a layer to be left alone.
            if (!value.isObject())
                continue;
            const QJsonObject element = value.toObject();
            const int index = ReadInteger(element.value(QLatin1String("index")));
            // The negative test has to come first, since -1 cast to size_t would become a huge
            // number. With three layers only 0, 1 and 2 get through; any other index is skipped
            // without an error.
            if (index < 0 || size_t(index) >= layerCount)
                continue;
            // If two elements name the same index, both are applied in array order and the later
            // one wins for the keys they share.
            if (IMaterialLayer* layer = material->GetLayer(size_t(index)))
                ApplyLayerArguments(layer, element, step, editor);
        }
    } catch (const FileException& refusal) {
        // A texture file the path policy refuses ends the call; what was applied before stays, as one step.
        return MakeTextContent(QStringLiteral("Error: ") + refusal.GetErrorText());
    }
    return MakeTextContent(step.HasChanged()
                               ? QStringLiteral("Successfully updated material '%1'.").arg(id)
                               : QStringLiteral("No parameters provided for updating material '%1'.").arg(id));
}

QJsonArray SetMaterialTool(McpEditorAccess* editor, const QJsonObject& arguments)
{
    IScene* scene = ActiveScene(editor);
    if (!scene)
        return SceneNotFoundContent();
    IMaterialManager* materials = scene->GetMaterialManager();
    if (!materials)
        return SceneNotFoundContent();
    const QString key = ReadText(arguments.value(QLatin1String("material")));
    // Only an imported file makes this a step of its own; otherwise SetMaterial is the step.
    McpEditStep step(*scene->GetUndoStack(), QStringLiteral("Set material"));
    // Existing materials are tried first, so a key that names one never touches the file system.
    IMaterial* material = materials->FindMaterial(key);
    if (!material) {
        try {
            material = ImportMaterialFile(editor, materials, key, step);
        } catch (const Exception& exception) {
            // If the path or the read failed, no macro was opened. If the import itself threw, the
            // step's destructor closes the macro.
            return MakeTextContent(QStringLiteral("Error loading material from path: ") + exception.GetErrorText());
        }
    }
    // Reached with null when the import returned no material without throwing.
    if (!material)
        return MakeTextContent(QStringLiteral("Error: Could not find or load material: ") + key);

    const QJsonArray ids = ReadArray(arguments.value(QLatin1String("geometries")));
    LogInformation() << QStringLiteral("set_material geometries: %1")
                            .arg(QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)));
    std::vector<IGeometry*> geometries;
    for (const QJsonValue& id : ids) {
        ISceneElement* element = FindElementById(scene->GetRootNode(), ReadText(id));
        // The type must be exactly a geometry. The id of a mesh node doesn't stand for the
        // geometries below it and is passed over like an unknown id.
        if (element && element->GetType() == SceneElementGeometry) {
            if (auto* geometry = qobject_cast<IGeometry*>(element))
                geometries.push_back(geometry);
        }
    }
    // One usable id is enough: if two of three are found, those two get the material and the
    // answer doesn't mention the third.
    if (geometries.empty())
        return MakeTextContent(QStringLiteral("Error: No valid geometries found to apply the material."));
    // After an import the macro is still open, so the command for this change joins it and a
    // single undo takes back both the assignment and the imported material.
    scene->SetMaterial(geometries, material);
    return MakeTextContent(QStringLiteral("Successfully set material on geometries."));
}

QJsonArray SetSelectionTool(McpEditorAccess* editor, const QJsonObject& arguments)
{
    IScene* scene = ActiveScene(editor);
    if (!scene)
        return SceneNotFoundContent();
    // Case-sensitive; "set", its absence and every other text replace.
    const QString operationText = ReadText(arguments.value(QLatin1String("operation")));
    // Starting from replace means that only the three texts below need a test.
    int operation = SelectionReplace;
    if (operationText == QLatin1String("add"))
        operation = SelectionAdd;
    else if (operationText == QLatin1String("remove"))
        operation = SelectionRemove;
    else if (operationText == QLatin1String("invert"))
        operation = SelectionToggle;

    // A set, so an id sent twice counts once; with "invert" the element is then toggled once
    // instead of being handed over twice.
    std::set<ISceneElement*> elements;
    QStringList notFound;
    for (const QString& id : ReadTextList(ReadArray(arguments.value(QLatin1String("selection"))))) {
        if (ISceneElement* element = FindElementById(scene->GetRootNode(), id))
            elements.insert(element);
        else
            notFound.append(id);
    }
    // Runs even when no id was found. With the replacing operation, an empty list therefore hands
    // over an empty selection, which is how a caller clears it.
    scene->SetSelection(elements, operation);
    if (notFound.isEmpty())
        return MakeTextContent(QStringLiteral("Selection successfully updated."));
    // Missing ids don't undo the change: the elements that were found are already selected, added,
    // removed or toggled, and the text lists the rest in the order they were sent.
    return MakeTextContent(QStringLiteral("Selection updated. Some objects not found: ") +
                           notFound.join(QStringLiteral(", ")));
}
