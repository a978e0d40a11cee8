#pragma once

#include "ContextPublication.h"
#include "IScene.h"
#include "ISceneElement.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class INode;
class NodeFilterProxyModel;
class QQmlContext;
class SceneTreeModel;

// The scene tree panel's presenter, one per document: it owns the tree's rows and the filtered rows QML shows,
// publishes itself as "sceneTreePresenter" and the filtered rows as "sceneTreeModel", and carries the panel's
// selection, expansion, drag and drop calls. Row arguments are rows of the filtered model. GUI thread.
class SceneTree : public QObject
{
    Q_OBJECT

public:
    // Lists the scene's tree at once; a null scene gives no rows.
    explicit SceneTree(IScene* scene);
    ~SceneTree() override;

    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    // Moves the publication to the context (null: the names become null objects on the context used before). The
    // root object is not used.
    void SetContext(QQmlContext* context, QObject* root);

    SceneTreeModel* GetModel() const { return m_pModel.get(); }
    NodeFilterProxyModel* GetProxy() const { return m_pProxy; }

    // Shows the rows whose node, or a node below it, contains the wildcard in its name; "" shows every row.
    Q_INVOKABLE void setFilter(const QString& string);
    // "mivo/dragged-rows": the tree's rows of the selected plain, mesh and image nodes, joined by ","; "text/plain":
    // their names joined by "; ". An empty row list means nothing can be dragged. The row is not used.
    Q_INVOKABLE QVariantMap createDragMimeData(int row);
    // delta: -1 above the row, 0 onto it, 1 below it; the row count means below the last row.
    Q_INVOKABLE bool canDropMimeData(const QVariantMap& mime, const QUrl& url, int row, int delta);
    // Moves the dragged rows' nodes as one undo step, or gives the material the URL names to the geometry of the
    // row (and to the other selected geometries when it is selected) as one undo step. False, with nothing
    // changed, when neither happened; a failed material read only goes to the log.
    Q_INVOKABLE bool dropMimeData(const QVariantMap& mime, const QUrl& url, int row, int delta);
    // modifiers as Qt::KeyboardModifiers: Ctrl toggles the row's element, Shift adds the rows from the last
    // clicked one; a negative row clears the selection.
    Q_INVOKABLE void select(int row, int modifiers);
    Q_INVOKABLE void expandSelected(bool includeChildren);
    Q_INVOKABLE void collapseSelected(bool includeChildren);

private:
    struct sDropTarget
    {
        INode* parent = nullptr;
        int index = -1; // -1: after the last child node
    };

    ISceneElement* GetElementAt(int proxyRow) const;
    sDropTarget GetDropTarget(int row, int delta) const;
    bool DropRows(const QString& rows, int row, int delta);
    bool DropMaterial(const QUrl& url, int row);
    void SetSelectedExpanded(bool expanded, bool includeChildren);

    QPointer<IScene> m_pScene;
    ContextPublication m_publication{{"sceneTreePresenter", "sceneTreeModel"}};
    std::unique_ptr<SceneTreeModel> m_pModel;
    // A child of this presenter, deleted before the model it shows.
    NodeFilterProxyModel* m_pProxy = nullptr;
    QPointer<ISceneElement> m_pAnchor;
};
