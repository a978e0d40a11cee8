/*
 * Keeps a choice of material as GUID text while its users work with positions in the manager's
 * list. GetValue searches the list for the stored GUID, and IdAt goes the other way, from position
 * to GUID. The manager's signals keep the two in step: list changes and renames are passed on as
 * changed(), and a replaced GUID is taken into the stored choice.
 */
#include "materials/MaterialEnumParamImpl.h"

#include "materials/MaterialManager.h"
#include "scene/parameters/WorkerObjects.h"

#include "IMaterial.h"
#include "IMaterialManager.h"
#include "ParameterIds.h"

MaterialEnumParamImpl::MaterialEnumParamImpl(IMaterialManager* manager, int id, IParameterOwner* owner)
    : ListChoiceParamImpl(id, owner, eRepeatedChoice::Ignored), m_pManager(manager)
{
    // Documents are read on worker threads, but the panels and the scene's users talk to the parameter on the
    // document's thread.
    WorkerObjects::JoinDocumentThread(this);
    // Without a manager there is nothing to follow, and option 0 is the only one.
    if (!manager)
        return;
    connect(manager, &IMaterialManager::materialsListChanged, this, &MaterialEnumParamImpl::onMaterialsListChanged);
    connect(manager, &IMaterialManager::materialChanged, this, &MaterialEnumParamImpl::onMaterialChanged);
    // materialGuidUpdated is a signal of MaterialManager, so replaced GUIDs are followed only when
    // the manager is one.
    if (auto* materials = qobject_cast<MaterialManager*>(manager))
        connect(materials, &MaterialManager::materialGuidUpdated, this, &MaterialEnumParamImpl::onMaterialGuidUpdated);
}

MaterialEnumParamImpl::~MaterialEnumParamImpl()
{
    // The QPointer is null when the manager was destroyed first; its connections went with it.
    if (!m_pManager)
        return;
    disconnect(m_pManager, &IMaterialManager::materialsListChanged, this,
               &MaterialEnumParamImpl::onMaterialsListChanged);
    disconnect(m_pManager, &IMaterialManager::materialChanged, this, &MaterialEnumParamImpl::onMaterialChanged);
}

bool MaterialEnumParamImpl::IsEnabled() const
{
    return true;
}

int MaterialEnumParamImpl::GetCount() const
{
    return m_pManager ? int(m_pManager->GetMaterialCount()) + 1 : 1;
}

QString MaterialEnumParamImpl::GetItemText(int index) const
{
    if (index < 1 || !m_pManager)
        return QString();
    return m_pManager->GetMaterial(index - 1)->GetName();
}

int MaterialEnumParamImpl::GetValue() const
{
    if (GetChosenId().isEmpty() || !m_pManager)
        return 0;
    const int count = int(m_pManager->GetMaterialCount());
    // A GUID found at list position 2 gives 3, because option 0 is taken by "none".
    for (int material = 0; material < count; ++material) {
        if (m_pManager->GetMaterial(material)->GetGuid() == GetChosenId())
            return material + 1;
    }
    return 0;
}

const QString& MaterialEnumParamImpl::GetMaterialGuid() const
{
    return GetChosenId();
}

void MaterialEnumParamImpl::SetMaterialGuid(const QString& guid)
{
    AssignChosenId(guid);
}

void MaterialEnumParamImpl::onMaterialsListChanged()
{
    emit changed();
}

void MaterialEnumParamImpl::onMaterialChanged(const IMaterial*, int id)
{
    if (id == ParameterIds::MaterialName)
        emit changed();
}

void MaterialEnumParamImpl::onMaterialGuidUpdated(const QString& oldGuid, const QString& newGuid)
{
    if (GetChosenId() == oldGuid)
        StoreChosenId(newGuid);
}

QString MaterialEnumParamImpl::IdAt(int index) const
{
    // With three materials, 1 to 3 give a GUID, while 0 and 4 give the empty text.
    if (!m_pManager || index < 1 || index > int(m_pManager->GetMaterialCount()))
        return QString();
    return m_pManager->GetMaterial(index - 1)->GetGuid();
}
