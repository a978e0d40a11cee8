#include "SingleApplicationTestMain.h"

#include "TestEnvironment.h"

#include "app/SingleApplication.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The second instance: hands its message to the first and answers through its exit code.
int RunSender(int& argc, char** argv)
{
    SingleApplication application(argc, argv, QString::fromUtf8(argv[2]));
    if (!application.isRunning())
        return SenderFoundNoInstance;
    const QString message = QString::fromUtf8(QByteArray::fromHex(argv[3]));
    return application.sendMessage(message, 10000) ? SenderAcknowledged : SenderNotAcknowledged;
}

} // namespace

// The application object here is a SingleApplication, which the common Core test main cannot build. The
// isolation is the same: HOME, the XDG folders and TMPDIR in one temporary folder, no display. A sender
// inherits its parent's folders, so both instances meet in the same temporary folder.
int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], SenderArgument) == 0)
        return RunSender(argc, argv);

    QTemporaryDir home(QDir::tempPath() + "/mivo-single-test-XXXXXX");
    if (!home.isValid())
        return 2;
    IsolateUserFolders(home.path());

    SingleApplication application(argc, argv, "mivo-test");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
