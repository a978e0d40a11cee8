#pragma once

#include "IParameterOwner.h"

#include <QUndoCommand>

// What the nine parameter classes share: the id, the owner and the enabled and visible flags. TInterface is
// the typed interface the class implements (IScalarParameter ...). See IParameter.h.
template <typename TInterface>
class ParameterImplBase : public TInterface
{
public:
    bool IsEnabled() const override { return m_bEnabled; }
    bool IsVisible() const override { return m_bVisible; }

    // Implementation only API.
    int GetId() const { return m_iId; }
    IParameterOwner* GetOwner() const { return m_pOwner; }
    // Both emit changed() when the flag differs; no undo command, no owner call.
    void SetEnabled(bool enabled)
    {
        if (enabled == m_bEnabled)
            return;
        m_bEnabled = enabled;
        emit this->changed();
    }
    void SetVisible(bool visible)
    {
        if (visible == m_bVisible)
            return;
        m_bVisible = visible;
        emit this->changed();
    }
    // The edit command calls it after assigning a value: changed(), then the owner's reaction to the id.
    void NotifyChanged()
    {
        emit this->changed();
        m_pOwner->OnParameterChanged(m_iId);
    }

protected:
    ParameterImplBase(int id, IParameterOwner* owner) : m_pOwner(owner), m_iId(id) {}

    // The owner takes the command (as a rule onto the scene's undo stack, which runs it).
    void PushCommand(QUndoCommand* command) { m_pOwner->PushCommand(command); }

private:
    IParameterOwner* m_pOwner;
    int m_iId;
    bool m_bEnabled = true;
    bool m_bVisible = true;
};
