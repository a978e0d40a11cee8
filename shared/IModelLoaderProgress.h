#pragma once

#include <QObject>

class IMaterialCreator;
class IModelLoaderProgressCallback;
class IScene;
struct sModelLoadingContext;

// A reader that works in one call, for readers brought by plug-ins. Reached from the IModelLoader object by its
// interface id, and preferred to IModelLoaderSteps when an object answers both. Runs on the load's worker; reading
// errors are thrown as Exception subclasses.
class IModelLoaderProgress
{
public:
    virtual ~IModelLoaderProgress() = default;

    // Reads the whole file into the scene, reporting progress through the callback and stopping as soon as the
    // callback returns false (the load was cancelled).
    virtual void Load(sModelLoadingContext& context, IScene* scene, IMaterialCreator* creator,
                      IModelLoaderProgressCallback* callback) = 0;
};

Q_DECLARE_INTERFACE(IModelLoaderProgress, "com.mivo3.IModelLoaderProgress")
