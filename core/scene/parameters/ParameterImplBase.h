#pragma once

#include "IParameterOwner.h"

#include <QMetaMethod>
#include <QUndoCommand>

#include <atomic>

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

    // changed() only while something may be connected to it. Posing writes three parameters of each of
    // thousands of nodes a frame, and Qt's own test for receivers reads the object's private data, a cache
    // miss each time; this count lives in the parameter, beside the value just written.
    void EmitChangedIfConnected()
    {
        if (m_changedConnections.load(std::memory_order_relaxed) > 0)
            emit this->changed();
    }

    // Qt calls these on the thread that connects or disconnects. The count never falls below the connections
    // there are: a disconnection of several, or of all signals at once (an invalid method), lowers it by one
    // or not at all.
    void connectNotify(const QMetaMethod& signal) override
    {
        if (signal == QMetaMethod::fromSignal(&TInterface::changed))
            m_changedConnections.fetch_add(1, std::memory_order_relaxed);
    }
    void disconnectNotify(const QMetaMethod& signal) override
    {
        if (signal == QMetaMethod::fromSignal(&TInterface::changed))
            m_changedConnections.fetch_sub(1, std::memory_order_relaxed);
    }

private:
    IParameterOwner* m_pOwner;
    int m_iId;
    bool m_bEnabled = true;
    bool m_bVisible = true;
    std::atomic<int> m_changedConnections{0};
};
