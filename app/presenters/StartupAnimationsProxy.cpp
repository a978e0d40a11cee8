/*
 * Turns the stored list of start-up animations into editable rows and writes it back on request.
 * The constructor makes one row per animation, so that a row's position is its animation's index,
 * lays the stored entries over the defaults and publishes the finished object last. Edits stay in
 * the rows until applyChanges() builds a new list from them and hands it to the scene's properties
 * or to the snapshot. The bare snapshot pointer is shared between these steps: a list change
 * clears it once the manager leaves it out, and applyChanges() checks it again before use.
 */
#include "StartupAnimationsProxy.h"

#include "PresenterGuard.h"
#include "StartupAnimationValue.h"

#include "IAnimation.h"
#include "IAnimationManager.h"
#include "IScene.h"
#include "ISceneProperties.h"
#include "ISnapshot.h"
#include "ISnapshotManager.h"
#include "IStringParameter.h"
#include "Loggers.h"
#include "StartupAnimation.h"

#include <cstddef>

// Negative indexes all become -1, so -5 and -1 both select the scene's own list.
StartupAnimationsProxy::StartupAnimationsProxy(IScene* scene, int snapshotIndex, QQmlContext* context)
    : m_pScene(scene), m_iSnapshot(snapshotIndex < 0 ? -1 : snapshotIndex)
{
    if (scene) {
        IAnimationManager* animations = scene->GetAnimationManager();
        const size_t count = animations ? animations->GetAnimationCount() : 0;
        for (size_t i = 0; i < count; ++i)
            m_rows.push_back(
                std::make_unique<StartupAnimationValue>(animations->GetAnimation(i)->GetNameParameter()->GetValue()));

        if (m_iSnapshot >= 0) {
            m_pSnapshots = scene->GetSnapshotManager();
            // The manager's getter has no range check.
            if (m_pSnapshots && static_cast<size_t>(m_iSnapshot) < m_pSnapshots->GetSnapshotCount())
                m_pSnapshot = m_pSnapshots->GetSnapshot(static_cast<size_t>(m_iSnapshot));
            if (m_pSnapshots)
                connect(m_pSnapshots, &ISnapshotManager::listChanged, this, [this] { onSnapshotListChanged(); });
        }

        // Comes after the snapshot lookup, since ReadStoredList() reads through m_pSnapshot.
        for (const sStartupAnimation& entry : ReadStoredList()) {
            // With three rows, entries for -1 and 3 are both skipped. The sign is tested before
            // the cast, which would turn -1 into a huge index.
            if (entry.animation < 0 || static_cast<size_t>(entry.animation) >= m_rows.size())
                continue;
            StartupAnimationValue& row = *m_rows[static_cast<size_t>(entry.animation)];
            row.SetPlay(entry.play);
            row.SetLoop(entry.loop);
            row.SetInvert(entry.invert);
            row.SetDelay(entry.delay);
            row.SetFadeInTime(entry.fadeInTime);
            row.SetStop(entry.stop);
            row.SetFadeOutTime(entry.fadeOutTime);
        }
    }
    // The model holds bare pointers to objects m_rows owns on the heap; m_rows is not changed
    // after this, so they last as long as the presenter.
    for (const std::unique_ptr<StartupAnimationValue>& row : m_rows)
        m_model.append(QVariant::fromValue<QObject*>(row.get()));
    m_publication.SetContext(context, {QVariant::fromValue<QObject*>(this)});
}

// QML lets go of the presenter and its rows before they go.
StartupAnimationsProxy::~StartupAnimationsProxy()
{
    m_publication.SetContext(nullptr, {});
}

void StartupAnimationsProxy::SetAnimationsModel(const QVariantList& model)
{
    // Writing back an equal list ends here without a signal.
    if (model == m_model)
        return;
    m_model = model;
    emit animationChanged();
}

void StartupAnimationsProxy::applyChanges()
{
    RunGuarded([this] {
        if (!m_pScene)
            return;
        std::vector<sStartupAnimation> list;
        for (size_t i = 0; i < m_rows.size(); ++i) {
            const StartupAnimationValue& row = *m_rows[i];
            // With three rows of which only the last plays, the list gets one entry, with
            // animation 2. The delay, fade and other settings of a row left out are not stored.
            if (!row.GetPlay() && !row.GetStop())
                continue;
            sStartupAnimation entry;
            entry.animation = static_cast<int>(i);
            entry.play = row.GetPlay();
            entry.loop = row.GetLoop();
            entry.invert = row.GetInvert();
            entry.delay = row.GetDelay();
            entry.fadeInTime = row.GetFadeInTime();
            entry.stop = row.GetStop();
            entry.fadeOutTime = row.GetFadeOutTime();
            list.push_back(entry);
        }
        if (m_iSnapshot < 0) {
            if (ISceneProperties* properties = m_pScene->GetProperties())
                properties->SetStartupAnimations(list);
            return;
        }
        // Has to precede the call on m_pSnapshot below, which follows the bare pointer.
        if (!IsSnapshotListed()) {
            LogWarning() << "Snapshot no longer exists; start-up animations not stored";
            return;
        }
        m_pSnapshot->SetStartupAnimations(list);
    });
}

std::vector<sStartupAnimation> StartupAnimationsProxy::ReadStoredList()
{
    if (m_iSnapshot < 0) {
        ISceneProperties* properties = m_pScene->GetProperties();
        return properties ? properties->GetStartupAnimations() : std::vector<sStartupAnimation>();
    }
    return m_pSnapshot ? m_pSnapshot->GetStartupAnimations() : std::vector<sStartupAnimation>();
}

// Compared only, never read: a snapshot no longer listed may be gone.
bool StartupAnimationsProxy::IsSnapshotListed() const
{
    // m_pSnapshots turns null by itself when the manager is destroyed, which counts as not listed.
    if (!m_pSnapshot || !m_pSnapshots)
        return false;
    for (size_t i = 0; i < m_pSnapshots->GetSnapshotCount(); ++i) {
        if (m_pSnapshots->GetSnapshot(i) == m_pSnapshot)
            return true;
    }
    return false;
}

// Forgetting is final: only the constructor looks the snapshot up, so one that comes back to the
// list later is not picked up again.
void StartupAnimationsProxy::onSnapshotListChanged()
{
    RunGuarded([this] {
        if (!IsSnapshotListed())
            m_pSnapshot = nullptr;
    });
}
