#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class LibraryFilterModel;
class LibraryListModel;
class QAbstractItemModel;
class QStandardItemModel;

// One library folder as QML browses it: its files as a list filtered by subfolder and search text, and its
// subfolders as a tree to choose from. The tree is read at construction, the list 10 ms later from the event loop
// (LibraryListModel); neither is read again. Nothing here writes a file. GUI thread.
class LibraryCollection : public QObject
{
    Q_OBJECT

public:
    // folder: "/" separators, no trailing "/"; nameFilters: file-name wildcards such as "*.jpg".
    LibraryCollection(const QString& folder, const QStringList& nameFilters);
    ~LibraryCollection() override;

    // The filtered file list (LibraryFilterModel), published under the name ending in "DataModel".
    QAbstractItemModel* GetDataModel();
    // The folder tree, published under the name ending in "TreeModel": one top item "All" on the folder, below it
    // the subfolders nested as on disk, sorted case-sensitively, dot entries left out. Roles 257 "name" (the
    // folder's completeBaseName) and 258 "path" (its path and "/"). A missing folder gives the top item alone.
    QAbstractItemModel* GetTreeModel();
    LibraryListModel* GetListModel();

    const QString& GetFolder() const;
    const QStringList& GetNameFilters() const;

    static constexpr int TreeNameRole = Qt::UserRole + 1;
    static constexpr int TreePathRole = Qt::UserRole + 2;

private:
    // Destroyed in reverse: the tree, the filter, then the list the filter reads.
    std::unique_ptr<LibraryListModel> m_pList;
    std::unique_ptr<LibraryFilterModel> m_pFilter;
    std::unique_ptr<QStandardItemModel> m_pTree;
};
