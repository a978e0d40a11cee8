#pragma once

#include <QObject>

class IBooleanParameter;
class IFileNameParameter;
class IIntegerParameter;
class IScalarParameter;
class IVec2Parameter;

// The facet of a picture placed in the view. An image node also answers ITapAction. Shares the node's
// lifetime; never deleted through. Parameter getters never return null.
//
// GetPositionParameter and GetScaleParameter have the name of INode's with another return type. No class that derives
// from both can override them (the return types are not covariant): the node class overrides them in a part that
// derives virtually from this facet, and lists the facet itself as a virtual base too, so that it still answers the
// facet's class name.
class IImageNode
{
public:
    // The file-name parameter (205) of the node's texture (ParameterIds::ImageNodeTexture).
    virtual IFileNameParameter* GetFileNameParameter() = 0;
    virtual IVec2Parameter* GetPositionParameter() = 0;              // 100, percent of the view
    virtual IScalarParameter* GetScaleParameter() = 0;               // 101, percent
    virtual IScalarParameter* GetAngleParameter() = 0;               // 102, degrees
    virtual IBooleanParameter* GetResizeWithViewportParameter() = 0; // 103
    virtual IBooleanParameter* GetSendToBackParameter() = 0;         // 104, behind the scene, not in front
    virtual IIntegerParameter* GetRenderingPriorityParameter() = 0;  // 105

protected:
    ~IImageNode() = default;
};

Q_DECLARE_INTERFACE(IImageNode, "com.mivo3.IImageNode")
