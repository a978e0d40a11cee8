/*
 * Loads plug-ins in two phases: LoadPlugins scans the program's folder and collects root objects,
 * then ActivateInContext starts them in the order they were loaded. Each candidate's version is
 * read from its metadata first, so an incompatible library is rejected before it is loaded. The
 * signals report progress around both phases.
 */
#include "app/PluginManager.h"

#include "ILog.h"
#include "IPlugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>

#include <algorithm>

PluginManager::PluginManager() = default;

PluginManager::~PluginManager()
{
    for (IPlugin* plugin : m_plugins)
        delete plugin;
}

void PluginManager::LoadPlugins(ILog& log)
{
    // Unsorted, in the order the file system gives.
    const QFileInfoList entries =
        QDir(QCoreApplication::applicationDirPath()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    QStringList paths;
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().endsWith(QLatin1String(".plugin"), Qt::CaseInsensitive))
            paths.append(entry.absoluteFilePath());
    }

    log.WriteInformation(QStringLiteral("Loading plugins"));
    // The count covers the candidates found by name, including those rejected later, so it matches
    // the number of loadPlugin signals that follow.
    emit started(size_t(paths.size()));
    for (int index = 0; index < paths.size(); ++index) {
        // Sent before the attempt and counted from 1, so a listener can show the name while the
        // file loads.
        emit loadPlugin(index + 1, QFileInfo(paths[index]).fileName());
        LoadPlugin(paths[index], log);
    }
    emit finished();
    log.WriteInformation(QStringLiteral("Plugins loaded"));
}

bool PluginManager::LoadPlugin(const QString& path, ILog& log)
{
    const QString name = QFileInfo(path).fileName();
    log.WriteInformation(QStringLiteral("Loading '%1'").arg(name));

    const sPluginVersion version = ReadPluginVersion(path);
    // A file without a readable version gives 0.0.0 and is refused here. "3.0" passes because its
    // missing third part stays 0, and "3.1.0" does not.
    if (version.major != 3 || version.minor != 0 || version.build != 0) {
        log.WriteWarning(QStringLiteral("Plugin has incompatible version %1.%2.%3, skipped")
                             .arg(version.major)
                             .arg(version.minor)
                             .arg(version.build));
        return false;
    }

    // The loader is temporary; the library stays loaded after it is gone.
    QPluginLoader loader(path);
    if (!loader.load()) {
        log.WriteWarning(QStringLiteral("'%1' is not a plugin, skipped. %2").arg(name).arg(loader.errorString()));
        return false;
    }
    // The root object is created on this request; it may be null, which ends in the warning below.
    QObject* root = loader.instance();
    if (IPlugin* plugin = root ? qobject_cast<IPlugin*>(root) : nullptr) {
        // A library loaded again hands out the same root, which the list must hold (and delete) once.
        if (std::find(m_plugins.begin(), m_plugins.end(), plugin) == m_plugins.end())
            m_plugins.push_back(plugin);
        return true;
    }
    log.WriteWarning(QStringLiteral("'%1' is not a plugin, skipped").arg(name));
    // This root never entered the list, so the destructor would not delete it; deleting null does
    // nothing.
    delete root;
    return false;
}

void PluginManager::ActivateInContext(IApplicationContext* context)
{
    // Sent once for the whole phase, not once per plug-in.
    emit startPlugin();
    for (IPlugin* plugin : m_plugins)
        plugin->ActivateInContext(context);
}

IPlugin* PluginManager::GetPlugin(size_t index) const
{
    // An index past the end gives null instead of reading outside the vector.
    return index < m_plugins.size() ? m_plugins[index] : nullptr;
}

size_t PluginManager::GetPluginsCount() const
{
    return m_plugins.size();
}

sPluginVersion ReadPluginVersion(const QString& path)
{
    sPluginVersion version;
    // metaData() reads the plug-in's metadata section from the file; no plug-in code runs.
    const QString text = QPluginLoader(path)
                             .metaData()
                             .value(QStringLiteral("MetaData"))
                             .toObject()
                             .value(QStringLiteral("Version"))
                             .toString();
    const QStringList parts = text.split(QLatin1Char('.'));
    int* const fields[] = {&version.major, &version.minor, &version.build};
    for (int index = 0; index < 3 && index < parts.size(); ++index) {
        bool ok = false;
        // The first part that is not a number ends the reading and keeps what came before: "2.5.x"
        // gives 2.5.0. An empty text fails at once.
        const int number = parts[index].toInt(&ok);
        if (!ok)
            break;
        *fields[index] = number;
    }
    return version;
}
