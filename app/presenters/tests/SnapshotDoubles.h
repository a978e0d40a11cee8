/*
 * Lets a test hold a snapshot task at a chosen point and look at the state around it. A worker
 * calls AddSnapshot or Update and blocks in WaitForLatch; the test sees it arrive with
 * WaitUntilWaiting, checks what it wants, then calls Open. The worker then hands its change to the
 * manager's thread, so that thread has to be processing events for the call to complete. The latch
 * state is shared under one mutex, while the snapshot lists have no lock and rely on being changed
 * on the manager's thread.
 */
#pragma once

// A snapshot list whose AddSnapshot and snapshots' Update wait on a latch the test opens, shaped like the scene's:
// the wait stands where the real ones render their picture (on the calling thread), and the list changes on the
// manager's thread, which then emits listChanged. A document of a test scene that returns it.

#include "FakeAppInterfaces.h"
#include "ParameterDoubles.h"
#include "TestSceneObjects.h"

#include "ISnapshot.h"
#include "ISnapshotManager.h"
#include "ThreadCalls.h"

#include <QImage>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class LatchSnapshotManager;

class LatchSnapshot : public ISnapshot
{
public:
    LatchSnapshot(LatchSnapshotManager* manager, const QString& name) : m_pManager(manager), nameSetting(name) {}

    QVariantMap GetMetadata() override { return {}; }
    void SetMetadata(QVariantMap) override {}
    IStringParameter* GetNameParameter() override { return &nameSetting; }
    sSnapshotDescription GetDescription() override { return {}; }
    QImage GetPreview() override { return preview; }
    void Apply() override { ++applyCount; }
    // Waits for the latch, then takes a new picture on the manager's thread.
    void Update() override;
    IBooleanParameter* GetVisibleParameter() override { return &visible; }
    IBooleanParameter* GetHasCameraStateParameter() override { return &flags[0]; }
    IBooleanParameter* GetHasTransformationsParameter() override { return &flags[1]; }
    IBooleanParameter* GetHasVisibilityParameter() override { return &flags[2]; }
    IBooleanParameter* GetHasAssignedMaterialsParameter() override { return &flags[3]; }
    IBooleanParameter* GetHasLightmapParameter() override { return &flags[4]; }
    IBooleanParameter* GetAffectsSelectionParameter() override { return &flags[5]; }
    IBooleanParameter* GetHasEnvironmentParameter() override { return &flags[6]; }
    IBooleanParameter* GetHasBackgroundParameter() override { return &flags[7]; }
    IScalarParameter* GetCrossfadeDurationParameter() override { return &crossfadeDuration; }
    IScalarParameter* GetCrossfadeExponentParameter() override { return &crossfadeExponent; }
    IScalarParameter* GetDurationParameter() override { return &duration; }
    std::vector<sStartupAnimation> GetStartupAnimations() override { return startupAnimations; }
    void SetStartupAnimations(const std::vector<sStartupAnimation>& animations) override
    {
        startupAnimations = animations;
    }
    IEnumParameter* GetNextSnapshotParameter() override { return &nextSnapshot; }

    LatchSnapshotManager* m_pManager;
    FakeString nameSetting;
    FakeBoolean visible{true};
    FakeBoolean flags[8];
    FakeScalar crossfadeDuration{1.0f};
    FakeScalar crossfadeExponent{2.0f};
    FakeScalar duration{3.0f};
    FakeEnum nextSnapshot;
    std::vector<sStartupAnimation> startupAnimations;
    // Written on the manager's thread only.
    QImage preview;
    int applyCount = 0;
    int updateCount = 0;
};

class LatchSnapshotManager : public ISnapshotManager
{
public:
    ~LatchSnapshotManager() override = default;

    size_t GetSnapshotCount() override { return m_listed.size(); }
    // An index past the end gives null here, while Listed throws, so a wrong index in a test fails
    // loudly.
    ISnapshot* GetSnapshot(size_t index) override { return index < m_listed.size() ? m_listed[index] : nullptr; }
    ISnapshot* AddSnapshot() override
    {
        WaitForLatch();
        ISnapshot* added = nullptr;
        // Append emits listChanged and touches the unlocked lists, so it runs on the manager's
        // thread. The result is captured by reference and returned right after, which needs the
        // call to have finished by then.
        CallOnThreadOf(this, [this, &added] { added = Append("Untitled"); });
        return added;
    }
    ISnapshot* AddSnapshotFromDescription(const sSnapshotDescription& description) override
    {
        // This path skips the latch and appends on the calling thread.
        return Append(description.name);
    }
    // Kept until the manager goes, as an undo command would keep it.
    void RemoveSnapshot(ISnapshot* snapshot) override
    {
        const auto found = std::find(m_listed.begin(), m_listed.end(), snapshot);
        if (found == m_listed.end())
            return;
        m_listed.erase(found);
        emit listChanged(nullptr);
    }
    void MoveSnapshot(ISnapshot* snapshot, size_t index) override
    {
        const auto found = std::find(m_listed.begin(), m_listed.end(), snapshot);
        // An unlisted snapshot, an index past the last row or the snapshot's own position changes
        // nothing and emits nothing.
        if (found == m_listed.end() || index >= m_listed.size() || size_t(found - m_listed.begin()) == index)
            return;
        auto* moved = static_cast<LatchSnapshot*>(snapshot);
        m_listed.erase(found);
        emit listChanged(nullptr);
        // The index counts in the list without the moved snapshot. Moving A to 2 in A B C D first
        // leaves B C D, then gives B C A D; index 3 inserts at the end. Listeners see two signals,
        // with the snapshot absent in between.
        m_listed.insert(m_listed.begin() + std::ptrdiff_t(index), moved);
        emit listChanged(moved);
    }

    // Listed at once, and told.
    LatchSnapshot* Append(const QString& name)
    {
        // The manager owns the snapshot here and lists a raw pointer to it. The object lives on
        // the heap, so the pointer stays valid when m_owned grows and after the snapshot leaves
        // m_listed.
        m_owned.push_back(std::make_unique<LatchSnapshot>(this, name));
        m_listed.push_back(m_owned.back().get());
        emit listChanged(m_listed.back());
        return m_listed.back();
    }
    LatchSnapshot* Listed(size_t index) const { return m_listed.at(index); }
    QStringList Names() const
    {
        QStringList names;
        for (LatchSnapshot* snapshot : m_listed)
            names << snapshot->nameSetting.value;
        return names;
    }

    // Lets every waiting and later call through.
    void Open()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Nothing closes the latch again, so a test that opens it first makes later calls pass
        // without blocking.
        m_bOpen = true;
        m_changed.notify_all();
    }
    // Returns once a call waits at the latch.
    void WaitUntilWaiting()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Call this before Open. With the latch open, a call raises and lowers m_iWaiting within
        // one hold of the mutex, so a waiter here could miss it and block for good.
        m_changed.wait(lock, [this] { return m_iWaiting > 0; });
    }
    // How many calls have passed the latch.
    int GetPassedCount()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_iPassed;
    }

    void WaitForLatch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_iWaiting;
        // Wakes WaitUntilWaiting. Both waits share one condition variable with different
        // predicates, so notify_all is needed: notify_one could wake a thread whose predicate is
        // still false.
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_bOpen; });
        --m_iWaiting;
        ++m_iPassed;
    }

private:
    std::vector<std::unique_ptr<LatchSnapshot>> m_owned;
    std::vector<LatchSnapshot*> m_listed;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bOpen = false;
    int m_iWaiting = 0;
    int m_iPassed = 0;
};

// Defined after the manager because it needs the complete class. Waiting happens on the calling
// thread; the count and picture are written on the manager's thread, where the tests read them.
inline void LatchSnapshot::Update()
{
    m_pManager->WaitForLatch();
    CallOnThreadOf(m_pManager, [this] {
        ++updateCount;
        preview = QImage(4, 4, QImage::Format_RGB32);
        // Red grows with the count, 16 for the first update and 32 for the second, so successive
        // pictures differ. It stays within the 255 limit up to the fifteenth update.
        preview.fill(QColor::fromRgb(0x10 * updateCount, 0x80, 0x40));
    });
}

// A document whose scene lists its snapshots through the latch manager.
class LatchSnapshotDocument : public FakeCoreInstance
{
public:
    class Scene : public TestScene
    {
    public:
        explicit Scene(ISnapshotManager* snapshots) : m_pSnapshots(snapshots) {}
        ISnapshotManager* GetSnapshotManager() override { return m_pSnapshots; }

    private:
        ISnapshotManager* m_pSnapshots;
    };

    IScene* GetScene() override { return &m_scene; }
    LatchSnapshotManager& GetSnapshots() { return m_snapshots; }

private:
    // Declared before the scene, which keeps a pointer to it, so the manager is destroyed after
    // the scene.
    LatchSnapshotManager m_snapshots;
    Scene m_scene{&m_snapshots};
};
