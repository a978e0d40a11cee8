#pragma once

#include "ToolModel.h"

#include "IPolygonReduction.h"

// Stand-in of the polygon reduction window's model: "polygonReductionModel", whose "events" relay the tool's
// ready(). The reduction starts computing as the window opens.
class PolygonReductionModel : public ToolModel<IPolygonReduction>
{
public:
    PolygonReductionModel(std::unique_ptr<IPolygonReduction> tool, QQmlContext* context)
        : ToolModel(std::move(tool), context, QStringLiteral("polygonReductionModel"))
    {
        if (GetTool())
            GetTool()->Compute();
    }
};
