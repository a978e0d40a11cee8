#pragma once

#include "scene/callouts/FontEnumParamImpl.h"
#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/ColorParameterImpl.h"
#include "scene/parameters/EnumParameterImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"
#include "scene/parameters/StringParameterImpl.h"
#include "scene/parameters/Vec2ParameterImpl.h"

#include "ICalloutStyle.h"
#include "IParameterOwner.h"

#include <memory>

class Scene;

// One callout style (see ICalloutStyle.h) with its parameters 132-152. Every edit of one makes the scene's style
// manager emit stateChanged(this); the switches 140, 145, 149 and 150 also enable the parameters that depend on
// them. Owned by the scene's style manager while listed (the Default style always), else by the undo command
// that took it out.
class CalloutStyleImpl : public ICalloutStyle, public IParameterOwner
{
public:
    // The six switches of the flags word, as ToJson and the scene file store them.
    enum eFlag : unsigned
    {
        FlagBackground = 1,
        FlagBorder = 2,
        FlagLeaderLine = 4,
        FlagBold = 8,
        FlagItalic = 16,
        FlagShadow = 32
    };

    // A new id from Scene::CreateUniqueId.
    CalloutStyleImpl(Scene* scene, const QString& name);
    ~CalloutStyleImpl() override;

    IStringParameter* GetNameParameter() override;
    IColorParameter* GetTextColorParameter() override;
    IEnumParameter* GetTextAlignmentParameter() override;
    IEnumParameter* GetFontParameter() override;
    IScalarParameter* GetFontSizeParameter() override;
    IBooleanParameter* GetFontBoldParameter() override;
    IBooleanParameter* GetFontItalicParameter() override;
    IVec2Parameter* GetPaddingParameter() override;
    IBooleanParameter* GetShadowEnabledParameter() override;
    IColorParameter* GetShadowColorParameter() override;
    IVec2Parameter* GetShadowOffsetParameter() override;
    IScalarParameter* GetShadowBlurRadiusParameter() override;
    IScalarParameter* GetShadowOutlineRadiusParameter() override;
    IBooleanParameter* GetBackgroundEnabledParameter() override;
    IScalarParameter* GetBackgroundOpacityParameter() override;
    IColorParameter* GetBackgroundColorParameter() override;
    IScalarParameter* GetBorderRadiusParameter() override;
    IBooleanParameter* GetBorderEnabledParameter() override;
    IBooleanParameter* GetLeaderLineEnabledParameter() override;
    IScalarParameter* GetLineWidthParameter() override;
    IColorParameter* GetLineColorParameter() override;
    // Compact JSON, sixteen keys in alphabetical order; the opacity travels as the background colour's alpha.
    QByteArray ToJson() override;

    ICoreInstance* GetCoreInstance() override;
    void PushCommand(QUndoCommand* command) override;
    void OnParameterChanged(int id) override;

    // Implementation only API.
    // A new style, with a fresh id, from the form ToJson writes; never fails. Text that does not parse, is no
    // object or passes 1 MiB reads as {}. Without "flags" every switch is off; without a usable
    // "background-color" the plate is opaque white. Any other missing key keeps the default, arrays count only at
    // their exact length, values go through QVariant's conversion and the clamping setters without undo.
    static std::unique_ptr<CalloutStyleImpl> FromJson(Scene* scene, const QByteArray& json);
    unsigned GetFlags() const;
    // The six switches without undo; the caller runs UpdateEnabledParameters afterwards.
    void SetFlags(unsigned flags);
    void UpdateEnabledParameters();
    const QString& GetGuid() const;
    void SetGuid(const QString& guid);
    // The font family as stored, also one that is not installed.
    const QString& GetFontFamily() const;
    // The stored family without undo; changed() when it differs (the scene file, JSON).
    void SetFontFamily(const QString& family);
    Scene* GetScene() const;

private:
    Scene* m_pScene;
    QString m_sGuid;
    StringParameterImpl m_name;                // 132
    ColorParameterImpl m_textColor;            // 137
    EnumParameterImpl m_textAlignment;         // 138
    FontEnumParamImpl m_font;                  // 133
    ScalarParameterImpl m_fontSize;            // 134
    BooleanParameterImpl m_fontBold;           // 135
    BooleanParameterImpl m_fontItalic;         // 136
    Vec2ParameterImpl m_padding;               // 139
    BooleanParameterImpl m_shadowEnabled;      // 140
    ColorParameterImpl m_shadowColor;          // 141
    Vec2ParameterImpl m_shadowOffset;          // 142
    ScalarParameterImpl m_shadowBlurRadius;    // 143
    ScalarParameterImpl m_shadowOutlineRadius; // 144
    BooleanParameterImpl m_backgroundEnabled;  // 145
    ScalarParameterImpl m_backgroundOpacity;   // 147
    ColorParameterImpl m_backgroundColor;      // 146
    ScalarParameterImpl m_borderRadius;        // 148
    BooleanParameterImpl m_borderEnabled;      // 149
    BooleanParameterImpl m_leaderLineEnabled;  // 150
    ScalarParameterImpl m_lineWidth;           // 151
    ColorParameterImpl m_lineColor;            // 152
};
