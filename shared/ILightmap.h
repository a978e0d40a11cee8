#pragma once

#include "SharedGlobal.h"

#include <QObject>
#include <QStringList>

class IEnumParameter;

// Ambient-occlusion lightmap baking for the whole document, made by IScene for its caller, who owns it and deletes it
// when the tool window closes. The bake runs on a background task. Deleted without Accept, the tool gives the scene
// back the state it had when the tool was made. Operations on the GUI thread; the signals come from the task.
class SHARED_EXPORT ILightmap : public QObject
{
    Q_OBJECT

public:
    ILightmap();
    ~ILightmap() override;

    // "256x256", "512x512", "1024x1024" or "2048x2048"; default "1024x1024".
    virtual IEnumParameter* GetResolutionParameter() = 0;
    // "Draft", "Good" or "High"; default "Good".
    virtual IEnumParameter* GetQualityParameter() = 0;
    // Starts the bake in the background.
    virtual void Compute() = 0;
    // Asks the bake to stop and waits for it.
    virtual void Stop() = 0;
    // Waits for the bake, then applies the new lightmap data as one undoable step and marks the tool accepted.
    virtual void Accept() = 0;

signals:
    // These three are the baker's only signals: an implementation emits them and declares none of its own, since a
    // signal declared again in a subclass is another signal, which connections to this interface never hear.
    // stage: 0 chart building, 1 the document's render, 2 + i the render of snapshot i; progress: the fraction of
    // the whole bake done, 0 to 1.
    void progress(int stage, float progress);
    // The bake has finished and can be accepted.
    void ready();
    // The lightmap of the chosen resolution cannot hold the scene; the list names the heaviest meshes, at most five.
    void failed(QStringList heaviestMeshes);
};
