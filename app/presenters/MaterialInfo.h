#pragma once

#include "ContextPublication.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStandardItemModel>
#include <QUrl>
#include <QVariantList>

#include <memory>
#include <vector>

class ICoreInstance;
class ICoreRenderer;
class IMaterial;
class IMaterialManager;
class IScene;
class MaterialLayerProxy;
class MaterialProxy;
class QQmlContext;
class StringParamProxy;

// The materials panel's presenter, one per document: the list of the document's materials ("materialsList", each
// row's name proxy under the role "name", Qt::UserRole + 4), the parameter maps of the current material and its
// layers ("materialModel": the material's map, then one per layer), itself as "materialPresenter", the preview of
// the current material on the preview document, and the panel's material and layer commands, each an undoable
// edit of the document. Panel row 0 is the material, row r its layer r - 1. It tells the QML root which material
// and row are current through its functions setMaterial and setMaterialLayer. GUI thread.
class MaterialInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int materialIndex READ GetMaterialIndex WRITE SetMaterialIndex)
    Q_PROPERTY(int layerIndex READ GetLayerIndex WRITE SetLayerIndex)

public:
    // Lists the materials at once, without asking whether a load runs: the shell makes its presenters once the
    // document's first load has ended. The preview document shows the current material on its material "Material",
    // drawn by the preview renderer, which that document owns. None of the three is owned; any may be null.
    MaterialInfo(IScene* scene, ICoreInstance* previewDocument, ICoreRenderer* previewRenderer);
    ~MaterialInfo() override;

    MaterialInfo(const MaterialInfo&) = delete;
    MaterialInfo& operator=(const MaterialInfo&) = delete;

    // Nothing for the context used now, the root included. Otherwise the three names become null objects on the
    // context used before; on a new context they show this presenter's list and model, and the root is told the
    // current material and its first enabled layer again, after a preview refresh. The root is not owned.
    void SetContext(QQmlContext* context, QObject* root);

    // Null and the hidden default material leave none current. A new current material rebuilds the model, tells
    // the root, refreshes the preview at once and opens its first enabled layer.
    void SetCurrentMaterial(IMaterial* material);
    IMaterial* GetCurrentMaterial() const;
    // Copies the current material over the preview document's "Material" at once; nothing without a current
    // material, a preview scene or its "Material". The preview document's undo history is cleared afterwards.
    void UpdatePreviewMaterial();

    QStandardItemModel* GetMaterialsList() { return &m_materials; }
    const QVariantList& GetMaterialModel() const { return m_materialModel; }

    int GetMaterialIndex() const { return m_iMaterialIndex; }
    void SetMaterialIndex(int index) { m_iMaterialIndex = index; }
    int GetLayerIndex() const { return m_iLayerIndex; }
    void SetLayerIndex(int index) { m_iLayerIndex = index; }

    Q_INVOKABLE void createMaterial();
    Q_INVOKABLE void deleteMaterial();
    // A copy of the current material just below it, not made current.
    Q_INVOKABLE void cloneMaterial();
    // Replaces the selection with the geometries that use the current material.
    Q_INVOKABLE void selectGeometry();
    // Gives the current material to the selected geometries.
    Q_INVOKABLE void applyMaterial();
    Q_INVOKABLE void removeUnusedMaterials();
    // True when the first material link names a material other than the floor, or, before any link, a URL names a
    // material file (suffix "mivoMaterial" in any case) or a measured table. The index is not used.
    Q_INVOKABLE bool canDropUrls(const QList<QUrl>& urls, int index);
    // Moves linked materials to the index (clamped to [1, count] once), or imports dropped files there, each at that
    // index, so that the last one ends first; the last moved or made is current. A file that cannot be read, is too
    // large or holds no material is skipped with an error line; the others still come in.
    Q_INVOKABLE void dropUrls(const QList<QUrl>& urls, int index);
    Q_INVOKABLE void updateThumbnail();
    Q_INVOKABLE void setPreviewModel(int index);
    // Layer commands on panel rows; out-of-range rows do nothing.
    Q_INVOKABLE void editAdd(int index);
    Q_INVOKABLE void editDelete(int index);
    Q_INVOKABLE void editMoveUp(int index);
    Q_INVOKABLE void editMoveDown(int index);
    // The material at the index becomes current; nothing out of range.
    Q_INVOKABLE void setMaterial(int index);

public slots:
    // Rebuilds the list; while a load or import of the document runs, once at its end instead.
    void onMaterialsListChanged();
    // An edit of the current material refreshes the preview once, on the next turn of the event loop.
    void onMaterialChanged(const IMaterial* material, int pid);
    void onMaterialCompletelyChanged();

private:
    // -1 for null and for a material not in the list.
    int IndexOf(const IMaterial* material) const;
    void RebuildList();
    void RebuildModel();
    void SendMaterialIndex();
    void SendFirstEnabledLayer();
    void SendLayerRow(int row);
    void CallRoot(const char* function, int index);
    void onLoadingEnded();
    void CopyToPreview();
    IMaterial* DropUrl(const QUrl& url, size_t insertionIndex);

    QPointer<IScene> m_pScene;
    QPointer<IMaterialManager> m_pManager;
    // The document's core instance, whose loads and imports fill the list on their worker.
    QPointer<ICoreInstance> m_pDocument;
    QPointer<ICoreInstance> m_pPreviewDocument;
    // Owned by the preview document: used only while that lives.
    ICoreRenderer* m_pPreviewRenderer = nullptr;
    QPointer<QObject> m_pRoot;
    QPointer<IMaterial> m_pCurrentMaterial;
    int m_iMaterialIndex = -1;
    int m_iLayerIndex = -1;
    bool m_bListPending = false;
    bool m_bPreviewStale = false;

    // The name proxies are deleted before the model that shows them.
    QStandardItemModel m_materials;
    std::vector<std::unique_ptr<StringParamProxy>> m_nameProxies;
    QVariantList m_materialModel;
    std::unique_ptr<MaterialProxy> m_pMaterialProxy;
    std::vector<std::unique_ptr<MaterialLayerProxy>> m_layerProxies;
    ContextPublication m_publication{{"materialsList", "materialModel", "materialPresenter"}};
};
