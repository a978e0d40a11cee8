/*
 * Mirrors a snapshot manager's list into a model for QML and carries the panel's commands back to
 * the manager. Each list signal runs through Rebuild, which remakes proxies and rows and then
 * sends the current index to the QML root. Commands look the current snapshot up in the manager's
 * list before they use it. Slow work goes through StartTask, which counts it on this object's
 * thread, and the tasks come back to that thread for whatever touches the presenter's state.
 */
#include "SnapshotInfo.h"

#include "PresenterGuard.h"
#include "SnapshotProxy.h"

#include "ISnapshot.h"
#include "ISnapshotManager.h"
#include "PoolTasks.h"
#include "ThreadCalls.h"

#include <QQmlContext>

#include <algorithm>

namespace {

constexpr int SnapshotRole = Qt::UserRole + 1;
const QString SnapshotLink = QStringLiteral("mivo://snapshot/");

} // namespace

SnapshotInfo::SnapshotInfo(ISnapshotManager* snapshots) : m_pSnapshots(snapshots)
{
    m_model.setItemRoleNames({{SnapshotRole, "snapshot"}});
    if (snapshots)
        connect(snapshots, &ISnapshotManager::listChanged, this, &SnapshotInfo::onSnapshotListChanged);
    // No root is set yet, so this fills the rows but sends no index, and m_iCurrentIndex stays -1.
    Rebuild(nullptr);
}

SnapshotInfo::~SnapshotInfo()
{
    // Cut first, so that no list signal can start a Rebuild on members being torn down.
    if (m_pSnapshots)
        disconnect(m_pSnapshots, nullptr, this, nullptr);
    m_model.clear();
    m_proxies.clear();
}

void SnapshotInfo::SetContext(QQmlContext* context, QObject* root)
{
    if (context == m_publication.GetContext())
        return;
    // A null context drops the root too, after which SendIndex does nothing.
    m_pRoot = context ? root : nullptr;
    m_publication.SetContext(context, {QVariant::fromValue<QObject*>(&m_model), QVariant::fromValue<QObject*>(this)});
}

int SnapshotInfo::GetNumAnimations() const
{
    ISnapshot* current = ListedCurrent();
    return current ? static_cast<int>(current->GetStartupAnimations().size()) : 0;
}

void SnapshotInfo::setSnapshot(int index)
{
    RunGuarded([this, index] {
        if (m_pSnapshots && index >= 0 && size_t(index) < m_pSnapshots->GetSnapshotCount())
            MakeCurrent(m_pSnapshots->GetSnapshot(size_t(index)));
    });
}

void SnapshotInfo::createSnapshot()
{
    RunGuarded([this] {
        if (!m_pSnapshots)
            return;
        // The manager appends on the scene's thread, whose listChanged makes the new snapshot current here.
        ISnapshotManager* snapshots = m_pSnapshots;
        // The pointer is copied out on this thread, so the task on the pool does not read the
        // member.
        StartTask([snapshots] { snapshots->AddSnapshot(); });
    });
}

void SnapshotInfo::deleteSnapshot()
{
    RunGuarded([this] {
        if (ISnapshot* current = ListedCurrent())
            m_pSnapshots->RemoveSnapshot(current);
    });
}

void SnapshotInfo::updateSnapshot()
{
    RunGuarded([this] {
        if (!ListedCurrent())
            return;
        // The current snapshot is read on this thread when the task runs: the panel may have chosen another, or
        // the list lost it, meanwhile. This thread never waits for the task, so the blocking call cannot deadlock.
        StartTask([this] {
            ISnapshot* snapshot = nullptr;
            // The call returns after the lambda has run, which keeps the reference to the local
            // snapshot valid.
            CallOnThreadOf(this, [this, &snapshot] { snapshot = ListedCurrent(); });
            if (!snapshot)
                return;
            snapshot->Update();
            // Posted while the task still counts as running, because StartTask posts the end after
            // the work has returned.
            PostToThreadOf(this, [this] { RefreshCurrentPreview(); });
        });
    });
}

void SnapshotInfo::activateSnapshot()
{
    RunGuarded([this] {
        if (ISnapshot* current = ListedCurrent())
            current->Apply();
    });
}

bool SnapshotInfo::canDropUrls(const QList<QUrl>& urls, int)
{
    bool linked = false;
    RunGuarded([&urls, &linked] {
        linked = std::any_of(urls.begin(), urls.end(),
                             [](const QUrl& url) { return url.toString().startsWith(SnapshotLink); });
    });
    return linked;
}

void SnapshotInfo::dropUrls(const QList<QUrl>& urls, int index)
{
    RunGuarded([this, &urls, index] {
        if (!m_pSnapshots)
            return;
        // The count itself is allowed: with 4 snapshots an index of 9 becomes 4, and -1 becomes 0.
        const int target = std::clamp(index, 0, static_cast<int>(m_pSnapshots->GetSnapshotCount()));
        for (const QUrl& url : urls) {
            const QString link = url.toString();
            if (!link.startsWith(SnapshotLink))
                continue;
            // Anything but a decimal number reads 0.
            const int position = link.mid(SnapshotLink.size()).toInt(nullptr, 10);
            if (position < 0 || size_t(position) >= m_pSnapshots->GetSnapshotCount())
                continue;
            // Taking the snapshot out first shifts every later position up by one.
            const int current = IndexOf(m_pCurrent);
            const int destination = current < target ? target - 1 : target;
            // A negative destination arrives out of range and moves nothing.
            m_pSnapshots->MoveSnapshot(m_pSnapshots->GetSnapshot(size_t(position)), size_t(destination));
        }
    });
}

void SnapshotInfo::onSnapshotListChanged(ISnapshot* activeSnapshot)
{
    RunGuarded([this, activeSnapshot] { Rebuild(activeSnapshot); });
}

void SnapshotInfo::Rebuild(ISnapshot* activeSnapshot)
{
    // The rows go before their proxies, so that the panel reads none that is gone.
    m_model.clear();
    m_proxies.clear();
    const size_t count = m_pSnapshots ? m_pSnapshots->GetSnapshotCount() : 0;
    for (size_t i = 0; i < count; ++i) {
        // Proxy, model row and manager position share the same index i; RefreshCurrentPreview
        // relies on this to find both proxy and row by m_iCurrentIndex.
        m_proxies.push_back(std::make_unique<SnapshotProxy>(m_pSnapshots->GetSnapshot(i)));
        auto* item = new QStandardItem;
        item->setData(m_proxies.back()->GetMap(), SnapshotRole);
        // The model takes ownership of the item, so clear() deletes it.
        m_model.appendRow(item);
    }
    if (QQmlContext* context = m_publication.GetContext())
        context->setContextProperty(QStringLiteral("snapshotsList"), QVariant::fromValue<QObject*>(&m_model));
    // Set before SendIndex, which derives the index from this pointer. It comes after the rows, so
    // the panel is told an index that its model already holds.
    m_pCurrent = activeSnapshot;
    SendIndex();
}

void SnapshotInfo::MakeCurrent(ISnapshot* snapshot)
{
    // Also ends the round trip if the panel answers the root's setSnapshot by calling setSnapshot
    // here with the same index.
    if (snapshot == m_pCurrent)
        return;
    m_pCurrent = snapshot;
    SendIndex();
}

void SnapshotInfo::SendIndex()
{
    // Without a root the stored index keeps its old value, even if m_pCurrent has changed.
    if (!m_pRoot)
        return;
    m_iCurrentIndex = IndexOf(m_pCurrent);
    QVariant ignored;
    // A QML function with untyped parameters takes and returns QVariant, so the argument and the
    // unused result must both be declared as such for the call to match.
    QMetaObject::invokeMethod(m_pRoot, "setSnapshot", Q_RETURN_ARG(QVariant, ignored),
                              Q_ARG(QVariant, QVariant(m_iCurrentIndex)));
}

// Compares addresses and does not dereference the argument, so it may be asked about a snapshot
// that has been deleted.
int SnapshotInfo::IndexOf(const ISnapshot* snapshot) const
{
    if (!snapshot || !m_pSnapshots)
        return -1;
    const size_t count = m_pSnapshots->GetSnapshotCount();
    for (size_t i = 0; i < count; ++i) {
        if (m_pSnapshots->GetSnapshot(i) == snapshot)
            return static_cast<int>(i);
    }
    return -1;
}

// Go through this before dereferencing m_pCurrent, which may outlive its snapshot. A result other
// than null also proves that m_pSnapshots is set, which deleteSnapshot builds on.
ISnapshot* SnapshotInfo::ListedCurrent() const
{
    return IndexOf(m_pCurrent) >= 0 ? m_pCurrent : nullptr;
}

void SnapshotInfo::StartTask(std::function<void()> work)
{
    // Counted before the pool gets the work, so HasRunningTasks() is true at once and the
    // decrement cannot come first.
    ++m_iRunningTasks;
    StartPoolTask([this, work = std::move(work)] {
        // Posted however the work ends; the presenter lives until then.
        struct sEnd
        {
            SnapshotInfo* info;
            ~sEnd()
            {
                // Copies the presenter's pointer into the lambda; capturing this would refer to
                // the sEnd object, which is gone when the posted call runs. The destructor also
                // runs when work() throws and the stack unwinds.
                PostToThreadOf(info, [info = info] { --info->m_iRunningTasks; });
            }
        } end{this};
        work();
    });
}

void SnapshotInfo::RefreshCurrentPreview()
{
    // The index may be -1, and the proxies may have been rebuilt since the update began.
    if (m_iCurrentIndex < 0 || size_t(m_iCurrentIndex) >= m_proxies.size())
        return;
    SnapshotProxy& proxy = *m_proxies[size_t(m_iCurrentIndex)];
    proxy.UpdatePreview();
    // The row holds its own copy of the map, so the new preview must be written into the item;
    // this announces one changed row and leaves the others alone.
    if (QStandardItem* item = m_model.item(m_iCurrentIndex, 0))
        item->setData(proxy.GetMap(), SnapshotRole);
}
