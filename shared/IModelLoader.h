#pragma once

#include "SharedGlobal.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

// A reader's view of one load. Passed by const reference to CanLoad and by reference to the reading operations,
// so that a reader can store the version it finds.
struct sModelLoadingContext
{
    QString fileName; // full path of the file being read
    // The file's absolute folder with native separators; relative references in the file resolve against it.
    QString folder;
    bool replaceScene = true;    // false for an import into the current scene
    bool reportProgress = false; // the load emits ICoreInstance::beginProgress and endProgress
    // 0xFFFF until a reader stores the version of the file it reads (major * 256 + minor); readers of embedded
    // material and texture data consult it.
    quint16 version = 0xFFFF;
};

// A scene or model reader, made by the object factory from its class key and deleted by whoever made it.
// The reading goes through a further interface of the same object, found by interface id: IModelLoaderProgress is
// tried first, then IModelLoaderSteps; an object answering neither reads nothing. Called on the load's worker.
class SHARED_EXPORT IModelLoader : public QObject
{
    Q_OBJECT

public:
    IModelLoader();
    ~IModelLoader() override;

    // Whether this reader accepts the context's file (the native reader: the suffix "mivoScene", in any case).
    virtual bool CanLoad(const sModelLoadingContext& context) = 0;
    // Whether the camera is to be fitted to the scene after a load.
    virtual bool NeedsCameraFit() = 0;
};
