#pragma once

#include "ToolModel.h"

#include "IPolygonReduction.h"

// The polygon reduction window's presenter: "polygonReductionModel", whose "events" relay the tool's
// ready(). The reduction starts computing once published, while the user looks at the options.
class PolygonReductionModel : public ToolModel<IPolygonReduction>
{
public:
    // A null tool leaves every proxy unbound.
    PolygonReductionModel(std::unique_ptr<IPolygonReduction> tool, QQmlContext* context);
};
