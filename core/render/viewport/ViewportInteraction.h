#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <Qt>
#include <qopengl.h>

#include <glm/glm.hpp>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class CalloutNode;
class CoreRenderer;
class DecalNode;
class Geometry;
class ICoreInstance;
class IScalarParameter;
class IVec2Parameter;
class ImageNode;
class MoveCalloutAnchorPointCommand;
class Node;
class NoteNode;
class QUndoCommand;
class RenderContext;
class TransformationCommand;
struct sPointerSegment;

// What the pointer is doing between a press and its release.
enum eInteractionState : int
{
    InteractionIdle = 0,
    InteractionOrbitOrClick = 1,
    InteractionPanOrRetarget = 2,
    InteractionGizmoDrag = 3,
    InteractionCalloutPlacement = 4,
    InteractionCalloutDrag = 5,
    InteractionDecalMove = 6,
    InteractionDecalRotateScale = 7,
    InteractionPictureMove = 8,
    InteractionPictureRotateScale = 9,
    InteractionNotePlacement = 10,
    InteractionNoteMove = 11,
};

// The surface under a viewport point. Without a hit, node and geometry are null, the point lies on the view ray
// at the camera distance and both normals are zero. The shading normal is zero too unless the pick asked for it.
struct sViewportPick
{
    Node* node = nullptr;
    Geometry* geometry = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 shadingNormal{0.0f};
    glm::vec3 faceNormal{0.0f};
};

// What a pick works out beside the hit's node, geometry, point and face normal. The shading normal costs three
// transformed corner normals, so only the callers that read it ask for it.
enum class ePickNormals
{
    FaceOnly,
    WithShading,
};

// Mouse handling of one document renderer: camera navigation, selection clicks, picking and placement clicks,
// as a state machine from a press in the idle state to the next release. Both viewport items live in the main
// view's QQuickWidget, so every call comes on the GUI thread, the drawing calls included.
class ViewportInteraction
{
public:
    ViewportInteraction(CoreRenderer* renderer, ICoreInstance* instance);
    ViewportInteraction(const ViewportInteraction&) = delete;
    ViewportInteraction& operator=(const ViewportInteraction&) = delete;
    ~ViewportInteraction();

    // The input entry points: an exception ends the gesture as a release would and is logged.
    void MousePress(const QPoint& position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void MouseMove(const QPoint& position, Qt::KeyboardModifiers modifiers);
    void MouseRelease(const QPoint& position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void SetAltDown(bool down);

    // The surface under the logical pixel (x, y) of the view. Takes the scene's shared hold with a try: a scene
    // held by another thread gives no hit.
    sViewportPick PickAtPoint(int x, int y, ePickNormals normals = ePickNormals::FaceOnly) const;

    void UpdateNormalProbe();
    void OnCameraChanged();
    void RefreshSelection();
    int GetGizmoMode() const { return m_gizmoMode.load(); }
    void SetGizmoMode(int mode);
    int GetState() const { return m_state; }
    // The transform gizmo's handle under the pointer, NoHandle when none.
    int GetHoveredHandle() const { return m_hoveredHandle; }
    const glm::mat4& GetGizmoMatrix() const { return m_gizmoMatrix; }
    float GetGizmoScreenScale() const { return m_screenScale; }
    // The pointer moved more than 3 pixels since the press.
    bool IsDragged() const { return m_bDragged; }
    // A single callout, decal or picture is selected.
    bool HasSingleManipulatedElement() const;
    // The handles of the single selected element under the pointer: the move (or anchor) handle, the rotate
    // handle, the element itself (a callout's label, a note).
    bool IsOverFirstHandle() const { return m_bOverFirstHandle; }
    bool IsOverSecondHandle() const { return m_bOverSecondHandle; }
    bool IsOverBody() const { return m_bOverBody; }
    // The move, move active, rotate and rotate active pictures; 0 before InitializeGL and after ReleaseGL.
    const std::array<GLuint, 4>& GetGizmoTextures() const { return m_gizmoTextures; }

    // Drawing, with the renderer's context current.
    void InitializeGL(RenderContext* context, float devicePixelRatio);
    void ReleaseGL();
    void PlaceGizmo();
    void DrawSelectionOverlays();
    void DrawGizmos();

private:
    void Press(const QPoint& position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void Move(const QPoint& position);
    void Release(const QPoint& position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // What every release ends with.
    void EndGesture();
    // Runs an entry point; an exception ends the gesture.
    template <typename Call>
    void Guarded(Call&& call);
    void UpdateHover();
    glm::vec2 ViewportSize() const;
    // The point the camera's own projection sees at a logical pixel.
    glm::vec2 CameraNdc(const QPoint& position) const;
    glm::vec2 ViewportNdc(const QPoint& position) const;
    // The world segment from the near to the far plane through a logical pixel.
    sPointerSegment PointerSegment(const QPoint& position) const;
    // Transform gizmo (ViewportInteractionGizmo.cpp).
    void UpdateScreenScale();
    void UpdateGizmoHover();
    void DragGizmoTo(const QPoint& position);
    void EndGizmoDrag();
    // Pushes the drag's pending transformation, which already moved the nodes, onto the undo stack.
    void PushPendingTransformation();
    // Handles of the single selected element (ViewportInteractionManipulators.cpp).
    // The single element when it is of that type and still under the root.
    template <typename NodeType>
    NodeType* SingleElement(int type) const;
    glm::vec2 FrameSize() const;
    // A world point's logical pixel; false behind the camera.
    bool WorldToScreen(const glm::vec3& world, glm::vec2& pixel) const;
    // The cosine between the decal's direction and the camera's axis towards the viewer.
    float DecalFacing(DecalNode& decal) const;
    bool PictureCentre(ImageNode& picture, glm::vec2& pixel) const;
    bool PlaceNoteNow(NoteNode& note) const;
    void UpdateManipulatorHover();
    // Enters the state of the handle under the pointer; false when none is.
    bool PressManipulator();
    void DragManipulator(const QPoint& position);
    void MoveDecalTo(DecalNode& decal, const QPoint& position);
    // The element moved without undo: the outline, the accumulation and the frame follow.
    void ShowLiveChange();
    void EndManipulatorDrag(const QPoint& position);
    // A value set without undo during the drag becomes one undo step from the start value.
    void CommitScalar(IScalarParameter& parameter, float start);
    void CommitVec2(IVec2Parameter& parameter, const glm::vec2& start);
    // Pushes a pending anchor move and lets go of the decal move on the stack.
    void PushPendingManipulation();
    // The handles' drawing and the callout placement's line, on top of the gizmo.
    void DrawManipulatorOverlays();

    CoreRenderer* m_pRenderer;
    std::atomic<int> m_gizmoMode{0};
    int m_state = InteractionIdle;
    QPoint m_pointer;
    QPoint m_press;
    bool m_bDragged = false;
    glm::vec3 m_targetPoint{0.0f};
    glm::vec3 m_targetNormal{0.0f};
    sViewportPick m_probe;
    bool m_bLocalAxes = false;
    bool m_bShiftDown = false;
    int m_hoveredHandle = -1;
    glm::vec3 m_handlePoint{0.0f};
    glm::vec3 m_startHandlePoint{0.0f};
    glm::mat4 m_gizmoMatrix{1.0f};
    glm::mat4 m_gizmoStartMatrix{1.0f};
    float m_screenScale = 0.0f;
    bool m_bGizmoShown = false;
    // The selected nodes below the root; a node deleted meanwhile reads null.
    std::vector<QPointer<Node>> m_selectedNodes;
    std::unique_ptr<TransformationCommand> m_pPendingTransformation;
    // The single selected callout, decal, picture or note, by element type and id; type 0 when there is none.
    int m_singleType = 0;
    QString m_sSingleId;
    bool m_bOverFirstHandle = false;
    bool m_bOverSecondHandle = false;
    bool m_bOverBody = false;
    // Where a manipulator drag started: position (percent), angle, scale, the callout's label offset, and the
    // centre (pixels) a rotation turns about.
    glm::vec2 m_startPosition{0.0f};
    float m_startAngle = 0.0f;
    float m_startScale = 1.0f;
    glm::vec2 m_startOffset{0.0f};
    glm::vec2 m_manipulatorCentre{0.0f};
    // The multiple of 90 degrees the picture's rotate handle is turned by, towards the pointer.
    float m_handleAngleOffset = 0.0f;
    std::unique_ptr<MoveCalloutAnchorPointCommand> m_pPendingAnchorMove;
    // The decal move this drag pushed; compared with the stack's latest command, never reached through itself.
    const QUndoCommand* m_pPendingDecalMove = nullptr;
    RenderContext* m_pRenderContext = nullptr;
    std::array<GLuint, 4> m_gizmoTextures{};
};
