#pragma once

#include "ToolModel.h"

#include "IFitToView.h"

// The fit-to-view window's presenter: "fitToViewModel".
class FitToViewModel : public ToolModel<IFitToView>
{
public:
    // A null tool leaves every proxy unbound.
    FitToViewModel(std::unique_ptr<IFitToView> tool, QQmlContext* context);
};
