#include "render/viewport/ViewportInteraction.h"

#include "render/viewport/CoreRenderer.h"

// The stand-in needs no core instance.
ViewportInteraction::ViewportInteraction(CoreRenderer* renderer, ICoreInstance*) : m_pRenderer(renderer) {}

void ViewportInteraction::MousePress(const QPoint&, Qt::MouseButton, Qt::KeyboardModifiers) {}

void ViewportInteraction::MouseMove(const QPoint&, Qt::KeyboardModifiers) {}

void ViewportInteraction::MouseRelease(const QPoint&, Qt::MouseButton, Qt::KeyboardModifiers) {}

void ViewportInteraction::SetAltDown(bool) {}

void ViewportInteraction::UpdateNormalProbe() {}

void ViewportInteraction::OnCameraChanged() {}

void ViewportInteraction::RefreshSelection()
{
    m_pRenderer->RequestFrame();
}

void ViewportInteraction::InitializeGL(RenderContext*, float) {}

void ViewportInteraction::ReleaseGL() {}

void ViewportInteraction::PlaceGizmo() {}

void ViewportInteraction::DrawSelectionOverlays() {}

void ViewportInteraction::DrawGizmos() {}
