#pragma once

#include "ToolModel.h"

#include "IPivotParameters.h"

// Stand-in of the pivot window's model: "pivotParamsModel".
class PivotParamsModel : public ToolModel<IPivotParameters>
{
public:
    PivotParamsModel(std::unique_ptr<IPivotParameters> tool, QQmlContext* context)
        : ToolModel(std::move(tool), context, QStringLiteral("pivotParamsModel"))
    {
    }
};
