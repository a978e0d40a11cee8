/*
 * Holds a material's layers and carries out its edits as undoable commands. PushCommand wraps an
 * edit between a start and an end command, which give the material a new GUID and hold the scene's
 * materials lock meanwhile. Layer commands move layers in and out through InsertLayer and
 * TakeLayer, then call OnParameterChanged, which rebuilds the active layers and the render summary
 * before it signals. Layers are raw pointers owned by the material while in m_layers, and by a
 * command or an sMaterialContent while outside it.
 */
#include "materials/MaterialImpl.h"

#include "materials/MaterialLayerImpl.h"
#include "materials/MaterialManager.h"
#include "materials/XmlLimits.h"
#include "materials/textures/TextureImpl.h"
#include "scene/parameters/ModificationLock.h"

#include "IModelLoader.h"
#include "IScene.h"
#include "ISceneProperties.h"
#include "ParameterIds.h"

#include <QDomDocument>
#include <QPointer>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <memory>

namespace {

// Null when there is no scene or the scene is not a ModificationLock; the commands then go on
// without locking.
ModificationLock* SceneLock(MaterialImpl* material)
{
    return dynamic_cast<ModificationLock*>(material->GetManager()->GetScene());
}

// Every command of an edit holds its material weakly: a material the manager deleted leaves them inert.
class MaterialStartCommand : public QUndoCommand
{
public:
    // Both GUIDs are fixed at construction, so a redo after an undo brings back the same new GUID.
    // The command must be made before the material's GUID changes.
    explicit MaterialStartCommand(MaterialImpl* material)
        : m_pMaterial(material), m_newGuid(QUuid::createUuid()), m_oldGuid(material->GetUuid())
    {
    }

    void redo() override
    {
        if (!m_pMaterial)
            return;
        if (ModificationLock* lock = SceneLock(m_pMaterial))
            lock->LockScene(SceneModificationMaterials);
        m_pMaterial->SetGuid(m_newGuid);
    }

    void undo() override
    {
        if (!m_pMaterial)
            return;
        // The mirror of redo: on undo this command runs last, after MaterialEndCommand has locked
        // the scene and the edit has been reverted, so it restores the GUID and releases the lock.
        m_pMaterial->SetGuid(m_oldGuid);
        if (ModificationLock* lock = SceneLock(m_pMaterial))
            lock->UnlockScene(SceneModificationMaterials);
    }

private:
    QPointer<MaterialImpl> m_pMaterial;
    QUuid m_newGuid;
    QUuid m_oldGuid;
};

// Closes the bracket opened by MaterialStartCommand. On undo it runs first, so there it takes the
// lock that the start command releases.
class MaterialEndCommand : public QUndoCommand
{
public:
    explicit MaterialEndCommand(MaterialImpl* material) : m_pMaterial(material) {}

    void redo() override
    {
        if (ModificationLock* lock = m_pMaterial ? SceneLock(m_pMaterial) : nullptr)
            lock->UnlockScene(SceneModificationMaterials);
    }

    void undo() override
    {
        if (ModificationLock* lock = m_pMaterial ? SceneLock(m_pMaterial) : nullptr)
            lock->LockScene(SceneModificationMaterials);
    }

private:
    QPointer<MaterialImpl> m_pMaterial;
};

// A layer out of the material belongs to the command that took it out (or has not yet put it in).
class MaterialAddLayerCommand : public QUndoCommand
{
public:
    MaterialAddLayerCommand(MaterialImpl* material, MaterialLayerImpl* layer, size_t index)
        : m_pMaterial(material), m_pLayer(layer), m_index(index)
    {
    }

    void redo() override
    {
        if (!m_pMaterial || !m_pLayer)
            return;
        // The clamped index is kept, so undo takes out the position the layer really went to:
        // index 5 in a material of two layers becomes 2.
        m_index = std::min(m_index, m_pMaterial->GetLayerCount());
        // release() hands the layer to the material, so destroying the command afterwards does not
        // delete it.
        m_pMaterial->InsertLayer(m_pLayer.release(), m_index);
        m_pMaterial->OnParameterChanged(ParameterIds::MaterialLayersChanged);
    }

    void undo() override
    {
        if (!m_pMaterial || m_index >= m_pMaterial->GetLayerCount())
            return;
        // The command owns the layer again, ready for the next redo, and deletes it if the command
        // itself is discarded.
        m_pLayer.reset(m_pMaterial->TakeLayer(m_index));
        m_pMaterial->OnParameterChanged(ParameterIds::MaterialLayersChanged);
    }

private:
    QPointer<MaterialImpl> m_pMaterial;
    std::unique_ptr<MaterialLayerImpl> m_pLayer;
    size_t m_index;
};

// The removed layer lives on in the command, so undo puts back the same object and pointers to it
// stay valid as long as the command exists.
class MaterialRemoveLayerCommand : public QUndoCommand
{
public:
    MaterialRemoveLayerCommand(MaterialImpl* material, size_t index) : m_pMaterial(material), m_index(index) {}

    void redo() override
    {
        if (!m_pMaterial || m_index >= m_pMaterial->GetLayerCount())
            return;
        m_pLayer.reset(m_pMaterial->TakeLayer(m_index));
        m_pMaterial->OnParameterChanged(ParameterIds::MaterialLayersChanged);
    }

    void undo() override
    {
        if (!m_pMaterial || !m_pLayer)
            return;
        m_pMaterial->InsertLayer(m_pLayer.release(), m_index);
        m_pMaterial->OnParameterChanged(ParameterIds::MaterialLayersChanged);
    }

private:
    QPointer<MaterialImpl> m_pMaterial;
    std::unique_ptr<MaterialLayerImpl> m_pLayer;
    size_t m_index;
};

class MaterialMoveLayerCommand : public QUndoCommand
{
public:
    MaterialMoveLayerCommand(MaterialImpl* material, size_t from, size_t to)
        : m_pMaterial(material), m_from(from), m_to(to)
    {
    }

    void redo() override { Move(m_from, m_to); }
    void undo() override { Move(m_to, m_from); }

private:
    // The target index counts after the removal. Moving 0 to 2 in A B C D first leaves B C D and
    // then gives B C A D; undo moves 2 to 0 and restores A B C D.
    void Move(size_t from, size_t to)
    {
        if (!m_pMaterial || from >= m_pMaterial->GetLayerCount())
            return;
        m_pMaterial->InsertLayer(m_pMaterial->TakeLayer(from), to);
        m_pMaterial->OnParameterChanged(ParameterIds::MaterialLayersChanged);
    }

    QPointer<MaterialImpl> m_pMaterial;
    size_t m_from;
    size_t m_to;
};

// The floor material also renders as the floor while the scene shows a floor with a shadow.
bool IsFloorShown(MaterialImpl* material)
{
    MaterialManager* manager = material->GetManager();
    if (manager->GetFloorMaterial() != material)
        return false;
    IScene* scene = manager->GetScene();
    ISceneProperties* properties = scene ? scene->GetProperties() : nullptr;
    return properties && properties->GetFloorEnabledParameter()->GetValue() &&
           properties->GetShadowLevelParameter()->GetValue() > 0.0f;
}

bool IsActiveLayer(MaterialLayerImpl& layer, bool floorShown)
{
    // While the floor is shown, an enabled layer counts even with its emissive, diffuse and
    // specular parts all off.
    return layer.Enabled().GetValue() && (layer.EmissiveEnabled().GetValue() || layer.DiffuseEnabled().GetValue() ||
                                          layer.SpecularEnabled().GetValue() || floorShown);
}

} // namespace

bool IsMaterialNameFree(MaterialManager* manager, const QString& name)
{
    return !name.isEmpty() && !manager->FindMaterial(name);
}

QString MakeUniqueMaterialName(MaterialManager* manager, const QString& name)
{
    if (IsMaterialNameFree(manager, name))
        return name;
    // If "Steel" is taken, "Steel 1" is tried, then "Steel 2", until one is free. An empty name is
    // never free, so it gets a number too.
    for (int number = 1;; ++number) {
        const QString candidate = QStringLiteral("%1 %2").arg(name).arg(number);
        if (IsMaterialNameFree(manager, candidate))
            return candidate;
    }
}

// Defined where MaterialLayerImpl is a complete type, which destroying the content's owned layers
// needs.
sMaterialContent::sMaterialContent() = default;
sMaterialContent::~sMaterialContent() = default;

MaterialImpl::MaterialImpl(MaterialManager* manager, const QString& name, Layers layers)
    : m_pManager(manager), m_guid(QUuid::createUuid()),
      m_name(MakeUniqueMaterialName(manager, name), ParameterIds::MaterialName, this, this),
      m_doubleSided(false, ParameterIds::MaterialDoubleSided, this),
      m_forceExport(false, ParameterIds::MaterialForceExport, this)
{
    if (layers == Layers::Default)
        m_layers.push_back(new MaterialLayerImpl(this));
    // No signal here: nothing that listens to the manager has to react to a material still being
    // built.
    UpdateActiveLayers(false);
}

MaterialImpl::~MaterialImpl()
{
    DeleteLayers();
}

void MaterialImpl::UpdateLayers()
{
    // All bits are set, so each layer is asked to update its dependent parameters whichever flag
    // they hang on; the active list is rebuilt from the result.
    for (MaterialLayerImpl* layer : m_layers)
        layer->UpdateDependentParameters(~0u);
    UpdateActiveLayers(false);
}

QString MaterialImpl::GetGuid()
{
    // A null GUID gives the empty text instead of QUuid's string of zeros.
    return m_guid.isNull() ? QString() : m_guid.toString();
}

const QString& MaterialImpl::GetName()
{
    return m_name.GetValue();
}

IStringParameter* MaterialImpl::GetNameParameter()
{
    return &m_name;
}

IBooleanParameter* MaterialImpl::GetDoubleSidedParameter()
{
    return &m_doubleSided;
}

IBooleanParameter* MaterialImpl::GetForceExportParameter()
{
    return &m_forceExport;
}

size_t MaterialImpl::GetLayerCount()
{
    return m_layers.size();
}

IMaterialLayer* MaterialImpl::GetLayer(size_t index)
{
    return GetLayerImpl(index);
}

MaterialLayerImpl* MaterialImpl::GetLayerImpl(size_t index) const
{
    return index < m_layers.size() ? m_layers[index] : nullptr;
}

IMaterialLayer* MaterialImpl::AddLayer(size_t index, const QByteArray& xml, const sModelLoadingContext& context)
{
    // An index equal to the layer count is allowed and appends.
    if (index > m_layers.size())
        return nullptr;
    auto* layer = new MaterialLayerImpl(this);
    QDomDocument document;
    // XML that is null, fails the limits or does not parse leaves the layer with its default
    // values, and it is still added. The limits are checked before the parser sees the text.
    if (!xml.isNull() && IsWithinXmlLimits(xml) && document.setContent(xml))
        layer->ReadXml(document.documentElement(), context, context.version);
    // The layer is filled before the command takes it, so reading its XML adds no undo step of its
    // own here and redo brings it back complete.
    PushCommand(new MaterialAddLayerCommand(this, layer, index));
    return layer;
}

void MaterialImpl::RemoveLayer(size_t index)
{
    if (index < m_layers.size())
        PushCommand(new MaterialRemoveLayerCommand(this, index));
}

void MaterialImpl::MoveLayer(size_t from, size_t to)
{
    // Both positions must exist; moving to the last place means layer count - 1, not the count.
    if (from != to && from < m_layers.size() && to < m_layers.size())
        PushCommand(new MaterialMoveLayerCommand(this, from, to));
}

IMaterialLayer* MaterialImpl::CreateLayer(size_t index)
{
    auto* layer = new MaterialLayerImpl(this);
    // Inserted without command or signal, so this cannot be undone. The active layers and the
    // render summary do not include the layer until they are rebuilt, as UpdateLayers does.
    InsertLayer(layer, index);
    return layer;
}

bool MaterialImpl::HasThumbnail()
{
    return m_bHasThumbnail;
}

QImage MaterialImpl::GetThumbnail()
{
    return m_thumbnail;
}

void MaterialImpl::SetThumbnail(QImage thumbnail)
{
    m_thumbnail = std::move(thumbnail);
    m_bHasThumbnail = true;
}

ICoreInstance* MaterialImpl::GetCoreInstance()
{
    return m_pManager->GetCoreInstance();
}

void MaterialImpl::PushCommand(QUndoCommand* command)
{
    // One macro per edit: its own GUID and one materials lock around the change, in both directions.
    QUndoStack* stack = m_pManager->GetScene() ? m_pManager->GetScene()->GetUndoStack() : nullptr;
    // Without an undo stack the three commands run once, in the same order, and are destroyed. An
    // added layer already belongs to the material by then, while a removed one is deleted with its
    // command.
    if (!stack) {
        const std::unique_ptr<QUndoCommand> start(new MaterialStartCommand(this));
        const std::unique_ptr<QUndoCommand> edit(command);
        const std::unique_ptr<QUndoCommand> end(new MaterialEndCommand(this));
        start->redo();
        edit->redo();
        end->redo();
        return;
    }
    stack->beginMacro(QStringLiteral("Edit material %1").arg(GetName()));
    // push() calls redo() at once, so the scene is locked and the new GUID set before the edit
    // runs. The macro makes the three commands a single undo step, undone in reverse order.
    stack->push(new MaterialStartCommand(this));
    stack->push(command);
    stack->push(new MaterialEndCommand(this));
    stack->endMacro();
}

void MaterialImpl::OnParameterChanged(int id)
{
    // Rebuilt before the signals below, so listeners read layers and summary that match the
    // change.
    UpdateActiveLayers(true);
    // Only the flag is dropped; GetThumbnail still returns the old picture until SetThumbnail
    // replaces it.
    m_bHasThumbnail = false;
    if (id == ParameterIds::MaterialContentReplaced || id == ParameterIds::MaterialLayersChanged)
        emit changed();
    emit m_pManager->materialChanged(this, id);
}

QString MaterialImpl::Validate(const IStringParameter* parameter, QString proposed)
{
    // The material's own current name is also found by the manager and so is not free; it is then
    // answered with the current value, which is the same text.
    if (IsMaterialNameFree(m_pManager, proposed))
        return proposed;
    return parameter ? parameter->GetValue() : m_name.GetValue();
}

void MaterialImpl::SetGuid(const QUuid& guid)
{
    // Emitted before the member changes, so during the signal GetGuid still gives the old text,
    // while a listener such as MaterialEnumParamImpl already stores the new one.
    emit m_pManager->materialGuidUpdated(m_guid.toString(), guid.toString());
    m_guid = guid;
}

void MaterialImpl::UpdateActiveLayers(bool notify)
{
    const bool wasEmpty = m_activeLayers.empty();
    const bool floorShown = IsFloorShown(this);
    m_activeLayers.clear();
    for (MaterialLayerImpl* layer : m_layers) {
        if (IsActiveLayer(*layer, floorShown))
            m_activeLayers.push_back(layer);
    }
    // Shadows and batch work read the summary without a renderer, so it follows the layers.
    UpdateRenderSummary();
    // Only the step between no active layer and at least one matters here: going from two active
    // layers to one stays silent, going from one to none emits.
    if (notify && wasEmpty != m_activeLayers.empty())
        emit m_pManager->updateShadow();
}

void MaterialImpl::UpdateRenderSummary()
{
    // Starts as true and is cleared by the first layer that is not transparent, so a material
    // without active layers counts as all transparent.
    m_bAllLayersTransparent = true;
    m_bHasSpecular = false;
    m_bHasRefraction = false;
    m_bHasTintedTransmission = false;
    m_iBumpUvSet = 0;
    for (MaterialLayerImpl* layer : m_activeLayers) {
        if (layer->SpecularEnabled().GetValue())
            m_bHasSpecular = true;
        if (!layer->IsTransparent())
            m_bAllLayersTransparent = false;
        const TextureImpl& bump = layer->Bump().GetTextureImpl();
        // The last active layer with a working bump decides: mappings 1 and then 0 give 0. A bump
        // value of 0 counts as no bump.
        if (bump.IsActive() && layer->Bump().GetValue() != 0.0f)
            m_iBumpUvSet = bump.GetMapping();
    }
    // Refraction and tinted transmission are only looked for when all active layers are
    // transparent; a single opaque one leaves both false.
    if (!m_bAllLayersTransparent)
        return;
    for (MaterialLayerImpl* layer : m_activeLayers) {
        m_bHasRefraction = m_bHasRefraction || layer->IsRefractive();
        m_bHasTintedTransmission = m_bHasTintedTransmission || layer->HasTintedTransmission();
    }
}

void MaterialImpl::PrepareRenderData(IScene* scene, RenderContext* context)
{
    if (!scene || !context)
        return;
    for (MaterialLayerImpl* layer : m_activeLayers)
        layer->PrepareRenderData(context, scene);
}

void MaterialImpl::InsertLayer(MaterialLayerImpl* layer, size_t index)
{
    // An index past the end appends. The active layers are not touched, so the caller has to
    // rebuild them.
    m_layers.insert(m_layers.begin() + std::ptrdiff_t(std::min(index, m_layers.size())), layer);
}

MaterialLayerImpl* MaterialImpl::TakeLayer(size_t index)
{
    // The index is not checked here, the commands do that first. Ownership passes to the caller.
    MaterialLayerImpl* layer = m_layers[index];
    m_layers.erase(m_layers.begin() + std::ptrdiff_t(index));
    // Until the caller rebuilds the active layers, none of them may name a layer the material no longer owns.
    m_activeLayers.erase(std::remove(m_activeLayers.begin(), m_activeLayers.end(), layer), m_activeLayers.end());
    return layer;
}

void MaterialImpl::DeleteLayers()
{
    // Emptied first, so the active list never names a deleted layer. Layers held by undo commands
    // are not in m_layers and are deleted by those commands.
    m_activeLayers.clear();
    while (!m_layers.empty()) {
        delete m_layers.back();
        m_layers.pop_back();
    }
}

// Exchanges GUID, flags, layers and thumbnail with the content, so calling it again with the same
// content swaps them back. The name stays. The GUID is swapped directly instead of through
// SetGuid, so materialGuidUpdated is not emitted for it.
void MaterialImpl::SwapContent(sMaterialContent& content)
{
    std::swap(m_guid, content.guid);
    const bool doubleSided = m_doubleSided.GetValue();
    const bool forceExport = m_forceExport.GetValue();
    m_doubleSided.SetValueNoUndo(content.doubleSided);
    m_forceExport.SetValueNoUndo(content.forceExport);
    content.doubleSided = doubleSided;
    content.forceExport = forceExport;

    std::vector<std::unique_ptr<MaterialLayerImpl>> taken;
    // Reserved up front, so wrapping the raw pointers cannot fail halfway, with some layers owned
    // by both lists.
    taken.reserve(m_layers.size());
    for (MaterialLayerImpl* layer : m_layers)
        taken.emplace_back(layer);
    m_layers.clear();
    m_activeLayers.clear();
    for (std::unique_ptr<MaterialLayerImpl>& layer : content.layers)
        m_layers.push_back(layer.release());
    content.layers = std::move(taken);
    // The active list was emptied along with the old layers and must be filled from the new ones.
    UpdateActiveLayers(false);

    std::swap(m_thumbnail, content.thumbnail);
    std::swap(m_bHasThumbnail, content.hasThumbnail);
}

void MaterialImpl::CollectTextureFileNames(QSet<QString>& fileNames) const
{
    // Goes over all layers, not just the active ones, so files of switched-off layers are
    // collected too.
    for (const MaterialLayerImpl* layer : m_layers)
        layer->CollectTextureFileNames(fileNames);
}

void MaterialImpl::UpdateTextureFileNames(const QMap<QString, QString>& renames)
{
    // Also covers inactive layers, and goes to them directly, without wrapping the renames in
    // PushCommand.
    for (MaterialLayerImpl* layer : m_layers)
        layer->UpdateTextureFileNames(renames);
}
