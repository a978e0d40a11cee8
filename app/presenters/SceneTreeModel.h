#pragma once

#include "IScene.h"

#include <QAbstractListModel>
#include <QPointer>

#include <memory>
#include <set>
#include <utility>
#include <vector>

class ICoreInstance;
class ISceneElement;
class NodeItem;

// Every element of a document's tree below the root in pre-order (a mesh node's geometries before its child
// nodes), one row each, following the scene's signals. Rows keep their expanded and selected state across the
// rebuilds a structure change causes. While a later load or import of the document runs, its worker writes the
// tree: the model then walks neither the tree nor the selection, and catches up once when the load ends.
// GUI thread.
class SceneTreeModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum eRole
    {
        NameRole = Qt::UserRole + 1,
        VisibleRole,
        MaterialRole,
        LevelRole,
        SelectedRole,
        ExpandedRole,
    };

    // Lists the tree at once, without asking whether a load runs: the shell makes the tree once its document's
    // first load has ended. A null scene gives no rows.
    explicit SceneTreeModel(IScene* scene);
    ~SceneTreeModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    // Null for a row out of range.
    NodeItem* GetItem(int row) const;
    // -1 for an element without a row.
    int GetRow(const ISceneElement* element) const;

    // Sets the element's row expanded or collapsed, and with includeChildren the rows of its child nodes below.
    void SetExpanded(ISceneElement* element, bool expanded, bool includeChildren);
    // With the material bit: the element's row follows its name parameter again and is shown anew.
    void RefreshRow(const ISceneElement* element, int what);

public slots:
    void onSceneCompletelyChanged();
    void onNodeChanged(const INode* node, eNodeChanged what);
    void onGeometryChanged(const IGeometry* geometry, eGeometryChanged what);
    void onSceneSelectionChanged();

private:
    using Rows = std::vector<std::unique_ptr<NodeItem>>;
    // Element to row, sorted by element once per rebuild: no allocation per row, and lookups stay logarithmic.
    using RowMap = std::vector<std::pair<const ISceneElement*, int>>;

    // While a load runs, the walk waits for its end.
    bool PostponedByLoad(bool& pending);
    void onLoadingEnded();
    void Rebuild();
    void AddElement(ISceneElement* element, int level, bool shown, Rows& oldRows, const RowMap& oldRowOf);
    static int FindRow(const RowMap& rowOf, const ISceneElement* element);
    // The rows of elements sorted by address, -1 for those without a row, in one forward pass over the map.
    std::vector<int> FindRows(const std::vector<ISceneElement*>& sortedElements) const;
    void MirrorSelection();
    // Sets the shown flags below the element and announces its whole subtree once.
    void SetChildrenShown(ISceneElement* element, bool shown);
    void SetChildrenShownFlags(ISceneElement* element, bool shown);
    void EmitRuns(std::vector<int>& rows, const QVector<int>& roles);

    QPointer<IScene> m_pScene;
    QPointer<ICoreInstance> m_pDocument;
    Rows m_rows;
    RowMap m_rowOf;
    std::set<ISceneElement*> m_selection;
    // Asked for while a load ran; done when it ends.
    bool m_bRebuildPending = false;
    bool m_bSelectionPending = false;
};
