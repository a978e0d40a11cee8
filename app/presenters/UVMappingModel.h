#pragma once

#include "ToolModel.h"

#include "IUVMapping.h"

// Stand-in of the UV-mapping window's model: "uvMappingModel".
class UVMappingModel : public ToolModel<IUVMapping>
{
public:
    UVMappingModel(std::unique_ptr<IUVMapping> tool, QQmlContext* context)
        : ToolModel(std::move(tool), context, QStringLiteral("uvMappingModel"))
    {
    }
};
