#pragma once

#include "ToolModel.h"

#include "IEditNormals.h"

// Stand-in of the normals window's model: "editNormalsModel".
class EditNormalsModel : public ToolModel<IEditNormals>
{
public:
    EditNormalsModel(std::unique_ptr<IEditNormals> tool, QQmlContext* context)
        : ToolModel(std::move(tool), context, QStringLiteral("editNormalsModel"))
    {
    }
};
