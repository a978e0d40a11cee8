#pragma once

#include "materials/textures/TextureColorParameterImpl.h"
#include "materials/textures/TextureImpl.h"
#include "render/AdoptedRenderContext.h"
#include "render/GlBuffer.h"
#include "scene/annotations/TapActionNode.h"
#include "scene/callouts/CalloutStyleEnumParamImpl.h"
#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/EnumParameterImpl.h"
#include "scene/parameters/IntegerParameterImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"
#include "scene/parameters/StringParameterImpl.h"
#include "scene/parameters/Vec2ParameterImpl.h"

#include "ICalloutNode.h"
#include "SceneTypes.h"

#include <qopengl.h>

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class CalloutStyleImpl;
class ICalloutStyle;
class MaterialProgram;
class QOpenGLExtraFunctions;
class RenderContext;
struct sRenderState;

// The part of a callout that answers ICalloutNode's scale getter, whose name INode's getter shares (see
// ICalloutNode.h). It returns the parameter the node hands it, which lives as long as the node.
class CalloutNodeScale : public virtual ICalloutNode
{
public:
    IScalarParameter* GetScaleParameter() override;

protected:
    // Only the address is kept: the node hands its member over before it is built.
    explicit CalloutNodeScale(ScalarParameterImpl* scale);
    ~CalloutNodeScale() = default;

private:
    ScalarParameterImpl* m_pScale;
};

// Where a callout lies on screen after UpdateScreenRect: clip-space centre and half extents.
struct sCalloutScreenRect
{
    glm::vec3 centre{0.0f};
    glm::vec2 halfExtents{0.0f};
    glm::vec2 viewportSize{0.0f}; // pixels
    float depth = 0.0f;           // the anchor's clip-space w; the renderer sorts by it
    float opacity = 1.0f;         // 0 to 1; colours are premultiplied by it
};

// A label pinned to the node's position (type 4): a picture, or a text painted in a callout style, drawn
// screen-aligned beside the anchor's projection with an optional leader line, fading with distance and with the
// angle between the node's X axis and the viewer. See ICalloutNode.h. Parameters ParameterIds::CalloutNode; the
// node's rotation and scale are hidden.
//
// Vertices are 20 bytes (x, y, z, u, v) in half-pixel units around the label centre: a quad from -w to w is w
// pixels wide. The label is a fan of four vertices, the leader a fan of six, or none.
//
// The current style is held by its id, so a style that leaves the list (and may die with its undo command) is
// never reached; the label then shows the Default style until the list signal repaints it. GL objects are
// remembered with the deletion queue of the context they were made under, weakly: a callout outliving its
// renderer drops its names instead of queuing them on nothing.
class CalloutNode : public TapActionNode, public virtual ICalloutNode, public CalloutNodeScale
{
    Q_OBJECT
    Q_INTERFACES(ICalloutNode)

public:
    CalloutNode(const QString& name, Scene* scene);
    ~CalloutNode() override;

    eSceneElementType GetType() override;

    IEnumParameter* GetCalloutTypeParameter() override;
    IColorParameter* GetImageParameter() override;
    IStringParameter* GetTextParameter() override;
    IEnumParameter* GetStyleParameter() override;
    IVec2Parameter* GetOffsetParameter() override;
    IVec2Parameter* GetAnchorParameter() override;
    IScalarParameter* GetVisibilityAngleParameter() override;
    IScalarParameter* GetVisibilityDistanceParameter() override;
    IBooleanParameter* GetFixedSizeParameter() override;
    IIntegerParameter* GetRenderingPriorityParameter() override;

    // After the children, outside the back-layer pass: when the point hits the label, its depth (less the
    // scene's size value for a fixed-size label, so that it wins over the geometry around its anchor) competes
    // with the best distance. The rendering priority plays no part.
    void PickAtScreenPoint(const glm::vec2& point, ISceneElement*& chosen, int* priority, float* bestDistance,
                           bool backLayer) override;
    // The picture's file, also when empty, unless the type is text.
    void CollectUsedFiles(QSet<QString>& files) override;
    // The picture's file whatever the type.
    void UpdateFileNames(const QMap<QString, QString>& oldToNew) override;
    // With a context: programs for the content, GL textures and both vertex buffers. A context with another
    // deletion queue than the last one makes the callout forget its buffers and programs first. Null (the
    // exporters): repaints the label and the leader texture and rebuilds the CPU copies, keeping the GL side.
    void SetRenderContext(RenderContext* context, bool lightmapMode) override;
    // The type and the style choose the current style and repaint, as the text does; offset, anchor, scale, fixed
    // size and picture notify NodeChangedTransform; the rest goes to Node.
    void OnParameterChanged(int id) override;

    // Implementation only API.
    // Screen state for the view (its view and projection matrices and viewport size); false, with opacity 0, when
    // the anchor lies behind the viewer, beyond the visibility distance, turned away beyond the visibility angle,
    // or the viewport has a side 0.
    bool UpdateScreenRect(const sRenderState& view, const glm::mat4& viewProjection);
    // Leader, then label, with the programs SetRenderContext chose; nothing without a label program.
    void Draw(QOpenGLExtraFunctions* gl);
    // The clip-space point lies on the label (edges included), the node is visible in the tree and not faded out.
    bool HitTest(const glm::vec2& point) const;
    // The label's half extents in half-pixel units: the label size (text), the picture's size, or 64 x 64, over
    // 64 when the size is not fixed, times the scale.
    glm::vec2 GetContentSize() const;
    // Half-pixel quad coordinates to clip space over the screen rectangle.
    glm::mat4 GetScreenMatrix() const;
    const sCalloutScreenRect& GetScreenRect() const { return m_screenRect; }
    // The style the label is painted with: the style choice's for text, null for a picture.
    CalloutStyleImpl* GetCurrentStyle() const;
    const glm::vec2& GetLabelSize() const { return m_labelSize; }
    TextureImpl& GetLabelTexture() { return m_labelTexture; }
    TextureImpl& GetLeaderTexture() { return m_leaderTexture; }
    // The CPU copies the exporters read: positions with the normal (0, 0, 1), and texture coordinates.
    const std::vector<sVertex>& GetLabelPositions() const { return m_labelPositions; }
    const std::vector<glm::vec2>& GetLabelTexCoords() const { return m_labelTexCoords; }
    const std::vector<sVertex>& GetLeaderPositions() const { return m_leaderPositions; }
    const std::vector<glm::vec2>& GetLeaderTexCoords() const { return m_leaderTexCoords; }
    GLuint GetLabelBuffer() const { return m_labelBuffer.GetName(); }
    GLuint GetLeaderBuffer() const { return m_leaderBuffer.GetName(); }
    // The variants SetRenderContext chose, null until a context with a program cache.
    MaterialProgram* GetLabelProgram() const { return m_pLabelProgram; }
    MaterialProgram* GetLeaderProgram() const { return m_pLeaderProgram; }

public slots:
    // A style's parameter changed: repaints when it is the current style.
    void onStyleChanged(ICalloutStyle* style);
    // The list changed: repaints when the choice now names another style (a removed one reads as Default).
    void onStylesListChanged(ICalloutStyle* style);

private:
    bool IsText() const;
    void UpdateParameterVisibility();
    void SelectCurrentStyle();
    void UpdateTextImage();
    void UpdateLeaderTexture();
    // The CPU copies, uploaded with a context.
    void BuildGeometry(RenderContext* context);
    // Forgets the buffers and programs made under another context.
    void AdoptRenderContext(RenderContext* context);
    TextureImpl& GetContentTexture();
    // The variant of the mask from the context's program cache; null without one.
    MaterialProgram* FindProgram(RenderContext* context, uint64_t mask);

    EnumParameterImpl m_type;                 // 112
    TextureColorParameterImpl m_image;        // 113
    StringParameterImpl m_text;               // 121
    CalloutStyleEnumParamImpl m_style;        // 122
    Vec2ParameterImpl m_offset;               // 114
    Vec2ParameterImpl m_anchor;               // 115
    ScalarParameterImpl m_scale;              // 116
    ScalarParameterImpl m_visibilityAngle;    // 117
    ScalarParameterImpl m_visibilityDistance; // 118
    BooleanParameterImpl m_fixedSize;         // 119
    IntegerParameterImpl m_priority;          // 120
    TextureImpl m_labelTexture;               // 123
    TextureImpl m_leaderTexture;              // 124

    glm::vec2 m_labelSize{64.0f};
    // Empty for none (a picture callout); style ids are never empty.
    QString m_sCurrentStyleId;

    AdoptedRenderContext m_renderContext;
    // Owned by the program cache of the renderer of m_renderContext.
    MaterialProgram* m_pLabelProgram = nullptr;
    MaterialProgram* m_pLeaderProgram = nullptr;
    uint64_t m_labelProgramMask = 0;
    uint64_t m_leaderProgramMask = 0;
    GlBuffer m_labelBuffer;
    GlBuffer m_leaderBuffer;

    std::vector<sVertex> m_labelPositions;
    std::vector<glm::vec2> m_labelTexCoords;
    std::vector<sVertex> m_leaderPositions;
    std::vector<glm::vec2> m_leaderTexCoords;

    sCalloutScreenRect m_screenRect;
    QMetaObject::Connection m_styleChangedConnection;
    QMetaObject::Connection m_listChangedConnection;
};
