#pragma once

#include "VectorParamProxy.h"

#include "IVec2Parameter.h"

// Two components, "x" and "y".
class Vec2ParamProxy : public TypedVectorParamProxy<IVec2Parameter, 2>
{
    Q_OBJECT

public:
    Vec2ParamProxy(QString title, IVec2Parameter* parameter);
};
