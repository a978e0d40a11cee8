#pragma once

#include "IImageManager.h"

// The image manager's operation that only the core library uses. No meta-object of its own: casts go through
// IImageManager's.
class IImageManagerExtended : public IImageManager
{
public:
    // While paused, files that change on disk are only noted; ending the pause reloads each noted file once.
    // Calling it with the current state does nothing. GUI thread.
    virtual void PauseReloading(bool pause) = 0;
};
