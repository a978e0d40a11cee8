#pragma once

#include <QByteArray>
#include <QObject>

class IMaterialCreator;
class INode;
class IScene;
struct sModelLoadingContext;

// A reader that works in numbered steps, so that its caller reports progress and cancels between steps. Reached
// from the IModelLoader object by its interface id. Open, GetStepsCount and DoStep run on the load's worker; the
// scene is locked for the whole load. Reading errors are thrown as Exception subclasses.
class IModelLoaderSteps
{
public:
    virtual ~IModelLoaderSteps() = default;

    // Validates the whole file without changing the scene, before a load empties the document or an import
    // starts, so that a refused file leaves the document as it was; may store the file's version in the context.
    // Throws what Open would throw for the same file. The default checks nothing.
    virtual void Check(sModelLoadingContext& context) { Q_UNUSED(context) }
    // Reads the file and plans the steps, after Check has passed; may store the file's version in the context.
    virtual void Open(sModelLoadingContext& context, IScene* scene) = 0;
    // The number of steps Open planned.
    virtual int GetStepsCount() = 0;
    // Performs step index (0 to count - 1), creating materials through the creator. An index out of range throws.
    virtual void DoStep(sModelLoadingContext& context, int index, IMaterialCreator* creator) = 0;
    // Reads node data in the form IModelSaver::SaveNodes writes and adds the nodes under parent (pasting).
    virtual void LoadNodesFromData(INode* parent, IScene* scene, const QByteArray& data) = 0;
};

Q_DECLARE_INTERFACE(IModelLoaderSteps, "com.mivo3.IModelLoaderSteps")
