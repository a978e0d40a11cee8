#pragma once

#include "ToolModel.h"

#include "IUVMapping.h"

// The UV-mapping window's presenter: "uvMappingModel".
class UVMappingModel : public ToolModel<IUVMapping>
{
public:
    // A null tool leaves every proxy unbound.
    UVMappingModel(std::unique_ptr<IUVMapping> tool, QQmlContext* context);
};
