#pragma once

#include "materials/textures/TextureImpl.h"
#include "scene/annotations/ImagePlacement.h"
#include "scene/annotations/TapActionNode.h"
#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/IntegerParameterImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"
#include "scene/parameters/Vec2ParameterImpl.h"

#include "IImageNode.h"

#include <glm/glm.hpp>

class RenderContext;

// The part of an image node that answers IImageNode's position and scale getters, whose names INode's getters
// share (see IImageNode.h). It returns the parameters the node hands it, which live as long as the node.
class ImageNodePlacement : public virtual IImageNode
{
public:
    IVec2Parameter* GetPositionParameter() override;
    IScalarParameter* GetScaleParameter() override;

protected:
    // Only the addresses are kept: the node hands its members over before they are built.
    ImageNodePlacement(Vec2ParameterImpl* position, ScalarParameterImpl* scale);
    ~ImageNodePlacement() = default;

private:
    Vec2ParameterImpl* m_pPosition;
    ScalarParameterImpl* m_pScale;
};

// A picture shown flat in the camera frame, in front of the scene or behind it (type 8). See IImageNode.h.
// Parameters ParameterIds::ImageNode: the picture's texture (99, whose file name is the file-name parameter),
// position in percent of the frame (100), scale in percent (101), angle in degrees (102), resize with the
// viewport (103), send to back (104) and rendering priority (105). The node's own position, rotation and
// scale are hidden; files and states carry the placement in them (GetViewTransform).
//
// Documents are read on worker threads; the node and its texture move to the application's thread, where the
// image manager announces reloaded pictures.
class ImageNode : public TapActionNode, public virtual IImageNode, public ImageNodePlacement
{
    Q_OBJECT
    Q_INTERFACES(IImageNode)

public:
    ImageNode(const QString& name, Scene* scene);
    ~ImageNode() override;

    eSceneElementType GetType() override;

    IFileNameParameter* GetFileNameParameter() override;
    IScalarParameter* GetAngleParameter() override;
    IBooleanParameter* GetResizeWithViewportParameter() override;
    IBooleanParameter* GetSendToBackParameter() override;
    IIntegerParameter* GetRenderingPriorityParameter() override;

    // "f" 1 or 0 for the visibility; "p", "r", "s" as GetViewTransform gives them.
    QVariantMap GetState(bool flag) override;
    // NodeStateApplyVisibility as any node; NodeStateApplyTransforms sets the placement from "p", "r", "s"
    // (a key without three numbers keeps its part) without undo and notifies NodeChangedTransform.
    void SetState(const QVariantMap& state, int flags) override;
    // After the children: in the pass of its send-to-back value, at no lower rendering priority, when the point
    // hits the picture it becomes the choice with its priority and distance -1, so that the higher priority
    // wins and on a tie the one tested last.
    void PickAtScreenPoint(const glm::vec2& point, ISceneElement*& chosen, int* priority, float* bestDistance,
                           bool backLayer) override;
    // The picture's file, also when empty.
    void CollectUsedFiles(QSet<QString>& files) override;
    void UpdateFileNames(const QMap<QString, QString>& oldToNew) override;
    // With a context, the picture's GL texture is brought up to date first.
    void SetRenderContext(RenderContext* context, bool lightmapMode) override;
    // The picture (99) and the placement (100-103) notify NodeChangedTransform; the rest goes to Node.
    void OnParameterChanged(int id) override;

    // Implementation only API.
    // The picture matrix and centre from the context's viewport and the frame's aspect; false without a
    // picture or with an empty viewport.
    bool UpdateScreenRect(RenderContext* context, float aspect);
    // The same for a viewport size in pixels.
    bool UpdateScreenRect(const glm::vec2& viewportSize, float aspect);
    // The picture over its screen rectangle, when its GL texture exists and the placement succeeds.
    void Draw(RenderContext* context, float aspect);
    // The point (clip space) lies strictly inside the picture as last placed, the node is visible in the tree
    // and has a picture.
    bool HitTest(const glm::vec2& point);
    // The drawn size in pixels in a frame of that size; (0, 0) without a picture.
    glm::vec2 GetPictureSize(const glm::vec2& frame);
    // The unit quad (-1 to 1) to clip space; the identity until first placed.
    const glm::mat4& GetPictureMatrix() const { return m_screenRect.matrix; }
    // The position point in clip space.
    const glm::vec2& GetCentre() const { return m_screenRect.centre; }
    TextureImpl& GetPictureTexture() { return m_picture; }
    bool HasPicture() const { return m_picture.GetSourceImage() != nullptr; }

    // The placement as the node chunk and the state store it: position (x 0.02 - 1, 1 - y 0.02, 0), rotation
    // (0, 0, angle), scale three times the scale factor.
    void GetViewTransform(glm::vec3& position, glm::vec3& rotation, glm::vec3& scale) const;
    // Back from that form, without undo or notification: position (p.x 50 + 50, 50 - p.y 50), angle r.z, scale
    // s.x 100. Each value is the one the forward form maps exactly to what was given, when there is one, so a
    // read and a save write the same bytes.
    void SetViewTransform(const glm::vec3& position, const glm::vec3& rotation, const glm::vec3& scale);

private:
    sImagePlacement GetPlacement() const;

    TextureImpl m_picture;             // 99
    Vec2ParameterImpl m_position;      // 100
    ScalarParameterImpl m_scale;       // 101
    ScalarParameterImpl m_angle;       // 102
    BooleanParameterImpl m_resize;     // 103
    BooleanParameterImpl m_sendToBack; // 104
    IntegerParameterImpl m_priority;   // 105

    sImageScreenRect m_screenRect;
};
