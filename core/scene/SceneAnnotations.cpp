/*
 * Builds callouts, watermarks, decals and notes from a point in the view. Each creator makes its
 * node under a SceneLockGuard, fills it in, releases the guard and hands the node to one
 * CommandCreateNode, so the creation is a single undo step. Until then a unique_ptr owns the node,
 * and an early return gives null and leaves the undo stack alone. Callouts and decals cast a ray
 * and hang on the mesh node it hits, callouts on the root if there is none; watermarks and notes
 * are placed on the viewport and hang on the root.
 */
#include "scene/Scene.h"

#include "materials/textures/TextureImpl.h"
#include "scene/Geometry.h"
#include "scene/GeometryDataTransfer.h"
#include "scene/commands/SceneCommands.h"
#include "scene/annotations/AnnotationPlacement.h"
#include "scene/annotations/DecalNode.h"
#include "scene/annotations/ImageNode.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/callouts/NoteNode.h"
#include "scene/parameters/FileNameParameterImpl.h"
#include "scene/parameters/SceneLockGuard.h"

#include "geometry/GeometryData.h"

#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IEnumParameter.h"
#include "IImage.h"
#include "IImageManager.h"
#include "IIntegerParameter.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IScalarParameter.h"
#include "IVec2Parameter.h"
#include "ParameterIds.h"

#include <QFileInfo>

#include <memory>

namespace {

constexpr float SurfaceVisibilityAngle = 70.0f;
constexpr float OpenVisibilityAngle = 180.0f;
constexpr float WatermarkScalePercent = 25.0f;

// The node Scene::CreateNode made, as the kind asked for; null (the node freed) when it is another kind.
template <typename T>
std::unique_ptr<T> TakeNodeAs(Node* node)
{
    // Owned from the start, so a node of another kind is deleted on return. A null node fails the
    // cast as well and gives null.
    std::unique_ptr<Node> made(node);
    if (!qobject_cast<T*>(made.get()))
        return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(made.release()));
}

// Keeps a node attached to a parent for the building that needs its frame, and takes it out again on every path.
class TemporaryChild
{
public:
    TemporaryChild(Node& parent, Node& child) : m_parent(parent), m_child(child) { m_parent.AddChild(&m_child, false); }
    ~TemporaryChild() { m_parent.RemoveChild(&m_child, false); }
    // A copy would take the child out of the parent a second time.
    TemporaryChild(const TemporaryChild&) = delete;
    TemporaryChild& operator=(const TemporaryChild&) = delete;

private:
    Node& m_parent;
    Node& m_child;
};

} // namespace

ICalloutNode* Scene::CreateCallout(float x, float y, const glm::vec2& offset, int calloutType)
{
    sRayHit ray;
    MakeViewportRay(ray, x, y);
    const glm::vec3 origin(ray.rayHit.ray.org_x, ray.rayHit.ray.org_y, ray.rayHit.ray.org_z);
    const glm::vec3 direction(ray.rayHit.ray.dir_x, ray.rayHit.ray.dir_y, ray.rayHit.ray.dir_z);

    // These values stand when no mesh is hit: the callout hangs on the root, at the camera's
    // distance along the ray, turned by the camera's pitch and yaw.
    Node* parent = &m_root;
    float distance = m_camera.GetDistanceParameter()->GetValue();
    glm::vec3 rotation(0.0f, m_camera.GetPitchParameter()->GetValue(), m_camera.GetYawParameter()->GetValue());
    float visibilityAngle = OpenVisibilityAngle;
    if (IntersectRay(ray) && ray.hitMeshNode && ray.hitGeometry) {
        parent = ray.hitMeshNode;
        // Embree leaves the hit distance in tfar, measured in lengths of the direction: origin (0,
        // 0, 10), direction (0, 0, -1) and tfar 4 put the anchor at (0, 0, 6).
        distance = ray.rayHit.ray.tfar;
        // The normal is in world space already: only its turn into the parent's axes remains.
        const glm::vec3 normal =
            ray.hitGeometry->GetInterpolatedNormal(int(ray.rayHit.hit.primID), ray.rayHit.hit.u, ray.rayHit.hit.v);
        rotation = RotationFacingNormal(NormalInNodeAxes(parent->GetWorldMatrix(), normal));
        visibilityAngle = SurfaceVisibilityAngle;
    }

    SceneLockGuard lock(this, SceneModificationStructure);
    std::unique_ptr<CalloutNode> callout =
        TakeNodeAs<CalloutNode>(CreateNode(QStringLiteral("Callout"), SceneElementCalloutNode, true));
    if (!callout)
        return nullptr;
    const glm::vec3 anchor = origin + distance * direction;
    // The anchor is a world point, but the transform is relative to the parent; w = 1 lets the
    // translation count. Under an unrotated, unscaled parent at (5, 0, 0), the world point (7, 0,
    // 0) becomes (2, 0, 0).
    callout->SetTransform(glm::vec3(parent->GetInverseWorldMatrix() * glm::vec4(anchor, 1.0f)), rotation,
                          glm::vec3(1.0f));
    // The view looks along negative z, so the sign is turned to get a positive depth in front of
    // the camera. A view z of -4 gives depth 4 and a visibility distance of 12.
    const float depth = -(m_camera.GetViewMatrix() * glm::vec4(anchor, 1.0f)).z;
    callout->GetVisibilityAngleParameter()->SetValueNoUndo(visibilityAngle);
    callout->GetVisibilityDistanceParameter()->SetValueNoUndo(3.0f * depth);
    callout->GetOffsetParameter()->SetValueNoUndo(offset);
    callout->GetCalloutTypeParameter()->SetValueNoUndo(calloutType);
    callout->OnParameterChanged(ParameterIds::CalloutType);
    lock.Release();

    // Kept for the result, because release() empties the unique_ptr. The push runs the command at
    // once, and the guard has been released by then.
    CalloutNode* created = callout.get();
    m_undoStack.push(new CommandCreateNode(this, callout.release(), parent));
    return created;
}

IImageNode* Scene::CreateWatermark(int x, int y, const QSize& viewSize, const QString& fileName)
{
    // A watermark needs its picture, whose size enters the position, so a missing context, manager
    // or image ends the call before anything is made.
    IImageManager* images = m_pApplicationContext ? m_pApplicationContext->GetImageManager() : nullptr;
    const std::shared_ptr<IImage> picture = images ? images->GetImage(fileName, false) : nullptr;
    if (!picture)
        return nullptr;

    SceneLockGuard lock(this, SceneModificationStructure);
    std::unique_ptr<ImageNode> image = TakeNodeAs<ImageNode>(
        CreateNode(QStringLiteral("Watermark - ") + QFileInfo(fileName).baseName(), SceneElementImageNode, true));
    if (!image)
        return nullptr;
    TextureImpl& texture = image->GetPictureTexture();
    static_cast<FileNameParameterImpl*>(texture.GetFileNameParameter())->SetValueNoUndo(fileName);
    texture.OnParameterChanged(ParameterIds::TextureFileName);
    IImageNode& facet = *image;
    facet.GetPositionParameter()->SetValueNoUndo(WatermarkPositionPercent(
        x, y, glm::vec2(viewSize.width(), viewSize.height()), m_camera.GetAspectParameter()->GetValue(),
        glm::vec2(picture->GetWidth(), picture->GetHeight())));
    facet.GetScaleParameter()->SetValueNoUndo(WatermarkScalePercent);
    facet.GetResizeWithViewportParameter()->SetValueNoUndo(true);
    lock.Release();

    m_undoStack.push(new CommandCreateNode(this, image.release(), &m_root));
    return &facet;
}

IDecalNode* Scene::CreateDecal(int x, int y, const QSize& viewSize, const QString& fileName)
{
    const glm::vec2 point =
        PixelToViewportPoint(x, y, viewSize.width(), viewSize.height(), m_camera.GetAspectParameter()->GetValue());
    sRayHit ray;
    MakeViewportRay(ray, point.x, point.y);
    const glm::vec3 nearPoint(ray.rayHit.ray.org_x, ray.rayHit.ray.org_y, ray.rayHit.ray.org_z);
    // Computed before IntersectRay, while tfar is still the ray's full reach. Afterwards tfar
    // holds the hit distance, and the far point would lie on the surface instead of beyond it.
    const glm::vec3 farPoint =
        nearPoint + ray.rayHit.ray.tfar * glm::vec3(ray.rayHit.ray.dir_x, ray.rayHit.ray.dir_y, ray.rayHit.ray.dir_z);
    // A decal needs a surface to lie on, so a miss gives null, where CreateCallout falls back to
    // the root.
    if (!IntersectRay(ray) || !ray.hitMeshNode)
        return nullptr;
    MeshNode* target = ray.hitMeshNode;

    SceneLockGuard lock(this, SceneModificationStructure);
    IImageManager* images = m_pApplicationContext ? m_pApplicationContext->GetImageManager() : nullptr;
    // Unlike in CreateWatermark, a missing picture does not end the call: DecalPictureSize is
    // given null and still supplies a size.
    const std::shared_ptr<IImage> picture = images ? images->GetImage(fileName, false) : nullptr;
    const glm::vec2 size = DecalPictureSize(picture.get());
    const float levelOfDetail =
        DecalLevelOfDetail(size, LargestWorldExtent(target->GetBoundingBox(), target->GetWorldMatrix()));
    const float offset = DecalOffset(m_camera.GetFarZParameter()->GetValue());
    sGeometryData surfaces[2];
    glm::vec3 hitPoint(0.0f);
    glm::vec3 hitNormal(0.0f);
    // Fills both surfaces, the hit point and the normal. It runs before the node and the material
    // are made, so a failure here leaves neither behind.
    if (!DecalNode::BuildDecalMesh(surfaces, hitPoint, hitNormal, target, nearPoint, farPoint, offset, size, 0.0f,
                                   levelOfDetail))
        return nullptr;

    const QString name = QStringLiteral("Decal - ") + QFileInfo(fileName).baseName();
    std::unique_ptr<DecalNode> decal = TakeNodeAs<DecalNode>(CreateNode(name, SceneElementDecalNode, true));
    if (!decal)
        return nullptr;
    {
        // Attached while built, so that its anchor and normal are kept in the target's frame.
        const TemporaryChild attached(*target, *decal);
        decal->GetOffsetParameter()->SetValueNoUndo(offset);
        decal->GetLevelOfDetailParameter()->SetValueNoUndo(levelOfDetail);
        // One above the target's priority, so 2 on the target gives 3 and the two do not tie.
        decal->GetRenderingPriorityParameter()->SetValueNoUndo(target->GetRenderingPriorityParameter()->GetValue() + 1);
        decal->SetWorldPosition(hitPoint);
        decal->SetWorldDirection(hitNormal);

        IMaterial* material =
            AddMaterialFromProperties(m_pMaterialManager.get(), name, {{QStringLiteral("diffuse_texture"), fileName}});
        if (material) {
            material->GetDoubleSidedParameter()->SetValueNoUndo(false);
            // The picture's alpha cuts the decal's outline.
            if (IMaterialLayer* layer = material->GetLayer(0))
                layer->GetDiffuseAlphaLayerMaskParameter()->SetValueNoUndo(true);
            NotifyMaterialListChanged(m_pMaterialManager.get());
        }
        for (const sGeometryData& surface : surfaces)
            ApplyGeometryData(surface, static_cast<Geometry*>(decal->AddGeometry(material)));
        target->UpdateBoundingBoxes();
    }
    // The closing brace above has already taken the decal out of the target. Attaching it for good
    // is left to the command, which gets the target as parent.
    lock.Release();

    DecalNode* created = decal.get();
    m_undoStack.push(new CommandCreateNode(this, decal.release(), target));
    return created;
}

// Places the note from the pixel, the view size and the camera's aspect alone; no ray is cast, so
// it does not matter what lies under the point.
INoteNode* Scene::CreateNote(int x, int y, const QSize& viewSize)
{
    SceneLockGuard lock(this, SceneModificationStructure);
    std::unique_ptr<NoteNode> note =
        TakeNodeAs<NoteNode>(CreateNode(QStringLiteral("Note"), SceneElementNoteNode, true));
    if (!note)
        return nullptr;
    INoteNode& facet = *note;
    facet.GetPositionParameter()->SetValueNoUndo(NotePositionPercent(
        x, y, glm::vec2(viewSize.width(), viewSize.height()), m_camera.GetAspectParameter()->GetValue()));
    // Takes the style and paints the note.
    note->OnParameterChanged(ParameterIds::NoteStyle);
    lock.Release();

    m_undoStack.push(new CommandCreateNode(this, note.release(), &m_root));
    return &facet;
}
