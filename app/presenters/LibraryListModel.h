#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

// The files of one library collection as a flat list, one row per file below the folder (at any depth) that matches
// a name filter, sorted case-sensitively by path. Roles 0 to 3 (in place of Qt's display, decoration, edit and
// tool-tip roles): "name" (the file's completeBaseName), "thumbnail" (a "data:" URL or ""), "path" (the full
// path) and "localPath" (the path below the folder without its last suffix). GUI thread.
class LibraryListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum eRole
    {
        NameRole = 0,
        ThumbnailRole = 1,
        PathRole = 2,
        LocalPathRole = 3,
    };

    // folder: "/" separators, no trailing "/". Empty until Load, which runs once from the event loop 10 ms later, so
    // a model deleted before then never reads its folder.
    LibraryListModel(const QString& folder, const QStringList& nameFilters);

    // Reads the folder now, replacing the rows (a model reset). A missing folder gives no rows. Thumbnails, first
    // rule that applies: the side file "<path>.thumbnail" as a PNG, the side file "<path>.jpg" as a JPEG, the
    // picture itself scaled to 160 pixels by the running image manager for "jpg", "png", "exr" and "hdr" files,
    // the thumbnail embedded in a "mivoMaterial" file; else "". A side file above MaxSideFileBytes or a material
    // file above MaxDroppedMaterialBytes is not read (one warning); a file that cannot be read or decoded gives ""
    // with one error line, and the other rows load.
    void Load();

    const QString& GetFolder() const { return m_sFolder; }
    const QStringList& GetNameFilters() const { return m_nameFilters; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The row's string for a role 0 to 3 (compared as unsigned); an invalid variant for any other role or a row out
    // of range.
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Users add files to the library folders: larger side thumbnails are left unread.
    static constexpr qint64 MaxSideFileBytes = 16 * 1024 * 1024;

private:
    const QString m_sFolder;
    const QStringList m_nameFilters;
    // Four strings per row, in role order.
    std::vector<QStringList> m_items;
};
