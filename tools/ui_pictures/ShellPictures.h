#pragma once

#include "PictureSet.h"

// The program's own pictures, embedded in the shell's resources under ":/images/": the empty document view, one
// icon per toolbar button ("toolbar/<button>") and the twelve pictures of a document tab's close button
// ("tab-close/<plain|modified>-<selected|unselected>-<normal|hover|pressed>") and the resource manager's
// (ResourceManagerPictures.h), each at 1x and @2x.
sPictureSet ShellPictures();
