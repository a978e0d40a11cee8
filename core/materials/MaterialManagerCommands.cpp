#include "materials/MaterialManager.h"

#include "materials/IndexOfRefractionImpl.h"
#include "materials/MaterialImpl.h"
#include "materials/MaterialLayerImpl.h"
#include "materials/MaterialRenderState.h"
#include "scene/parameters/FileNameParameterImpl.h"
#include "scene/parameters/SetParameterCommand.h"

#include "IEnumParameter.h"
#include "IModelLoader.h"
#include "IModelSaver.h"
#include "IScene.h"
#include "ParameterIds.h"

#include <QFileInfo>
#include <QPointer>
#include <QUndoCommand>
#include <QUndoStack>

#include <memory>
#include <utility>

// The manager's list edits. Each command holds the manager and its material through handles that clear when
// they die, and owns the material while it is out of the list (made and not yet added, or removed), deleting
// it with itself.

namespace {

// The index of refraction's type parameter.
constexpr int IndexTypeId = 220;

// The list position of a material, or the count when it is not listed.
size_t IndexOf(MaterialManager& manager, const IMaterial* material)
{
    const size_t count = manager.GetMaterialCount();
    for (size_t index = 0; index < count; ++index) {
        if (manager.GetMaterialImpl(index) == material)
            return index;
    }
    return count;
}

// Index 0 is the floor material's place: a new material goes after it.
size_t InsertionIndex(size_t index)
{
    return index == 0 ? 1 : index;
}

class CreateMaterialCommand : public QUndoCommand
{
public:
    CreateMaterialCommand(MaterialManager* manager, std::unique_ptr<MaterialImpl> material, size_t index)
        : m_pManager(manager), m_pMaterial(material.get()), m_pHeld(std::move(material)), m_index(index)
    {
    }

    void redo() override
    {
        if (m_pManager && m_pHeld)
            m_pManager->InsertMaterial(m_pHeld.release(), m_index);
    }

    void undo() override
    {
        if (!m_pManager || !m_pMaterial || m_pHeld)
            return;
        const size_t index = IndexOf(*m_pManager, m_pMaterial);
        if (index < m_pManager->GetMaterialCount())
            m_pHeld.reset(m_pManager->TakeMaterial(index));
    }

private:
    QPointer<MaterialManager> m_pManager;
    QPointer<MaterialImpl> m_pMaterial;
    std::unique_ptr<MaterialImpl> m_pHeld;
    size_t m_index;
};

class RemoveMaterialCommand : public QUndoCommand
{
public:
    RemoveMaterialCommand(MaterialManager* manager, MaterialImpl* material) : m_pManager(manager), m_pMaterial(material)
    {
    }

    void redo() override
    {
        if (!m_pManager || !m_pMaterial || m_pHeld)
            return;
        const size_t index = IndexOf(*m_pManager, m_pMaterial);
        if (index >= m_pManager->GetMaterialCount())
            return;
        m_index = index;
        m_pHeld.reset(m_pManager->TakeMaterial(index));
    }

    // Back at its index, or appended when the list has become shorter.
    void undo() override
    {
        if (m_pManager && m_pHeld)
            m_pManager->InsertMaterial(m_pHeld.release(), m_index);
    }

private:
    QPointer<MaterialManager> m_pManager;
    QPointer<MaterialImpl> m_pMaterial;
    std::unique_ptr<MaterialImpl> m_pHeld;
    size_t m_index = 0;
};

class MoveMaterialCommand : public QUndoCommand
{
public:
    MoveMaterialCommand(MaterialManager* manager, size_t from, size_t to) : m_pManager(manager), m_from(from), m_to(to)
    {
    }

    void redo() override { Move(m_from, m_to); }
    void undo() override { Move(m_to, m_from); }

private:
    void Move(size_t from, size_t to)
    {
        if (!m_pManager || from >= m_pManager->GetMaterialCount())
            return;
        m_pManager->InsertMaterial(m_pManager->TakeMaterial(from), to);
    }

    QPointer<MaterialManager> m_pManager;
    size_t m_from;
    size_t m_to;
};

// The material takes everything but its name from the XML, read once on the first redo. The content it had waits
// in the command and undo and redo swap the two, so the layers come back as the same objects and edits made to
// them before stay undoable. XML that does not read leaves the material as it was.
class ReplaceMaterialCommand : public QUndoCommand
{
public:
    ReplaceMaterialCommand(MaterialImpl* material, const QByteArray& xml, const sModelLoadingContext& context)
        : m_pMaterial(material), m_sName(material->GetName()), m_xml(xml), m_context(context)
    {
    }

    void redo() override
    {
        if (!m_pMaterial || m_bUnread)
            return;
        // Shadow workers read the layers under the scene lock.
        SceneLockGuard lock(SceneOfOwner(m_pMaterial), SceneModificationMaterials);
        m_pMaterial->SwapContent(m_other);
        if (!m_bRead) {
            m_bRead = true;
            const QByteArray xml = std::exchange(m_xml, QByteArray());
            // The material is empty here: the document fills it, or it takes its content back.
            if (!m_pMaterial->LoadFromXml(xml, m_context)) {
                m_pMaterial->SwapContent(m_other);
                m_bUnread = true;
                return;
            }
            m_pMaterial->Name().SetValueNoUndo(m_sName);
        }
        m_pMaterial->OnParameterChanged(ParameterIds::MaterialContentReplaced);
    }

    void undo() override
    {
        if (!m_pMaterial || m_bUnread)
            return;
        SceneLockGuard lock(SceneOfOwner(m_pMaterial), SceneModificationMaterials);
        m_pMaterial->SwapContent(m_other);
        m_pMaterial->OnParameterChanged(ParameterIds::MaterialContentReplaced);
    }

private:
    QPointer<MaterialImpl> m_pMaterial;
    QString m_sName;
    QByteArray m_xml;
    sModelLoadingContext m_context;
    sMaterialContent m_other;
    bool m_bRead = false;
    bool m_bUnread = false;
};

// What a loader's material becomes: the floor material for its name (read on a full load only), else a new
// material filled by read, appended to the list without undo or signal; null when read fails. The same material
// imported twice is shared; materials without a GUID never are.
template <typename Read>
IMaterial* AddLoadedMaterial(MaterialManager& manager, std::vector<MaterialImpl*>& materials, const QString& name,
                             const sModelLoadingContext& context, Read read)
{
    MaterialImpl* floor = manager.GetFloorMaterial();
    if (name == floor->GetName()) {
        if (context.replaceScene)
            read(*floor);
        return floor;
    }
    auto material = std::make_unique<MaterialImpl>(&manager, name, MaterialImpl::Layers::None);
    if (!read(*material))
        return nullptr;
    if (!material->GetUuid().isNull()) {
        for (MaterialImpl* listed : materials) {
            if (listed->GetUuid() == material->GetUuid())
                return listed;
        }
    }
    materials.push_back(material.release());
    return materials.back();
}

} // namespace

IMaterial* MaterialManager::CreateMaterial(const QString& name)
{
    auto material = std::make_unique<MaterialImpl>(this, name);
    MaterialImpl* created = material.get();
    PushCommand(new CreateMaterialCommand(this, std::move(material), GetMaterialCount()));
    return created;
}

IMaterial* MaterialManager::ImportMaterial(const QByteArray& xml, const sModelLoadingContext& context, size_t index)
{
    auto material = std::make_unique<MaterialImpl>(this, QString(), MaterialImpl::Layers::None);
    // Data that does not parse still adds the material, at its defaults.
    if (!material->LoadFromXml(xml, context)) {
        material->InsertLayer(new MaterialLayerImpl(material.get()), 0);
        material->UpdateActiveLayers(false);
    }
    MaterialImpl* imported = material.get();
    PushCommand(new CreateMaterialCommand(this, std::move(material), InsertionIndex(index)));
    return imported;
}

void MaterialManager::RemoveMaterials(const std::set<IMaterial*>& materials)
{
    std::vector<MaterialImpl*> removed;
    for (IMaterial* material : materials) {
        const size_t index = IndexOf(*this, material);
        if (index < GetMaterialCount() && material != m_pFloorMaterial)
            removed.push_back(GetMaterialImpl(index));
    }
    if (removed.empty() || !m_pScene)
        return;
    QUndoStack* stack = m_pScene->GetUndoStack();
    stack->beginMacro(QStringLiteral("Remove materials"));
    for (MaterialImpl* material : removed) {
        // The default material is this document's: the scene reassigns without importing anything.
        m_pScene->ReplaceMaterial(material, GetDefaultMaterial());
        PushCommand(new RemoveMaterialCommand(this, material));
    }
    stack->endMacro();
}

void MaterialManager::RemoveUnusedMaterials()
{
    std::set<IMaterial*> unused;
    for (MaterialImpl* material : m_materials) {
        if (material != m_pFloorMaterial && !IsMaterialUsedInScene(m_pScene, material))
            unused.insert(material);
    }
    if (!unused.empty())
        RemoveMaterials(unused);
}

void MaterialManager::MoveMaterial(IMaterial* material, size_t index)
{
    const size_t count = GetMaterialCount();
    const size_t from = IndexOf(*this, material);
    if (from < count && from != 0 && from != index && index != 0 && index < count)
        PushCommand(new MoveMaterialCommand(this, from, index));
}

IMaterial* MaterialManager::CreateMeasuredMaterial(const QString& path, size_t index)
{
    auto material = std::make_unique<MaterialImpl>(this, QFileInfo(path).baseName());
    if (MaterialLayerImpl* layer = material->GetLayerImpl(0)) {
        layer->EmissiveEnabled().SetValueNoUndo(false);
        layer->DiffuseEnabled().SetValueNoUndo(false);
        layer->SpecularEnabled().SetValueNoUndo(true);
        IndexOfRefractionImpl& ior = layer->IndexOfRefraction();
        ior.GetTypeParameter()->SetValueNoUndo(IndexOfRefractionImpl::TypeMeasured);
        if (auto* fileName = qobject_cast<FileNameParameterImpl*>(ior.GetFileNameParameter()))
            fileName->SetValueNoUndo(path);
        // Reads the table and derives its colour and absorption distance, then tells the layer.
        ior.OnParameterChanged(IndexTypeId);
        const bool absorbs = ior.GetAbsorptionDistance() > 0.0f;
        layer->Transmission().SetValueNoUndo(absorbs ? glm::vec4(1.0f) : glm::vec4(0.0f));
        // The parts switched above change which of the layer's parameters are enabled and shown.
        material->UpdateLayers();
    }
    MaterialImpl* created = material.get();
    PushCommand(new CreateMaterialCommand(this, std::move(material), InsertionIndex(index)));
    return created;
}

void MaterialManager::ReplaceMaterial(IMaterial* material, const QByteArray& xml, const sModelLoadingContext& context)
{
    auto* replaced = qobject_cast<MaterialImpl*>(material);
    if (!replaced || !OwnsMaterial(replaced))
        return;
    PushCommand(new ReplaceMaterialCommand(replaced, xml, context));
}

IMaterial* MaterialManager::AddMaterialFromXml(const QString& name, const QDomElement& element,
                                               const sModelLoadingContext& context)
{
    return AddLoadedMaterial(*this, m_materials, name, context,
                             [&](MaterialImpl& material) { return material.ReadXml(element, context); });
}

IMaterial* MaterialManager::AddMaterialFromProperties(const QString& name, const QVariantMap& properties,
                                                      const sModelLoadingContext& context)
{
    return AddLoadedMaterial(*this, m_materials, name, context,
                             [&](MaterialImpl& material) { return material.ReadProperties(properties, context); });
}
