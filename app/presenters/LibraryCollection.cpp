#include "LibraryCollection.h"

LibraryCollection::LibraryCollection(const QString& folder, const QStringList& nameFilters)
    : m_sFolder(folder), m_nameFilters(nameFilters)
{
    m_filteredFiles.setSourceModel(&m_files);
}

QAbstractItemModel* LibraryCollection::GetDataModel()
{
    return &m_filteredFiles;
}

QAbstractItemModel* LibraryCollection::GetTreeModel()
{
    return &m_folderTree;
}

const QString& LibraryCollection::GetFolder() const
{
    return m_sFolder;
}

const QStringList& LibraryCollection::GetNameFilters() const
{
    return m_nameFilters;
}
