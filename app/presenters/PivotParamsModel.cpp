/*
 * Hands the pivot tool to the base, binds five of its parameters to panel keys through getters
 * that are members of the tool's interface, and then publishes the model.
 */
#include "PivotParamsModel.h"

#include "BooleanParamProxy.h"
#include "EnumParamProxy.h"

PivotParamsModel::PivotParamsModel(std::unique_ptr<IPivotParameters> tool, QQmlContext* context)
    : ToolModel(std::move(tool), QStringLiteral("pivotParamsModel"))
{
    Add<EnumParamProxy>("calculatePivot", "Calculate pivot", &IPivotParameters::GetCalculatePivotParameter);
    Add<BooleanParamProxy>("includingChildrenNodes", "Including children nodes",
                           &IPivotParameters::GetIncludingChildrenNodesParameter);
    Add<EnumParamProxy>("pivotX", "Pivot X axis", &IPivotParameters::GetPivotXParameter);
    Add<EnumParamProxy>("pivotY", "Pivot Y axis", &IPivotParameters::GetPivotYParameter);
    Add<EnumParamProxy>("pivotZ", "Pivot Z axis", &IPivotParameters::GetPivotZParameter);
    // Comes after the last Add, so all five keys are in place when the model is published.
    Publish(context);
}
