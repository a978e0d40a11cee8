#pragma once

#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileReading.h"

#include <QString>

#include <functional>

class CalloutStyleEnumParamImpl;
class IIntegerParameter;
class IStringParameter;
class ITapAction;
class Node;
struct sSceneWriting;

// What the data chunks of the annotation nodes (callouts, notes, image nodes) share: the text, the style id, the
// rendering priority and the tap action's chunks among their subchunks.

// Where ReadAnnotationSubchunks puts what it reads: all null in the check pass. A chunk id of 0 marks a part the
// node's chunk does not hold.
struct sAnnotationChunks
{
    quint32 textChunk = 0;
    quint32 styleChunk = 0;
    IStringParameter* text = nullptr;
    CalloutStyleEnumParamImpl* style = nullptr;
    IIntegerParameter* priority = nullptr;
    ITapAction* tapAction = nullptr;
};

// The node as TNode, null in the check pass; "<kind> reading error." when it is another kind.
template <typename TNode>
TNode* AnnotationNodeToRead(const sSceneReading& reading, Node* node, const char* kind)
{
    if (!reading.apply)
        return nullptr;
    auto* annotation = qobject_cast<TNode*>(node);
    if (!annotation)
        throw SceneLoaderException(QStringLiteral("%1 reading error.").arg(QLatin1String(kind)));
    return annotation;
}

// From the chunk's subchunks on, up to its end: the text, the style id (kept as it comes: an id the document
// does not list reads as the Default style), the rendering priority and the tap action's chunks, each assigned
// without undo. Any other chunk goes to readOwn first, which reads it and returns true when it knows the id; a
// chunk that neither knows is skipped.
void ReadAnnotationSubchunks(sSceneReading& reading, const sAnnotationChunks& chunks,
                             const std::function<bool(quint32 id)>& readOwn = nullptr);
// The rendering priority's chunk when it is not 0, then the tap action's.
void WriteAnnotationPriorityAndTapAction(sSceneWriting& writing, int priority, ITapAction& action);
