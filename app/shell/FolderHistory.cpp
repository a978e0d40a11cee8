/*
 * Remembers the last file per dialog key, with this run's choices taking precedence over stored
 * ones. SetPath changes memory alone; the settings are read when a key is missing there and
 * written once, on destruction, so the settings object has to live until then for the choices to
 * survive.
 */
#include "FolderHistory.h"
#include "ScreenPlacement.h"

#include "ISettings.h"
#include "StandardLocations.h"

#include <QDir>
#include <QFileInfo>

FolderHistory::FolderHistory(ISettings* settings) : m_pSettings(settings) {}

FolderHistory::~FolderHistory()
{
    if (!m_pSettings)
        return;
    for (auto path = m_paths.cbegin(); path != m_paths.cend(); ++path) {
        m_pSettings->SetValue(SettingsName(path.key()),
                              IsNetworkPath(path.value()) ? QString(QLatin1String("")) : path.value());
    }
}

QString FolderHistory::GetPath(const QString& key) const
{
    const auto remembered = m_paths.constFind(key);
    if (remembered != m_paths.cend())
        return remembered.value();
    if (m_pSettings) {
        const QString stored = m_pSettings->GetValue(SettingsName(key), QString()).toString();
        // An empty stored text counts as no path, so the search goes on to the latest key.
        if (!stored.isEmpty())
            return stored;
    }
    // After SetPath("A", "/x/a.obj"), an unknown key "B" also gets "/x/a.obj".
    return m_sLastKey.isEmpty() ? QString() : m_paths.value(m_sLastKey);
}

QString FolderHistory::GetFolder(const QString& key) const
{
    const QString path = GetPath(key);
    if (path.isEmpty())
        return QDir::toNativeSeparators(StandartDesktopLocation());
    // The path names a file, so this strips the file name: "/x/a.obj" gives "/x".
    return QFileInfo(path).absolutePath();
}

void FolderHistory::SetPath(const QString& key, const QString& filePath)
{
    if (key.isEmpty() || filePath.isEmpty())
        return;
    // An absolute path is kept as given: cleaning it would turn a network path "//server/..." into a local one.
    const QString absolute = QDir::isAbsolutePath(filePath) ? filePath : QFileInfo(filePath).absoluteFilePath();
    m_paths.insert(key, QDir::toNativeSeparators(absolute));
    m_sLastKey = key;
}

QString FolderHistory::SettingsName(const QString& key)
{
    return FolderSettingsKey(key);
}
