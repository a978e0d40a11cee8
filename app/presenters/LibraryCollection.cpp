#include "LibraryCollection.h"

#include "LibraryFilterModel.h"
#include "LibraryListModel.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardItemModel>

namespace {

// Deeper folders are left out of the tree; no library nests anywhere near this.
constexpr int MaxFolderDepth = 32;

// The item of the folder at path with its subfolders below it; the top item (depth 0) is "All".
QStandardItem* CreateFolderItem(const QString& path, int depth)
{
    auto* item = new QStandardItem;
    item->setData(depth == 0 ? QStringLiteral("All") : QFileInfo(path).completeBaseName(),
                  LibraryCollection::TreeNameRole);
    item->setData(path + QLatin1Char('/'), LibraryCollection::TreePathRole);
    if (depth == MaxFolderDepth)
        return item;
    // Linked folders are left out, as the list's walk does not enter them.
    const QStringList entries = QDir(path).entryList(QDir::Dirs | QDir::NoSymLinks, QDir::Name);
    for (const QString& entry : entries) {
        if (!entry.startsWith(QLatin1Char('.')))
            item->appendRow(CreateFolderItem(path + QLatin1Char('/') + entry, depth + 1));
    }
    return item;
}

} // namespace

LibraryCollection::LibraryCollection(const QString& folder, const QStringList& nameFilters)
    : m_pList(std::make_unique<LibraryListModel>(folder, nameFilters)),
      m_pFilter(std::make_unique<LibraryFilterModel>(folder)), m_pTree(std::make_unique<QStandardItemModel>())
{
    m_pTree->setItemRoleNames({{TreeNameRole, "name"}, {TreePathRole, "path"}});
    m_pTree->appendRow(CreateFolderItem(folder, 0));
    m_pFilter->setSourceModel(m_pList.get());
}

LibraryCollection::~LibraryCollection() = default;

QAbstractItemModel* LibraryCollection::GetDataModel()
{
    return m_pFilter.get();
}

QAbstractItemModel* LibraryCollection::GetTreeModel()
{
    return m_pTree.get();
}

LibraryListModel* LibraryCollection::GetListModel()
{
    return m_pList.get();
}

const QString& LibraryCollection::GetFolder() const
{
    return m_pList->GetFolder();
}

const QStringList& LibraryCollection::GetNameFilters() const
{
    return m_pList->GetNameFilters();
}
