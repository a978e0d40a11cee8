#pragma once

#include "ToolModel.h"

#include "ILightmap.h"

// Stand-in of the lightmap window's model: "lightmapModel", whose "events" relay the baker's progress, ready and
// failed signals. The bake starts only on Compute.
class LightmapModel : public ToolModel<ILightmap>
{
public:
    LightmapModel(std::unique_ptr<ILightmap> tool, QQmlContext* context)
        : ToolModel(std::move(tool), context, QStringLiteral("lightmapModel"))
    {
    }

    void Compute()
    {
        if (GetTool())
            GetTool()->Compute();
    }

    void Stop()
    {
        if (GetTool())
            GetTool()->Stop();
    }
};
