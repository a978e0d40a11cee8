#include "scene/parameters/WorkerObjects.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

// On a collecting worker the objects stay there until sent home; with their children, and skipping the deleted.
TEST(WorkerObjects, ObjectsMadeByACollectingWorkerGoHomeOnlyWhenSent)
{
    QThread* home = QCoreApplication::instance()->thread();
    std::unique_ptr<QObject> kept;
    QThread* beforeSending = nullptr;
    QThread* childsThread = nullptr;
    std::thread worker([&] {
        WorkerObjects made(home);
        kept = std::make_unique<QObject>();
        auto* child = new QObject(kept.get());
        WorkerObjects::JoinDocumentThread(kept.get());
        WorkerObjects::JoinDocumentThread(child);
        auto gone = std::make_unique<QObject>();
        WorkerObjects::JoinDocumentThread(gone.get());
        gone.reset();
        beforeSending = kept->thread();
        made.SendHome();
        childsThread = child->thread();
    });
    worker.join();

    EXPECT_NE(beforeSending, home);
    EXPECT_EQ(kept->thread(), home);
    EXPECT_EQ(childsThread, home);
}

// Outside a collection an object joins the application's thread at once, as documents built on other threads need.
TEST(WorkerObjects, WithoutACollectionAnObjectJoinsTheApplicationsThreadAtOnce)
{
    std::unique_ptr<QObject> object;
    std::thread other([&] {
        object = std::make_unique<QObject>();
        WorkerObjects::JoinDocumentThread(object.get());
    });
    other.join();

    EXPECT_EQ(object->thread(), QCoreApplication::instance()->thread());
}
