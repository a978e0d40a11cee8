#pragma once

#include <QSortFilterProxyModel>
#include <QString>

// The rows of a library list that QML shows: those whose path starts with the chosen folder (case-sensitive) and
// whose localPath holds the search pattern somewhere (a wildcard, case-insensitive; "" passes every row). GUI thread.
class LibraryFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    // Starts with the prefix; filters on role 0, case-insensitively.
    explicit LibraryFilterModel(const QString& folderPrefix);

    // A folder tree item's "path" (the folder and "/"): only rows at any depth below it pass.
    Q_INVOKABLE void setFolder(const QString& folder);
    Q_INVOKABLE void setFilter(const QString& pattern);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_sFolderPrefix;
};
