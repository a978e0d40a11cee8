#pragma once

#include "PictureSet.h"

// The decal handles the viewport draws, embedded in Core's resources at ":/gizmo-decal-move.png",
// ":/gizmo-decal-move-active.png", ":/gizmo-decal-rotate.png" and ":/gizmo-decal-rotate-active.png". They are drawn
// at twice their logical size (64 and 512 pixels for 32 and 256); the renderer halves them on ordinary screens.
sPictureSet GizmoPictures();
