#pragma once

class IImageManager;
class SnapshotManager;
struct sSceneReading;
struct sSceneWriting;

// The snapshots list: each snapshot's switches, name and key, its state as compressed JSON, its metadata, preview
// and lightmap pictures (PNG), its player settings and its start-up list. Readers as in SceneSettingsChunks.h:
// called inside the chunk just opened, the caller closes it; the check pass reads the same fields and applies
// nothing. Pictures need the image manager: without one they are neither written nor read.

// 0xFF000A00, always, with one 0xFF000A01 per snapshot in the manager's order. Writes the stored state as it is
// (the caller runs SnapshotImpl::UpdateFlags first, so that it carries "flags"). A preview whose encoding throws
// is logged as a warning and left out; a state whose JSON passes the reader's limit throws SceneSaverException
// "Scene data too large to be saved.".
void WriteSnapshots(sSceneWriting& writing, SnapshotManager& snapshots, IImageManager* images);

// Inside 0xFF000A00: each 0xFF000A01 becomes a snapshot appended to the scene's list, then, when the list's count
// is not 0, the manager announces the list once. "Snapshot loading error." for a snapshot without its state, a
// state declared above 64 MiB (refused before anything is sized by it) or one that does not inflate to exactly
// its declared length; the check pass notes the state for CheckNotedStreams, so such a file leaves the document
// as it was.
// State text that does not parse gives an empty state. A preview above 4096 pixels a side or a lightmap above
// 16384 (by its header, before it is decoded) is left out with a warning.
void ReadSnapshots(sSceneReading& reading, IImageManager* images);
