#pragma once

#include "scene/parameters/ListChoiceParamImpl.h"

#include <QPointer>

class ISnapshot;
class ISnapshotManager;
class SnapshotManager;

// The choice of one snapshot of the scene's list (the scene's start snapshot 24, a snapshot's next snapshot
// 83, a tap action's snapshot 107). Its value is the chosen snapshot's id, so the choice survives reordering,
// reads as none (0) while that snapshot is removed and comes back with the undo. Entry 0 is none, entry i the
// snapshot at index i - 1. Always enabled; it follows renames and list changes with changed(). When the
// manager goes first, only none is left. Choosing the chosen snapshot again still pushes a command (without undo:
// emits changed()).
class SnapshotEnumParamImpl : public ListChoiceParamImpl
{
    Q_OBJECT

public:
    // Lives on the application's thread (moved there), connected to the manager's two signals.
    SnapshotEnumParamImpl(ISnapshotManager* manager, int id, IParameterOwner* owner);
    ~SnapshotEnumParamImpl() override;

    bool IsEnabled() const override;
    int GetCount() const override;
    // "" for 0 and out of range.
    QString GetItemText(int index) const override;
    int GetValue() const override;

    // Implementation only API.
    // The chosen snapshot's id, empty for none. The scene file stores and restores it as text: the setter
    // assigns it as it comes, without undo and without telling the owner, and emits changed().
    const QString& GetSnapshotId() const;
    void SetSnapshotId(const QString& identifier);

private slots:
    // A rename (69) changes the texts.
    void onSnapshotChanged(ISnapshot* snapshot, int id);
    void onSnapshotListChanged(ISnapshot* snapshot);

private:
    QString IdAt(int index) const override;

    QPointer<SnapshotManager> m_pManager;
};
