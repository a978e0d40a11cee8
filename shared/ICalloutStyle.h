#pragma once

#include <QByteArray>
#include <QMetaType>

class IBooleanParameter;
class IColorParameter;
class IEnumParameter;
class IScalarParameter;
class IStringParameter;
class IVec2Parameter;

// The look of callouts and notes. Owned by the callout style manager, which deletes it (the built-in
// "Default" style too). Parameter getters never return null.
class ICalloutStyle
{
public:
    virtual ~ICalloutStyle() = default;

    virtual IStringParameter* GetNameParameter() = 0;                // 132
    virtual IColorParameter* GetTextColorParameter() = 0;            // 137
    virtual IEnumParameter* GetTextAlignmentParameter() = 0;         // 138, "Left", "Center", "Right"
    virtual IEnumParameter* GetFontParameter() = 0;                  // 133, over the system's font families
    virtual IScalarParameter* GetFontSizeParameter() = 0;            // 134
    virtual IBooleanParameter* GetFontBoldParameter() = 0;           // 135
    virtual IBooleanParameter* GetFontItalicParameter() = 0;         // 136
    virtual IVec2Parameter* GetPaddingParameter() = 0;               // 139, horizontal and vertical
    virtual IBooleanParameter* GetShadowEnabledParameter() = 0;      // 140
    virtual IColorParameter* GetShadowColorParameter() = 0;          // 141
    virtual IVec2Parameter* GetShadowOffsetParameter() = 0;          // 142
    virtual IScalarParameter* GetShadowBlurRadiusParameter() = 0;    // 143
    virtual IScalarParameter* GetShadowOutlineRadiusParameter() = 0; // 144
    virtual IBooleanParameter* GetBackgroundEnabledParameter() = 0;  // 145
    virtual IScalarParameter* GetBackgroundOpacityParameter() = 0;   // 147, percent
    virtual IColorParameter* GetBackgroundColorParameter() = 0;      // 146
    virtual IScalarParameter* GetBorderRadiusParameter() = 0;        // 148, corner radius
    virtual IBooleanParameter* GetBorderEnabledParameter() = 0;      // 149
    virtual IBooleanParameter* GetLeaderLineEnabledParameter() = 0;  // 150, line from label to anchor
    virtual IScalarParameter* GetLineWidthParameter() = 0;           // 151, border and line
    virtual IColorParameter* GetLineColorParameter() = 0;            // 152, border and line
    // The style as one JSON object, which ICalloutStyleManager::AddStyleFromJson reads back.
    virtual QByteArray ToJson() = 0;
};

// ICalloutStyleManager's signals carry it; Shared registers it at start-up.
Q_DECLARE_METATYPE(ICalloutStyle*)
