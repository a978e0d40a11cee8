#pragma once

#include <QEventLoop>
#include <QMetaObject>

#include <functional>
#include <thread>

// Runs work on a new thread while this thread's event loop turns, and returns once that thread has ended. A joined
// std::thread, so that ThreadSanitizer sees the end: QThread::wait orders through a QMutex the sanitizer cannot see.
inline void RunOnWorkerThread(const std::function<void()>& work)
{
    QEventLoop loop;
    std::thread worker([&work, &loop] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}
