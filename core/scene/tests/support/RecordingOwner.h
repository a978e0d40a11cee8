#pragma once

#include "IParameterOwner.h"

#include <QUndoStack>

#include <vector>

// A parameter owner outside any document: its commands go onto its own undo stack (which runs them) and
// every OnParameterChanged id is recorded.
class RecordingOwner : public IParameterOwner
{
public:
    explicit RecordingOwner(ICoreInstance* instance = nullptr) : m_pInstance(instance) {}
    virtual ~RecordingOwner() = default;

    ICoreInstance* GetCoreInstance() override { return m_pInstance; }
    void PushCommand(QUndoCommand* command) override { m_stack.push(command); }
    void OnParameterChanged(int id) override { m_changedIds.push_back(id); }

    QUndoStack& Stack() { return m_stack; }
    const std::vector<int>& ChangedIds() const { return m_changedIds; }

private:
    ICoreInstance* m_pInstance;
    QUndoStack m_stack;
    std::vector<int> m_changedIds;
};
