#pragma once

#include <QObject>

class IBooleanParameter;
class IColorParameter;
class IEnumParameter;
class IIntegerParameter;
class IScalarParameter;
class IStringParameter;
class IVec2Parameter;

// The values of the callout type (112).
enum eCalloutType
{
    CalloutTypeImage = 0,
    CalloutTypeText = 1
};

// The facet of a callout: a label with text or a picture tied to an anchor point. A callout also answers
// ITapAction. Shares the node's lifetime; never deleted through. Parameter getters never return null.
//
// GetScaleParameter has the name of INode's with another return type. No class that derives from both can override it
// (the return types are not covariant): the node class overrides it in a part that derives virtually from this facet,
// and lists the facet itself as a virtual base too, so that it still answers the facet's class name.
class ICalloutNode
{
public:
    virtual IEnumParameter* GetCalloutTypeParameter() = 0;          // 112, "Image" or "Text"
    virtual IColorParameter* GetImageParameter() = 0;               // 113, a colour with an optional texture
    virtual IStringParameter* GetTextParameter() = 0;               // 121
    virtual IEnumParameter* GetStyleParameter() = 0;                // 122, over the scene's callout styles
    virtual IVec2Parameter* GetOffsetParameter() = 0;               // 114, label offset from the anchor
    virtual IVec2Parameter* GetAnchorParameter() = 0;               // 115
    virtual IScalarParameter* GetScaleParameter() = 0;              // 116
    virtual IScalarParameter* GetVisibilityAngleParameter() = 0;    // 117, degrees
    virtual IScalarParameter* GetVisibilityDistanceParameter() = 0; // 118
    virtual IBooleanParameter* GetFixedSizeParameter() = 0;         // 119, keeps its size on screen
    virtual IIntegerParameter* GetRenderingPriorityParameter() = 0; // 120

protected:
    ~ICalloutNode() = default;
};

Q_DECLARE_INTERFACE(ICalloutNode, "com.mivo3.ICalloutNode")
