/*
 * Keeps a picture or painted text label on screen beside the projection of a node's position.
 * Parameter and style changes repaint the textures and notify the scene; SetRenderContext then
 * picks the programs and rebuilds the geometry from the current sizes. For each view
 * UpdateScreenRect must run before Draw, HitTest or PickAtScreenPoint, because they all read the
 * rectangle, depth and opacity it leaves in m_screenRect. The current style is held as an id that
 * SelectCurrentStyle refreshes, so that call has to precede a repaint whenever the type or the
 * style choice changes.
 */
#include "scene/callouts/CalloutNode.h"

#include "materials/textures/TextureFileNames.h"
#include "render/DrawCalls.h"
#include "render/MaterialProgram.h"
#include "render/MaterialProgramCache.h"
#include "render/PowerOfTwo.h"
#include "render/RenderContext.h"
#include "render/RenderState.h"
#include "scene/Scene.h"
#include "scene/callouts/CalloutLabel.h"
#include "scene/callouts/CalloutLeader.h"
#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/CalloutStyleManager.h"
#include "scene/parameters/WorkerObjects.h"

#include "Exceptions.h"
#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IImage.h"
#include "IImageManager.h"
#include "IScalarParameter.h"
#include "Loggers.h"
#include "ParameterIds.h"

#include <QOpenGLExtraFunctions>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <exception>

namespace {

// The closing null ends the list, as no count is passed along with it.
const char* const TypeOptions[] = {"Image", "Text", nullptr};

constexpr int WrapClamp = 1;
// Five floats of four bytes. It must match what UploadVertices writes, or Draw reads the
// attributes from the wrong places.
constexpr int VertexStride = 20;
constexpr float DegreesPerRadian = 57.29578f;

// Interleaves the vertices into the buffer, which is made sized for them when it has no name yet.
void UploadVertices(RenderContext* context, GlBuffer& buffer, const std::vector<sVertex>& positions,
                    const std::vector<glm::vec2>& texCoords)
{
    // The two vectors are read in parallel, so texCoords needs at least as many entries as
    // positions. The normals are left out: they matter to the exporters' copies, not to the
    // drawing here.
    std::vector<float> vertices;
    vertices.reserve(positions.size() * 5);
    for (size_t index = 0; index < positions.size(); ++index) {
        const glm::vec3& p = positions[index].position;
        vertices.insert(vertices.end(), {p.x, p.y, p.z, texCoords[index].x, texCoords[index].y});
    }
    // The size is in bytes: 4 label vertices make 80, 6 leader vertices 120.
    buffer.WriteVertices(context, vertices.data(), vertices.size() * sizeof(float));
}

} // namespace

CalloutNodeScale::CalloutNodeScale(ScalarParameterImpl* scale) : m_pScale(scale) {}

IScalarParameter* CalloutNodeScale::GetScaleParameter()
{
    return m_pScale;
}

CalloutNode::CalloutNode(const QString& name, Scene* scene)
    : TapActionNode(name, scene), CalloutNodeScale(&m_scale),
      m_type(CalloutTypeImage, TypeOptions, ParameterIds::CalloutType, this),
      m_image(glm::vec3(1.0f), ParameterIds::CalloutImage, this, TextureTypeColor),
      m_text(QStringLiteral("Annotation text"), ParameterIds::CalloutText, this, nullptr),
      m_style(&scene->GetCalloutStyleManagerImpl(), ParameterIds::CalloutStyleChoice, this),
      m_offset(glm::vec2(0.0f), 1, ParameterIds::CalloutOffset, this),
      m_anchor(glm::vec2(0.0f), 3, ParameterIds::CalloutAnchor, this),
      m_scale(1.0f, 0.01f, 100.0f, 2, ParameterIds::CalloutScale, this),
      m_visibilityAngle(180.0f, 0.0f, 180.0f, 2, ParameterIds::CalloutVisibilityAngle, this),
      m_visibilityDistance(0.0f, 0.0f, FLT_MAX, 1, ParameterIds::CalloutVisibilityDistance, this),
      m_fixedSize(true, ParameterIds::CalloutFixedSize, this),
      m_priority(0, INT_MIN, INT_MAX, ParameterIds::CalloutRenderingPriority, this),
      m_labelTexture(this, ParameterIds::CalloutLabelTexture, TextureTypeColor),
      m_leaderTexture(this, ParameterIds::CalloutLeaderTexture, TextureTypeColor)
{
    // Without clamping on both axes, filtering at the label's border would mix in texels from the
    // opposite side.
    m_labelTexture.GetWrapXParameter()->SetValueNoUndo(WrapClamp);
    m_labelTexture.GetWrapYParameter()->SetValueNoUndo(WrapClamp);
    // Across the band the leader fades at both edges; along it the line repeats.
    m_leaderTexture.GetWrapYParameter()->SetValueNoUndo(WrapClamp);
    static_cast<Vec3ParameterImpl*>(Node::GetRotationParameter())->SetVisible(false);
    // The qualifier matters: it reaches the node's own scale, not the callout's scale parameter
    // that CalloutNodeScale answers with under the same name.
    static_cast<Vec3ParameterImpl*>(Node::GetScaleParameter())->SetVisible(false);
    // Documents are read on worker threads, but the style manager's signals, the image manager's reloads and the
    // panels reach the callout on the document's thread.
    WorkerObjects::JoinDocumentThread(this);
    WorkerObjects::JoinDocumentThread(&m_image.GetTextureImpl());
    WorkerObjects::JoinDocumentThread(&m_labelTexture);
    WorkerObjects::JoinDocumentThread(&m_leaderTexture);
    CalloutStyleManager* styles = &scene->GetCalloutStyleManagerImpl();
    m_styleChangedConnection = connect(styles, &ICalloutStyleManager::stateChanged, this, &CalloutNode::onStyleChanged);
    m_listChangedConnection =
        connect(styles, &ICalloutStyleManager::listChanged, this, &CalloutNode::onStylesListChanged);
    // No parameter has changed yet, so the fields that fit the initial type have to be chosen here
    // once.
    UpdateParameterVisibility();
}

CalloutNode::~CalloutNode()
{
    // QObject would drop these connections only in its own destructor, after the members of this
    // class are gone; a signal arriving in between would run a slot on destroyed parameters.
    disconnect(m_styleChangedConnection);
    disconnect(m_listChangedConnection);
}

eSceneElementType CalloutNode::GetType()
{
    return SceneElementCalloutNode;
}

IEnumParameter* CalloutNode::GetCalloutTypeParameter()
{
    return &m_type;
}

IColorParameter* CalloutNode::GetImageParameter()
{
    return &m_image;
}

IStringParameter* CalloutNode::GetTextParameter()
{
    return &m_text;
}

IEnumParameter* CalloutNode::GetStyleParameter()
{
    return &m_style;
}

IVec2Parameter* CalloutNode::GetOffsetParameter()
{
    return &m_offset;
}

IVec2Parameter* CalloutNode::GetAnchorParameter()
{
    return &m_anchor;
}

IScalarParameter* CalloutNode::GetVisibilityAngleParameter()
{
    return &m_visibilityAngle;
}

IScalarParameter* CalloutNode::GetVisibilityDistanceParameter()
{
    return &m_visibilityDistance;
}

IBooleanParameter* CalloutNode::GetFixedSizeParameter()
{
    return &m_fixedSize;
}

IIntegerParameter* CalloutNode::GetRenderingPriorityParameter()
{
    return &m_priority;
}

void CalloutNode::PickAtScreenPoint(const glm::vec2& point, ISceneElement*& chosen, int* priority, float* bestDistance,
                                    bool backLayer)
{
    // The children go first, so the label competes with whatever they have already put into
    // bestDistance.
    Node::PickAtScreenPoint(point, chosen, priority, bestDistance, backLayer);
    if (backLayer || !HitTest(point))
        return;
    float distance = m_screenRect.depth;
    // With a depth of 50 and a scene size of 30 the label competes at 20 and wins over geometry at
    // 25.
    if (m_fixedSize.GetValue())
        distance -= GetScene()->GetSizeValue();
    // The comparison is strict, so on a tie the earlier choice stays.
    if (distance < *bestDistance) {
        chosen = this;
        *bestDistance = distance;
    }
}

void CalloutNode::CollectUsedFiles(QSet<QString>& files)
{
    Node::CollectUsedFiles(files);
    if (!IsText())
        files.insert(GetTextureFileName(m_image.GetTexture()));
}

void CalloutNode::UpdateFileNames(const QMap<QString, QString>& oldToNew)
{
    Node::UpdateFileNames(oldToNew);
    // Renaming the file for a text callout too keeps the picture right if the type is switched
    // back later.
    UpdateTextureFileName(oldToNew, m_image.GetTexture());
}

void CalloutNode::SetRenderContext(RenderContext* context, bool lightmapMode)
{
    if (context) {
        // This has to come before the program checks: for a new context it clears both pointers,
        // which forces the lookups below.
        AdoptRenderContext(context);
        TextureImpl& content = GetContentTexture();
        const uint64_t labelMask = MakeSimpleProgramMask(content.IsActive());
        // The cache is asked again only when the mask changes or there is no program yet, so a
        // context that had no cache is simply retried on the next call.
        if (!m_pLabelProgram || m_labelProgramMask != labelMask) {
            m_pLabelProgram = FindProgram(context, labelMask);
            m_labelProgramMask = labelMask;
        }
        const CalloutStyleImpl* style = GetCurrentStyle();
        const bool leaderTextured =
            style && style->GetFlags() & CalloutStyleImpl::FlagLeaderLine && m_leaderTexture.IsActive();
        const uint64_t leaderMask = MakeSimpleProgramMask(leaderTextured);
        if (!m_pLeaderProgram || m_leaderProgramMask != leaderMask) {
            m_pLeaderProgram = FindProgram(context, leaderMask);
            m_leaderProgramMask = leaderMask;
        }
        content.UpdateGLTexture(context);
        m_leaderTexture.UpdateGLTexture(context);
        // Size, offset and scale changes do not touch the buffers themselves; they reach them
        // through this rebuild, which uploads on every call with a context.
        BuildGeometry(context);
    } else {
        // The text is painted before the geometry is built, because the quad is sized from
        // m_labelSize, which the painter is handed.
        UpdateTextImage();
        UpdateLeaderTexture();
        BuildGeometry(nullptr);
    }
    Node::SetRenderContext(context, lightmapMode);
}

void CalloutNode::OnParameterChanged(int id)
{
    UpdateParameterVisibility();
    switch (id) {
    case ParameterIds::CalloutType:
    case ParameterIds::CalloutStyleChoice:
        // The repaints below look the style up through the stored id, so it has to be refreshed
        // first. A change of text falls in after this step, since it leaves the choice as it was.
        SelectCurrentStyle();
        [[fallthrough]];
    case ParameterIds::CalloutText:
        GetScene()->NotifyNodeChanged(this, NodeChangedTransform);
        UpdateTextImage();
        UpdateLeaderTexture();
        break;
    // Nothing is repainted for these: the label and leader textures do not depend on them. Their
    // values are read when the geometry is next rebuilt or the screen rectangle next computed.
    case ParameterIds::CalloutImage:
    case ParameterIds::CalloutOffset:
    case ParameterIds::CalloutAnchor:
    case ParameterIds::CalloutScale:
    case ParameterIds::CalloutFixedSize:
        GetScene()->NotifyNodeChanged(this, NodeChangedTransform);
        break;
    default:
        Node::OnParameterChanged(id);
        break;
    }
}

bool CalloutNode::UpdateScreenRect(const sRenderState& view, const glm::mat4& viewProjection)
{
    // Cleared up front so that every early return leaves the label unhittable, whatever the
    // previous view had stored.
    m_screenRect.opacity = 0.0f;
    const glm::vec2 viewport = view.viewportSize;
    // The placement divides by the viewport's sides.
    if (!(viewport.x > 0.0f && viewport.y > 0.0f))
        return false;
    const glm::mat4& world = GetWorldMatrix();
    const glm::vec4 clip = viewProjection * glm::vec4(glm::vec3(world[3]), 1.0f);
    // Written as a negated comparison so that a NaN is turned away as well. Everything below may
    // then divide by clip.w.
    if (!(clip.w > 0.0f))
        return false;

    float opacity = 1.0f;
    // Zero, the initial value, sets no limit. With a distance of 80, a depth of 70 is still fully
    // opaque, 75 gives 8 - 7.5 = 0.5, and 80 hides the callout.
    const float distance = m_visibilityDistance.GetValue();
    if (distance > 0.0f) {
        if (clip.w >= distance)
            return false;
        // Full up to 7/8 of the distance, then fading out.
        opacity = std::min(1.0f, 8.0f - 8.0f * clip.w / distance);
    }
    // At 180, the largest value allowed, no direction can be turned too far, so the test is
    // skipped.
    const float angle = m_visibilityAngle.GetValue();
    if (angle < 180.0f) {
        const glm::vec3 facing = glm::normalize(glm::vec3(world[0]));
        const glm::mat4& v = view.viewMatrix;
        // The third row of the view matrix, taken across glm's columns, is the axis pointing from
        // the scene back to the viewer. It is the same for every callout in the view, wherever its
        // anchor lies.
        const glm::vec3 backward(v[0][2], v[1][2], v[2][2]);
        // Rounding may push the product of unit vectors past 1, where acos gives NaN.
        const float cosine = std::clamp(glm::dot(facing, backward), -1.0f, 1.0f);
        // With a limit of 90 degrees, a theta of 60 gives 3 - 2 = 1, 75 gives 0.5 and 90 gives 0.
        const float theta = std::acos(cosine) * DegreesPerRadian;
        // Full up to 2/3 of the angle, then fading out.
        opacity *= std::clamp(3.0f - 3.0f * theta / angle, 0.0f, 1.0f);
    }
    // A visibility angle of 0 ends here for every direction: the division gives infinity, clamped
    // to 0, or NaN when theta is 0 too, and the negated comparison rejects both.
    if (!(opacity > 0.0f))
        return false;

    m_screenRect.opacity = opacity;
    m_screenRect.depth = clip.w;
    m_screenRect.viewportSize = viewport;
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    const glm::vec2 size = GetContentSize();
    const glm::vec2 offset = m_offset.GetValue();
    const glm::vec2 anchor = m_anchor.GetValue();
    if (m_fixedSize.GetValue()) {
        // Clip space is 2 units across, so a half extent of 64 over a 640 pixel viewport is 0.1,
        // which makes the label 64 pixels wide.
        const glm::vec2 half = size / viewport;
        // The offset is in pixels, hence the factor 2. An anchor component of 1 puts the label's
        // right or top edge at the offset point, -1 its left or bottom edge, and 0 centres it
        // there.
        glm::vec2 centre = glm::vec2(ndc) + 2.0f * offset / viewport - half * anchor;
        // The label's left and bottom edges on whole pixels, so its texels meet the screen's one to one.
        for (int axis = 0; axis < 2; ++axis) {
            // Clip space is turned into pixels, rounded and turned back. With a viewport side of
            // 640, a half extent of 0.1 and a centre of 0.101, the edge lies at 320.32, rounds to
            // 320 and moves the centre to 0.1.
            const float edge = std::round(((centre[axis] - half[axis]) * 0.5f + 0.5f) * viewport[axis]);
            centre[axis] = edge / viewport[axis] * 2.0f - 1.0f + half[axis];
        }
        m_screenRect.halfExtents = half;
        // A fixed-size label takes z 1, while a world-sized one keeps the anchor's own z.
        m_screenRect.centre = glm::vec3(centre, 1.0f);
    } else {
        const glm::mat4& projection = view.projectionMatrix;
        // Dividing by the anchor's clip.w sizes the whole label at that one depth, so it stays a
        // screen-aligned rectangle. A size of 1 with a projection factor of 1.5 at depth 10 gives
        // a half extent of 0.15.
        const glm::vec2 half = glm::vec2(projection[0][0] * size.x, projection[1][1] * size.y) / clip.w;
        m_screenRect.halfExtents = half;
        m_screenRect.centre = glm::vec3(glm::vec2(ndc) + 2.0f * offset / clip.w - half * anchor, ndc.z);
    }
    return true;
}

void CalloutNode::Draw(QOpenGLExtraFunctions* gl)
{
    // Programs belong to the renderer whose queue this is; once it is gone they are too.
    if (!m_pLabelProgram || m_renderContext.IsGone())
        return;
    // The label's fan runs clockwise on screen, which culling with GL's default front face would
    // drop.
    SetFaceCullingEnabled(gl, false);
    const glm::mat4 matrix = GetScreenMatrix();
    const float opacity = m_screenRect.opacity;
    CalloutStyleImpl* style = GetCurrentStyle();
    // The label program was checked above, but the leader's program and buffer can be missing on
    // their own. The positions are checked too because an old buffer keeps its name after the
    // leader has gone.
    if (!m_leaderPositions.empty() && style && m_pLeaderProgram && m_leaderBuffer.GetName()) {
        m_leaderBuffer.BindVertices(gl);
        const glm::vec3 line = glm::vec3(style->GetLineColorParameter()->GetValue());
        if (m_pLeaderProgram->BeginSimple(matrix, m_leaderTexture.GetMaterialTexture(),
                                          glm::vec4(line * opacity, opacity))) {
            // The attributes refer to the buffer bound at this moment, so the binding has to come
            // first.
            m_pLeaderProgram->SetSimpleAttributes(VertexStride);
            DrawTriangleFan(gl, 6);
            m_pLeaderProgram->End();
        }
    }
    // Drawn after the leader, so that the label covers the leader's end, which reaches a little
    // way inside its edge.
    if (m_labelBuffer.GetName()) {
        m_labelBuffer.BindVertices(gl);
        // Painted text brings its own colours, so it is only faded; a picture is also tinted by
        // the colour of the image parameter.
        glm::vec4 color(opacity);
        if (!IsText())
            color = glm::vec4(glm::vec3(m_image.GetValue()) * opacity, opacity);
        if (m_pLabelProgram->BeginSimple(matrix, GetContentTexture().GetMaterialTexture(), color)) {
            m_pLabelProgram->SetSimpleAttributes(VertexStride);
            DrawTriangleFan(gl, 4);
            m_pLabelProgram->End();
        }
    }
    GlBuffer::UnbindVertices(gl);
    // Culling is switched on whatever its state was before this call.
    SetFaceCullingEnabled(gl, true);
}

bool CalloutNode::HitTest(const glm::vec2& point) const
{
    return IsVisibleInTree() && m_screenRect.opacity > 0.0f &&
           std::abs(point.x - m_screenRect.centre.x) <= m_screenRect.halfExtents.x &&
           std::abs(point.y - m_screenRect.centre.y) <= m_screenRect.halfExtents.y;
}

glm::vec2 CalloutNode::GetContentSize() const
{
    // Stands in for a picture that is inactive or has no source image, so the callout still has a
    // size to draw and to hit.
    glm::vec2 base(64.0f);
    if (IsText()) {
        base = m_labelSize;
    } else {
        const auto* picture = static_cast<const TextureImpl*>(m_image.GetTexture());
        const std::shared_ptr<IImage>& image = picture->GetSourceImage();
        if (picture->IsActive() && image)
            base = glm::vec2(float(image->GetWidth()), float(image->GetHeight()));
    }
    // A 128 x 64 picture becomes 2 x 1 here, and with a scale of 0.5 the result is 1 x 0.5.
    if (!m_fixedSize.GetValue())
        base /= 64.0f;
    return base * m_scale.GetValue();
}

glm::mat4 CalloutNode::GetScreenMatrix() const
{
    glm::vec2 scale(0.0f);
    if (m_fixedSize.GetValue()) {
        // The vertices already carry the size, so only the viewport is divided out: a corner at 64
        // in a 640 pixel viewport lands 0.1 from the centre, matching halfExtents. Until a view
        // has been computed the viewport is 0, and the label collapses to a point instead of
        // dividing by zero.
        const glm::vec2 viewport = m_screenRect.viewportSize;
        scale = glm::vec2(viewport.x > 0.0f ? 1.0f / viewport.x : 0.0f, viewport.y > 0.0f ? 1.0f / viewport.y : 0.0f);
    } else {
        // A world-sized label is drawn over exactly the rectangle that hit testing and picking use.
        const glm::vec2 size = GetContentSize();
        scale = glm::vec2(size.x > 0.0f ? m_screenRect.halfExtents.x / size.x : 0.0f,
                          size.y > 0.0f ? m_screenRect.halfExtents.y / size.y : 0.0f);
    }
    glm::mat4 matrix(1.0f);
    matrix[0][0] = scale.x;
    matrix[1][1] = scale.y;
    // Flattens all vertices onto the centre's z. As the last column has w 1, no perspective
    // division is applied a second time.
    matrix[2][2] = 0.0f;
    matrix[3] = glm::vec4(m_screenRect.centre, 1.0f);
    return matrix;
}

CalloutStyleImpl* CalloutNode::GetCurrentStyle() const
{
    if (m_sCurrentStyleId.isEmpty())
        return nullptr;
    // The Default style is never listed, and a style that left the list reads as the Default style until the
    // list signal repaints the label.
    const CalloutStyleManager& styles = GetScene()->GetCalloutStyleManagerImpl();
    // An id that is not listed gives the index -1, which GetStyleImpl answers with the Default
    // style.
    return styles.GetStyleImpl(styles.IndexOfGuid(m_sCurrentStyleId));
}

void CalloutNode::onStyleChanged(ICalloutStyle* style)
{
    RunStyleFollowUp(QStringLiteral("Callout %1").arg(GetId()), [this, style] {
        emit m_style.changed();
        // Compared, never followed: a queued signal may outlive the style.
        if (style && style == GetCurrentStyle())
            OnParameterChanged(ParameterIds::CalloutStyleChoice);
    });
}

void CalloutNode::onStylesListChanged(ICalloutStyle*)
{
    RunStyleFollowUp(QStringLiteral("Callout %1").arg(GetId()), [this] {
        emit m_style.changed();
        // If the chosen style was removed, the choice now reads as Default, whose id differs from
        // the stored one, and the label is repainted. Adding some other style leaves the ids
        // equal, so only the choice's own signal goes out.
        const QString chosen = IsText() ? m_style.GetStyle()->GetGuid() : QString();
        if (chosen != m_sCurrentStyleId)
            OnParameterChanged(ParameterIds::CalloutStyleChoice);
    });
}

bool CalloutNode::IsText() const
{
    return m_type.GetValue() == CalloutTypeText;
}

void CalloutNode::UpdateParameterVisibility()
{
    const bool text = IsText();
    m_text.SetVisible(text);
    m_style.SetVisible(text);
    m_image.SetVisible(!text);
    UpdateActionParameterVisibility();
}

void CalloutNode::SelectCurrentStyle()
{
    m_sCurrentStyleId = IsText() ? m_style.GetStyle()->GetGuid() : QString();
}

void CalloutNode::UpdateTextImage()
{
    const CalloutStyleImpl* style = GetCurrentStyle();
    // The style can be null for a text callout too, as long as SelectCurrentStyle has not yet
    // stored an id.
    if (!IsText() || !style)
        return;
    IApplicationContext* application = GetScene()->GetApplicationContext();
    RenderCalloutText(&m_labelTexture, m_labelSize, m_text.GetValue(), style,
                      application ? application->GetImageManager() : nullptr);
}

void CalloutNode::UpdateLeaderTexture()
{
    CalloutStyleImpl* style = GetCurrentStyle();
    // The previous texture is left in place, which does no harm: SetRenderContext and
    // BuildGeometry test the same flag.
    if (!style || !(style->GetFlags() & CalloutStyleImpl::FlagLeaderLine))
        return;
    IApplicationContext* application = GetScene()->GetApplicationContext();
    IImageManager* images = application ? application->GetImageManager() : nullptr;
    if (!images)
        return;
    // Across the band: two clear texels, the opaque core of twice the line width (half-pixel units), two clear
    // texels; the clear ones soften the edges.
    const float core = 2.0f * style->GetLineWidthParameter()->GetValue();
    // A line width of 30 gives a core of 60 and asks for at least 62 texels, so 64 are made.
    const int count = PowerOfTwoAtLeast(int(core + 2.0f), 64);
    std::vector<uint8_t> texels(size_t(count) * 4, 0);
    // For that width the opaque texels are 2 to 61, with two clear ones on either side. The upper
    // bound keeps the fill inside the image when the core is wider than it.
    const int opaqueEnd = std::min(count, 2 + int(core));
    std::fill(texels.begin() + 2 * 4, texels.begin() + std::max(2, opaqueEnd) * 4, uint8_t(255));
    // One texel along the line is enough, because the leader looks the same over its whole length.
    m_leaderTexture.SetImage(images->CreateImageFromData(1, count, texels.data(), IImage::RGBA, IImage::Byte));
    // The share of the texture that the core and its four clear texels take up; for a width of 30
    // it is 64 / 64 = 1, with an offset of 0.
    const float covered = (core + 4.0f) / float(count);
    m_leaderTexture.GetRepeatParameter()->SetValueNoUndo(glm::vec2(1.0f, covered));
    m_leaderTexture.GetOffsetParameter()->SetValueNoUndo(glm::vec2(0.0f, (1.0f - covered) * 0.5f));
    // Called once, after both values are set, so that repeat and offset are taken up together.
    m_leaderTexture.OnParameterChanged(ParameterIds::TextureRepeat);
}

void CalloutNode::BuildGeometry(RenderContext* context)
{
    const glm::vec2 size = GetContentSize();
    const float a = size.x;
    const float b = size.y;
    // The CPU copies are rebuilt with or without a context, since the exporters read them and the
    // uploads below are made from them.
    m_labelPositions = {{glm::vec3(-a, b, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)},
                        {glm::vec3(a, b, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)},
                        {glm::vec3(a, -b, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)},
                        {glm::vec3(-a, -b, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)}};
    m_labelTexCoords = {glm::vec2(0.0f, 1.0f), glm::vec2(1.0f, 1.0f), glm::vec2(1.0f, 0.0f), glm::vec2(0.0f, 0.0f)};
    if (context)
        UploadVertices(context, m_labelBuffer, m_labelPositions, m_labelTexCoords);

    // BuildCalloutLeader appends, so without clearing, each rebuild would add another six
    // vertices. An empty list is also what tells Draw that there is no leader.
    m_leaderPositions.clear();
    m_leaderTexCoords.clear();
    CalloutStyleImpl* style = GetCurrentStyle();
    if (style && style->GetFlags() & CalloutStyleImpl::FlagLeaderLine)
        BuildCalloutLeader(size, m_offset.GetValue(), style->GetLineWidthParameter()->GetValue(), m_scale.GetValue(),
                           m_leaderPositions, m_leaderTexCoords);
    if (context && !m_leaderPositions.empty())
        UploadVertices(context, m_leaderBuffer, m_leaderPositions, m_leaderTexCoords);
}

void CalloutNode::AdoptRenderContext(RenderContext* context)
{
    if (!m_renderContext.Adopt(context))
        return;
    // Names made under another context mean nothing in this one, and the programs were its renderer's.
    m_labelBuffer.Release();
    m_leaderBuffer.Release();
    // The stored masks may stay: a null program alone makes SetRenderContext look it up again.
    m_pLabelProgram = nullptr;
    m_pLeaderProgram = nullptr;
}

TextureImpl& CalloutNode::GetContentTexture()
{
    return IsText() ? m_labelTexture : m_image.GetTextureImpl();
}

MaterialProgram* CalloutNode::FindProgram(RenderContext* context, uint64_t mask)
{
    // Without the renderer's cache (a context no renderer made) the callout has no program and Draw returns.
    const std::shared_ptr<MaterialProgramCache> cache = context->GetMaterialProgramCache();
    return cache ? cache->GetProgram(context, mask) : nullptr;
}
