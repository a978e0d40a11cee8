/*
 * Runs the Google Test suite, or, when started with the probe argument and one value, a single
 * start-rules probe whose result becomes the exit code.
 */
#include "StartRulesProbes.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

// Settings and folders in a temporary home, the offscreen platform, the program's name and version.
int main(int argc, char** argv)
{
    QTemporaryDir home(QDir::tempPath() + "/mivo-updates-test-XXXXXX");
    if (!home.isValid())
        return 2;
    IsolateUserFolders(home.path());
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Mivo"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0.0"));
    // Read after QGuiApplication has taken out the arguments Qt knows; the 3 includes the
    // program's name.
    if (argc == 3 && std::strcmp(argv[1], StartRulesProbeArgument) == 0)
        return RunStartRulesProbe(QString::fromLocal8Bit(argv[2]));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
