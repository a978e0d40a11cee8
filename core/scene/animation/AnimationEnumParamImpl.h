#pragma once

#include "scene/parameters/ListChoiceParamImpl.h"

class IAnimationManager;

// The choice of one animation of a manager: option 0 is none (the empty text), option k the k-th animation's
// name. It stores the chosen animation's id, so the choice survives reordering, and reads 0 while no listed
// animation has that id. Its texts follow the manager's list and names; choosing the chosen animation again changes
// nothing. See IEnumParameter.h.
class AnimationEnumParamImpl : public ListChoiceParamImpl
{
    Q_OBJECT

public:
    AnimationEnumParamImpl(IAnimationManager* manager, int id, IParameterOwner* owner);

    int GetCount() const override;
    QString GetItemText(int index) const override;
    int GetValue() const override;

    // Implementation only API.
    const QString& GetAnimationId() const;

private:
    QString IdAt(int index) const override;

    IAnimationManager* m_pManager;
};
