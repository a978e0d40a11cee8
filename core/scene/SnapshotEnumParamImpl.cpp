/*
 * Presents a choice with one fixed option while keeping the chosen snapshot as an identifier text.
 * Setting by index first turns the index into an identifier, and all setters do nothing when it
 * equals the stored one. One path goes through an undo command, the others assign directly and
 * emit changed().
 */
#include "scene/SnapshotEnumParamImpl.h"

#include "scene/parameters/SetParameterCommand.h"

SnapshotEnumParamImpl::SnapshotEnumParamImpl(ISnapshotManager* manager, int id, IParameterOwner* owner)
    : ParameterImplBase(id, owner), m_pManager(manager)
{
}

SnapshotEnumParamImpl::~SnapshotEnumParamImpl() = default;

bool SnapshotEnumParamImpl::IsEnabled() const
{
    return true;
}

void SnapshotEnumParamImpl::onSnapshotChanged(ISnapshot*, int) {}

void SnapshotEnumParamImpl::onSnapshotListChanged(ISnapshot*) {}

int SnapshotEnumParamImpl::GetCount() const
{
    return 1;
}

QString SnapshotEnumParamImpl::GetItemText(int) const
{
    return QString();
}

int SnapshotEnumParamImpl::GetValue() const
{
    return 0;
}

void SnapshotEnumParamImpl::SetValue(int index)
{
    // Each index maps to the same identifier, so an edit has an effect only after SetSnapshotId
    // has stored a different one.
    const QString identifier = IdentifierAt(index);
    if (identifier == m_sIdentifier)
        return;
    // The command receives the member's address with the old and new texts, so the member is not
    // assigned here.
    PushCommand(new SetParameterCommand<SnapshotEnumParamImpl, QString>(this, SceneOfOwner(GetOwner()), GetId(),
                                                                        &m_sIdentifier, m_sIdentifier, identifier));
}

void SnapshotEnumParamImpl::SetValueNoUndo(int index)
{
    const QString identifier = IdentifierAt(index);
    if (identifier == m_sIdentifier)
        return;
    m_sIdentifier = identifier;
    emit changed();
}

const QString& SnapshotEnumParamImpl::GetSnapshotId() const
{
    return m_sIdentifier;
}

void SnapshotEnumParamImpl::SetSnapshotId(const QString& identifier)
{
    if (identifier == m_sIdentifier)
        return;
    m_sIdentifier = identifier;
    emit changed();
}

// Every index clamps to the single "none" option.
QString SnapshotEnumParamImpl::IdentifierAt(int) const
{
    return QString();
}
