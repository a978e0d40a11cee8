#pragma once

#include "scene/parameters/ParameterImplBase.h"

#include "IEnumParameter.h"

class ISnapshotManager;

// Stand-in for the choice of a snapshot (the scene's start snapshot) until snapshots replace this class
// whole: one empty option, "none", whose stored identifier is the empty text. Its edits would store the
// chosen snapshot's identifier. See IEnumParameter.h.
class SnapshotEnumParamImpl : public ParameterImplBase<IEnumParameter>
{
    Q_OBJECT

public:
    SnapshotEnumParamImpl(ISnapshotManager* manager, int id, IParameterOwner* owner);

    int GetCount() const override;
    QString GetItemText(int index) const override;
    int GetValue() const override;
    void SetValue(int index) override;
    void SetValueNoUndo(int index) override;

    // Implementation only API.
    // The chosen snapshot's identifier, empty for none. The scene file stores and restores it as text: the
    // setter assigns it as it comes, without undo and without telling the owner, and emits changed().
    const QString& GetSnapshotId() const;
    void SetSnapshotId(const QString& identifier);

private:
    QString IdentifierAt(int index) const;

    ISnapshotManager* m_pManager;
    QString m_sIdentifier;
};
