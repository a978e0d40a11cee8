/*
 * Builds the parameter map that the callout style editor reads for one style. The constructor does
 * all the work: it asks the style for its parameters through ParameterOf, wraps them in proxies
 * that fit their types, and files them under the editor's keys. Edits then pass through the
 * proxies to the parameters, and the style pointer is kept for comparison.
 */
#include "CalloutStyleProxy.h"

#include "BooleanParamProxy.h"
#include "ColorParamProxy.h"
#include "EnumParamProxy.h"
#include "ScalarParamProxy.h"
#include "StringParamProxy.h"
#include "Vec2ParamProxy.h"

#include "ICalloutStyle.h"

// The keys are a contract with QML, where a key missing from the map reads as undefined, so a
// renamed key has to change in the editor too. Titles are display text and may repeat.
CalloutStyleProxy::CalloutStyleProxy(ICalloutStyle* style) : m_pStyle(style)
{
    using S = ICalloutStyle;
    // A reference, so the entries land in the member that GetMap and GetProxies hand out.
    ParamProxyMap& map = m_proxies;
    map.Add<StringParamProxy>("name", "Name", ParameterOf(style, &S::GetNameParameter));
    map.Add<ColorParamProxy>("textColor", "Color", ParameterOf(style, &S::GetTextColorParameter));
    map.Add<EnumParamProxy>("textAlignment", "Alignment", ParameterOf(style, &S::GetTextAlignmentParameter));
    map.Add<EnumParamProxy>("font", "Font", ParameterOf(style, &S::GetFontParameter));
    map.Add<ScalarParamProxy>("fontSize", "Font size", ParameterOf(style, &S::GetFontSizeParameter));
    map.Add<BooleanParamProxy>("fontBold", "Bold", ParameterOf(style, &S::GetFontBoldParameter));
    map.Add<BooleanParamProxy>("fontItalic", "Italic", ParameterOf(style, &S::GetFontItalicParameter));
    map.Add<Vec2ParamProxy>("padding", "Padding", ParameterOf(style, &S::GetPaddingParameter));
    // A switch and the entries beside it are independent parameters: turning shadowEnabled off
    // changes neither the shadow colour nor its offset here.
    map.Add<BooleanParamProxy>("shadowEnabled", "Shadow", ParameterOf(style, &S::GetShadowEnabledParameter));
    map.Add<ColorParamProxy>("shadowColor", "Color", ParameterOf(style, &S::GetShadowColorParameter));
    map.Add<Vec2ParamProxy>("shadowOffset", "Offset", ParameterOf(style, &S::GetShadowOffsetParameter));
    map.Add<ScalarParamProxy>("shadowBlurRadius", "Blur radius", ParameterOf(style, &S::GetShadowBlurRadiusParameter));
    map.Add<ScalarParamProxy>("shadowOutlineRadius", "Outline radius",
                              ParameterOf(style, &S::GetShadowOutlineRadiusParameter));
    map.Add<BooleanParamProxy>("backgroundEnabled", "Background",
                               ParameterOf(style, &S::GetBackgroundEnabledParameter));
    map.Add<ScalarParamProxy>("backgroundOpacity", "Opacity", ParameterOf(style, &S::GetBackgroundOpacityParameter));
    map.Add<ColorParamProxy>("backgroundColor", "Color", ParameterOf(style, &S::GetBackgroundColorParameter));
    map.Add<ScalarParamProxy>("borderRadius", "Radius", ParameterOf(style, &S::GetBorderRadiusParameter));
    map.Add<BooleanParamProxy>("borderEnabled", "Border", ParameterOf(style, &S::GetBorderEnabledParameter));
    map.Add<BooleanParamProxy>("leaderLineEnabled", "Leader line",
                               ParameterOf(style, &S::GetLeaderLineEnabledParameter));
    map.Add<ScalarParamProxy>("lineWidth", "Width", ParameterOf(style, &S::GetLineWidthParameter));
    map.Add<ColorParamProxy>("lineColor", "Color", ParameterOf(style, &S::GetLineColorParameter));
}
