/*
 * Turns the scene's nodes into nested maps by recursion from the root. A node first gets the
 * common keys, then the function for its kind adds or replaces keys and returns flag bits, and its
 * children follow in order. The session is the shared state: the walk adds materials, flat
 * materials and geometry blocks to it, so lists read from these sets must be made after the walk.
 * A child that is hidden and that no snapshot shows is dropped with its whole subtree.
 */
#include "export/web/WebNodeTree.h"

#include "export/web/WebExportSession.h"
#include "export/web/WebMaterials.h"
#include "export/web/WebSkeleton.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"
#include "scene/animation/Skeleton.h"
#include "scene/annotations/ImageNode.h"
#include "scene/annotations/TapActionNode.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/NoteNode.h"
#include "scene/snapshots/SnapshotImpl.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IDecalNode.h"
#include "IEnumParameter.h"
#include "IImageNode.h"
#include "IIntegerParameter.h"
#include "IMaterial.h"
#include "INoteNode.h"
#include "IScalarParameter.h"
#include "ISkeleton.h"
#include "ISnapshotManager.h"
#include "IStringParameter.h"
#include "IVec2Parameter.h"
#include "IVec3Parameter.h"
#include "Loggers.h"

#include <optional>

namespace {

constexpr double DegreesToRadians = 0.017453292;

// Bits of a node's "f" key. ExportNode sets the first two for any kind of node, the others come
// from the callout, picture and note functions: a visible callout of fixed size has 1 + 16 + 32 =
// 49.
enum eWebNodeFlag
{
    NodeVisible = 1,
    NodeMirrored = 2,
    NodeOnScreen = 4,
    NodeResizesWithViewport = 8,
    NodeCallout = 16,
    NodeFixedSize = 32,
    NodeSentToBack = 64,
};

// Zero is left out, so an object without "z" has priority 0; negative priorities are written.
void InsertPriority(QVariantMap& object, int priority)
{
    if (priority != 0)
        object.insert(QStringLiteral("z"), priority);
}

// A screen element's place: percent of the view to (-1, 1) clip coordinates, y up.
QVariantList ScreenPosition(const glm::vec2& percent)
{
    // The factor 0.02 maps 0..100 onto a span of 2: (50, 50) becomes (0, 0), and (0, 0) the upper
    // left corner (-1, 1). Values outside 0..100 are not clamped.
    return WebVectorValues(glm::vec3(percent.x * 0.02f - 1.0f, 1.0f - percent.y * 0.02f, 0.0f));
}

// A type outside 1 to 3 leaves the object as it was. An empty URL is still written, whereas an
// unset snapshot or material writes no key.
void ExportTapAction(TapActionNode& node, QVariantMap& object)
{
    switch (node.GetActionTypeParameter()->GetValue()) {
    case 1: {
        const int snapshot = node.GetSnapshotParameter()->GetValue();
        // The parameter counts snapshots from 1 and uses 0 for none, the description counts from
        // 0: choice 3 is written as 2.
        if (snapshot > 0)
            object.insert(QStringLiteral("snapshot"), snapshot - 1);
        break;
    }
    case 2: {
        object.insert(QStringLiteral("url"), node.GetUrlParameter()->GetValue());
        const QString target = node.GetLinkTargetParameter()->GetValue().trimmed();
        if (!target.isEmpty())
            object.insert(QStringLiteral("lt"), target);
        break;
    }
    case 3: {
        IEnumParameter* material = node.GetMaterialParameter();
        if (material->GetValue() > 0) {
            object.insert(QStringLiteral("material"), material->GetItemText(material->GetValue()));
            object.insert(QStringLiteral("texture"), node.GetTextureSlotParameter()->GetValue());
        }
        break;
    }
    default:
        break;
    }
}

// The picture and note quad: (-h, -h) to (h, h), the picture's padding to powers of two cropped off.
QVariantMap ExportQuad(WebExportSession& session, TextureImpl& texture, const glm::vec2& halfSize)
{
    // The used part of the texture lies at the left and the top, with v = 1 at the top: crop right
    // 0.6 and crop bottom 0.75 give u from 0 to 0.6 and v from 0.25 to 1.
    const glm::vec2 uv0(0.0f, 1.0f - texture.GetCropBottomParameter()->GetValue());
    const glm::vec2 uv1(texture.GetCropRightParameter()->GetValue(), 1.0f);
    QVariantMap quad = session.geometry.ExportQuad(session.scene.CreateUniqueId(), -halfSize, halfSize, uv0, uv1);
    quad.insert(QStringLiteral("material"), session.AddFlatMaterial(&texture, glm::vec3(1.0f)));
    return quad;
}

// The label is the first entry of "geometries"; the leader line follows only when it has points.
// Returns the callout's flag bits for ExportNode to merge.
int ExportCallout(WebExportSession& session, CalloutNode& callout, QVariantMap& object)
{
    InsertPriority(object, callout.GetRenderingPriorityParameter()->GetValue());
    object.insert(QStringLiteral("so"), WebVectorValues(callout.GetOffsetParameter()->GetValue() * 2.0f));
    object.insert(QStringLiteral("sa"), WebVectorValues(callout.GetAnchorParameter()->GetValue()));
    object.insert(QStringLiteral("ss"), WebVectorValues(callout.GetContentSize()));
    // From 180 degrees on there is no angle limit and the key is left out; 90 is written as about
    // 1.5708.
    const float angle = callout.GetVisibilityAngleParameter()->GetValue();
    if (angle < 180.0f)
        object.insert(QStringLiteral("va"), double(angle) * DegreesToRadians);
    const float distance = callout.GetVisibilityDistanceParameter()->GetValue();
    if (distance > 0.0f)
        object.insert(QStringLiteral("vd"), double(distance));

    QString labelKey;
    // Type 1 takes the callout's own label texture with white; every other type takes the image
    // parameter's texture and colour.
    if (callout.GetCalloutTypeParameter()->GetValue() == 1) {
        labelKey = session.AddFlatMaterial(&callout.GetLabelTexture(), glm::vec3(1.0f));
    } else {
        IColorParameter* image = callout.GetImageParameter();
        labelKey = session.AddFlatMaterial(image->GetTexture(), glm::vec3(image->GetValue()));
    }
    QVariantList geometries;
    geometries.append(QVariantMap{{QStringLiteral("material"), labelKey},
                                  {QStringLiteral("data"), session.geometry.ExportFlatPart(callout.GetLabelPositions(),
                                                                                           callout.GetLabelTexCoords(),
                                                                                           WebLabelIndices(), true)}});
    if (!callout.GetLeaderPositions().empty()) {
        CalloutStyleImpl* style = callout.GetCurrentStyle();
        const glm::vec3 lineColor = style ? glm::vec3(style->GetLineColorParameter()->GetValue()) : glm::vec3(1.0f);
        geometries.append(
            QVariantMap{{QStringLiteral("material"), session.AddFlatMaterial(&callout.GetLeaderTexture(), lineColor)},
                        {QStringLiteral("data"),
                         session.geometry.ExportFlatPart(callout.GetLeaderPositions(), callout.GetLeaderTexCoords(),
                                                         WebLeaderIndices(), false)},
                        {QStringLiteral("id"), session.scene.CreateUniqueId()}});
    }
    object.insert(QStringLiteral("geometries"), geometries);
    ExportTapAction(callout, object);
    return callout.GetFixedSizeParameter()->GetValue() ? NodeCallout | NodeFixedSize : NodeCallout;
}

// Replaces the "p", "r" and "s" that ExportNode wrote before, since a picture is placed on the
// screen and not in the scene; QVariantMap::insert overwrites an existing key.
int ExportImageNode(WebExportSession& session, ImageNode& picture, QVariantMap& object)
{
    object.insert(QStringLiteral("p"),
                  ScreenPosition(static_cast<IImageNode&>(picture).GetPositionParameter()->GetValue()));
    object.insert(QStringLiteral("r"), WebVectorValues(glm::vec3(0.0f, 0.0f, picture.GetAngleParameter()->GetValue())));
    const float k = static_cast<IImageNode&>(picture).GetScaleParameter()->GetValue() * 0.01f;
    object.insert(QStringLiteral("s"), WebVectorValues(glm::vec3(k)));
    InsertPriority(object, picture.GetRenderingPriorityParameter()->GetValue());
    const bool resizes = picture.GetResizeWithViewportParameter()->GetValue();
    if (const std::shared_ptr<IImage>& source = picture.GetPictureTexture().GetSourceImage()) {
        const glm::vec2 size(float(source->GetWidth()), float(source->GetHeight()));
        object.insert(QStringLiteral("w"), double(size.x));
        object.insert(QStringLiteral("h"), double(size.y));
        // The pixel size serves as the half size, so a 200 x 100 picture spans (-200, -100) to
        // (200, 100). One that resizes with the viewport spans -1 to 1 instead, while "w" and "h"
        // keep the pixels.
        object.insert(QStringLiteral("geometries"),
                      QVariantList{ExportQuad(session, picture.GetPictureTexture(), resizes ? glm::vec2(1.0f) : size)});
    }
    ExportTapAction(picture, object);
    return NodeOnScreen | (resizes ? NodeResizesWithViewport : 0) |
           (picture.GetSendToBackParameter()->GetValue() ? NodeSentToBack : 0);
}

// Overwrites the common transform as ExportImageNode does, with a fixed rotation of zero and scale
// of one. Without a picture the note keeps its place and tap action but has no size or quad.
int ExportNoteNode(WebExportSession& session, NoteNode& note, QVariantMap& object)
{
    object.insert(QStringLiteral("p"),
                  ScreenPosition(static_cast<INoteNode&>(note).GetPositionParameter()->GetValue()));
    object.insert(QStringLiteral("r"), WebVectorValues(glm::vec3(0.0f)));
    object.insert(QStringLiteral("s"), WebVectorValues(glm::vec3(1.0f)));
    InsertPriority(object, note.GetRenderingPriorityParameter()->GetValue());
    if (note.HasPicture()) {
        const glm::vec2 size = note.GetContentSize();
        object.insert(QStringLiteral("w"), double(size.x));
        object.insert(QStringLiteral("h"), double(size.y));
        object.insert(QStringLiteral("geometries"), QVariantList{ExportQuad(session, note.GetTexture(), size)});
    }
    ExportTapAction(note, object);
    return NodeOnScreen;
}

// One geometry object per counted geometry (a single-sided decal counts its first only); both material sets
// receive each geometry's material.
void ExportMeshNode(WebExportSession& session, MeshNode& node, QVariantMap& object)
{
    const size_t count = node.GetGeometryCount();
    if (count == 0)
        return;
    InsertPriority(object, node.GetRenderingPriorityParameter()->GetValue());
    // Both the export's and the node's choice must be on.
    const bool writeLightmap = session.exportLightmap && node.GetUsesLightmapParameter()->GetValue();
    QVariantList geometries;
    for (size_t index = 0; index < count; ++index) {
        Geometry* geometry = node.GetGeometryImpl(index);
        if (!geometry)
            continue;
        QString materialKey;
        // Adding the material to the sets gives the key written below a definition to point to. A
        // geometry without a material gets an empty key.
        if (IMaterial* material = geometry->GetMaterial()) {
            session.materials.AddBoth(material);
            materialKey = GetMaterialKey(*material);
        }
        sWebChunkOptions options;
        options.writeLightmap = writeLightmap;
        ISkeleton* skeleton = geometry->GetSkeleton();
        if (skeleton)
            options.skeletonName = skeleton->GetName();
        const sWebGeometryObject result = session.geometry.ExportGeometry(
            geometry->GetId(), materialKey, geometry->GetBoundingBox(), geometry->GetDrawChunks(), options);
        // Geometries may share a skeleton: skinWarnings keeps the names already reported, so a
        // name is logged once in a session.
        if (result.skinLeftOut && skeleton && !session.skinWarnings.contains(skeleton->GetName())) {
            session.skinWarnings.insert(skeleton->GetName());
            LogWarning() << WebSkinLeftOutWarning(skeleton->GetName());
        }
        geometries.append(result.object);
    }
    const sBoundingBox& box = node.GetBoundingBox();
    // A box with min above max on some axis fails here, and so does one with a NaN; a flat box
    // with min equal to max passes. "bb" and "geometries" are then written together or not at all.
    const bool validBox = box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z;
    if (geometries.isEmpty() || !validBox)
        return;
    object.insert(QStringLiteral("bb"), WebVectorValues(box.min) + WebVectorValues(box.max));
    object.insert(QStringLiteral("geometries"), geometries);
}

// The kind's function must run after the transform keys, which it may replace, and before "f", to
// which it adds bits. isRoot changes the id only.
QVariantMap ExportNode(WebExportSession& session, Node& node, bool isRoot)
{
    QVariantMap object;
    object.insert(QStringLiteral("name"), node.GetNameParameter()->GetValue());
    object.insert(QStringLiteral("metadata"), node.GetMetadata());
    object.insert(QStringLiteral("p"), WebVectorValues(node.GetPositionParameter()->GetValue()));
    object.insert(QStringLiteral("r"), WebVectorValues(node.GetRotationParameter()->GetValue()));
    object.insert(QStringLiteral("s"), WebVectorValues(node.GetScaleParameter()->GetValue()));
    const QVariantMap tracks = node.AnimationTracksToVariantMap(session.scene.GetAnimationManager(), false);
    if (!tracks.isEmpty())
        object.insert(QStringLiteral("anims"), tracks);

    int flags = node.GetVisibilityParameter()->GetValue() ? NodeVisible : 0;
    // The world matrix takes the ancestors' scales into account. An odd number of negative scales
    // turns the determinant negative: (-1, 1, 1) sets the flag, (-1, -1, 1) does not.
    if (glm::determinant(glm::mat3(node.GetWorldMatrix())) < 0.0f)
        flags |= NodeMirrored;
    switch (node.GetType()) {
    // Decals go through the mesh path. A node whose class does not match its type keeps just the
    // common keys.
    case SceneElementMeshNode:
    case SceneElementDecalNode:
        if (auto* mesh = dynamic_cast<MeshNode*>(&node))
            ExportMeshNode(session, *mesh, object);
        break;
    case SceneElementCalloutNode:
        if (auto* callout = dynamic_cast<CalloutNode*>(&node))
            flags |= ExportCallout(session, *callout, object);
        break;
    case SceneElementImageNode:
        if (auto* picture = dynamic_cast<ImageNode*>(&node))
            flags |= ExportImageNode(session, *picture, object);
        break;
    case SceneElementNoteNode:
        if (auto* note = dynamic_cast<NoteNode*>(&node))
            flags |= ExportNoteNode(session, *note, object);
        break;
    default:
        break;
    }
    object.insert(QStringLiteral("f"), flags);

    QVariantList children;
    // Only children are tested, so the root is exported even when hidden. A refused child is not
    // descended into, even if it has visible descendants.
    for (Node* child : node.GetChildren()) {
        if (child && IsWebNodeExported(session.scene, *child))
            children.append(ExportNode(session, *child, false));
    }
    if (!children.isEmpty())
        object.insert(QStringLiteral("children"), children);
    if (Skeleton* skeleton = node.GetSkeletonImpl())
        object.insert(QStringLiteral("skeleton"), ExportWebSkeleton(*skeleton));
    object.insert(QStringLiteral("id"), isRoot ? session.rootId : node.GetId());
    return object;
}

} // namespace

QVariantMap ExportWebNodeTree(WebExportSession& session)
{
    return ExportNode(session, session.scene.GetRoot(), true);
}

// A hidden node must be in the tree if a snapshot can show it. The snapshots are searched only for
// hidden nodes, and the first one that shows the node ends the search.
bool IsWebNodeExported(Scene& scene, INode& node)
{
    if (node.GetVisibilityParameter()->GetValue())
        return true;
    ISnapshotManager* snapshots = scene.GetSnapshotManager();
    // Without a snapshot manager the count is 0 and a hidden node is not exported.
    const size_t count = snapshots ? snapshots->GetSnapshotCount() : 0;
    const QString& id = node.GetId();
    for (size_t index = 0; index < count; ++index) {
        const auto* snapshot = dynamic_cast<const SnapshotImpl*>(snapshots->GetSnapshot(index));
        if (!snapshot)
            continue;
        // Held in a local because toMap returns a temporary, and the iterator found below must not
        // outlive its map.
        const QVariantMap nodes = snapshot->GetState().value(QStringLiteral("nodes")).toMap();
        const auto entry = nodes.find(id);
        // A missing "f" reads as 0 and counts as hidden: a stored 5 shows the node, 4 does not.
        if (entry != nodes.end() && (entry->toMap().value(QStringLiteral("f")).toInt() & 1) != 0)
            return true;
    }
    return false;
}
