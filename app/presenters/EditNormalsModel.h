#pragma once

#include "ToolModel.h"

#include "IEditNormals.h"

// The normals window's presenter: "editNormalsModel".
class EditNormalsModel : public ToolModel<IEditNormals>
{
public:
    // A null tool leaves every proxy unbound.
    EditNormalsModel(std::unique_ptr<IEditNormals> tool, QQmlContext* context);
};
