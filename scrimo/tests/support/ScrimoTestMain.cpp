#include "TestEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Dialogs, boxes and menus are widgets: they need the widget application object. HOME, the XDG folders and TMPDIR
// point into a temporary folder, so the folder memory's settings are the test's own. Qt's own dialogs, never a
// desktop's, so that the tests can answer them.
int main(int argc, char** argv)
{
#if defined(SCRIMO_TEST_DISPLAY)
    // The display when there is one (Xvfb); without one the platform falls back to offscreen and the cases skip.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
#endif
    QTemporaryDir home(QDir::tempPath() + "/scrimo-test-XXXXXX");
    if (!home.isValid())
        return 2;
    IsolateUserFolders(home.path());
    // Where the file dialogs start without a remembered file.
    QDir(home.path()).mkpath("Desktop");
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);

    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
