#pragma once

#include <QPoint>
#include <Qt>

#include <atomic>

class CoreRenderer;
class ICoreInstance;
class RenderContext;

// Mouse handling, gizmos and selection overlays of one renderer. For now the stand-in that the renderer calls:
// presses, moves and drawing do nothing, the gizmo mode is only stored, and a refreshed selection asks the
// renderer for a frame.
class ViewportInteraction
{
public:
    ViewportInteraction(CoreRenderer* renderer, ICoreInstance* instance);
    ViewportInteraction(const ViewportInteraction&) = delete;
    ViewportInteraction& operator=(const ViewportInteraction&) = delete;

    void MousePress(const QPoint& position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void MouseMove(const QPoint& position, Qt::KeyboardModifiers modifiers);
    void MouseRelease(const QPoint& position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void SetAltDown(bool down);
    void UpdateNormalProbe();
    void OnCameraChanged();
    void RefreshSelection();
    int GetGizmoMode() const { return m_gizmoMode.load(); }
    void SetGizmoMode(int mode) { m_gizmoMode.store(mode); }
    // The pointer moved more than 3 pixels since the press.
    bool IsDragged() const { return false; }
    // A single callout, decal or picture is selected.
    bool HasSingleManipulatedElement() const { return false; }

    // GL thread.
    void InitializeGL(RenderContext* context, float devicePixelRatio);
    void ReleaseGL();
    void PlaceGizmo();
    void DrawSelectionOverlays();
    void DrawGizmos();

private:
    CoreRenderer* m_pRenderer;
    std::atomic<int> m_gizmoMode{0};
};
