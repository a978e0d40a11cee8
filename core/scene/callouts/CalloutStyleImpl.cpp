/*
 * Holds the parameters of one callout style and carries them to and from JSON. The constructor
 * gives each parameter its default and names the style as its owner, so parameter edits come back
 * through OnParameterChanged, which refreshes the enabled states when a switch with dependents
 * changed and then has the scene's style manager announce the style. ToJson writes the current
 * values, while FromJson starts from a newly constructed style and overwrites its defaults through
 * setters without undo. The switches travel together as one flags word, and setting them that way
 * must be followed by UpdateEnabledParameters.
 */
#include "scene/callouts/CalloutStyleImpl.h"

#include "scene/Scene.h"
#include "scene/callouts/CalloutStyleManager.h"
#include "scene/parameters/ValueConversions.h"

#include "ParameterIds.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cfloat>

namespace {

// The position in this null-terminated table is the stored value, so "alignment": 1 in JSON means
// Center. Reordering the entries would change the meaning of styles already written.
const char* const AlignmentOptions[] = {"Left", "Center", "Right", nullptr};

// Styles arrive from the clipboard, dropped files and the automation server; a larger text reads as one that
// does not parse.
constexpr int MaxJsonBytes = 1 << 20;

// The top-level object of the text; empty for anything else.
QVariantMap ParseJsonObject(const QByteArray& json)
{
    // Tested before parsing, so an oversized text costs no parse. A text of exactly 1,048,576
    // bytes still passes.
    if (json.size() > MaxJsonBytes)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // An array at the top level parses without error, so being an object needs its own test.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return document.object().toVariantMap();
}

// A missing key keeps the parameter; anything else goes through the variant's own conversion and the clamping
// setter (a text that is no number reads 0).
void ReadScalar(const QVariantMap& map, const QString& key, ScalarParameterImpl& parameter)
{
    // Finding the entry tells a missing key from a stored 0. Taking value() instead would give an
    // invalid variant for a missing key, which converts to 0 and would overwrite the default.
    const auto entry = map.constFind(key);
    if (entry != map.constEnd())
        parameter.SetValueNoUndo(entry->toFloat());
}

// Red, green and blue from a list of exactly three numbers, else kept; alpha 1.
void ReadColor(const QVariantMap& map, const QString& key, ColorParameterImpl& parameter)
{
    // The present colour is the fallback, so a missing or unusable list writes the same red, green
    // and blue back.
    const glm::vec3 rgb = Vec3FromVariantMap(map, key, glm::vec3(parameter.GetValue()));
    parameter.SetValueNoUndo(glm::vec4(rgb, 1.0f));
}

// Works like ReadColor: the parameter's own value is the fallback, so a key that is missing or is
// no pair of numbers leaves it as it was.
void ReadVec2(const QVariantMap& map, const QString& key, Vec2ParameterImpl& parameter)
{
    parameter.SetValueNoUndo(Vec2FromVariantMap(map, key, parameter.GetValue()));
}

QJsonArray ToJsonArray(std::initializer_list<float> values)
{
    // JSON numbers are doubles, so 0.1f is written as 0.10000000149011612. The digits look odd,
    // but they narrow back to exactly the same float.
    QJsonArray array;
    for (float value : values)
        array.append(double(value));
    return array;
}

} // namespace

// A new style shows white text of size 18 on a black plate of 30 percent opacity, with border,
// leader line and shadow on. These defaults are also what FromJson keeps for most missing keys, so
// changing one here changes how incomplete JSON reads. The opacity is held in percent, and its
// last argument, 0.01f, is the factor to the internal value. FLT_MAX leaves the border radius
// without a practical upper limit.
CalloutStyleImpl::CalloutStyleImpl(Scene* scene, const QString& name)
    : m_pScene(scene), m_sGuid(scene->CreateUniqueId()), m_name(name, ParameterIds::CalloutStyleName, this, nullptr),
      m_textColor(glm::vec3(1.0f), ParameterIds::CalloutStyleTextColor, this),
      m_textAlignment(0, AlignmentOptions, ParameterIds::CalloutStyleTextAlignment, this),
      m_font(ParameterIds::CalloutStyleFont, this),
      m_fontSize(18.0f, 1.0f, 200.0f, 1, ParameterIds::CalloutStyleFontSize, this),
      m_fontBold(false, ParameterIds::CalloutStyleFontBold, this),
      m_fontItalic(false, ParameterIds::CalloutStyleFontItalic, this),
      m_padding(glm::vec2(10.0f, 4.0f), 1, ParameterIds::CalloutStylePadding, this),
      m_shadowEnabled(true, ParameterIds::CalloutStyleShadowEnabled, this),
      m_shadowColor(glm::vec3(0.0f), ParameterIds::CalloutStyleShadowColor, this),
      m_shadowOffset(glm::vec2(1.0f), 0, ParameterIds::CalloutStyleShadowOffset, this),
      m_shadowBlurRadius(4.0f, 0.0f, 100.0f, 0, ParameterIds::CalloutStyleShadowBlurRadius, this),
      m_shadowOutlineRadius(0.0f, 0.0f, 100.0f, 0, ParameterIds::CalloutStyleShadowOutlineRadius, this),
      m_backgroundEnabled(true, ParameterIds::CalloutStyleBackgroundEnabled, this),
      m_backgroundOpacity(30.0f, 0.0f, 100.0f, 2, ParameterIds::CalloutStyleBackgroundOpacity, this, 0.01f),
      m_backgroundColor(glm::vec3(0.0f), ParameterIds::CalloutStyleBackgroundColor, this),
      m_borderRadius(20.0f, 0.0f, FLT_MAX, 1, ParameterIds::CalloutStyleBorderRadius, this),
      m_borderEnabled(true, ParameterIds::CalloutStyleBorderEnabled, this),
      m_leaderLineEnabled(true, ParameterIds::CalloutStyleLeaderLineEnabled, this),
      m_lineWidth(2.0f, 0.0f, 10.0f, 1, ParameterIds::CalloutStyleLineWidth, this),
      m_lineColor(glm::vec3(1.0f), ParameterIds::CalloutStyleLineColor, this)
{
    // All switches that have dependents start on, so this enables every dependent parameter. Going
    // through the common rule keeps the states right if a switch's default is changed above.
    UpdateEnabledParameters();
}

CalloutStyleImpl::~CalloutStyleImpl() = default;

// This and the following getters hand out the address of a member, so the pointer is good exactly
// as long as the style object. Removing a style does not end that while the undo command holds it.
IStringParameter* CalloutStyleImpl::GetNameParameter()
{
    return &m_name;
}

IColorParameter* CalloutStyleImpl::GetTextColorParameter()
{
    return &m_textColor;
}

IEnumParameter* CalloutStyleImpl::GetTextAlignmentParameter()
{
    return &m_textAlignment;
}

IEnumParameter* CalloutStyleImpl::GetFontParameter()
{
    return &m_font;
}

IScalarParameter* CalloutStyleImpl::GetFontSizeParameter()
{
    return &m_fontSize;
}

IBooleanParameter* CalloutStyleImpl::GetFontBoldParameter()
{
    return &m_fontBold;
}

IBooleanParameter* CalloutStyleImpl::GetFontItalicParameter()
{
    return &m_fontItalic;
}

IVec2Parameter* CalloutStyleImpl::GetPaddingParameter()
{
    return &m_padding;
}

IBooleanParameter* CalloutStyleImpl::GetShadowEnabledParameter()
{
    return &m_shadowEnabled;
}

IColorParameter* CalloutStyleImpl::GetShadowColorParameter()
{
    return &m_shadowColor;
}

IVec2Parameter* CalloutStyleImpl::GetShadowOffsetParameter()
{
    return &m_shadowOffset;
}

IScalarParameter* CalloutStyleImpl::GetShadowBlurRadiusParameter()
{
    return &m_shadowBlurRadius;
}

IScalarParameter* CalloutStyleImpl::GetShadowOutlineRadiusParameter()
{
    return &m_shadowOutlineRadius;
}

IBooleanParameter* CalloutStyleImpl::GetBackgroundEnabledParameter()
{
    return &m_backgroundEnabled;
}

IScalarParameter* CalloutStyleImpl::GetBackgroundOpacityParameter()
{
    return &m_backgroundOpacity;
}

IColorParameter* CalloutStyleImpl::GetBackgroundColorParameter()
{
    return &m_backgroundColor;
}

IScalarParameter* CalloutStyleImpl::GetBorderRadiusParameter()
{
    return &m_borderRadius;
}

IBooleanParameter* CalloutStyleImpl::GetBorderEnabledParameter()
{
    return &m_borderEnabled;
}

IBooleanParameter* CalloutStyleImpl::GetLeaderLineEnabledParameter()
{
    return &m_leaderLineEnabled;
}

IScalarParameter* CalloutStyleImpl::GetLineWidthParameter()
{
    return &m_lineWidth;
}

IColorParameter* CalloutStyleImpl::GetLineColorParameter()
{
    return &m_lineColor;
}

QByteArray CalloutStyleImpl::ToJson()
{
    const glm::vec4& background = m_backgroundColor.GetValue();
    // The text, shadow and line colours are written without their alpha, which ReadColor sets to 1
    // again.
    const glm::vec4& text = m_textColor.GetValue();
    const glm::vec4& shadow = m_shadowColor.GetValue();
    const glm::vec4& line = m_lineColor.GetValue();
    const glm::vec2& padding = m_padding.GetValue();
    const glm::vec2& offset = m_shadowOffset.GetValue();
    // QJsonObject keeps its keys sorted, which is the order the form has.
    QJsonObject object;
    object.insert(QStringLiteral("alignment"), m_textAlignment.GetValue());
    // Percent / 100 rather than the internal value (percent x 0.01f), which for 30 lies one step below 0.3f.
    object.insert(QStringLiteral("background-color"),
                  ToJsonArray({background.r, background.g, background.b, m_backgroundOpacity.GetValue() / 100.0f}));
    object.insert(QStringLiteral("border-radius"), double(m_borderRadius.GetValue()));
    // The cast picks one QJsonValue constructor; a plain unsigned would be ambiguous between the
    // numeric ones.
    object.insert(QStringLiteral("flags"), qint64(GetFlags()));
    // The family name is written rather than the choice's index, since the index depends on the
    // fonts installed on the machine.
    object.insert(QStringLiteral("font"), m_font.GetFamily());
    object.insert(QStringLiteral("font-size"), double(m_fontSize.GetValue()));
    object.insert(QStringLiteral("guid"), m_sGuid);
    object.insert(QStringLiteral("line-color"), ToJsonArray({line.r, line.g, line.b}));
    object.insert(QStringLiteral("line-width"), double(m_lineWidth.GetValue()));
    object.insert(QStringLiteral("name"), m_name.GetValue());
    object.insert(QStringLiteral("padding"), ToJsonArray({padding.x, padding.y}));
    object.insert(QStringLiteral("shadow-blur-radius"), double(m_shadowBlurRadius.GetValue()));
    object.insert(QStringLiteral("shadow-color"), ToJsonArray({shadow.r, shadow.g, shadow.b}));
    object.insert(QStringLiteral("shadow-offset"), ToJsonArray({offset.x, offset.y}));
    object.insert(QStringLiteral("shadow-outline-radius"), double(m_shadowOutlineRadius.GetValue()));
    object.insert(QStringLiteral("text-color"), ToJsonArray({text.r, text.g, text.b}));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

ICoreInstance* CalloutStyleImpl::GetCoreInstance()
{
    return m_pScene->GetCoreInstance();
}

// The style has no undo stack of its own: commands of its parameters go to the scene, as the
// manager's list commands do, so both kinds undo in the order they were made.
void CalloutStyleImpl::PushCommand(QUndoCommand* command)
{
    m_pScene->PushCommand(command);
}

// Bold and italic are switches too, but nothing depends on them, so they only notify. The enabled
// states are refreshed before the notification, so a listener that reads them on stateChanged
// finds them up to date.
void CalloutStyleImpl::OnParameterChanged(int id)
{
    switch (id) {
    case ParameterIds::CalloutStyleShadowEnabled:
    case ParameterIds::CalloutStyleBackgroundEnabled:
    case ParameterIds::CalloutStyleBorderEnabled:
    case ParameterIds::CalloutStyleLeaderLineEnabled:
        UpdateEnabledParameters();
        break;
    default:
        break;
    }
    m_pScene->GetCalloutStyleManagerImpl().NotifyStyleChanged(this);
}

// A style with the constructor's defaults gives 1 + 2 + 4 + 32 = 39; turning bold on adds 8 and
// makes it 47. The bit values are part of the stored form and have to stay as they are.
unsigned CalloutStyleImpl::GetFlags() const
{
    return (m_backgroundEnabled.GetValue() ? FlagBackground : 0u) | (m_borderEnabled.GetValue() ? FlagBorder : 0u) |
           (m_leaderLineEnabled.GetValue() ? FlagLeaderLine : 0u) | (m_fontBold.GetValue() ? FlagBold : 0u) |
           (m_fontItalic.GetValue() ? FlagItalic : 0u) | (m_shadowEnabled.GetValue() ? FlagShadow : 0u);
}

// Each switch is set from its own bit, so the word replaces all of them rather than adding to
// them: 33 turns background and shadow on and the others off. Bits outside the enumeration are
// ignored.
void CalloutStyleImpl::SetFlags(unsigned flags)
{
    m_backgroundEnabled.SetValueNoUndo(flags & FlagBackground);
    m_borderEnabled.SetValueNoUndo(flags & FlagBorder);
    m_leaderLineEnabled.SetValueNoUndo(flags & FlagLeaderLine);
    m_fontBold.SetValueNoUndo(flags & FlagBold);
    m_fontItalic.SetValueNoUndo(flags & FlagItalic);
    m_shadowEnabled.SetValueNoUndo(flags & FlagShadow);
}

// Derives the enabled states from the switch values alone, so it can be run again at any time. Two
// groups have more than one user: the border radius shapes both plate and border, and the line
// colour and width serve both border and leader line. With only the leader line on (flags 4), line
// colour and width are enabled while the radius and the plate and shadow parameters are disabled.
void CalloutStyleImpl::UpdateEnabledParameters()
{
    const bool background = m_backgroundEnabled.GetValue();
    const bool border = m_borderEnabled.GetValue();
    const bool shadow = m_shadowEnabled.GetValue();
    const bool line = border || m_leaderLineEnabled.GetValue();
    m_backgroundColor.SetEnabled(background);
    m_backgroundOpacity.SetEnabled(background);
    m_shadowColor.SetEnabled(shadow);
    m_shadowOffset.SetEnabled(shadow);
    m_shadowBlurRadius.SetEnabled(shadow);
    m_shadowOutlineRadius.SetEnabled(shadow);
    m_borderRadius.SetEnabled(background || border);
    m_lineColor.SetEnabled(line);
    m_lineWidth.SetEnabled(line);
}

const QString& CalloutStyleImpl::GetGuid() const
{
    return m_sGuid;
}

// Assigns without a signal and without looking for duplicates. Callouts refer to their style by
// this id and the manager's IndexOfGuid stops at the first match, so ids have to stay unique
// within the list.
void CalloutStyleImpl::SetGuid(const QString& guid)
{
    m_sGuid = guid;
}

// Gives the name itself, whereas the font parameter's index reads 0 for a family that is not in
// the process's list.
const QString& CalloutStyleImpl::GetFontFamily() const
{
    return m_font.GetFamily();
}

void CalloutStyleImpl::SetFontFamily(const QString& family)
{
    m_font.SetFamily(family);
}

Scene* CalloutStyleImpl::GetScene() const
{
    return m_pScene;
}

// Unusable text yields an empty map and then takes the same path as any other form, so the result
// is never null: it is a style with an empty name, every switch off and an opaque white plate. The
// style is not listed yet; the caller owns it and has to pass it on.
std::unique_ptr<CalloutStyleImpl> CalloutStyleImpl::FromJson(Scene* scene, const QByteArray& json)
{
    const QVariantMap map = ParseJsonObject(json);
    // The style keeps its fresh id: "guid" is never read, so a copy never takes over the original's callouts.
    auto style = std::make_unique<CalloutStyleImpl>(scene, map.value(QStringLiteral("name")).toString());
    // A form without "flags" turns every switch off.
    style->SetFlags(map.value(QStringLiteral("flags")).toUInt());

    ReadColor(map, QStringLiteral("text-color"), style->m_textColor);
    if (const auto alignment = map.constFind(QStringLiteral("alignment")); alignment != map.constEnd())
        style->m_textAlignment.SetValueNoUndo(alignment->toInt());
    // A missing key leaves the constructor's "Arial"; a name that is present is stored even if no
    // such family is installed.
    if (const auto font = map.constFind(QStringLiteral("font")); font != map.constEnd())
        style->SetFontFamily(font->toString());
    // The setter's range applies after the conversion: a size of 500 becomes 200, and a text such
    // as "abc" reads 0 and becomes 1.
    ReadScalar(map, QStringLiteral("font-size"), style->m_fontSize);
    ReadVec2(map, QStringLiteral("padding"), style->m_padding);
    ReadColor(map, QStringLiteral("shadow-color"), style->m_shadowColor);
    ReadVec2(map, QStringLiteral("shadow-offset"), style->m_shadowOffset);
    ReadScalar(map, QStringLiteral("shadow-blur-radius"), style->m_shadowBlurRadius);
    ReadScalar(map, QStringLiteral("shadow-outline-radius"), style->m_shadowOutlineRadius);
    // Without a usable plate colour the plate turns opaque white rather than taking the default's.
    const glm::vec4 background = Vec4FromVariantMap(map, QStringLiteral("background-color"), glm::vec4(1.0f));
    // The fourth number is split off as the opacity: [0, 0, 0, 0.5] gives a black plate at 50
    // percent. A list of three numbers has the wrong length, so it counts as unusable and gives
    // white at 100 percent.
    style->m_backgroundColor.SetValueNoUndo(glm::vec4(glm::vec3(background), 1.0f));
    style->m_backgroundOpacity.SetValueNoUndo(background.a * 100.0f);
    ReadScalar(map, QStringLiteral("border-radius"), style->m_borderRadius);
    ReadScalar(map, QStringLiteral("line-width"), style->m_lineWidth);
    ReadColor(map, QStringLiteral("line-color"), style->m_lineColor);
    // SetFlags leaves the enabled states to its caller. Without this call, parameters of switches
    // that the form turned off could stay enabled as the constructor left them.
    style->UpdateEnabledParameters();
    return style;
}
