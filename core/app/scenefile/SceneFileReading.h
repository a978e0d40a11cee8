#pragma once

#include "app/scenefile/SceneChunkReader.h"
#include "app/scenefile/SceneFileFormat.h"

#include "StartupAnimation.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>

#include <vector>

class IAnimation;
class IMaterial;
class ISkeleton;
class MeshNode;
class Scene;

// The state of one read of scene-file chunks, shared by the chunk readers of every family.
//
// A file is read twice. The check pass (apply false, scene null) walks the whole chunk tree once with the same
// readers and texts as the reading: every field, count and declared stream length is validated and nothing is
// applied. Each compressed stream it meets is noted, and CheckNotedStreams then inflates them all, keeping
// nothing, with what the reading checks of their elements, so that damage anywhere is found before the document
// changes. Only when both have passed is the document emptied and the file read again with apply true. A chunk
// reader therefore reads every field in both passes and touches the scene only under apply.
//
// The tables point at elements this read made in a document locked for the whole read; they die with the read.
struct sSceneReading
{
    explicit sSceneReading(SceneChunkReader& reader) : in(reader) {}

    SceneChunkReader& in;
    // False in the check pass.
    bool apply = true;
    // A load into an emptied document: ids are kept, scene-level chunks and UV set 3 are read. False for an
    // import or a paste.
    bool fullLoad = true;
    quint16 version = SceneFile::CurrentVersion;
    // Null in the check pass.
    Scene* scene = nullptr;
    // The folder of the file being read (native separators), against which file references resolve.
    QString folder;

    // Animations by id: those read so far, or before a paste the document's. The check pass keeps the ids
    // with null values.
    QHash<QString, IAnimation*> animations;
    // Skeletons read so far by name; the check pass keeps the names with null values.
    QHash<QString, ISkeleton*> skeletons;
    // Materials by name (material steps); a name not listed gets defaultMaterial.
    QHash<QString, IMaterial*> materials;
    IMaterial* defaultMaterial = nullptr;

    // The scene's start-up list read from the settings, applied after the animations list.
    bool hasPendingStartup = false;
    std::vector<sStartupAnimation> pendingStartup;

    // Deferred chunks: where each starts, in file order, read as loading steps.
    std::vector<SceneChunkReader::sPlace> materialSteps;
    struct sGeometryStep
    {
        SceneChunkReader::sPlace place;
        QPointer<MeshNode> node;
    };
    std::vector<sGeometryStep> geometrySteps;

    // A compressed stream the check pass met: where its own data starts, what it must inflate to, and what
    // refuses it.
    struct sStreamCheck
    {
        SceneChunkReader::sPlace place;
        size_t count = 0;
        size_t elementSize = 1;
        // The stream does not inflate to count elements.
        QString errorText;
        // Elements the reading would refuse, with the text it refuses them with; none when empty.
        SceneChunkReader::PieceCheck elementCheck;
        QString elementErrorText;
    };
    // In file order.
    std::vector<sStreamCheck> streamChecks;

    // Nesting of node chunks below the scene's root (a paste starts at its parent's depth), and the deepest
    // level a node read so far lies at.
    int nodeDepth = 0;
    int deepestNodeDepth = 0;
    // Ids given to elements during this read, with the camera node's.
    QSet<QString> idsInUse;
};

// The scene a chunk reader applies to: null in the check pass, so that nothing there can reach the document.
inline Scene* SceneToApply(const sSceneReading& reading)
{
    return reading.apply ? reading.scene : nullptr;
}

// The check pass's second half: inflates every stream noted in reading.streamChecks, keeping nothing, on this
// thread and on free threads of the global pool (one a core at most, each for 1 MiB or more of the streams),
// and returns when all are done. Throws SceneLoaderException with the
// text of the first stream in file order that fails; nothing when all pass.
void CheckNotedStreams(const sSceneReading& reading);
// In the check pass, notes the stream that fills the rest of the open chunk's own fields for CheckNotedStreams.
// The caller has checked its declared length already (SceneChunkReader::PeekStreamLength).
void NoteStream(sSceneReading& reading, size_t count, size_t elementSize, const QString& errorText,
                SceneChunkReader::PieceCheck elementCheck = {}, const QString& elementErrorText = {});

// Whether an element made by this read may take the id read from the file: on a full load, unless the id is
// empty or already taken in this read. A refused non-empty id is logged as a warning naming both ids. The id
// the element ends with is recorded as in use; a kept one the caller gives to the element (its SetId
// registers it with the scene).
bool TakeReadId(sSceneReading& reading, const QString& readId, const QString& freshId);
