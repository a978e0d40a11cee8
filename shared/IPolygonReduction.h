#pragma once

#include "SharedGlobal.h"

#include <QObject>

class IIntegerParameter;
class IScalarParameter;

// Polygon reduction of a list of geometries, made by IScene for its caller, who owns it and deletes it when the tool
// window closes. The reduced meshes are computed on a background task. Deleted without Accept, the tool gives the
// scene back the state it had when the tool was made. Operations and ready() on the tool's thread.
class SHARED_EXPORT IPolygonReduction : public QObject
{
    Q_OBJECT

public:
    IPolygonReduction();
    ~IPolygonReduction() override;

    // The share of detail kept, in percent; default 20, range 0 to 100.
    virtual IScalarParameter* GetLevelOfDetailParameter() = 0;
    // The largest vertex count of a reduced mesh; default 65535.
    virtual IIntegerParameter* GetMaxVertexCountParameter() = 0;
    // Starts the background computation; the tool window calls it when it opens.
    virtual void Compute() = 0;
    // Asks the computation to stop and waits for it.
    virtual void Stop() = 0;
    // Waits for the computation, then applies the reduced geometries as one undoable step and marks the tool
    // accepted.
    virtual void Accept() = 0;

signals:
    // The reduced meshes are available and the parameters take effect.
    void ready();
};
