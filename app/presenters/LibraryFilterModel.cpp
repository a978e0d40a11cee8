/*
 * Narrows a library list by a folder prefix and a search pattern, which a row must both satisfy.
 */
#include "LibraryFilterModel.h"

#include "LibraryListModel.h"

LibraryFilterModel::LibraryFilterModel(const QString& folderPrefix) : m_sFolderPrefix(folderPrefix)
{
    setFilterRole(LibraryListModel::NameRole);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
}

void LibraryFilterModel::setFolder(const QString& folder)
{
    m_sFolderPrefix = folder;
    // The base class knows nothing of the prefix, so the rows must be tested again explicitly;
    // setFilterWildcard does that by itself.
    invalidateFilter();
}

void LibraryFilterModel::setFilter(const QString& pattern)
{
    setFilterWildcard(pattern);
}

bool LibraryFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    if (!index.data(LibraryListModel::PathRole).toString().startsWith(m_sFolderPrefix))
        return false;
    return index.data(LibraryListModel::LocalPathRole).toString().indexOf(filterRegExp()) != -1;
}
