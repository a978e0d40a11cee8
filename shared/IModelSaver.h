#pragma once

#include "SharedGlobal.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

#include <vector>

class INode;
class IScene;

// A writer's view of one save; the XML writers of materials and textures take it too.
struct sModelSavingContext
{
    QString fileName; // the file being written
    // Its absolute folder with native separators; references are written relative to it.
    QString folder;
    // Referenced file path -> the name of its copy in the folder, filled when resources are collected beside the
    // saved file; the writer refers to the copies by these names. Empty otherwise.
    QMap<QString, QString> resources;
    // Material data written with this context embeds thumbnails; scene saves through ICoreInstance clear it.
    bool saveThumbnails = true;
    bool reportProgress = false; // the save emits ICoreInstance::beginProgress and endProgress
};

// A scene writer, made by the object factory from its class key; the caller owns it. It has no interface id:
// callers cast created objects through this class's meta-object. Called on the save's worker thread.
class SHARED_EXPORT IModelSaver : public QObject
{
    Q_OBJECT

public:
    IModelSaver();
    // A fresh QObject without parent; nothing is copied.
    IModelSaver(const IModelSaver& other);
    ~IModelSaver() override;

    // Writes the scene to the context's file and returns true; failures are thrown as Exception subclasses.
    virtual bool Save(const sModelSavingContext& context, IScene* scene) = 0;
    // The nodes and the materials they use, in the form IModelLoaderSteps::LoadNodesFromData reads (clipboard).
    virtual QByteArray SaveNodes(const std::vector<INode*>& nodes) = 0;

signals:
    // Progress of Save, 0 to 1.
    void updateProgress(float f);
};
