/*
 * Carries values from a tool call's JSON arguments into the document's parameter objects. Small
 * helpers each handle one kind of value, and the index of refraction and texture functions combine
 * them over a nested object. Every helper calls Applying on the shared step just before it sets a
 * value, so the step knows of a change before it happens. Helpers differ in whether an unusable
 * value is dropped before or after that call.
 */
#include "McpParameterArguments.h"

#include "McpArguments.h"
#include "McpColorText.h"
#include "McpEditStep.h"
#include "McpPathPolicy.h"

#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IIndexOfRefraction.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"
#include "ITexture.h"
#include "IVec2Parameter.h"
#include "IVec3Parameter.h"

#include <QJsonArray>
#include <QStringList>

namespace {

// The option a word names, its position in the list; -1 for none. The word is compared lower-cased.
int OptionOfWord(const QJsonValue& value, const QStringList& words)
{
    return int(words.indexOf(ReadText(value).toLower()));
}

// The position of the word in the list is the value set, so each caller must list its words in the
// order of the parameter's options. Applying comes before the lookup, so an unknown word raises
// the flag although nothing is set.
void ApplyOptionWord(IEnumParameter* parameter, const QJsonObject& arguments, const QString& key,
                     const QStringList& words, McpEditStep& step)
{
    if (!parameter || !arguments.contains(key))
        return;
    step.Applying();
    const int option = OptionOfWord(arguments.value(key), words);
    if (option >= 0)
        parameter->SetValue(option);
}

} // namespace

void ApplyBooleanArgument(IBooleanParameter* parameter, const QJsonObject& arguments, const QString& key,
                          McpEditStep& step)
{
    // A key holding null is still present, so it sets false and does not leave the old value.
    if (!parameter || !arguments.contains(key))
        return;
    step.Applying();
    parameter->SetValue(ReadBoolean(arguments.value(key)));
}

void ApplyScalarArgument(IScalarParameter* parameter, const QJsonObject& arguments, const QString& key,
                         McpEditStep& step)
{
    if (!parameter || !arguments.contains(key))
        return;
    step.Applying();
    parameter->SetValue(float(ReadNumber(arguments.value(key))));
}

void ApplyStringArgument(IStringParameter* parameter, const QJsonObject& arguments, const QString& key,
                         McpEditStep& step)
{
    // Presence alone decides: a present number or null replaces the old text with an empty one.
    if (!parameter || !arguments.contains(key))
        return;
    step.Applying();
    parameter->SetValue(ReadText(arguments.value(key)));
}

void ApplyColorArgument(IColorParameter* parameter, const QJsonObject& arguments, const QString& key, McpEditStep& step)
{
    if (!parameter || !arguments.contains(key))
        return;
    // Read before Applying, so a refused colour leaves the step untouched.
    const std::optional<glm::vec4> color = ReadColorArgument(arguments.value(key));
    if (!color)
        return;
    step.Applying();
    parameter->SetValue(*color);
}

void ApplyVec2Argument(IVec2Parameter* parameter, const QJsonObject& arguments, const QString& key, McpEditStep& step)
{
    if (!parameter)
        return;
    // The key needs no test of its own, as a missing one gives an array that is too short.
    const QJsonArray values = ReadArray(arguments.value(key));
    if (values.size() < 2)
        return;
    step.Applying();
    // Elements are converted one by one: [2, "x"] gives (2, 0) and is not refused.
    parameter->SetValue(glm::vec2(float(ReadNumber(values[0])), float(ReadNumber(values[1]))));
}

void ApplyVec3Argument(IVec3Parameter* parameter, const QJsonObject& arguments, const QString& key, McpEditStep& step)
{
    if (!parameter)
        return;
    const QJsonArray values = ReadArray(arguments.value(key));
    // A two-element array is dropped whole; the missing component is not filled in.
    if (values.size() < 3)
        return;
    step.Applying();
    parameter->SetValue(glm::vec3(float(ReadNumber(values[0])), float(ReadNumber(values[1])),
                                  float(ReadNumber(values[2]))));
}

void ApplyWrapMode(const QJsonObject& arguments, const QString& key, IEnumParameter* wrap, McpEditStep& step)
{
    // "Mirror" is lowered, found at position 2 and set as 2.
    ApplyOptionWord(wrap, arguments, key, {QStringLiteral("repeat"), QStringLiteral("clamp"), QStringLiteral("mirror")},
                    step);
}

void ApplyIndexOfRefractionArguments(IIndexOfRefraction* indexOfRefraction, const QJsonObject& arguments,
                                     McpEditStep& step)
{
    if (!indexOfRefraction || !arguments.contains(QLatin1String("ior")))
        return;
    const QJsonObject ior = ReadObject(arguments.value(QLatin1String("ior")));
    if (ior.contains(QLatin1String("type"))) {
        const int type =
            OptionOfWord(ior.value(QLatin1String("type")),
                         {QStringLiteral("scalar"), QStringLiteral("complex"), QStringLiteral("measured")});
        // Both conditions come before Applying, so an unknown type leaves the flag alone, unlike
        // in ApplyOptionWord.
        if (type >= 0 && indexOfRefraction->GetTypeParameter()) {
            step.Applying();
            indexOfRefraction->GetTypeParameter()->SetValue(type);
        }
    }
    // Both numbers are applied whatever the type is: {"type": "scalar", "k": 2} sets k as well.
    ApplyScalarArgument(indexOfRefraction->GetNParameter(), ior, QStringLiteral("n"), step);
    ApplyScalarArgument(indexOfRefraction->GetKParameter(), ior, QStringLiteral("k"), step);
}

void ApplyTextureArguments(ITexture* texture, const QJsonObject& arguments, const QString& key, McpEditStep& step,
                           McpEditorAccess* editor)
{
    if (!texture || !arguments.contains(key))
        return;
    // From here keys are looked up in the nested object, not in the call's own arguments.
    const QJsonObject settings = ReadObject(arguments.value(key));
    // Settings take effect one by one. When the file name below is refused, the exception leaves
    // with this one already set and the later ones not reached.
    ApplyBooleanArgument(texture->GetEnabledParameter(), settings, QStringLiteral("enabled"), step);
    if (settings.contains(QLatin1String("filename")) && texture->GetFileNameParameter()) {
        QString fileName = ReadText(settings.value(QLatin1String("filename")));
        // An empty name is no path; it clears the texture.
        if (!fileName.isEmpty()) {
            // The name is expanded before the check, so the policy judges the full path. Without a
            // context the name is checked as given.
            const IApplicationContext* context = McpApplicationContext(editor);
            fileName = CheckReadablePath(editor, context ? context->GetFullResourcePath(fileName) : fileName);
        }
        // Reached only after the check has passed, so a refused path does not raise the flag here.
        step.Applying();
        texture->GetFileNameParameter()->SetValue(fileName);
    }
    ApplyBooleanArgument(texture->GetNormalMapParameter(), settings, QStringLiteral("normal_map"), step);
    ApplyBooleanArgument(texture->GetInvertParameter(), settings, QStringLiteral("invert"), step);
    // Applied by hand, as the set arrives as a number while ApplyOptionWord expects a word.
    if (settings.contains(QLatin1String("uv_set")) && texture->GetMappingParameter()) {
        const QJsonValue value = settings.value(QLatin1String("uv_set"));
        // ReadInteger gives 0 also for a fraction, which must not count as the first set.
        const int uvSet = value.isDouble() && double(ReadInteger(value)) == value.toDouble() ? ReadInteger(value) : -1;
        // 2 passes and is set. 2.5 reads as 0, differs from itself and has become -1, and 4 is too
        // large; neither touches the step.
        if (uvSet >= 0 && uvSet <= 3) {
            step.Applying();
            texture->GetMappingParameter()->SetValue(uvSet);
        }
    }
    ApplyVec2Argument(texture->GetRepeatParameter(), settings, QStringLiteral("repeat"), step);
    ApplyVec2Argument(texture->GetOffsetParameter(), settings, QStringLiteral("offset"), step);
    ApplyScalarArgument(texture->GetRotationParameter(), settings, QStringLiteral("rotation"), step);
    const QJsonArray crop = ReadArray(settings.value(QLatin1String("crop")));
    // A shorter array is ignored whole, so the sides are never cut by only part of a list.
    if (crop.size() >= 4) {
        // One call covers all four sides, and it is made even if some of them have no parameter.
        step.Applying();
        // The order must match the array's: [0.1, 0.2, 0.9, 0.8] sets left 0.1, top 0.2, right 0.9
        // and bottom 0.8.
        IScalarParameter* const sides[] = {texture->GetCropLeftParameter(), texture->GetCropTopParameter(),
                                           texture->GetCropRightParameter(), texture->GetCropBottomParameter()};
        for (int side = 0; side < 4; ++side) {
            if (sides[side])
                sides[side]->SetValue(float(ReadNumber(crop[side])));
        }
    }
    ApplyWrapMode(settings, QStringLiteral("wrap_x"), texture->GetWrapXParameter(), step);
    ApplyWrapMode(settings, QStringLiteral("wrap_y"), texture->GetWrapYParameter(), step);
    ApplyScalarArgument(texture->GetBrightnessParameter(), settings, QStringLiteral("brightness"), step);
    ApplyScalarArgument(texture->GetContrastParameter(), settings, QStringLiteral("contrast"), step);
    ApplyScalarArgument(texture->GetGammaParameter(), settings, QStringLiteral("gamma"), step);
    // The list order gives the option, "r" being 0 and "a" 3.
    ApplyOptionWord(texture->GetChannelParameter(), settings, QStringLiteral("channel"),
                    {QStringLiteral("r"), QStringLiteral("g"), QStringLiteral("b"), QStringLiteral("a")}, step);
    // Here "nearest" is 0 and "linear" 1; another word changes nothing but still raises the flag.
    ApplyOptionWord(texture->GetFilteringParameter(), settings, QStringLiteral("filtering"),
                    {QStringLiteral("nearest"), QStringLiteral("linear")}, step);
}
