#pragma once

#include "ToolProxy.h"

#include "ICoreInstance.h"
#include "IScene.h"

#include <QPointer>

// Stand-in of the export window's presenter: "exportPresenter", with empty "exportParams", "exportTemplates" and
// "exportTextures".
class ExportProxy : public ToolProxy
{
    Q_OBJECT

public:
    ExportProxy(ICoreInstance* document, IScene* scene, QQmlContext* context, QString title)
        : ToolProxy({QStringLiteral("exportPresenter"), QStringLiteral("exportParams"),
                     QStringLiteral("exportTemplates"), QStringLiteral("exportTextures")}),
          m_pDocument(document), m_pScene(scene), m_sTitle(std::move(title))
    {
        Publish(context, {QVariantMap(), QVariantList(), QVariantList()});
    }

    ICoreInstance* GetDocument() const { return m_pDocument; }
    IScene* GetScene() const { return m_pScene; }
    const QString& GetTitle() const { return m_sTitle; }

private:
    QPointer<ICoreInstance> m_pDocument;
    QPointer<IScene> m_pScene;
    QString m_sTitle;
};
