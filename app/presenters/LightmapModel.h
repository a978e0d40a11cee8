#pragma once

#include "ToolModel.h"

#include "ILightmap.h"

// The lightmap window's presenter: "lightmapModel", whose "events" relay the baker's progress, ready and
// failed signals. The bake starts only on Compute.
class LightmapModel : public ToolModel<ILightmap>
{
public:
    // A null tool leaves every proxy unbound.
    LightmapModel(std::unique_ptr<ILightmap> tool, QQmlContext* context);
    // Start and stop the bake; nothing without a tool.
    void Compute();
    void Stop();
};
