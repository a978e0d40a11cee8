#pragma once

#include "ContextPublication.h"

#include <QObject>
#include <QStandardItemModel>

class IScene;
class QQmlContext;

// Stand-in of the scene tree panel's presenter: publishes itself as "sceneTreePresenter" and an empty item model
// as "sceneTreeModel".
class SceneTree : public QObject
{
    Q_OBJECT

public:
    explicit SceneTree(IScene* scene);

    // Moves the publication to the context (null: the names become null objects on the context used before).
    void SetContext(QQmlContext* context, QObject* root);

private:
    QStandardItemModel m_model;
    ContextPublication m_publication{{"sceneTreePresenter", "sceneTreeModel"}};
};
