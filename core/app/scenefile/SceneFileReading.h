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
// readers and texts as the reading: every field, count and declared stream length is validated, nothing is
// applied, and no stream is inflated but a snapshot's state (small, and its damage would otherwise surface only
// after the document was emptied). Only when it has passed is the document emptied and the file read again with
// apply true. A chunk reader therefore reads every field in both passes and touches the scene only under apply.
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

    // Nesting of node chunks below the scene's root (a paste starts at its parent's depth).
    int nodeDepth = 0;
    // Ids given to elements during this read, with the camera node's.
    QSet<QString> idsInUse;
};

// Whether an element made by this read may take the id read from the file: on a full load, unless the id is
// empty or already taken in this read. A refused non-empty id is logged as a warning naming both ids. The id
// the element ends with is recorded as in use; a kept one the caller gives to the element (its SetId
// registers it with the scene).
bool TakeReadId(sSceneReading& reading, const QString& readId, const QString& freshId);
