#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

// The resource-path scheme of the application context: library files are stored as "mivo:///" followed by
// their path relative to the resources folder, and documents written by older versions name library files
// that have since moved. The application owns one and hands its IApplicationContext resource functions to
// it (see IApplicationContext.h for the contracts). Immutable after construction, so any thread may call it.
class ResourcePaths
{
public:
    // resourcesFolder: absolute path of the folder that holds "Library/".
    explicit ResourcePaths(const QString& resourcesFolder);

    const QString& GetResourcesFolderPath() const { return m_sResourcesFolder; }

    // A path equal to the resources folder or below it becomes "mivo:///" and the relative path with "/"
    // separators. Any other path, and any path already written as a resource, comes back unchanged.
    QString GetShortResourcePath(const QString& path) const;
    // "file://" URLs become local paths; "mivo:///", "mivo://", "mivo:\\\", "mivo:\\" and old material
    // resources (":/materials/", ":\materials\") become paths under the resources folder, moved library files
    // mapped to their new places. Any other path comes back unchanged.
    QString GetFullResourcePath(const QString& path) const;
    // The path lies in the resources folder or is written as a library or Qt resource (":/", ":\").
    // Scheme prefixes are case-sensitive: "MIVO:///x" is no resource.
    bool IsInternalResource(const QString& path) const;
    // The stored form of a reference read from a document in baseFolder: internal resources get their short
    // form, anything else is looked up beside the document. A reference that is not found as written is
    // matched again ignoring the case of each path component, since documents made on Windows do not care
    // about case; a file found neither way keeps its joined path (TryToFindFileOptimistic).
    QString GetCorrectResourcePath(const QString& path, const QString& baseFolder) const;

    // Old library-relative paths and their new places, in the order the table is filled.
    static QVector<QPair<QString, QString>> LegacyLibraryPaths();

private:
    // The library-relative part of a scheme or old material path, or "" for any other path.
    static QString GetLocalResourcePath(const QString& path);
    bool IsInsideResourcesFolder(const QString& absolutePath) const;

    QString m_sResourcesFolder;
    QMap<QString, QString> m_legacyLibraryPaths;
};
