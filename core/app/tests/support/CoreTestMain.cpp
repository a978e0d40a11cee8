#include "ChildProcess.h"
#include "TestEnvironment.h"

#include "app/Application.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
