#pragma once

#include "materials/textures/TextureImpl.h"
#include "scene/annotations/TapActionNode.h"
#include "scene/callouts/CalloutStyleEnumParamImpl.h"
#include "scene/parameters/IntegerParameterImpl.h"
#include "scene/parameters/StringParameterImpl.h"
#include "scene/parameters/Vec2ParameterImpl.h"

#include "INoteNode.h"

#include <glm/glm.hpp>

class CalloutStyleImpl;
class ICalloutStyle;
class RenderContext;

// The part of a note that answers INoteNode's position getter, whose name INode's getter shares (see INoteNode.h).
// It returns the parameter the node hands it, which lives as long as the node.
class NoteNodePosition : public virtual INoteNode
{
public:
    IVec2Parameter* GetPositionParameter() override;

protected:
    // Only the address is kept: the node hands its member over before it is built.
    explicit NoteNodePosition(Vec2ParameterImpl* position);
    ~NoteNodePosition() = default;

private:
    Vec2ParameterImpl* m_pPosition;
};

// A text label laid flat over the view (type 16): painted in one of the document's callout styles, placed in
// percent of the camera frame and drawn in front of the scene. See INoteNode.h. Parameters ParameterIds::NoteNode:
// text (153), style (154), position (155), rendering priority (156) and the texture holding the picture (157). The
// node's own position, rotation and scale are hidden; files and states carry the placement in the position
// (GetViewPosition).
//
// The note has no picture until the style (154) was handled once: the scene's creation and the file reader do
// that. The current style is held by its id, so a style that leaves the list (and may die with its undo command)
// is never reached; the note then shows the Default style until the list signal repaints it. Documents are read
// on worker threads; the note and its texture move to the application's thread, where the style manager's
// signals reach them.
class NoteNode : public TapActionNode, public virtual INoteNode, public NoteNodePosition
{
    Q_OBJECT
    Q_INTERFACES(INoteNode)

public:
    NoteNode(const QString& name, Scene* scene);
    ~NoteNode() override;

    eSceneElementType GetType() override;

    IStringParameter* GetTextParameter() override;
    IEnumParameter* GetStyleParameter() override;
    IIntegerParameter* GetRenderingPriorityParameter() override;

    // "f" 1 or 0 for the visibility; "p" the view position, "r" (0, 0, 0), "s" (1, 1, 1).
    QVariantMap GetState(bool flag) override;
    // NodeStateApplyVisibility as any node; NodeStateApplyTransforms sets the position from "p" (a key without
    // three numbers keeps it) without undo and notifies NodeChangedTransform. The node's own transform is left
    // alone.
    void SetState(const QVariantMap& state, int flags) override;
    // After the children, outside the back layer: at no lower rendering priority, when the point hits the note
    // it becomes the choice with its priority and distance -1, so that the higher priority wins and on a tie
    // the one tested last (a parent after its children).
    void PickAtScreenPoint(const glm::vec2& point, ISceneElement*& chosen, int* priority, float* bestDistance,
                           bool backLayer) override;
    // With a context the picture's GL texture is brought up to date; without one (the context goes) the note is
    // painted again. Then the children.
    void SetRenderContext(RenderContext* context, bool lightmapMode) override;
    // Text (153) and style (154) repaint; they and the position (155) notify NodeChangedTransform; the rest goes
    // to Node. Every id first updates which tap-action parameters are shown.
    void OnParameterChanged(int id) override;

    // Implementation only API.
    // The screen matrix from the context's viewport and the camera frame's aspect (see PlaceNote); false, with
    // the matrix kept, without a picture or with an empty viewport or frame.
    bool UpdateScreenRect(RenderContext* context, float aspect);
    // The same for a viewport size in pixels.
    bool UpdateScreenRect(const glm::vec2& viewportSize, float aspect);
    // The picture over its screen rectangle, when its GL texture exists and the placement succeeds.
    void Draw(RenderContext* context, float aspect);
    // The point (clip space) lies strictly inside the note as last placed, the note is visible in the tree and
    // has a picture.
    bool HitTest(const glm::vec2& point) const;
    // Paints the text in the current style into a new picture and stores its size; nothing before a current
    // style exists or without the application's image manager.
    void RenderNote();

    // The unit quad (-1 to 1) to clip space; the identity until first placed.
    const glm::mat4& GetScreenMatrix() const { return m_screenMatrix; }
    // The painted box in pixels; (0, 0) until first painted.
    const glm::vec2& GetContentSize() const { return m_contentSize; }
    TextureImpl& GetTexture() { return m_texture; }
    bool HasPicture() const { return m_texture.GetSourceImage() != nullptr; }
    // The style the picture was last painted with (the Default style while that one is out of the list); null
    // before the style was first handled.
    CalloutStyleImpl* GetCurrentStyle() const;
    // The style parameter itself, whose id the scene file stores and restores without undo (GetStyleId,
    // SetStyleId).
    CalloutStyleEnumParamImpl& GetStyleChoice() { return m_style; }

    // The position as the node chunk and the state store it: (x 0.02 - 1, 1 - y 0.02, 0).
    glm::vec3 GetViewPosition() const;
    // Back from that form, without undo or notification: (p.x 50 + 50, 50 - p.y 50), each the value the forward
    // form maps exactly to what was given when there is one, so that a read and a save write the same bytes. A
    // result that is not finite keeps the position.
    void SetViewPosition(const glm::vec3& position);

public slots:
    // A style's parameter changed: the style parameter announces a change (the names it lists may differ), and
    // the note repaints when it is the current style.
    void onStyleChanged(ICalloutStyle* style);
    // The list changed: the style parameter announces a change, and the note repaints when the choice now names
    // another style than the current one (a removed one reads as Default).
    void onStylesListChanged(ICalloutStyle* style);

private:
    void SelectCurrentStyle();

    StringParameterImpl m_text;        // 153
    CalloutStyleEnumParamImpl m_style; // 154
    Vec2ParameterImpl m_position;      // 155
    IntegerParameterImpl m_priority;   // 156
    TextureImpl m_texture;             // 157

    glm::vec2 m_contentSize{0.0f};
    // Empty until the style was first handled; style ids are never empty.
    QString m_sCurrentStyleId;
    glm::mat4 m_screenMatrix{1.0f};

    QMetaObject::Connection m_styleChangedConnection;
    QMetaObject::Connection m_listChangedConnection;
};
