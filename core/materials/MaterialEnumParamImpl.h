#pragma once

#include "scene/parameters/ParameterImplBase.h"

#include "IEnumParameter.h"

class IMaterialManager;

// Stand-in for the choice of one of the scene's materials until layered materials replace this class whole.
// Option 0 is "none" (empty text); option k is the manager's material k - 1, shown by its name. The choice is
// kept as the material's GUID text, so it follows the material when the list is reordered; a GUID that no
// listed material has reads as 0. See IEnumParameter.h.
class MaterialEnumParamImpl : public ParameterImplBase<IEnumParameter>
{
    Q_OBJECT

public:
    MaterialEnumParamImpl(IMaterialManager* manager, int id, IParameterOwner* owner);

    int GetCount() const override;
    QString GetItemText(int index) const override;
    int GetValue() const override;
    void SetValue(int index) override;
    void SetValueNoUndo(int index) override;

    // Implementation only API.
    // Empty when none is chosen.
    const QString& GetMaterialGuid() const;
    // The scene file restores the choice as text: assigned as it comes, without undo and without telling the
    // owner; emits changed().
    void SetMaterialGuid(const QString& guid);

private:
    QString GuidAt(int index) const;

    IMaterialManager* m_pManager;
    QString m_sGuid;
};
