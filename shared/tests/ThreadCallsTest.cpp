/*
 * Checks how work handed from one thread to the thread of a QObject behaves, both as a call that
 * waits and as a post that does not. Each context is created on the test's own thread. Where a
 * second thread is needed, a worker makes the call while RunOnWorkerThread turns an event loop
 * here, which lets the call be served. The test's locals carry the results back and are read after
 * the worker has been joined.
 */
#include "ThreadCalls.h"

#include "WorkerThread.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

TEST(ThreadCalls, ACallRunsOnTheContextsThreadAndItsResultReachesTheCaller)
{
    QObject context;
    QThread* ranOn = nullptr;
    std::string seenByCaller;
    RunOnWorkerThread([&] {
        std::string written;
        CallOnThreadOf(&context, [&] {
            ranOn = QThread::currentThread();
            written = "written on the context's thread";
        });
        // Copying straight after the call shows that it waited; with a mere post, written could
        // still be empty here.
        seenByCaller = written;
    });
    EXPECT_EQ(ranOn, context.thread());
    EXPECT_EQ(seenByCaller, "written on the context's thread");
}

TEST(ThreadCalls, OnTheContextsOwnThreadTheCallRunsAtOnce)
{
    QObject context;
    bool ran = false;
    // No event loop turns in this test, so a call that was only queued would leave ran false.
    CallOnThreadOf(&context, [&ran] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(ThreadCalls, AnExceptionOfTheCallReachesTheCaller)
{
    QObject context;
    std::string caught;
    RunOnWorkerThread([&] {
        try {
            CallOnThreadOf(&context, [] { throw std::runtime_error("the call's failure"); });
        } catch (const std::runtime_error& error) {
            caught = error.what();
        }
    });
    EXPECT_EQ(caught, "the call's failure");
}

TEST(ThreadCalls, APostedCallRunsLaterOnTheContextsThread)
{
    QObject context;
    QThread* ranOn = nullptr;
    std::string seen;
    RunOnWorkerThread([&] {
        std::string text = "written before the post";
        // The text is captured by value because the worker may leave this scope before the call
        // runs.
        PostToThreadOf(&context, [&ranOn, &seen, text] {
            ranOn = QThread::currentThread();
            seen = text;
        });
    });
    // The worker's own end was posted after the call, so the call has run.
    EXPECT_EQ(ranOn, context.thread());
    EXPECT_EQ(seen, "written before the post");
}

TEST(ThreadCalls, APostedCallIsDroppedWhenItsContextDiesFirst)
{
    bool ran = false;
    {
        QObject context;
        PostToThreadOf(&context, [&ran] { ran = true; });
    }
    // Gives a call that is still queued its chance to run, so a false ran means it was dropped and
    // not just late.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}
