#pragma once

#include "scene/parameters/ListChoiceParamImpl.h"

#include <QPointer>

class IMaterial;
class IMaterialManager;

// The choice of one of a scene's materials (see IEnumParameter.h). Option 0 is "none"; option k is the
// manager's material k - 1, shown by its name. The choice is kept as the material's GUID text, so it survives
// reordering and renaming, and it follows the material through the new GUID each of its edits (and their undo)
// gives it. A GUID that no listed material has (a removed material) is kept and reads as 0, so undoing the
// removal shows the material again. Unlike other enumerations the setters do not clamp: an index outside
// 1..material count stores the empty text. Choosing the chosen material again changes nothing.
//
// Lives in the application object's thread whatever thread made it. The manager may go first: the parameter
// then offers only "none".
class MaterialEnumParamImpl : public ListChoiceParamImpl
{
    Q_OBJECT

public:
    MaterialEnumParamImpl(IMaterialManager* manager, int id, IParameterOwner* owner);
    ~MaterialEnumParamImpl() override;

    // Always enabled.
    bool IsEnabled() const override;
    int GetCount() const override;
    // Empty for index < 1; an index beyond the list throws the manager's InvalidParameterException.
    QString GetItemText(int index) const override;
    int GetValue() const override;

    // Implementation only API.
    // Empty when none is chosen.
    const QString& GetMaterialGuid() const;
    // The scene file restores the choice as text: assigned as it comes, without undo and without telling the
    // owner; emits changed().
    void SetMaterialGuid(const QString& guid);

public slots:
    void onMaterialsListChanged();
    // A renamed material (171) changes the option texts.
    void onMaterialChanged(const IMaterial* material, int id);
    // Takes the new GUID text over when the old one is the stored one; no signal, the choice is the same.
    void onMaterialGuidUpdated(const QString& oldGuid, const QString& newGuid);

private:
    QString IdAt(int index) const override;

    QPointer<IMaterialManager> m_pManager;
};
