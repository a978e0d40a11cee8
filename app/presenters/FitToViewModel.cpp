/*
 * Offers a fit-to-view tool's three switches and its scalar padding to QML, pairing each proxy's
 * key and title with the tool getter that supplies its parameter.
 */
#include "FitToViewModel.h"

#include "BooleanParamProxy.h"
#include "ScalarParamProxy.h"

FitToViewModel::FitToViewModel(std::unique_ptr<IFitToView> tool, QQmlContext* context)
    : ToolModel(std::move(tool), QStringLiteral("fitToViewModel"))
{
    Add<BooleanParamProxy>("justSelectedObjects", "Just selected objects",
                           &IFitToView::GetJustSelectedObjectsParameter);
    Add<BooleanParamProxy>("includingChildrenObjects", "Including children objects",
                           &IFitToView::GetIncludingChildrenObjectsParameter);
    Add<BooleanParamProxy>("keepAspect", "Keep aspect", &IFitToView::GetKeepAspectParameter);
    Add<ScalarParamProxy>("padding", "Padding", &IFitToView::GetPaddingParameter);
    // Comes last, when all four proxies have been added.
    Publish(context);
}
