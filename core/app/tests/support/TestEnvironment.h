#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// Points HOME, the XDG folders and TMPDIR into root and selects the offscreen platform unless one is set,
// so tests never touch the real user's settings or folders and need no display.
inline void IsolateUserFolders(const QString& root)
{
    const QByteArray path = root.toUtf8();
    for (const char* folder : {"config", "data", "cache", "runtime", "tmp"})
        QDir(root).mkpath(folder);
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/config");
    qputenv("XDG_DATA_HOME", path + "/data");
    qputenv("XDG_CACHE_HOME", path + "/cache");
    qputenv("XDG_RUNTIME_DIR", path + "/runtime");
    qputenv("TMPDIR", path + "/tmp");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
