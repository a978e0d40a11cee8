#include "ChildProcess.h"

#include "app/Application.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Core tests never touch the real user's settings or folders.
void IsolateUserFolders(const QString& root)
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
}

} // namespace

// HOME, the XDG folders and TMPDIR point into one temporary folder and there is no display before the one
// application object of the test program is made. A child process (see ChildProcess.h) keeps the
// environment its parent gave it and makes its own application object.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (const ChildFunction child = FindRequestedChild(argc, argv))
        return child(argc, argv);

    QTemporaryDir home(QDir::tempPath() + "/mivo-core-test-XXXXXX");
    if (!home.isValid())
        return 2;
    IsolateUserFolders(home.path());

    Application application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
