#include "TestApplication.h"

#include "PoolTasks.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// HOME, the XDG folders and TMPDIR point into one temporary folder and the platform is offscreen unless the test
// program chose one before, as the Core test programs do. The application object is the program's own, with the
// suites' start for new documents.
int main(int argc, char** argv)
{
    // File names with non-ASCII letters reach the programs the tests start as UTF-8.
    qputenv("LC_ALL", "C.UTF-8");
    QTemporaryDir home(QDir::tempPath() + "/mivo-shell-test-XXXXXX");
    if (!home.isValid())
        return 2;
    IsolateUserFolders(home.path());

    TestApplication application(argc, argv);
    // The application prepares the data folder on a worker; tests that list or remove its templates start after it.
    WaitForPoolTasks();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
