/*
 * Publishes the lightmap tool's resolution and quality as enum proxies and forwards the start and
 * stop of the bake to the tool.
 */
#include "LightmapModel.h"

#include "EnumParamProxy.h"

LightmapModel::LightmapModel(std::unique_ptr<ILightmap> tool, QQmlContext* context)
    : ToolModel(std::move(tool), QStringLiteral("lightmapModel"))
{
    Add<EnumParamProxy>("resolution", "Resolution", &ILightmap::GetResolutionParameter);
    Add<EnumParamProxy>("quality", "Quality", &ILightmap::GetQualityParameter);
    // Comes after the Add calls, when both proxies exist.
    Publish(context);
}

void LightmapModel::Compute()
{
    if (GetTool())
        GetTool()->Compute();
}

void LightmapModel::Stop()
{
    if (GetTool())
        GetTool()->Stop();
}
