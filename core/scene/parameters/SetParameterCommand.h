#pragma once

#include "scene/parameters/SceneLockGuard.h"

#include "IParameter.h"
#include "IParameterOwner.h"

#include <QUndoCommand>

#include <type_traits>

class ModificationLock;

// The modification lock of the owner's document: its core instance's scene; null for an owner outside a
// document.
ModificationLock* SceneOfOwner(IParameterOwner* owner);

// The undo command of one parameter edit, "Set parameter <id>". TObject is the edited class: a parameter,
// told through its NotifyChanged(), or an element whose own value it edits (a node's metadata), told through
// its IParameterOwner::OnParameterChanged. Undo and redo assign the value through target, then tell the
// object, inside the scene's SceneModificationParameterUndo lock (no lock without a scene). Consecutive
// edits of the same object with the same id merge: the merged command keeps its old value and takes the
// newest value.
//
// The object, the lock and the target must outlive the command (the owner clears the undo stack first).
template <typename TObject, typename TValue>
class SetParameterCommand : public QUndoCommand
{
public:
    SetParameterCommand(TObject* object, ModificationLock* lock, int id, TValue* target, const TValue& oldValue,
                        const TValue& newValue)
        : QUndoCommand(QStringLiteral("Set parameter %1").arg(id)), m_pObject(object), m_pLock(lock), m_iId(id),
          m_pTarget(target), m_oldValue(oldValue), m_newValue(newValue)
    {
    }

    void undo() override { Apply(m_oldValue); }
    void redo() override { Apply(m_newValue); }
    int id() const override { return m_iId; }

    bool mergeWith(const QUndoCommand* other) override
    {
        if (other->id() != m_iId)
            return false;
        const auto* same = dynamic_cast<const SetParameterCommand*>(other);
        if (!same || same->m_pObject != m_pObject)
            return false;
        m_newValue = same->m_newValue;
        return true;
    }

private:
    void Apply(const TValue& value)
    {
        SceneLockGuard lock(m_pLock, SceneModificationParameterUndo);
        *m_pTarget = value;
        if constexpr (std::is_base_of_v<IParameter, TObject>)
            m_pObject->NotifyChanged();
        else
            static_cast<IParameterOwner*>(m_pObject)->OnParameterChanged(m_iId);
    }

    TObject* m_pObject;
    ModificationLock* m_pLock;
    int m_iId;
    TValue* m_pTarget;
    TValue m_oldValue;
    TValue m_newValue;
};
