/*
 * Gives lightmap bakers one out-of-line base constructor and destructor, in Shared.
 */
#include "ILightmap.h"

ILightmap::ILightmap() = default;
ILightmap::~ILightmap() = default;
