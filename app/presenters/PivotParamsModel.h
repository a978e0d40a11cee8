#pragma once

#include "ToolModel.h"

#include "IPivotParameters.h"

// The pivot window's presenter: "pivotParamsModel".
class PivotParamsModel : public ToolModel<IPivotParameters>
{
public:
    // A null tool leaves every proxy unbound.
    PivotParamsModel(std::unique_ptr<IPivotParameters> tool, QQmlContext* context);
};
