/*
 * Stores an image node's switches, picture file, rendering priority and tap action in one chunk
 * and sets them again without undo. ReadImageData first places the image from the node's own
 * transform parameters, then applies the flags, then leaves the subchunks to
 * ReadAnnotationSubchunks, whose callback handles the picture file through SetImageNodePicture.
 * Without an image, as in the check pass, the same data is read but nothing is set.
 */
#include "app/scenefile/chunks/ImageChunks.h"

#include "app/scenefile/chunks/AnnotationTextChunks.h"
#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileWriting.h"
#include "app/scenefile/chunks/TextureSlotChunks.h"
#include "scene/annotations/ImageNode.h"
#include "scene/parameters/FileNameParameterImpl.h"

#include "IBooleanParameter.h"
#include "IIntegerParameter.h"
#include "IVec3Parameter.h"
#include "ParameterIds.h"

bool GetImageNodeTransform(Node& node, glm::vec3& position, glm::vec3& rotation, glm::vec3& scale)
{
    auto* image = qobject_cast<ImageNode*>(&node);
    // The three results are left untouched for other nodes, so the caller must look at the return
    // value before using them.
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
    out.WriteStringChunk(SceneChunk::ImageFile, fileName->GetPathToSave(writing.context));
    WriteAnnotationPriorityAndTapAction(writing, image->GetRenderingPriorityParameter()->GetValue(), *image);
    out.EndChunk();
}

void ReadImageData(sSceneReading& reading, Node* node)
{
    ImageNode* image = AnnotationNodeToRead<ImageNode>(reading, node, "Image");
    // Needs the node's transform parameters to have been read already, as they are the source of
    // the placement.
    if (image) {
        image->SetViewTransform(node->GetPositionParameter()->GetValue(), node->GetRotationParameter()->GetValue(),
                                node->GetScaleParameter()->GetValue());
    }
    const quint32 flags = reading.in.ReadUint32();
    sAnnotationChunks chunks;
    if (image) {
        image->GetResizeWithViewportParameter()->SetValueNoUndo((flags & SceneChunk::ImageResizes) != 0);
        image->GetSendToBackParameter()->SetValueNoUndo((flags & SceneChunk::ImageSendToBack) != 0);
        chunks.priority = image->GetRenderingPriorityParameter();
        chunks.tapAction = image;
    }
    ReadAnnotationSubchunks(reading, chunks, [&reading, image](quint32 id) {
        // False tells ReadAnnotationSubchunks that the subchunk was not handled here.
        if (id != SceneChunk::ImageFile)
            return false;
        // Read even without an image, so that a damaged path fails in the check pass too.
        const QString stored = reading.in.ReadString();
        if (image)
            SetImageNodePicture(reading, *image, stored);
        return true;
    });
    // The tap action's parameters show as its type says.
    if (image)
        image->OnParameterChanged(ParameterIds::TapActionType);
}

void SetImageNodePicture(const sSceneReading& reading, ImageNode& node, const QString& storedPath)
{
    TextureImpl& texture = node.GetPictureTexture();
    static_cast<FileNameParameterImpl*>(texture.GetFileNameParameter())
        ->SetValueNoUndo(ResolveStoredPath(storedPath, reading.folder));
    // Announced only after the value is set, so the texture loads the new file and not the
    // previous one.
    texture.OnParameterChanged(ParameterIds::TextureFileName);
}
