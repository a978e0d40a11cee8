#include "NodeFilterProxyModel.h"

#include "NodeItem.h"
#include "SceneTreeModel.h"

#include "INode.h"
#include "ISceneElement.h"
#include "SceneTypes.h"

NodeFilterProxyModel::NodeFilterProxyModel(QObject* parent, SceneTreeModel* sourceModel)
    : QSortFilterProxyModel(parent), m_pSourceModel(sourceModel)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Before the base class hears of the reset, which filters again at once.
    connect(sourceModel, &QAbstractItemModel::modelAboutToBeReset, this, &NodeFilterProxyModel::DropMatches);
    connect(sourceModel, &QAbstractItemModel::dataChanged, this, &NodeFilterProxyModel::onSourceDataChanged);
    setSourceModel(sourceModel);
}

void NodeFilterProxyModel::SetFilter(const QString& wildcard)
{
    DropMatches();
    m_bFiltered = !wildcard.isEmpty();
    setFilterWildcard(wildcard);
}

bool NodeFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    const NodeItem* item = m_pSourceModel->GetItem(sourceRow);
    ISceneElement* element = item ? item->GetElement() : nullptr;
    if (!element || !item->IsShown())
        return false;
    if (!m_bFiltered)
        return true;
    if (element->GetType() & SceneElementGeometry)
        return MatchesFilter(m_pSourceModel->GetRow(element->GetParent(SceneElementAll)));
    return MatchesFilter(sourceRow);
}

bool NodeFilterProxyModel::MatchesFilter(int sourceRow) const
{
    const int rowCount = m_pSourceModel->rowCount();
    if (!m_bMatchesValid) {
        // Rows come in pre-order, so walking them backwards meets every subtree before its node. below[level]
        // collects whether a node kind row at that level, since the last row above it, matched.
        const QRegExp expression = filterRegExp();
        m_matches.assign(size_t(rowCount), 0);
        std::vector<char> below;
        for (int row = rowCount - 1; row >= 0; --row) {
            const NodeItem* item = m_pSourceModel->GetItem(row);
            ISceneElement* element = item->GetElement();
            if (!element || !(element->GetType() & SceneElementAllNodes))
                continue;
            const size_t level = size_t(item->GetLevel());
            if (below.size() < level + 2)
                below.resize(level + 2, 0);
            const bool matches = below[level + 1] || element->GetName().contains(expression);
            below[level + 1] = 0;
            below[level] = below[level] || matches;
            m_matches[size_t(row)] = matches;
        }
        m_bMatchesValid = true;
    }
    return sourceRow >= 0 && sourceRow < rowCount && m_matches[size_t(sourceRow)];
}

void NodeFilterProxyModel::DropMatches()
{
    m_bMatchesValid = false;
    m_matches.clear();
}

void NodeFilterProxyModel::onSourceDataChanged(const QModelIndex&, const QModelIndex&, const QVector<int>& roles)
{
    // A renamed node may change what every ancestor row shows.
    if (!roles.contains(SceneTreeModel::NameRole))
        return;
    DropMatches();
    if (m_bFiltered)
        invalidateFilter();
}
