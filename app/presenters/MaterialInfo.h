#pragma once

#include "ContextPublication.h"

#include <QObject>
#include <QPointer>
#include <QStandardItemModel>

class ICoreInstance;
class ICoreRenderer;
class IMaterial;
class IScene;
class QQmlContext;

// Stand-in of the materials panel's presenter: publishes an empty list model as "materialsList", itself as
// "materialPresenter" and an empty parameter map as "materialModel". It keeps the current material the shell
// chooses and shows nothing of it.
class MaterialInfo : public QObject
{
    Q_OBJECT

public:
    // The preview document and its renderer show the current material; the stand-in leaves them alone.
    MaterialInfo(IScene* scene, ICoreInstance* previewDocument, ICoreRenderer* previewRenderer);

    // Moves the publication to the context (null: the names become null objects on the context used before).
    void SetContext(QQmlContext* context, QObject* root);

    // Null, or a material that went, clears it.
    void SetCurrentMaterial(IMaterial* material);
    IMaterial* GetCurrentMaterial() const;
    // Copies the current material into the preview scene; the stand-in does nothing.
    void UpdatePreviewMaterial();

private:
    QStandardItemModel m_materials;
    QPointer<IMaterial> m_pCurrentMaterial;
    ContextPublication m_publication{{"materialsList", "materialPresenter", "materialModel"}};
};
