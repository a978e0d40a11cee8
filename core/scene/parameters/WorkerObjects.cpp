/*
 * Keeps a per-thread stack of collections, linked through m_pOuter, that hold new objects until
 * SendHome hands them to their home thread.
 */
#include "scene/parameters/WorkerObjects.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

namespace {

thread_local WorkerObjects* t_collection = nullptr;

} // namespace

WorkerObjects::WorkerObjects(QThread* home) : m_pHome(home), m_pOuter(t_collection)
{
    t_collection = this;
}

WorkerObjects::~WorkerObjects()
{
    SendHome();
    t_collection = m_pOuter;
}

void WorkerObjects::SendHome()
{
    QThread* self = QThread::currentThread();
    for (const QPointer<QObject>& pointer : m_objects) {
        QObject* object = pointer.data();
        if (!object || !m_pHome)
            continue;
        // Children move with their parent, and only a top-level object may move.
        while (object->parent() && object->parent()->thread() == self)
            object = object->parent();
        // If two collected objects share a root, the first moves it and the second finds it on
        // another thread and skips it.
        if (object->thread() == self && !object->parent())
            object->moveToThread(m_pHome);
    }
    m_objects.clear();
}

void WorkerObjects::JoinDocumentThread(QObject* object)
{
    if (t_collection) {
        t_collection->m_objects.emplace_back(object);
        return;
    }
    // With no application object there is no thread to move to, so the object stays on its current
    // one.
    if (QCoreApplication* application = QCoreApplication::instance())
        object->moveToThread(application->thread());
}
