/*
 * Writes a node and its subtree as nested chunks and reads them back, together with the chunks of
 * tap actions. Writing recurses through WriteNode; reading starts at ReadRootNode and recurses
 * between ReadNodeSubchunks and ReadChildNode. One set of readers serves two passes: with
 * reading.apply false the node pointers are null and the data is only consumed and checked, with
 * it true the nodes are built too. Both passes must therefore read the same fields in the same
 * order, whatever is done with them afterwards.
 */
#include "app/scenefile/chunks/NodeChunks.h"

#include "app/scenefile/chunks/AnimationChunks.h"
#include "app/scenefile/chunks/CalloutChunks.h"
#include "app/scenefile/chunks/DecalChunks.h"
#include "app/scenefile/chunks/GeometryChunks.h"
#include "app/scenefile/chunks/ImageChunks.h"
#include "app/scenefile/chunks/NoteChunks.h"
#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/SceneFileWriting.h"
#include "app/scenefile/chunks/SceneSettingsChunks.h"
#include "geometry/DecomposeTransform.h"
#include "materials/MaterialEnumParamImpl.h"
#include "scene/MeshNode.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/snapshots/SnapshotEnumParamImpl.h"

#include "IBooleanParameter.h"
#include "IEnumParameter.h"
#include "IIntegerParameter.h"
#include "IStringParameter.h"
#include "ITapAction.h"
#include "IVec3Parameter.h"
#include "Loggers.h"

#include <algorithm>
#include <cmath>

namespace {

// The texture slots of "Load Image".
constexpr int DiffuseSlot = 0;
constexpr int EmissiveSlot = 1;

// Gives 0 for a kind without a chunk of its own, which WriteNode takes as the sign to write
// nothing. A new kind needs an entry here, in NodeKind and in IsReadableNodeChunk.
quint32 NodeChunkId(eSceneElementType kind)
{
    switch (kind) {
    case SceneElementNode:
        return SceneChunk::PlainNode;
    case SceneElementMeshNode:
        return SceneChunk::MeshNode;
    case SceneElementCalloutNode:
        return SceneChunk::CalloutNode;
    case SceneElementImageNode:
        return SceneChunk::ImageNode;
    case SceneElementDecalNode:
        return SceneChunk::DecalNode;
    case SceneElementNoteNode:
        return SceneChunk::NoteNode;
    default:
        return 0;
    }
}

// PlainNode has no case and falls to the default, as would an unknown id, so callers have to ask
// IsReadableNodeChunk first.
eSceneElementType NodeKind(quint32 chunkId)
{
    switch (chunkId) {
    case SceneChunk::MeshNode:
        return SceneElementMeshNode;
    case SceneChunk::CalloutNode:
        return SceneElementCalloutNode;
    case SceneChunk::ImageNode:
        return SceneElementImageNode;
    case SceneChunk::DecalNode:
        return SceneElementDecalNode;
    case SceneChunk::NoteNode:
        return SceneElementNoteNode;
    default:
        return SceneElementNode;
    }
}

// The fields go out in the order in which ReadNodeHeader takes them. NodeTransformFollows is
// always set, so the matrix form is only ever read, never written.
void WriteNodeHeader(sSceneWriting& writing, Node& node, bool topLevel)
{
    quint32 flags = SceneChunk::NodeTransformFollows;
    if (node.GetVisibilityParameter()->GetValue())
        flags |= SceneChunk::NodeVisible;
    // For nodes that are not mesh nodes both bits stay clear, and the reader does not look at them
    // there.
    if (auto* meshNode = qobject_cast<MeshNode*>(&node)) {
        if (meshNode->GetCastsShadowsParameter()->GetValue())
            flags |= SceneChunk::NodeCastsShadows;
        if (meshNode->GetUsesLightmapParameter()->GetValue())
            flags |= SceneChunk::NodeUsesLightmap;
    }
    glm::vec3 position = node.GetPositionParameter()->GetValue();
    glm::vec3 rotation = node.GetRotationParameter()->GetValue();
    glm::vec3 scale = node.GetScaleParameter()->GetValue();
    // Image nodes and notes stand in the view, not in the world: their placement beats the clipboard's world
    // transform.
    const bool inView =
        GetImageNodeTransform(node, position, rotation, scale) || GetNoteNodeTransform(node, position, rotation, scale);
    // Example: a node at (1, 0, 0) under a parent at (5, 0, 0), without turns or scaling, is
    // stored at (6, 0, 0) as a top-level node and at (1, 0, 0) inside its parent's chunk.
    if (!inView && topLevel) {
        // Copied nodes carry where they stand in the world, so a paste anywhere keeps their size and turn.
        rotation = glm::vec3(0.0f);
        DecomposeTransform(node.GetWorldMatrix(), position, rotation, scale);
    }
    SceneChunkWriter& out = writing.out;
    out.WriteUint32(flags);
    out.WriteVec3(position);
    out.WriteVec3(rotation);
    out.WriteVec3(scale);
    out.WriteString(node.GetNameParameter()->GetValue());
    out.WriteString(node.GetId());
    // Ends the node's own data; what follows until EndChunk are subchunks.
    out.EndChunkData();
}

// Holds either form of the header. The fields of the form that was not read keep their defaults,
// so id is empty after a matrix header.
struct sNodeHeader
{
    quint32 flags = 0;
    bool hasTransform = false; // position, rotation and scale; else the matrix
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};
    glm::vec3 scale{1.0f};
    glm::mat4 matrix{1.0f};
    QString name;
    QString id;
};

bool IsFinite(const glm::mat4& matrix)
{
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            if (!std::isfinite(matrix[column][row]))
                return false;
        }
    }
    return true;
}

// The flags come first because one of their bits decides the layout of the rest: position,
// rotation, scale, name and id, or matrix and name.
sNodeHeader ReadNodeHeader(SceneChunkReader& in)
{
    sNodeHeader header;
    header.flags = in.ReadUint32();
    header.hasTransform = header.flags & SceneChunk::NodeTransformFollows;
    if (header.hasTransform) {
        header.position = in.ReadVec3();
        header.rotation = in.ReadVec3();
        header.scale = in.ReadVec3();
    } else {
        header.matrix = in.ReadMatrix();
    }
    header.name = in.ReadString();
    // The matrix form ends with the name; reading an id there would run past the header's fields.
    if (header.hasTransform)
        header.id = in.ReadString();
    return header;
}

// The older form's matrix; a broken one would poison every world matrix and box below the node.
void ApplyMatrix(Node& node, const glm::mat4& matrix)
{
    if (IsFinite(matrix)) {
        node.SetLocalMatrix(matrix);
        return;
    }
    LogWarning() << QStringLiteral("Node '%1' has an invalid matrix; the identity is used").arg(node.GetName());
    node.SetLocalMatrix(glm::mat4(1.0f));
}

// TakeReadId is given both the stored id and the one the node has now. When it declines the stored
// id, the node keeps its present one.
void ApplyReadId(sSceneReading& reading, Node& node, const QString& readId)
{
    if (TakeReadId(reading, readId, node.GetId()))
        node.SetId(readId);
}

// The kind is passed beside the node because the node is null in the check pass, and the checks
// for misplaced chunks must work there as well.
void ReadNodeSubchunks(sSceneReading& reading, eSceneElementType kind, Node* node)
{
    SceneChunkReader& in = reading.in;
    const bool meshKind = kind == SceneElementMeshNode || kind == SceneElementDecalNode;
    MeshNode* meshNode = nullptr;
    // Outside the applying pass meshNode stays null, so the cases below may touch it only under
    // reading.apply.
    if (reading.apply && meshKind) {
        meshNode = qobject_cast<MeshNode*>(node);
        if (!meshNode)
            throw SceneLoaderException(QStringLiteral("Mesh node reading error."));
    }
    // Passes over own data that was not read, such as the rest of the root's header in an import,
    // where only the flags were taken.
    in.SkipToSubchunks();
    while (in.IsInsideChunk()) {
        const quint32 id = in.OpenChunk();
        switch (id) {
        case SceneChunk::Metadata: {
            const QVariantMap metadata = ReadMetadata(reading);
            if (reading.apply)
                node->AssignMetadata(metadata);
            break;
        }
        case SceneChunk::CalloutData:
            if (kind != SceneElementCalloutNode)
                throw SceneLoaderException(QStringLiteral("Invalid callout chunk location."));
            ReadCalloutData(reading, node);
            break;
        case SceneChunk::DecalData:
            if (kind != SceneElementDecalNode)
                throw SceneLoaderException(QStringLiteral("Invalid decal chunk location."));
            ReadDecalData(reading, node);
            break;
        case SceneChunk::ImageData:
            if (kind != SceneElementImageNode)
                throw SceneLoaderException(QStringLiteral("Invalid image chunk location."));
            ReadImageData(reading, node);
            break;
        case SceneChunk::NoteData:
            if (kind != SceneElementNoteNode)
                throw SceneLoaderException(QStringLiteral("Invalid note chunk location."));
            ReadNoteData(reading, node);
            break;
        case SceneChunk::RenderingPriority: {
            if (!meshKind)
                throw SceneLoaderException(QStringLiteral("Invalid rendering priority chunk location."));
            // The sign survives the unsigned storage: a priority of -1 is written as 0xFFFFFFFF
            // and becomes -1 again here.
            const auto priority = qint32(in.ReadUint32());
            if (reading.apply)
                meshNode->GetRenderingPriorityParameter()->SetValueNoUndo(priority);
            break;
        }
        // The place is taken while the chunk is open, and CloseChunk then passes over the unread
        // content. The step holds a plain pointer, so the node has to live until the step has run.
        // The check pass reads the geometry on the spot, without a node.
        case SceneChunk::Geometry:
            if (!meshKind)
                throw SceneLoaderException(QStringLiteral("Invalid geometry chunk location."));
            // Geometries are read as loading steps, once every material of the file is known.
            if (reading.apply)
                reading.geometrySteps.push_back({in.GetPlace(), meshNode});
            else
                ReadGeometry(reading, nullptr);
            break;
        // Tracks and skeletons have no kind check here, so they are passed on for any node, the
        // root included.
        case SceneChunk::AnimationTracks:
            ReadNodeTracks(reading, node);
            break;
        case SceneChunk::Skeleton:
            ReadSkeleton(reading, node);
            break;
        // Node chunks recurse into the subtree. Any other id is left unread and passed over by
        // CloseChunk, so an unknown subchunk does not stop the load.
        default:
            if (IsReadableNodeChunk(id))
                ReadChildNode(reading, id, node);
            break;
        }
        // The one place that closes the chunk, for every case. A case must leave the switch by
        // break or by throwing; a continue would leave the chunk open and upset the nesting.
        in.CloseChunk();
    }
}

} // namespace

// The header has to come first, as it is the chunk's own data. The subchunks are told apart by id
// when read.
void WriteNode(sSceneWriting& writing, Node& node, bool topLevel)
{
    const quint32 chunkId = NodeChunkId(node.GetType());
    // Returns before a chunk is opened, and the children of such a node are left out with it.
    if (!chunkId)
        return;
    SceneChunkWriter& out = writing.out;
    out.BeginChunk(chunkId);
    WriteNodeHeader(writing, node, topLevel);
    WriteMetadata(writing, node.GetMetadata());
    if (node.GetType() == SceneElementCalloutNode)
        WriteCalloutData(writing, node);
    if (node.GetType() == SceneElementImageNode)
        WriteImageData(writing, node);
    if (node.GetType() == SceneElementNoteNode)
        WriteNoteData(writing, node);
    if (node.GetType() == SceneElementDecalNode)
        WriteDecalData(writing, node);
    if (auto* meshNode = qobject_cast<MeshNode*>(&node)) {
        const int priority = meshNode->GetRenderingPriorityParameter()->GetValue();
        // Zero is left out; without the chunk the reader does not touch the new node's priority.
        if (priority != 0)
            out.WriteUint32Chunk(SceneChunk::RenderingPriority, quint32(priority));
        // Every geometry the node holds: a single-sided decal keeps its back surface for later.
        for (size_t index = 0; index < meshNode->GetGeometryImplCount(); ++index)
            WriteGeometry(writing, *meshNode->GetGeometryImpl(index));
    }
    WriteNodeTracks(writing, node);
    if (Skeleton* skeleton = node.GetSkeletonImpl())
        WriteSkeleton(writing, *skeleton);
    // Children keep their local transform even below a top-level node: the parent's chunk already
    // carries the world placement, and passing true would apply it twice.
    for (Node* child : node.GetChildren())
        WriteNode(writing, *child, false);
    out.EndChunk();
}

// Guards NodeKind, whose default would turn any other id into a plain node.
bool IsReadableNodeChunk(quint32 id)
{
    return id == SceneChunk::PlainNode || id == SceneChunk::MeshNode || id == SceneChunk::CalloutNode ||
           id == SceneChunk::ImageNode || id == SceneChunk::DecalNode || id == SceneChunk::NoteNode;
}

Node* ReadChildNode(sSceneReading& reading, quint32 id, Node* parent)
{
    // reading.nodeDepth is still the parent's level here: at 2, the child is tested as level 3.
    // Testing before the subchunks are read also bounds the recursion in the check pass.
    if (!Node::IsWithinTreeDepth(reading.nodeDepth + 1))
        throw SceneLoaderException(QStringLiteral("Node tree too deep."));
    reading.deepestNodeDepth = std::max(reading.deepestNodeDepth, reading.nodeDepth + 1);
    const eSceneElementType kind = NodeKind(id);
    const sNodeHeader header = ReadNodeHeader(reading.in);
    Node* node = nullptr;
    if (reading.apply) {
        // A parent that yields no node is reported with the same text as the depth test above.
        node = qobject_cast<Node*>(parent->CreateChildNode(header.name, kind, header.flags & SceneChunk::NodeVisible));
        if (!node)
            throw SceneLoaderException(QStringLiteral("Node tree too deep."));
        // The transform has to be set before the subchunks are read, because ReadNoteData takes a
        // note's view position from it.
        if (header.hasTransform) {
            node->SetTransform(header.position, header.rotation, header.scale);
            ApplyReadId(reading, *node, header.id);
        } else {
            ApplyMatrix(*node, header.matrix);
            // The matrix form has no id, but the call is still needed so that TakeReadId learns of
            // the id the new node already has.
            ApplyReadId(reading, *node, QString());
        }
        // Older files stored these bits without meaning.
        auto* meshNode = qobject_cast<MeshNode*>(node);
        // For version 0x0104 both parameters keep what the new node came with; from 0x0105 on the
        // flags set them.
        if (meshNode && reading.version >= 0x0105) {
            meshNode->GetCastsShadowsParameter()->SetValueNoUndo(header.flags & SceneChunk::NodeCastsShadows);
            meshNode->GetUsesLightmapParameter()->SetValueNoUndo(header.flags & SceneChunk::NodeUsesLightmap);
        }
    }
    // Raised only while the subchunks are read, so siblings are tested at the same level: 2
    // becomes 3 for the children and is 2 again for the next sibling.
    ++reading.nodeDepth;
    ReadNodeSubchunks(reading, kind, node);
    --reading.nodeDepth;
    return node;
}

// The root is never created, only filled, since the scene already has one.
void ReadRootNode(sSceneReading& reading)
{
    Node* root = reading.apply ? &reading.scene->GetRoot() : nullptr;
    if (reading.fullLoad) {
        const sNodeHeader header = ReadNodeHeader(reading.in);
        if (root) {
            if (header.hasTransform)
                root->SetTransform(header.position, header.rotation, header.scale);
            else
                ApplyMatrix(*root, header.matrix);
            root->GetNameParameter()->SetValueNoUndo(header.name);
            root->SetVisible(header.flags & SceneChunk::NodeVisible);
            ApplyReadId(reading, *root, header.id);
        }
    } else {
        // An import keeps the document's root as it is.
        reading.in.ReadUint32();
    }
    // With the plain kind, geometry, rendering priority and annotation data directly in the root's
    // chunk are refused as misplaced.
    ReadNodeSubchunks(reading, SceneElementNode, root);
}

// The action's type is not stored by itself; the chunk ids imply it.
void WriteTapAction(sSceneWriting& writing, ITapAction& action)
{
    SceneChunkWriter& out = writing.out;
    switch (action.GetActionTypeParameter()->GetValue()) {
    case TapActionSnapshot: {
        auto* snapshot = dynamic_cast<SnapshotEnumParamImpl*>(action.GetSnapshotParameter());
        // An empty id is written too, since the chunk's presence alone restores the type.
        out.WriteStringChunk(SceneChunk::TapSnapshot, snapshot ? snapshot->GetSnapshotId() : QString());
        break;
    }
    case TapActionLink:
        out.WriteStringChunk(SceneChunk::TapLink, action.GetUrlParameter()->GetValue());
        out.WriteStringChunk(SceneChunk::TapLinkTarget, action.GetLinkTargetParameter()->GetValue().trimmed());
        break;
    case TapActionLoadImage: {
        auto* material = dynamic_cast<MaterialEnumParamImpl*>(action.GetMaterialParameter());
        // The slot lives in the chunk id: 1 gives TapLoadEmissiveImage, any other value
        // TapLoadDiffuseImage, which reads back as slot 0.
        const quint32 id = action.GetTextureSlotParameter()->GetValue() == EmissiveSlot
                               ? SceneChunk::TapLoadEmissiveImage
                               : SceneChunk::TapLoadDiffuseImage;
        out.WriteStringChunk(id, material ? material->GetMaterialGuid() : QString());
        break;
    }
    default:
        break;
    }
}

bool ReadTapActionChunk(sSceneReading& reading, quint32 id, ITapAction* action)
{
    // Relies on the tap ids forming one run from TapSnapshot to TapLoadEmissiveImage. An id added
    // inside that run without its own case would be read as an image action.
    if (id < SceneChunk::TapSnapshot || id > SceneChunk::TapLoadEmissiveImage)
        return false;
    // Read before the apply test, so that the check pass also covers the string.
    const QString text = reading.in.ReadString();
    if (!reading.apply)
        return true;
    switch (id) {
    case SceneChunk::TapSnapshot:
        action->GetActionTypeParameter()->SetValueNoUndo(TapActionSnapshot);
        if (auto* snapshot = dynamic_cast<SnapshotEnumParamImpl*>(action->GetSnapshotParameter()))
            snapshot->SetSnapshotId(text);
        break;
    case SceneChunk::TapLink:
        action->GetActionTypeParameter()->SetValueNoUndo(TapActionLink);
        action->GetUrlParameter()->SetValueNoUndo(text);
        break;
    // Leaves the type alone, as TapLink sets it; the two chunks may come in either order.
    case SceneChunk::TapLinkTarget:
        action->GetLinkTargetParameter()->SetValueNoUndo(text);
        break;
    default:
        action->GetActionTypeParameter()->SetValueNoUndo(TapActionLoadImage);
        if (auto* material = dynamic_cast<MaterialEnumParamImpl*>(action->GetMaterialParameter()))
            material->SetMaterialGuid(text);
        action->GetTextureSlotParameter()->SetValueNoUndo(id == SceneChunk::TapLoadEmissiveImage ? EmissiveSlot
                                                                                                 : DiffuseSlot);
        break;
    }
    return true;
}
