/*
 * Checks that a document handed to DeferredRelease lives on while tasks registered for it still
 * run, and is destroyed once they have ended. A test registers tasks with Keep and then gives up
 * its document with ReleaseWhenIdle. That order matters, because a document without an entry is
 * destroyed at once. The end of a task is noticed by polling from the event loop, so the tests
 * wait through WaitUntilEmpty or a signal spy.
 */
#include "DeferredRelease.h"

#include "FakeAppInterfaces.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// A task of the test's: it runs until finished is set.
struct sFakeTask
{
    // Shared with the functions made by Running, which may outlive this object because the release
    // keeps them.
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);

    std::function<bool()> Running() const
    {
        // Captures the shared pointer and not this. The answer is true while the task runs, the
        // opposite of the flag.
        return [finished = finished] { return !finished->load(); };
    }
};

// The document's destruction is what a test observes; the shared pointer's only reference goes to the release.
struct sDocument
{
    // Has to be declared before watch, which is initialised from it.
    QSharedPointer<ICoreInstance> shared{new FakeCoreInstance};
    // Holds no reference, so it does not prolong the document's life, and it turns null when the
    // document is destroyed.
    QPointer<ICoreInstance> watch{shared.data()};
};

bool WaitForEmpty(DeferredRelease& release)
{
    // The ten seconds are a bound that keeps a document that isn't released from hanging the test
    // run.
    return release.WaitUntilEmpty(10000);
}

} // namespace

TEST(DeferredReleaseTest, DocumentWithoutEntryIsReleasedAtOnce)
{
    DeferredRelease release;
    sDocument document;
    release.ReleaseWhenIdle(std::move(document.shared));
    EXPECT_TRUE(document.watch.isNull());
    EXPECT_TRUE(release.IsEmpty());
}

TEST(DeferredReleaseTest, DocumentWaitsForItsTaskAndOwnedObjectGoesFirst)
{
    DeferredRelease release;
    sDocument document;
    sFakeTask task;
    auto owned = std::make_unique<QObject>();
    QPointer<QObject> ownedWatch(owned.get());
    bool ownedGoneBeforeDocument = false;
    // Runs at the moment the owned object is destroyed. If the document were already gone by then,
    // watch would be null and the flag would stay false.
    QObject::connect(owned.get(), &QObject::destroyed, [&] { ownedGoneBeforeDocument = !document.watch.isNull(); });

    release.Keep(document.shared.data(), "Export", task.Running(), std::move(owned));
    release.ReleaseWhenIdle(std::move(document.shared));
    QSignalSpy emptied(&release, &DeferredRelease::emptied);

    // A poll while the task runs keeps both.
    QTimer poll;
    QSignalSpy polled(&poll, &QTimer::timeout);
    poll.start(120);
    // Waiting here runs the event loop, which gives the release the chance to poll while the task
    // is unfinished.
    ASSERT_TRUE(polled.wait(5000));
    EXPECT_FALSE(document.watch.isNull());
    EXPECT_FALSE(ownedWatch.isNull());
    EXPECT_EQ(release.GetRunningTasks(), QStringList{"Export"});

    task.finished->store(true);
    ASSERT_TRUE(WaitForEmpty(release));
    EXPECT_EQ(emptied.count(), 1);
    EXPECT_TRUE(ownedWatch.isNull());
    EXPECT_TRUE(document.watch.isNull());
    EXPECT_TRUE(ownedGoneBeforeDocument);
}

TEST(DeferredReleaseTest, DocumentStaysWhileAnyOfItsEntriesRemains)
{
    DeferredRelease release;
    sDocument document;
    sDocument other;
    sFakeTask first;
    sFakeTask second;
    sFakeTask ofOther;
    release.Keep(document.shared.data(), "Export", first.Running());
    release.Keep(document.shared.data(), "Snapshot", second.Running());
    // The same task name for another document: entries belong to a document by its pointer and not
    // by their name.
    release.Keep(other.shared.data(), "Export", ofOther.Running());
    release.ReleaseWhenIdle(std::move(document.shared));
    release.ReleaseWhenIdle(std::move(other.shared));

    first.finished->store(true);
    ofOther.finished->store(true);
    // The destruction of the other document shows that a poll has taken place after both flags
    // were set. The first document is therefore alive because of its "Snapshot" entry and not
    // because nothing has been polled yet.
    QSignalSpy destroyed(other.watch.data(), &QObject::destroyed);
    ASSERT_TRUE(destroyed.wait(5000));
    EXPECT_FALSE(document.watch.isNull());
    EXPECT_EQ(release.GetRunningTasks(), QStringList{"Snapshot"});

    second.finished->store(true);
    ASSERT_TRUE(WaitForEmpty(release));
    EXPECT_TRUE(document.watch.isNull());
}

TEST(DeferredReleaseTest, WaitEndsAtItsBoundAndTheDestructorLeavesTheRest)
{
    sFakeTask task;
    sDocument document;
    {
        DeferredRelease release;
        DeferredRelease::SetCurrent(&release);
        EXPECT_EQ(DeferredRelease::Current(), &release);
        release.Keep(document.shared.data(), "Export", task.Running());
        release.ReleaseWhenIdle(std::move(document.shared));
        EXPECT_FALSE(release.WaitUntilEmpty(100));
        EXPECT_FALSE(document.watch.isNull());
    }
    // The destructor also clears the current instance, so Current does not return a pointer to a
    // destroyed object.
    EXPECT_EQ(DeferredRelease::Current(), nullptr);
    // Still running, so still held.
    EXPECT_FALSE(document.watch.isNull());
    task.finished->store(true);
}
