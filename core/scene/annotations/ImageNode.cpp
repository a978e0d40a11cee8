/*
 * Shows a picture flat in the camera frame and keeps its placement in the node's own parameters.
 * Drawing gathers those parameters with GetPlacement, lets PlaceImage turn them into a matrix,
 * stores it in m_screenRect and draws the GL texture through it. Picking tests the point against
 * that stored rectangle, so it follows the last successful UpdateScreenRect and not a parameter
 * changed since. States go another way: GetViewTransform converts the parameters to view
 * coordinates and SetViewTransform converts them back. A parameter change sends a notification and
 * leaves the rectangle to the next update.
 */
#include "scene/annotations/ImageNode.h"

#include "geometry/FloatPreimage.h"
#include "materials/textures/TextureFileNames.h"
#include "render/RenderContext.h"
#include "scene/Scene.h"
#include "scene/parameters/ValueConversions.h"
#include "scene/parameters/WorkerObjects.h"

#include "IImage.h"
#include "ParameterIds.h"

#include <climits>

namespace {

// The constructor gives these ids to the parameters and OnParameterChanged switches on them, so a
// new placement parameter needs an entry in both.
constexpr int PositionId = 100;
constexpr int ScaleId = 101;
constexpr int AngleId = 102;
constexpr int ResizeId = 103;
constexpr int SendToBackId = 104;
constexpr int PriorityId = 105;

// Shared by the parameters and by the searches in SetViewTransform, so that a restored value is
// looked for at the precision the parameter was built with.
constexpr int PositionDecimals = 2;
constexpr int ScaleDecimals = 2;

// Keys of the stored state: renaming one makes SetState miss it in states written earlier and keep
// the current value for that part.
const QString FlagsKey = QStringLiteral("f");
const QString PositionKey = QStringLiteral("p");
const QString RotationKey = QStringLiteral("r");
const QString ScaleKey = QStringLiteral("s");

} // namespace

ImageNodePlacement::ImageNodePlacement(Vec2ParameterImpl* position, ScalarParameterImpl* scale)
    : m_pPosition(position), m_pScale(scale)
{
}

IVec2Parameter* ImageNodePlacement::GetPositionParameter()
{
    return m_pPosition;
}

IScalarParameter* ImageNodePlacement::GetScaleParameter()
{
    return m_pScale;
}

// Node and ImageNodePlacement both bring a GetPositionParameter and a GetScaleParameter, so the
// body has to qualify the calls with Node to reach the plain transform. The scale parameter counts
// in percent and its internal value is the factor: the default 100 gives 1.
ImageNode::ImageNode(const QString& name, Scene* scene)
    : TapActionNode(name, scene), ImageNodePlacement(&m_position, &m_scale),
      m_picture(this, ParameterIds::ImageNodeTexture, TextureTypeColor),
      m_position(glm::vec2(50.0f), PositionDecimals, PositionId, this),
      m_scale(100.0f, 0.01f, 10000.0f, ScaleDecimals, ScaleId, this, 0.01f),
      m_angle(0.0f, -180.0f, 180.0f, 1, AngleId, this), m_resize(false, ResizeId, this),
      m_sendToBack(false, SendToBackId, this), m_priority(0, INT_MIN, INT_MAX, PriorityId, this)
{
    // The placement lives in the node's own parameters; the plain transform is only its stored form.
    static_cast<Vec3ParameterImpl*>(Node::GetPositionParameter())->SetVisible(false);
    static_cast<Vec3ParameterImpl*>(Node::GetRotationParameter())->SetVisible(false);
    static_cast<Vec3ParameterImpl*>(Node::GetScaleParameter())->SetVisible(false);
    // The base constructor leaves this to its subclasses. With the initial action None it hides
    // the five action parameters.
    UpdateActionParameterVisibility();
    // Documents are read on worker threads, but the image manager announces reloaded pictures, and the panels
    // talk to the node, on the document's thread.
    WorkerObjects::JoinDocumentThread(this);
    WorkerObjects::JoinDocumentThread(&m_picture);
}

ImageNode::~ImageNode() = default;

eSceneElementType ImageNode::GetType()
{
    return SceneElementImageNode;
}

IFileNameParameter* ImageNode::GetFileNameParameter()
{
    return m_picture.GetFileNameParameter();
}

IScalarParameter* ImageNode::GetAngleParameter()
{
    return &m_angle;
}

IBooleanParameter* ImageNode::GetResizeWithViewportParameter()
{
    return &m_resize;
}

IBooleanParameter* ImageNode::GetSendToBackParameter()
{
    return &m_sendToBack;
}

IIntegerParameter* ImageNode::GetRenderingPriorityParameter()
{
    return &m_priority;
}

// The bool has no effect. A node with default values gives p (0, 0, 0), r (0, 0, 0) and s (1, 1,
// 1).
QVariantMap ImageNode::GetState(bool)
{
    glm::vec3 position;
    glm::vec3 rotation;
    glm::vec3 scale;
    GetViewTransform(position, rotation, scale);
    QVariantMap state;
    state.insert(FlagsKey, GetVisibilityParameter()->GetValue() ? 1 : 0);
    Vec3ToVariantMap(state, PositionKey, position);
    Vec3ToVariantMap(state, RotationKey, rotation);
    Vec3ToVariantMap(state, ScaleKey, scale);
    return state;
}

void ImageNode::SetState(const QVariantMap& state, int flags)
{
    // The mask withholds the transform flag from Node, because p, r and s describe this node's
    // placement and are applied below.
    Node::SetState(state, flags & NodeStateApplyVisibility);
    if (!(flags & NodeStateApplyTransforms))
        return;
    glm::vec3 position;
    glm::vec3 rotation;
    glm::vec3 scale;
    // The current placement is read first to serve as the fallback for missing keys: a state
    // holding just "p" moves the picture and keeps its angle and scale.
    GetViewTransform(position, rotation, scale);
    SetViewTransform(Vec3FromVariantMap(state, PositionKey, position), Vec3FromVariantMap(state, RotationKey, rotation),
                     Vec3FromVariantMap(state, ScaleKey, scale));
    // One notification covers the three values, since SetViewTransform sends none.
    GetScene()->NotifyNodeChanged(this, NodeChangedTransform);
}

void ImageNode::PickAtScreenPoint(const glm::vec2& point, ISceneElement*& chosen, int* priority, float* bestDistance,
                                  bool backLayer)
{
    // Runs first because it may raise *priority, which this node's own priority is then compared
    // with.
    Node::PickAtScreenPoint(point, chosen, priority, bestDistance, backLayer);
    // An equal priority passes: with *priority at 3, a node of priority 3 takes the choice and one
    // of priority 2 leaves it. The hit test comes last, so the matrix is inverted just for
    // candidates that could win.
    if (backLayer != m_sendToBack.GetValue() || m_priority.GetValue() < *priority || !HitTest(point))
        return;
    // The three outputs change together, so that the next node tested competes with this picture's
    // priority.
    chosen = this;
    *priority = m_priority.GetValue();
    *bestDistance = -1.0f;
}

void ImageNode::CollectUsedFiles(QSet<QString>& files)
{
    Node::CollectUsedFiles(files);
    files.insert(GetTextureFileName(&m_picture));
}

void ImageNode::UpdateFileNames(const QMap<QString, QString>& oldToNew)
{
    Node::UpdateFileNames(oldToNew);
    UpdateTextureFileName(oldToNew, &m_picture);
}

void ImageNode::SetRenderContext(RenderContext* context, bool lightmapMode)
{
    // Draw merely asks for the texture's handle and gives up on 0, so the upload belongs here,
    // where a context is handed over. A null context goes straight on to Node.
    if (context)
        m_picture.UpdateGLTexture(context);
    Node::SetRenderContext(context, lightmapMode);
}

void ImageNode::OnParameterChanged(int id)
{
    // Comes before the switch because the action type's id has no case there and would otherwise
    // leave the action parameters' visibility stale.
    UpdateActionParameterVisibility();
    switch (id) {
    // These five ids change the drawn quad: the texture through the picture's size, the others
    // through sImagePlacement.
    case ParameterIds::ImageNodeTexture:
    case PositionId:
    case ScaleId:
    case AngleId:
    case ResizeId:
        GetScene()->NotifyNodeChanged(this, NodeChangedTransform);
        break;
    // Send to back and priority also end here, as they change the order of pictures and not the
    // quad.
    default:
        Node::OnParameterChanged(id);
        break;
    }
}

bool ImageNode::UpdateScreenRect(RenderContext* context, float aspect)
{
    return UpdateScreenRect(glm::vec2(context->GetViewportWidth(), context->GetViewportHeight()), aspect);
}

// On failure m_screenRect keeps its previous placement, because PlaceImage writes to it just
// before returning true.
bool ImageNode::UpdateScreenRect(const glm::vec2& viewportSize, float aspect)
{
    // The size comes from the source image and not from the GL texture, whose power-of-two sides
    // can be larger than the picture.
    const std::shared_ptr<IImage>& picture = m_picture.GetSourceImage();
    if (!picture)
        return false;
    const glm::vec2 pictureSize(float(picture->GetWidth()), float(picture->GetHeight()));
    return PlaceImage(viewportSize, aspect, pictureSize, GetPlacement(), m_screenRect);
}

void ImageNode::Draw(RenderContext* context, float aspect)
{
    const GLuint texture = m_picture.GetGLTexture();
    // The texture is tested first, so without one the screen rectangle isn't refreshed either.
    if (!texture || !UpdateScreenRect(context, aspect))
        return;
    // The crop records how much of the power-of-two texture the picture fills.
    const glm::vec2 extent(m_picture.GetCropRightParameter()->GetValue(),
                           m_picture.GetCropBottomParameter()->GetValue());
    context->DrawTexturedQuad(m_screenRect.matrix, texture, glm::vec4(1.0f), extent, 0);
}

bool ImageNode::HitTest(const glm::vec2& point)
{
    return IsVisibleInTree() && HasPicture() && IsInsidePlacedQuad(m_screenRect.matrix, point);
}

// Works without a viewport or a stored rectangle. A 200 x 100 picture at 50 % that doesn't resize
// gives (100, 50) for whatever frame is passed.
glm::vec2 ImageNode::GetPictureSize(const glm::vec2& frame)
{
    const std::shared_ptr<IImage>& picture = m_picture.GetSourceImage();
    if (!picture)
        return glm::vec2(0.0f);
    return ImageDrawnSize(glm::vec2(float(picture->GetWidth()), float(picture->GetHeight())), frame, GetPlacement());
}

// Position (75 %, 25 %) becomes (0.5, 0.5, 0), as y turns from downwards to upwards, and a scale
// of 150 % becomes (1.5, 1.5, 1.5).
void ImageNode::GetViewTransform(glm::vec3& position, glm::vec3& rotation, glm::vec3& scale) const
{
    position = glm::vec3(PercentToView(m_position.GetValue()), 0.0f);
    rotation = glm::vec3(0.0f, 0.0f, m_angle.GetValue());
    scale = glm::vec3(m_scale.GetInternalValue());
}

// Reads position x and y, rotation z and scale x; the other components have no counterpart in the
// parameters and are dropped.
void ImageNode::SetViewTransform(const glm::vec3& position, const glm::vec3& rotation, const glm::vec3& scale)
{
    m_position.SetValueNoUndo(ViewToPercent(glm::vec2(position), PositionDecimals));
    m_angle.SetValueNoUndo(rotation.z);
    // The search starts from the plain inverse, 0.35 giving 35, and checks candidates with the
    // parameter's own conversion, so that GetInternalValue returns the stored float again. The
    // angle is stored unconverted and needs no search.
    m_scale.SetValueNoUndo(FindFloatPreimage(scale.x, scale.x * 100.0f, ScaleDecimals,
                                             [this](float value) { return m_scale.ToInternalValue(value); }));
}

// Copies what the placement arithmetic needs, so that it doesn't depend on the node. Send to back
// and priority are left out because they don't move the picture.
sImagePlacement ImageNode::GetPlacement() const
{
    sImagePlacement placement;
    placement.positionPercent = m_position.GetValue();
    placement.scale = m_scale.GetInternalValue();
    placement.angleDeg = m_angle.GetValue();
    placement.resizeWithViewport = m_resize.GetValue();
    return placement;
}
