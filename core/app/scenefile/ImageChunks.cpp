/*
 * Saves an image node's flags, picture path, priority and tap action as one chunk, and restores
 * them from it. The placement is not in this chunk: it is handed out as a view transform on
 * request, and on reading it is taken from the node's ordinary transform parameters. As with
 * callouts, reading without apply consumes the values but changes no node.
 */
#include "app/scenefile/ImageChunks.h"

#include "app/scenefile/NodeChunks.h"
#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/SceneFileWriting.h"
#include "app/scenefile/TextureSlotChunks.h"
#include "scene/annotations/ImageNode.h"
#include "scene/parameters/FileNameParameterImpl.h"

#include "IBooleanParameter.h"
#include "IIntegerParameter.h"
#include "IVec3Parameter.h"
#include "ParameterIds.h"

// For a node that is no image the result is false and the three outputs keep their values.
// ReadImageData makes the opposite trip through SetViewTransform.
bool GetImageNodeTransform(Node& node, glm::vec3& position, glm::vec3& rotation, glm::vec3& scale)
{
    auto* image = qobject_cast<ImageNode*>(&node);
    if (!image)
        return false;
    image->GetViewTransform(position, rotation, scale);
    return true;
}

void WriteImageData(sSceneWriting& writing, Node& node)
{
    auto* image = qobject_cast<ImageNode*>(&node);
    if (!image)
        return;
    quint32 flags = 0;
    if (image->GetResizeWithViewportParameter()->GetValue())
        flags |= SceneChunk::ImageResizes;
    if (image->GetSendToBackParameter()->GetValue())
        flags |= SceneChunk::ImageSendToBack;
    SceneChunkWriter& out = writing.out;
    out.BeginChunk(SceneChunk::ImageData);
    out.WriteUint32(flags);
    out.EndChunkData();
    const auto* fileName = static_cast<const FileNameParameterImpl*>(image->GetFileNameParameter());
    // The path is stored in the form the parameter gives for this writing context, so it has to be
    // resolved again on reading, as SetImageNodePicture does.
    out.WriteStringChunk(SceneChunk::ImageFile, fileName->GetPathToSave(writing.context));
    const int priority = image->GetRenderingPriorityParameter()->GetValue();
    if (priority != 0)
        out.WriteUint32Chunk(SceneChunk::RenderingPriority, quint32(priority));
    WriteTapAction(writing, *image);
    out.EndChunk();
}

void ReadImageData(sSceneReading& reading, Node* node)
{
    ImageNode* image = nullptr;
    if (reading.apply) {
        image = qobject_cast<ImageNode*>(node);
        if (!image)
            throw SceneLoaderException(QStringLiteral("Image reading error."));
        // The node's position, rotation and scale must already be loaded when this runs, since the
        // view transform is built from their current values.
        image->SetViewTransform(node->GetPositionParameter()->GetValue(), node->GetRotationParameter()->GetValue(),
                                node->GetScaleParameter()->GetValue());
    }
    SceneChunkReader& in = reading.in;
    const quint32 flags = in.ReadUint32();
    if (image) {
        // Both switches are set whether their bit is on or off, so a cleared bit overrides what
        // the node held before.
        image->GetResizeWithViewportParameter()->SetValueNoUndo((flags & SceneChunk::ImageResizes) != 0);
        image->GetSendToBackParameter()->SetValueNoUndo((flags & SceneChunk::ImageSendToBack) != 0);
    }
    in.SkipToSubchunks();
    while (in.IsInsideChunk()) {
        const quint32 id = in.OpenChunk();
        switch (id) {
        case SceneChunk::ImageFile: {
            const QString stored = in.ReadString();
            if (image)
                SetImageNodePicture(reading, *image, stored);
            break;
        }
        case SceneChunk::RenderingPriority: {
            // The cast back to signed restores negative priorities, which the writer stored as
            // large unsigned numbers.
            const auto priority = qint32(in.ReadUint32());
            if (image)
                image->GetRenderingPriorityParameter()->SetValueNoUndo(priority);
            break;
        }
        default:
            ReadTapActionChunk(reading, id, image);
            break;
        }
        in.CloseChunk();
    }
    // The tap action's parameters show as its type says.
    if (image)
        image->OnParameterChanged(ParameterIds::TapActionType);
}

// The stored path is resolved against the folder being read from. The texture is notified only
// once the new path is in place, so its response starts from that path.
void SetImageNodePicture(const sSceneReading& reading, ImageNode& node, const QString& storedPath)
{
    TextureImpl& texture = node.GetPictureTexture();
    static_cast<FileNameParameterImpl*>(texture.GetFileNameParameter())
        ->SetValueNoUndo(ResolveStoredPath(storedPath, reading.folder));
    texture.OnParameterChanged(ParameterIds::TextureFileName);
}
