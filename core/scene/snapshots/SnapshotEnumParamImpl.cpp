/*
 * Presents the manager's snapshot list as a choice with a leading none entry. The base keeps the
 * chosen id, and count, text and value are worked out from the live list on each call, so nothing
 * here has to be updated when the list changes; the manager's signals are only turned into
 * changed().
 */
#include "scene/snapshots/SnapshotEnumParamImpl.h"

#include "scene/parameters/WorkerObjects.h"
#include "scene/snapshots/SnapshotImpl.h"
#include "scene/snapshots/SnapshotManager.h"

#include "ISnapshotManager.h"
#include "ParameterIds.h"

SnapshotEnumParamImpl::SnapshotEnumParamImpl(ISnapshotManager* manager, int id, IParameterOwner* owner)
    : ListChoiceParamImpl(id, owner, eRepeatedChoice::Counted), m_pManager(qobject_cast<SnapshotManager*>(manager))
{
    // Documents are read on worker threads, but the panels and the scene's users talk to the parameter on the
    // document's thread.
    WorkerObjects::JoinDocumentThread(this);
    // The cast also gives null for a manager of another class; the parameter then offers none
    // alone.
    if (!m_pManager)
        return;
    connect(m_pManager, &ISnapshotManager::stateChanged, this, &SnapshotEnumParamImpl::onSnapshotChanged);
    connect(m_pManager, &ISnapshotManager::listChanged, this, &SnapshotEnumParamImpl::onSnapshotListChanged);
}

SnapshotEnumParamImpl::~SnapshotEnumParamImpl()
{
    if (!m_pManager)
        return;
    disconnect(m_pManager, &ISnapshotManager::stateChanged, this, &SnapshotEnumParamImpl::onSnapshotChanged);
    disconnect(m_pManager, &ISnapshotManager::listChanged, this, &SnapshotEnumParamImpl::onSnapshotListChanged);
}

bool SnapshotEnumParamImpl::IsEnabled() const
{
    return true;
}

int SnapshotEnumParamImpl::GetCount() const
{
    // The extra entry is none: three snapshots give 4, an empty list gives 1.
    return m_pManager ? int(m_pManager->GetSnapshotCount()) + 1 : 1;
}

QString SnapshotEnumParamImpl::GetItemText(int index) const
{
    // Entry 0 must stop here: size_t(index - 1) would wrap to a huge index, for which
    // GetSnapshotImpl returns null.
    if (!m_pManager || index < 1 || size_t(index) > m_pManager->GetSnapshotCount())
        return QString();
    return m_pManager->GetSnapshotImpl(size_t(index - 1))->GetNameParameter()->GetValue();
}

int SnapshotEnumParamImpl::GetValue() const
{
    // An id that is not listed gives -1 and so 0, none; a snapshot at list index 2 gives 3.
    return m_pManager ? m_pManager->FindSnapshotIndex(GetChosenId()) + 1 : 0;
}

const QString& SnapshotEnumParamImpl::GetSnapshotId() const
{
    return GetChosenId();
}

void SnapshotEnumParamImpl::SetSnapshotId(const QString& identifier)
{
    AssignChosenId(identifier);
}

void SnapshotEnumParamImpl::onSnapshotChanged(ISnapshot*, int id)
{
    if (id == ParameterIds::SnapshotName)
        emit changed();
}

void SnapshotEnumParamImpl::onSnapshotListChanged(ISnapshot*)
{
    emit changed();
}

QString SnapshotEnumParamImpl::IdAt(int index) const
{
    if (!m_pManager || index < 1 || size_t(index) > m_pManager->GetSnapshotCount())
        return QString();
    return m_pManager->GetSnapshotImpl(size_t(index - 1))->GetId();
}
