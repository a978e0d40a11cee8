#pragma once

// What a one-call reader reports to; the core instance hands itself over for the length of one load.
class IModelLoaderProgressCallback
{
public:
    virtual ~IModelLoaderProgressCallback() = default;

    // Progress 0 to 1 (the core instance emits it as ICoreInstance::updateProgress). False once the load has been
    // cancelled: the reader stops. Called on the load's worker.
    virtual bool OnProgress(float progress) = 0;
};
