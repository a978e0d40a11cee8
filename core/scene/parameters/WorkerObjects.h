#pragma once

#include "CoreGlobal.h"

#include <QPointer>

#include <vector>

class QObject;
class QThread;

// A document's objects belong to its thread, but a load builds them on a worker. Moved there at once, their
// slots would run queued on the document's thread while the worker still builds and signals them; so the worker
// collects what it makes and sends it home when its job ends, and nothing of the document runs on two threads.
class CORE_EXPORT WorkerObjects
{
public:
    // Collects the objects made on the calling thread from now until the collection ends.
    explicit WorkerObjects(QThread* home);
    // Sends home what is left and ends the collection.
    ~WorkerObjects();
    WorkerObjects(const WorkerObjects&) = delete;
    WorkerObjects& operator=(const WorkerObjects&) = delete;

    // Moves every collected object still alive, with its children, to the home thread. On the collecting thread.
    void SendHome();

    // Called by the constructor of a document's object that may be made on a worker: collected when the calling
    // thread collects, otherwise moved to the application's thread at once.
    static void JoinDocumentThread(QObject* object);

private:
    QThread* m_pHome;
    std::vector<QPointer<QObject>> m_objects;
    // A collection made inside another on the same thread hands the thread back to it when it ends.
    WorkerObjects* m_pOuter;
};
