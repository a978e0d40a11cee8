/*
 * Hands the parameter to the base once the base is built.
 */
#include "Vec2ParamProxy.h"

Vec2ParamProxy::Vec2ParamProxy(QString title, IVec2Parameter* parameter) : TypedVectorParamProxy(std::move(title))
{
    SetParameter(parameter);
}
