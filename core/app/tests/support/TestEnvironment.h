#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

// Makes the folders of a user's home in root and gives the variables that point HOME, the XDG folders and TMPDIR
// there, for this process or for a program a test starts.
inline QList<QPair<QByteArray, QString>> UserFolderVariables(const QString& root)
{
    for (const char* folder : {"config", "data", "cache", "runtime", "tmp"})
        QDir(root).mkpath(folder);
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return {{"HOME", root},
            {"XDG_CONFIG_HOME", root + "/config"},
            {"XDG_DATA_HOME", root + "/data"},
            {"XDG_CACHE_HOME", root + "/cache"},
            {"XDG_RUNTIME_DIR", root + "/runtime"},
            {"TMPDIR", root + "/tmp"}};
}

// Points HOME, the XDG folders and TMPDIR into root and selects the offscreen platform unless one is set,
// so tests never touch the real user's settings or folders and need no display.
inline void IsolateUserFolders(const QString& root)
{
    for (const auto& variable : UserFolderVariables(root))
        qputenv(variable.first.constData(), variable.second.toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
