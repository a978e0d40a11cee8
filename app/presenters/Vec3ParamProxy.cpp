/*
 * Hands a three-component parameter to the base after building it with the title.
 */
#include "Vec3ParamProxy.h"

Vec3ParamProxy::Vec3ParamProxy(QString title, IVec3Parameter* parameter) : TypedVectorParamProxy(std::move(title))
{
    SetParameter(parameter);
}
