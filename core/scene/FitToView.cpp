/*
 * Meets the tool interface with empty bodies: the parameter getters and GetCoreInstance return
 * null, so a caller has to test those pointers before using them, and the scene passed to the
 * constructor is not kept.
 */
#include "scene/FitToView.h"

// Stand-in until the framing lands: the tool frames nothing and changes nothing.
FitToView::FitToView(Scene*) {}

FitToView::~FitToView() = default;

IBooleanParameter* FitToView::GetJustSelectedObjectsParameter()
{
    return nullptr;
}

IBooleanParameter* FitToView::GetIncludingChildrenObjectsParameter()
{
    return nullptr;
}

IBooleanParameter* FitToView::GetKeepAspectParameter()
{
    return nullptr;
}

IScalarParameter* FitToView::GetPaddingParameter()
{
    return nullptr;
}

void FitToView::Accept() {}

ICoreInstance* FitToView::GetCoreInstance()
{
    return nullptr;
}

void FitToView::PushCommand(QUndoCommand*) {}

void FitToView::OnParameterChanged(int) {}
