#pragma once

#include "IScene.h"

#include <QObject>
#include <QPointer>
#include <QQuickWidget>

#include <memory>

class FolderHistory;

// Stand-in of the resource manager window's presenter. It publishes nothing: the shell sets
// "resManagerPresenter". The folder history is the main window's, shared, never held past it.
class ResourceManagerProxy : public QObject
{
    Q_OBJECT

public:
    ResourceManagerProxy(QQuickWidget* view, std::weak_ptr<FolderHistory> history, IScene* scene)
        : m_pView(view), m_pHistory(std::move(history)), m_pScene(scene)
    {
    }

    QQuickWidget* GetView() const { return m_pView; }
    const std::weak_ptr<FolderHistory>& GetFolderHistory() const { return m_pHistory; }
    IScene* GetScene() const { return m_pScene; }

private:
    QPointer<QQuickWidget> m_pView;
    std::weak_ptr<FolderHistory> m_pHistory;
    QPointer<IScene> m_pScene;
};
