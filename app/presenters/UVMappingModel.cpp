/*
 * Builds the UV-mapping window's option map by adding one proxy per tool parameter and then
 * publishing it. The base owns the tool and the proxies.
 */
#include "UVMappingModel.h"

#include "BooleanParamProxy.h"
#include "EnumParamProxy.h"
#include "Vec2ParamProxy.h"
#include "Vec3ParamProxy.h"

UVMappingModel::UVMappingModel(std::unique_ptr<IUVMapping> tool, QQmlContext* context)
    : ToolModel(std::move(tool), QStringLiteral("uvMappingModel"))
{
    // The order of these calls is the order GetKeys() reports.
    Add<EnumParamProxy>("mapping", "Mapping", &IUVMapping::GetMappingParameter);
    Add<EnumParamProxy>("fitTo", "Fit to", &IUVMapping::GetFitToParameter);
    Add<EnumParamProxy>("uvSet", "UV set", &IUVMapping::GetUVSetParameter);
    Add<BooleanParamProxy>("flipU", "Flip U", &IUVMapping::GetFlipUParameter);
    Add<BooleanParamProxy>("flipV", "Flip V", &IUVMapping::GetFlipVParameter);
    Add<BooleanParamProxy>("normalize", "Normalize", &IUVMapping::GetNormalizeParameter);
    Add<Vec3ParamProxy>("scale", "Scale", &IUVMapping::GetScaleParameter);
    Add<Vec2ParamProxy>("repeat", "Repeat", &IUVMapping::GetRepeatParameter);
    // Stays last: the map is handed over by value, so an option added afterwards would not reach
    // QML.
    Publish(context);
}
