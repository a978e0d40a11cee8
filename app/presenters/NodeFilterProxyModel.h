#pragma once

#include <QSortFilterProxyModel>

#include <vector>

class SceneTreeModel;

// The scene tree's rows that QML shows: those inside expanded branches whose node, or a node below it, has a
// name that contains the filter (case-insensitive wildcard). A geometry row goes with its mesh node. GUI thread.
class NodeFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    NodeFilterProxyModel(QObject* parent, SceneTreeModel* sourceModel);

    // The filter as a wildcard; "" passes every shown row.
    void SetFilter(const QString& wildcard);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    // Whether the node of the source row or one below it matches; computed for every row in one walk per filter,
    // rebuild and rename.
    bool MatchesFilter(int sourceRow) const;
    void DropMatches();
    void onSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles);

    SceneTreeModel* const m_pSourceModel;
    bool m_bFiltered = false;
    mutable std::vector<char> m_matches;
    mutable bool m_bMatchesValid = false;
};
