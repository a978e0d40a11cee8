#pragma once

#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>

class QAbstractItemModel;

// Stand-in of a library folder's presenter: keeps the folder and the name filters and gives an empty filtered
// file list and an empty folder tree.
class LibraryCollection
{
public:
    LibraryCollection(const QString& folder, const QStringList& nameFilters);

    LibraryCollection(const LibraryCollection&) = delete;
    LibraryCollection& operator=(const LibraryCollection&) = delete;

    // The filtered file list, published under the name ending in "DataModel".
    QAbstractItemModel* GetDataModel();
    // The folder tree, published under the name ending in "TreeModel".
    QAbstractItemModel* GetTreeModel();

    const QString& GetFolder() const;
    const QStringList& GetNameFilters() const;

private:
    const QString m_sFolder;
    const QStringList m_nameFilters;
    QStandardItemModel m_files;
    QSortFilterProxyModel m_filteredFiles;
    QStandardItemModel m_folderTree;
};
