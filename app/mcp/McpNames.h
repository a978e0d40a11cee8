#pragma once

#include "IAnimationTrack.h"
#include "SceneTypes.h"

#include <QString>

// The names the tools give element kinds and animation track types, and read back.

// "geometry", "decal_node", "mesh_node", "callout_node", "image_node", "note_node" or "node"; "unknown" for a value
// that is none of the kinds. A decal node carries the mesh bit too, so it is named before the bit tests.
QString GetNodeTypeName(eSceneElementType type);

// "translate", "rotate_xyz", ... for the values of eAnimationTrackType; "invalid" for 0 and any value outside 0 to 13.
QString TrackTypeName(int type);

// The type whose name equals the text in lower case; AnimationTrackInvalid when none does ("invalid" included).
// The camera's combined "camera_xyz_ypr_dist_fov" is not a track type and reads as invalid too.
eAnimationTrackType TrackTypeFromName(const QString& name);

// Numbers per key of the type: AnimationTrackComponentCount, 0 for any value outside 1 to 13.
int TrackValueCount(int type);
