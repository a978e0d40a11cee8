/*
 * Binds the reduction tool's two options to panel keys, publishes the model and then starts the
 * computation.
 */
#include "PolygonReductionModel.h"

#include "IntegerParamProxy.h"
#include "ScalarParamProxy.h"

PolygonReductionModel::PolygonReductionModel(std::unique_ptr<IPolygonReduction> tool, QQmlContext* context)
    : ToolModel(std::move(tool), QStringLiteral("polygonReductionModel"))
{
    Add<ScalarParamProxy>("levelOfDetail", "Level of detail", &IPolygonReduction::GetLevelOfDetailParameter);
    Add<IntegerParamProxy>("maxVertexCount", "Max vertex count", &IPolygonReduction::GetMaxVertexCountParameter);
    Publish(context);
    // The argument was moved into the base, so the tool is reached through GetTool(), which may be
    // null.
    if (GetTool())
        GetTool()->Compute();
}
