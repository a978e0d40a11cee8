#pragma once

#include "VectorParamProxy.h"

#include "IVec3Parameter.h"

// Three components, "x", "y" and "z".
class Vec3ParamProxy : public TypedVectorParamProxy<IVec3Parameter, 3>
{
    Q_OBJECT

public:
    Vec3ParamProxy(QString title, IVec3Parameter* parameter);
};
