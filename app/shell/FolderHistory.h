#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

class ISettings;

// The folder memory of the file dialogs: for each key (a dialog's whole filter text) the last file chosen with it.
// What this run chose is kept in memory and written to the settings, under "path/<first five digits of the key's
// hash>", by the destructor; earlier runs' choices are read from the settings on demand.
class FolderHistory
{
public:
    explicit FolderHistory(ISettings* settings);
    // Writes every key used in this run; a network path ("//" or two backslashes) is written as an empty text.
    ~FolderHistory();

    FolderHistory(const FolderHistory&) = delete;
    FolderHistory& operator=(const FolderHistory&) = delete;

    // The key's path from this run, else from the settings, else the path of this run's latest key, else "".
    // Reading the settings does not make the path part of this run.
    QString GetPath(const QString& key) const;
    // The folder of GetPath(key), or the desktop folder when there is no path.
    QString GetFolder(const QString& key) const;
    // Remembers the file's absolute native path for the key and makes the key the latest; ignored when either is
    // empty.
    void SetPath(const QString& key, const QString& filePath);

    // The settings key of a list of formats, the one the QML dialogs' folder memory uses (FolderSettingsKey).
    static QString SettingsName(const QString& key);

private:
    QString m_sLastKey;
    QHash<QString, QString> m_paths;
    QPointer<ISettings> m_pSettings;
};
