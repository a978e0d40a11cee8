#pragma once

#include "app/scenefile/SceneChunkWriter.h"

#include "IModelSaver.h"

#include <functional>
#include <set>

class QString;

// The state of one write of scene-file chunks, shared by the chunk writers of every family. The writers read
// the document through its interfaces and change nothing in it.
struct sSceneWriting
{
    explicit sSceneWriting(SceneChunkWriter& writer) : out(writer) {}

    SceneChunkWriter& out;
    sModelSavingContext context;
    // A file save lists its animations; a node's tracks are written only for the listed ids (none when the list
    // is empty). The clipboard form lists none and writes every track.
    bool fileSave = true;
    std::set<QString> listedAnimations;
    // Called after each geometry chunk and each material chunk (progress).
    std::function<void()> onGeometryWritten;
    std::function<void()> onMaterialWritten;
};
