#pragma once

#include <QObject>

class IEnumParameter;
class IIntegerParameter;
class IStringParameter;
class IVec2Parameter;

// The facet of a text note placed in the view. A note node also answers ITapAction. Shares the node's
// lifetime; never deleted through. Parameter getters never return null.
//
// GetPositionParameter has the name of INode's with another return type. No class that derives from both can override
// it (the return types are not covariant): the node class overrides it in a part that derives virtually from this
// facet, and lists the facet itself as a virtual base too, so that it still answers the facet's class name.
class INoteNode
{
public:
    virtual IStringParameter* GetTextParameter() = 0;               // 153
    virtual IEnumParameter* GetStyleParameter() = 0;                // 154, over the scene's callout styles
    virtual IVec2Parameter* GetPositionParameter() = 0;             // 155, percent of the view
    virtual IIntegerParameter* GetRenderingPriorityParameter() = 0; // 156

protected:
    ~INoteNode() = default;
};

Q_DECLARE_INTERFACE(INoteNode, "com.mivo3.INoteNode")
