#pragma once

#include "ThreadCalls.h"

#include <QEventLoop>

#include <functional>
#include <thread>

// Runs work on a new thread while this thread's event loop turns, and returns once that thread has ended. A joined
// std::thread, so that ThreadSanitizer sees the end: QThread::wait orders through a QMutex the sanitizer cannot see.
inline void RunOnWorkerThread(const std::function<void()>& work)
{
    QEventLoop loop;
    std::thread worker([&work, &loop] {
        work();
        PostToThreadOf(&loop, [&loop] { loop.quit(); });
    });
    loop.exec();
    worker.join();
}
