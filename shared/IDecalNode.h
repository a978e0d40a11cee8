#pragma once

#include <QObject>

class IBooleanParameter;
class IScalarParameter;

// The facet of a decal node: a picture projected onto the meshes below it. Decal nodes also answer
// IMeshNode. Shares the node's lifetime; never deleted through. Parameter getters never return null.
//
// GetScaleParameter has the name of INode's with another return type. No class that derives from both can override it
// (the return types are not covariant): the node class overrides it in a part that derives virtually from this facet,
// and lists the facet itself as a virtual base too, so that it still answers the facet's class name.
class IDecalNode
{
public:
    virtual IScalarParameter* GetScaleParameter() = 0;         // 94, size of the projected picture
    virtual IScalarParameter* GetAngleParameter() = 0;         // 95, rotation in degrees
    virtual IScalarParameter* GetOffsetParameter() = 0;        // 96, distance from the surface below
    virtual IScalarParameter* GetLevelOfDetailParameter() = 0; // 97, subdivision level, a whole number
    virtual IBooleanParameter* GetDoubleSidedParameter() = 0;  // 98, also shown from behind

protected:
    ~IDecalNode() = default;
};

Q_DECLARE_INTERFACE(IDecalNode, "com.mivo3.IDecalNode")
