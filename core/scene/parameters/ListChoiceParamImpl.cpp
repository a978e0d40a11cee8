/*
 * Turns a chosen index into an id through the subclass's IdAt and stores only that id. SetValue
 * wraps the change in an undo command and SetValueNoUndo assigns at once; both consult
 * m_repeatedChoice to decide whether choosing the stored id again has an effect.
 */
#include "scene/parameters/ListChoiceParamImpl.h"

#include "scene/parameters/SetParameterCommand.h"

ListChoiceParamImpl::ListChoiceParamImpl(int id, IParameterOwner* owner, eRepeatedChoice repeatedChoice,
                                         const QString& chosenId)
    : ParameterImplBase(id, owner), m_repeatedChoice(repeatedChoice), m_sChosenId(chosenId)
{
}

void ListChoiceParamImpl::SetValue(int index)
{
    const QString chosenId = IdAt(index);
    // Ids are compared, not indexes, so two indexes for which IdAt gives the same id count as a
    // repeated choice.
    if (m_repeatedChoice == eRepeatedChoice::Ignored && chosenId == m_sChosenId)
        return;
    PushCommand(new SetParameterCommand<ListChoiceParamImpl, QString>(this, SceneOfOwner(GetOwner()), GetId(),
                                                                      &m_sChosenId, m_sChosenId, chosenId));
}

void ListChoiceParamImpl::SetValueNoUndo(int index)
{
    if (m_repeatedChoice == eRepeatedChoice::Ignored) {
        // AssignChosenId does the comparison that keeps a repeated id silent.
        AssignChosenId(IdAt(index));
        return;
    }
    m_sChosenId = IdAt(index);
    emit changed();
}

const QString& ListChoiceParamImpl::GetChosenId() const
{
    return m_sChosenId;
}

void ListChoiceParamImpl::AssignChosenId(const QString& chosenId)
{
    if (chosenId == m_sChosenId)
        return;
    m_sChosenId = chosenId;
    emit changed();
}

void ListChoiceParamImpl::StoreChosenId(const QString& chosenId)
{
    // Listeners hear nothing of this, so a caller that wants them told has to emit changed()
    // itself.
    m_sChosenId = chosenId;
}
