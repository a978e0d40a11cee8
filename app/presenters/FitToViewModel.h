#pragma once

#include "ToolModel.h"

#include "IFitToView.h"

// Stand-in of the fit-to-view window's model: "fitToViewModel".
class FitToViewModel : public ToolModel<IFitToView>
{
public:
    FitToViewModel(std::unique_ptr<IFitToView> tool, QQmlContext* context)
        : ToolModel(std::move(tool), context, QStringLiteral("fitToViewModel"))
    {
    }
};
