/*
 * Keeps a QML material editor in step with a scene's material list and with one current material.
 * The invokable methods act on the manager, the scene or the material, and the manager's signals
 * lead back here to rebuild the list or refresh the preview. SetCurrentMaterial is where the
 * selection changes: it resends the list index, rebuilds the proxies, copies the material to the
 * preview document and picks a layer row. Layer rows count from the material itself, so row 0 is
 * the material and row i + 1 is layer i.
 */
#include "MaterialInfo.h"

#include "DroppedMaterial.h"
#include "MaterialLayerProxy.h"
#include "MaterialProxy.h"
#include "PresenterGuard.h"
#include "StringParamProxy.h"

#include "CatchExceptions.h"
#include "IBooleanParameter.h"
#include "ICoreInstance.h"
#include "ICoreRenderer.h"
#include "IGeometry.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IModelLoader.h"
#include "IModelSaver.h"
#include "INode.h"
#include "IParameterOwner.h"
#include "IScene.h"
#include "ISceneElement.h"
#include "IStringParameter.h"
#include "Loggers.h"
#include "SceneTypes.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlContext>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <set>
#include <utility>

namespace {

// RebuildList stores the name proxy of a row under this role, which QML reads as "name".
constexpr int NameRole = Qt::UserRole + 4;
// CopyToPreview finds the shown material by this name and gives it to the replacement, so that the
// next copy finds that one in turn.
const QString PreviewMaterialName = QStringLiteral("Material");

// A copy of a material travels as its XML, with its thumbnail and no file of its own.
QByteArray SaveForCopy(IMaterial& material)
{
    sModelSavingContext context;
    context.saveThumbnails = true;
    context.reportProgress = false;
    return material.SaveToXml(context);
}

// Used by cloneMaterial and CopyToPreview, which both import XML that SaveForCopy has just
// written.
sModelLoadingContext CopyLoadingContext()
{
    sModelLoadingContext context;
    context.replaceScene = false;
    context.reportProgress = false;
    context.version = 0xFFFF;
    return context;
}

// What a dropped URL names as a file: the local path of a file URL, else the URL's text, with native separators.
QString DroppedPath(const QUrl& url)
{
    return QDir::toNativeSeparators(url.isLocalFile() ? url.toLocalFile() : url.toString());
}

// Only the text after the last dot counts, in any letter case: "a.MIVOMATERIAL" passes,
// "a.mivoMaterial.bak" does not.
bool HasMaterialFileSuffix(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("mivoMaterial"), Qt::CaseInsensitive) == 0;
}

// Walks the tree depth first and gathers the geometries whose material is exactly this object. The
// type bit is tested before the cast to IGeometry, and the walk does not go below a geometry.
void CollectGeometries(ISceneElement* element, IMaterial* material, std::set<ISceneElement*>& geometries)
{
    for (size_t i = 0; i < element->GetChildCount(SceneElementAll); ++i) {
        ISceneElement* child = element->GetChild(i, SceneElementAll);
        if (!child)
            continue;
        if (child->GetType() & SceneElementGeometry) {
            if (static_cast<IGeometry*>(child)->GetMaterial() == material)
                geometries.insert(child);
        } else {
            CollectGeometries(child, material, geometries);
        }
    }
}

} // namespace

// A null scene leaves no manager and thus an empty list. The preview document and renderer may be
// null too: CopyToPreview checks both.
MaterialInfo::MaterialInfo(IScene* scene, ICoreInstance* previewDocument, ICoreRenderer* previewRenderer)
    : m_pScene(scene), m_pPreviewDocument(previewDocument), m_pPreviewRenderer(previewRenderer)
{
    m_materials.setItemRoleNames({{NameRole, "name"}});
    if (scene) {
        m_pManager = scene->GetMaterialManager();
        // Looks the interface up by its class name; the result is null when the scene does not
        // offer it, and list changes are then handled at once, without waiting for a load to end.
        if (auto* owner = static_cast<IParameterOwner*>(scene->qt_metacast("IParameterOwner")))
            m_pDocument = owner->GetCoreInstance();
    }
    if (m_pManager) {
        connect(m_pManager, &IMaterialManager::materialsListChanged, this, &MaterialInfo::onMaterialsListChanged);
        connect(m_pManager, &IMaterialManager::materialChanged, this, &MaterialInfo::onMaterialChanged);
    }
    // A failed load ends the wait as well, or a rebuild put off during it would never run.
    if (m_pDocument) {
        connect(m_pDocument, &ICoreInstance::sceneLoadingDone, this, [this] { onLoadingEnded(); });
        connect(m_pDocument, &ICoreInstance::sceneLoadingError, this, [this] { onLoadingEnded(); });
    }
    RebuildList();
}

MaterialInfo::~MaterialInfo() = default;

// Publishes the list, the model and this object, then brings the root up to date with the present
// selection. A call with the context already in use changes nothing, the root included.
void MaterialInfo::SetContext(QQmlContext* context, QObject* root)
{
    if (context == m_publication.GetContext())
        return;
    m_publication.SetContext(context, {QVariant::fromValue<QObject*>(&m_materials), m_materialModel,
                                       QVariant::fromValue<QObject*>(this)});
    // Must be set before the sends below, which do nothing without a root.
    m_pRoot = root;
    if (!context)
        return;
    SendMaterialIndex();
    UpdatePreviewMaterial();
    SendFirstEnabledLayer();
}

// The default material counts as no selection, so passing it clears the current one.
void MaterialInfo::SetCurrentMaterial(IMaterial* material)
{
    // A current material deleted meanwhile still leaves its proxies to drop.
    if (material == m_pCurrentMaterial && (material || !m_pMaterialProxy))
        return;
    // Otherwise a change to the material left behind would still rebuild the model of the new one.
    if (m_pCurrentMaterial)
        disconnect(m_pCurrentMaterial, &IMaterial::changed, this, &MaterialInfo::onMaterialCompletelyChanged);
    if (material && m_pManager && m_pManager->IsDefaultMaterial(material))
        material = nullptr;
    m_pCurrentMaterial = material;
    if (material)
        connect(material, &IMaterial::changed, this, &MaterialInfo::onMaterialCompletelyChanged);
    // The layer row goes last, since it refers to the model that RebuildModel publishes.
    SendMaterialIndex();
    RebuildModel();
    UpdatePreviewMaterial();
    SendFirstEnabledLayer();
}

IMaterial* MaterialInfo::GetCurrentMaterial() const
{
    return m_pCurrentMaterial;
}

void MaterialInfo::UpdatePreviewMaterial()
{
    // Cleared before the copy, so a copy that fails does not block later edits from asking for
    // another, and a timer still waiting finds nothing to do.
    m_bPreviewStale = false;
    // The preview only shows; a copy that fails leaves the old picture and the edit goes on.
    CatchExceptions([this] { CopyToPreview(); },
                    [](const QString& text) {
                        LogError() << QStringLiteral("Material preview not updated: %1").arg(text);
                    });
}

void MaterialInfo::createMaterial()
{
    RunGuarded([this] {
        if (m_pManager)
            m_pManager->CreateMaterial(QStringLiteral("Untitled"));
    });
}

// The selection is not touched here; RebuildList drops it once the material is no longer in the
// list.
void MaterialInfo::deleteMaterial()
{
    RunGuarded([this] {
        if (m_pManager && m_pCurrentMaterial)
            m_pManager->RemoveMaterials({m_pCurrentMaterial.data()});
    });
}

void MaterialInfo::cloneMaterial()
{
    RunGuarded([this] {
        IMaterial* material = m_pCurrentMaterial;
        if (!m_pManager || !material)
            return;
        // The copy is placed right behind its original: a material in row 2 gets its clone at
        // index 3.
        const int index = IndexOf(material);
        m_pManager->ImportMaterial(SaveForCopy(*material), CopyLoadingContext(), size_t(index + 1));
    });
}

// Replaces the scene's selection, also when no geometry uses the material and the set is empty.
void MaterialInfo::selectGeometry()
{
    RunGuarded([this] {
        if (!m_pScene || !m_pCurrentMaterial)
            return;
        std::set<ISceneElement*> geometries;
        CollectGeometries(m_pScene->GetRootNode(), m_pCurrentMaterial, geometries);
        m_pScene->SetSelection(geometries, SelectionReplace);
    });
}

void MaterialInfo::applyMaterial()
{
    RunGuarded([this] {
        if (m_pScene && m_pCurrentMaterial)
            m_pScene->SetMaterial(m_pScene->GetSelectedGeometries(), m_pCurrentMaterial);
    });
}

void MaterialInfo::removeUnusedMaterials()
{
    RunGuarded([this] {
        if (m_pManager)
            m_pManager->RemoveUnusedMaterials();
    });
}

// The first material link settles the answer alone, whatever follows it. Files before it are tried
// in turn, and the first one of a known kind accepts the whole drop. The row is not considered.
bool MaterialInfo::canDropUrls(const QList<QUrl>& urls, int)
{
    bool accepted = false;
    RunGuarded([&] {
        if (!m_pManager)
            return;
        for (const QUrl& url : urls) {
            const QString text = url.toString();
            if (text.startsWith(MaterialLinkPrefix)) {
                // The floor material stays first.
                accepted = m_pManager->GetMaterialCount() > 0 &&
                           text.mid(MaterialLinkPrefix.size()) != m_pManager->GetMaterial(0)->GetName();
                return;
            }
            const QString path = DroppedPath(url);
            if (HasMaterialFileSuffix(path) || m_pManager->IsMeasuredMaterialFile(path)) {
                accepted = true;
                return;
            }
        }
    });
    return accepted;
}

void MaterialInfo::dropUrls(const QList<QUrl>& urls, int index)
{
    RunGuarded([&] {
        if (!m_pManager)
            return;
        const int count = int(m_pManager->GetMaterialCount());
        // Keeps index 0 out of reach: with 5 materials, index 0 becomes 1 and index 9 becomes 5.
        const size_t insertionIndex = size_t(std::max(1, std::min(index, count)));
        for (const QUrl& url : urls) {
            // The last URL that yields a material decides the selection. DropUrl also reads the
            // current material, so the switch made here affects how the next link is placed.
            if (IMaterial* material = DropUrl(url, insertionIndex))
                SetCurrentMaterial(material);
        }
    });
}

// Moves a linked material or imports a file, and returns null when the name is unknown, the file
// is of another kind or the import fails. The caller must have checked the manager.
IMaterial* MaterialInfo::DropUrl(const QUrl& url, size_t insertionIndex)
{
    const QString text = url.toString();
    if (text.startsWith(MaterialLinkPrefix)) {
        IMaterial* material = m_pManager->FindMaterial(text.mid(MaterialLinkPrefix.size()));
        if (!material)
            return nullptr;
        // With insertion index 3, a current row of 1 gives position 2 and a current row of 4 gives
        // 3. One is taken off only when the index is above a row of 0 or more, so the unsigned
        // subtraction cannot wrap.
        const int current = IndexOf(m_pCurrentMaterial);
        const bool currentAbove = current >= 0 && size_t(current) < insertionIndex;
        m_pManager->MoveMaterial(material, insertionIndex - (currentAbove ? 1 : 0));
        return material;
    }
    const QString path = DroppedPath(url);
    if (!HasMaterialFileSuffix(path) && !m_pManager->IsMeasuredMaterialFile(path))
        return nullptr;
    // Stays null when reading or creating throws, which tells dropUrls to keep the current
    // material.
    IMaterial* material = nullptr;
    // One file that cannot be read is skipped; the others still come in.
    CatchExceptions(
        [&] {
            const sDroppedMaterial dropped = ReadDroppedMaterial(*m_pManager, DroppedFileName(text));
            material = CreateDroppedMaterial(*m_pManager, dropped, insertionIndex);
        },
        [&path](const QString& error) {
            LogError() << QStringLiteral("Dropped material file %1 not imported: %2").arg(path, error);
        });
    return material;
}

void MaterialInfo::updateThumbnail()
{
    RunGuarded([] { LogInformation() << QStringLiteral("updateThumbnail"); });
}

void MaterialInfo::setPreviewModel(int index)
{
    RunGuarded([index] { LogInformation() << QStringLiteral("setPreviewModel") << QString::number(index); });
}

// The new layer goes right below the given row and is then selected: row 0 inserts layer 0, shown
// in row 1. A row equal to the layer count appends.
void MaterialInfo::editAdd(int index)
{
    RunGuarded([this, index] {
        IMaterial* material = m_pCurrentMaterial;
        if (!material || index < 0 || size_t(index) > material->GetLayerCount())
            return;
        material->AddLayer(size_t(index), QByteArray(), sModelLoadingContext());
        SendLayerRow(index + 1);
    });
}

// Row 0 is the material itself and cannot be deleted.
void MaterialInfo::editDelete(int index)
{
    RunGuarded([this, index] {
        IMaterial* material = m_pCurrentMaterial;
        if (!material || index <= 0 || size_t(index) > material->GetLayerCount())
            return;
        material->RemoveLayer(size_t(index - 1));
        // The selection stays on the same row unless the last one went: of 3 layers, deleting row
        // 1 keeps row 1, deleting row 3 selects row 2.
        SendLayerRow(material->GetLayerCount() < size_t(index) ? index - 1 : index);
    });
}

// Row 1 is the top layer and stays put. Row 3 moves layer 2 to place 1, and the selection follows
// to row 2.
void MaterialInfo::editMoveUp(int index)
{
    RunGuarded([this, index] {
        IMaterial* material = m_pCurrentMaterial;
        if (!material || index <= 1 || size_t(index) > material->GetLayerCount())
            return;
        material->MoveLayer(size_t(index - 1), size_t(index - 2));
        SendLayerRow(index - 1);
    });
}

// The last layer is refused by the ">=" test. With 3 layers, row 1 moves layer 0 to place 1 and
// the selection follows to row 2.
void MaterialInfo::editMoveDown(int index)
{
    RunGuarded([this, index] {
        IMaterial* material = m_pCurrentMaterial;
        if (!material || index <= 0 || size_t(index) >= material->GetLayerCount())
            return;
        material->MoveLayer(size_t(index - 1), size_t(index));
        SendLayerRow(index + 1);
    });
}

// An index outside the list is ignored, and choosing the current material again ends in
// SetCurrentMaterial's early return.
void MaterialInfo::setMaterial(int index)
{
    RunGuarded([this, index] {
        if (m_pManager && index >= 0 && size_t(index) < m_pManager->GetMaterialCount())
            SetCurrentMaterial(m_pManager->GetMaterial(index));
    });
}

void MaterialInfo::onMaterialsListChanged()
{
    RunGuarded([this] {
        // A load's worker may still be adding to the list: its end rebuilds once.
        if (m_pDocument && m_pDocument->IsLoading()) {
            m_bListPending = true;
            return;
        }
        // This rebuild also serves a load's end that is still to be reported.
        m_bListPending = false;
        RebuildList();
    });
}

void MaterialInfo::onLoadingEnded()
{
    // The instance may report the end before its loading flag clears: the flag is not asked again.
    RunGuarded([this] {
        // Reads and clears the flag in one step, so an end with nothing pending rebuilds nothing.
        if (std::exchange(m_bListPending, false))
            RebuildList();
    });
}

// Edits to materials other than the current one do not reach the preview.
void MaterialInfo::onMaterialChanged(const IMaterial* material, int)
{
    RunGuarded([this, material] {
        if (!material || material != m_pCurrentMaterial || m_bPreviewStale)
            return;
        // A slider's run of edits costs one copy, on the next turn.
        m_bPreviewStale = true;
        QTimer::singleShot(0, this, [this] {
            // SetCurrentMaterial may have refreshed the preview since the timer was set; the copy
            // is then not repeated.
            if (m_bPreviewStale)
                UpdatePreviewMaterial();
        });
    });
}

// Replaces all proxies of the current material, where onMaterialChanged leaves them alone and only
// refreshes the preview.
void MaterialInfo::onMaterialCompletelyChanged()
{
    RunGuarded([this] { RebuildModel(); });
}

// Compares pointers, not names; -1 stands for a null material, a missing manager or a material not
// in the list.
int MaterialInfo::IndexOf(const IMaterial* material) const
{
    if (!material || !m_pManager)
        return -1;
    const int count = int(m_pManager->GetMaterialCount());
    for (int i = 0; i < count; ++i) {
        if (m_pManager->GetMaterial(i) == material)
            return i;
    }
    return -1;
}

void MaterialInfo::RebuildList()
{
    // The old proxies go once the new rows are shown, so that no row shows a deleted proxy.
    std::vector<std::unique_ptr<StringParamProxy>> oldProxies = std::move(m_nameProxies);
    m_nameProxies.clear();
    m_materials.clear();
    QList<QStandardItem*> items;
    const int count = m_pManager ? int(m_pManager->GetMaterialCount()) : 0;
    for (int i = 0; i < count; ++i) {
        IMaterial* material = m_pManager->GetMaterial(i);
        // A null material still gets a row, with no parameter behind its proxy, so that row
        // numbers keep matching the manager's indices.
        m_nameProxies.push_back(std::make_unique<StringParamProxy>(QStringLiteral("Name"),
                                                                   material ? material->GetNameParameter() : nullptr));
        auto* item = new QStandardItem;
        item->setData(QVariant::fromValue<QObject*>(m_nameProxies.back().get()), NameRole);
        items.append(item);
    }
    // Adds the rows in one insertion, and the model takes ownership of the items.
    m_materials.invisibleRootItem()->appendRows(items);
    if (QQmlContext* context = m_publication.GetContext())
        context->setContextProperty(QStringLiteral("materialsList"), QVariant::fromValue<QObject*>(&m_materials));
    // A current material that was deleted gives -1 here too, and SetCurrentMaterial then drops its
    // leftover proxies. One still listed may have moved, so its index is sent again.
    if (IndexOf(m_pCurrentMaterial) < 0)
        SetCurrentMaterial(nullptr);
    else
        SendMaterialIndex();
}

// Puts the material's map first and the layers' maps after it in order, which is what the row
// numbers rest on. Without a current material the model stays empty and the material proxy null,
// the state SetCurrentMaterial tests for.
void MaterialInfo::RebuildModel()
{
    // The old proxies go once the new model is published, so that no binding reads a deleted proxy.
    std::unique_ptr<MaterialProxy> oldMaterialProxy = std::move(m_pMaterialProxy);
    std::vector<std::unique_ptr<MaterialLayerProxy>> oldLayerProxies = std::move(m_layerProxies);
    m_layerProxies.clear();
    m_materialModel.clear();
    if (IMaterial* material = m_pCurrentMaterial) {
        m_pMaterialProxy = std::make_unique<MaterialProxy>(material);
        m_materialModel.append(m_pMaterialProxy->GetMap());
        for (size_t i = 0; i < material->GetLayerCount(); ++i) {
            m_layerProxies.push_back(std::make_unique<MaterialLayerProxy>(material->GetLayer(i)));
            m_materialModel.append(m_layerProxies.back()->GetMap());
        }
    }
    if (QQmlContext* context = m_publication.GetContext())
        context->setContextProperty(QStringLiteral("materialModel"), m_materialModel);
}

// Sends -1 when nothing is selected.
void MaterialInfo::SendMaterialIndex()
{
    if (!m_pRoot)
        return;
    m_iMaterialIndex = IndexOf(m_pCurrentMaterial);
    CallRoot("setMaterial", m_iMaterialIndex);
}

// Layers set to off, off, on give row 3; with none enabled, row 0 selects the material itself.
void MaterialInfo::SendFirstEnabledLayer()
{
    IMaterial* material = m_pCurrentMaterial;
    if (!material)
        return;
    int row = 0;
    for (size_t i = 0; i < material->GetLayerCount(); ++i) {
        IMaterialLayer* layer = material->GetLayer(i);
        IBooleanParameter* enabled = layer ? layer->GetEnabledParameter() : nullptr;
        if (enabled && enabled->GetValue()) {
            row = int(i) + 1;
            break;
        }
    }
    SendLayerRow(row);
}

// Valid rows run from 0 to the layer count inclusive, so callers must change the layers first and
// send the row afterwards.
void MaterialInfo::SendLayerRow(int row)
{
    IMaterial* material = m_pCurrentMaterial;
    if (!m_pRoot || !material || row < 0 || size_t(row) > material->GetLayerCount())
        return;
    m_iLayerIndex = row;
    CallRoot("setMaterialLayer", row);
}

// Calls a QML function by name, which takes and returns its values as QVariant. The root must not
// be null; both callers check it.
void MaterialInfo::CallRoot(const char* function, int index)
{
    QVariant ignored;
    QMetaObject::invokeMethod(m_pRoot, function, Q_RETURN_ARG(QVariant, ignored), Q_ARG(QVariant, index));
}

// Swaps the material shown in the preview for a fresh copy of the current one. If the import
// yields nothing, the old one stays in place.
void MaterialInfo::CopyToPreview()
{
    IMaterial* material = m_pCurrentMaterial;
    // A preview document being loaded belongs to its worker.
    if (!material || !m_pPreviewDocument || m_pPreviewDocument->IsLoading())
        return;
    IScene* preview = m_pPreviewDocument->GetScene();
    IMaterialManager* previewMaterials = preview ? preview->GetMaterialManager() : nullptr;
    IMaterial* shown = previewMaterials ? previewMaterials->FindMaterial(PreviewMaterialName) : nullptr;
    if (!shown)
        return;
    IMaterial* copy = previewMaterials->ImportMaterial(SaveForCopy(*material), CopyLoadingContext(),
                                                       previewMaterials->GetMaterialCount());
    if (!copy)
        return;
    // The order matters: the copy takes over from the old material before that one is removed, and
    // it gets the fixed name only afterwards, so that two materials never share it.
    preview->ReplaceMaterial(shown, copy);
    previewMaterials->RemoveMaterials({shown});
    copy->GetNameParameter()->SetValueNoUndo(PreviewMaterialName);
    // Nobody undoes the preview, and its history would keep every copy.
    preview->GetUndoStack()->clear();
    if (m_pPreviewRenderer)
        m_pPreviewRenderer->Invalidate();
}
