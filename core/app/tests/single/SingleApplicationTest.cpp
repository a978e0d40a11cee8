/*
 * Checks that a second instance finds the first through a local socket, hands it a message and
 * learns whether it was taken. The fixture gives the program's single application object a new id
 * for each case, and the first isRunning() call that finds nobody also makes this object listen,
 * so cases that receive begin with it. Received messages are signalled through this thread's event
 * loop, so senders run in another thread or process while this one waits on a signal spy. Some
 * cases speak to the socket directly to produce what sendMessage would not.
 */
#include "app/SingleApplication.h"

#include "SingleApplicationTestMain.h"

#include "QtPrinters.h"
#include "UserTempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <future>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// An upper limit, not a delay: the waits return as soon as the awaited thing happens.
const int WaitMs = 20000;

// Builds the form a message has on the socket: its length in four bytes, highest first, then the
// payload. The length is a separate argument so that a case can announce a size other than the one
// it sends.
QByteArray Frame(quint32 announcedBytes, const QByteArray& payload)
{
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(announcedBytes, frame.data());
    return frame + payload;
}

// Each case listens under an id of its own, so no case meets another's socket.
class SingleApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pApplication = qobject_cast<SingleApplication*>(QCoreApplication::instance());
        ASSERT_NE(m_pApplication, nullptr);
        m_pApplication->setApplicationId(
            QStringLiteral("mivo-test-%1").arg(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    void TearDown() override { m_pApplication->setApplicationId(QStringLiteral("mivo-test")); }

    QString SocketPath() const { return QDir(QDir::tempPath()).filePath(m_pApplication->serverName()); }

    // Sends from a thread of its own: this thread has to serve the message.
    std::future<bool> SendInBackground(const QString& text)
    {
        // The pointer is copied so that the thread does not depend on the fixture. A future from
        // std::async waits in its destructor, so a case that ends early still stays until the send
        // has returned.
        SingleApplication* application = m_pApplication;
        return std::async(std::launch::async, [application, text] { return application->sendMessage(text, WaitMs); });
    }

    SingleApplication* m_pApplication = nullptr;
};

} // namespace

TEST_F(SingleApplicationTest, MessageFromASecondProcessArrives)
{
    ASSERT_FALSE(m_pApplication->isRunning());
    // The socket exists by now because isRunning() began to listen; neither the group nor others
    // may read or write it.
    EXPECT_EQ(QFileInfo(SocketPath()).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              0);
    QSignalSpy received(m_pApplication, &SingleApplication::messageReceived);
    // A line break and characters outside Latin-1 must arrive unchanged. The text goes to the
    // child as hex of its UTF-8 bytes, which keeps the argument plain ASCII.
    const QString message = QStringLiteral("--open\n/home/\u00fc/Sc\u00e8ne \u2713.mivoScene");

    QProcess sender;
    QSignalSpy finished(&sender, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    sender.setProcessChannelMode(QProcess::ForwardedChannels);
    sender.start(QCoreApplication::applicationFilePath(),
                 {SenderArgument, m_pApplication->applicationId(), QString::fromLatin1(message.toUtf8().toHex())});

    ASSERT_TRUE(received.wait(WaitMs));
    // The child may have ended during the wait above. QSignalSpy::wait() looks for a new signal
    // only, so the count has to be asked first.
    ASSERT_TRUE(finished.count() == 1 || finished.wait(WaitMs));
    EXPECT_EQ(sender.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sender.exitCode(), SenderAcknowledged);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received[0][0].toString(), message);
    EXPECT_FALSE(m_pApplication->isRunning());
}

// As in an editor opening a file: this thread waits without turning its event loop while another sends. The messages
// arrive once it turns, in order. (The socket's path holds the case's name, so the name is short.)
TEST_F(SingleApplicationTest, AcknowledgesWhileTheGuiThreadIsBusy)
{
    ASSERT_FALSE(m_pApplication->isRunning());
    QSignalSpy received(m_pApplication, &SingleApplication::messageReceived);
    const QStringList messages{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};

    SingleApplication* application = m_pApplication;
    // One thread sends all three in turn, each after the previous one was acknowledged, so their
    // order is fixed.
    std::future<bool> sent = std::async(std::launch::async, [application, messages] {
        for (const QString& message : messages) {
            if (!application->sendMessage(message, WaitMs))
                return false;
        }
        return true;
    });
    // get() blocks without running events, so the acknowledgements cannot depend on this thread's
    // event loop.
    EXPECT_TRUE(sent.get());
    EXPECT_EQ(received.count(), 0);

    // One wait may bring several messages at once, so the count decides; a wait that times out
    // ends the loop and the comparison below fails.
    while (received.count() < messages.size() && received.wait(WaitMs)) {
    }
    QStringList arrived;
    for (const QList<QVariant>& arguments : qAsConst(received))
        arrived.append(arguments[0].toString());
    EXPECT_EQ(arrived, messages);
}

TEST_F(SingleApplicationTest, SendMessageWithoutAcknowledgementFails)
{
    // A listener that takes the message and never answers.
    QLocalServer silent;
    silent.setSocketOptions(QLocalServer::UserAccessOption);
    // Works because this case has not called isRunning() before, so the application does not hold
    // the name itself.
    ASSERT_TRUE(silent.listen(m_pApplication->serverName()));

    EXPECT_FALSE(m_pApplication->sendMessage(QStringLiteral("h\u00e9llo"), 300));

    ASSERT_TRUE(silent.hasPendingConnections() || silent.waitForNewConnection(WaitMs));
    QLocalSocket* peer = silent.nextPendingConnection();
    // Ten bytes are four of length and six of text: the five characters take six bytes in UTF-8,
    // as the accented letter needs two.
    while (peer->bytesAvailable() < 10 && peer->waitForReadyRead(WaitMs)) {
    }
    EXPECT_EQ(peer->readAll(), Frame(6, "h\xc3\xa9llo"));
    EXPECT_TRUE(m_pApplication->isRunning());
}

TEST_F(SingleApplicationTest, OversizedMessageClosesItsConnectionOnly)
{
    ASSERT_FALSE(m_pApplication->isRunning());
    QSignalSpy received(m_pApplication, &SingleApplication::messageReceived);

    QLocalSocket intruder;
    QSignalSpy closed(&intruder, &QLocalSocket::disconnected);
    intruder.connectToServer(m_pApplication->serverName());
    ASSERT_TRUE(intruder.waitForConnected(WaitMs));
    // Announces one byte too many but sends just 64, so the connection has to be closed on the
    // length alone, without waiting for the rest.
    intruder.write(Frame(SingleApplication::MaxMessageBytes + 1, QByteArray(64, 'x')));
    ASSERT_TRUE(closed.wait(WaitMs));
    EXPECT_EQ(received.count(), 0);

    // ASCII takes one byte per character in UTF-8, so this payload is exactly as long as the limit
    // and must still pass.
    const QString largest(SingleApplication::MaxMessageBytes, QLatin1Char('x'));
    std::future<bool> sent = SendInBackground(largest);
    ASSERT_TRUE(received.wait(WaitMs));
    EXPECT_TRUE(sent.get());
    EXPECT_EQ(received[0][0].toString(), largest);

    EXPECT_FALSE(m_pApplication->sendMessage(largest + QLatin1Char('x'), WaitMs));
}

TEST_F(SingleApplicationTest, SocketLeftByACrashIsReplaced)
{
    // Bound and closed without unlinking: the file a crashed instance leaves behind.
    const QByteArray path = QFile::encodeName(SocketPath());
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // Strictly less, to leave room for the terminating zero that the zeroed structure supplies.
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(descriptor, 0);
    // bind() creates the socket file, and closing the descriptor does not remove it; nobody
    // listens behind it.
    ASSERT_EQ(::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(descriptor);
    ASSERT_TRUE(QFileInfo::exists(SocketPath()));

    EXPECT_FALSE(m_pApplication->isRunning());

    QSignalSpy received(m_pApplication, &SingleApplication::messageReceived);
    std::future<bool> sent = SendInBackground(QStringLiteral("after the crash"));
    ASSERT_TRUE(received.wait(WaitMs));
    EXPECT_TRUE(sent.get());
    EXPECT_EQ(received[0][0].toString(), "after the crash");
}

// The log and crash records have a per-user folder "mivo-<uid>" in the temporary folder the socket lies in; an
// instance that listens first must not take its place.
TEST_F(SingleApplicationTest, DefaultInstanceLeavesThePerUserFolderFree)
{
    m_pApplication->setApplicationId(QStringLiteral("mivo"));
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("mivo-%1").arg(::getuid()));
    // Clears what earlier cases may have left, so the path is free when the instance begins to
    // listen.
    QDir(folder).removeRecursively();

    ASSERT_FALSE(m_pApplication->isRunning());
    EXPECT_TRUE(QFileInfo::exists(SocketPath()));
    EXPECT_EQ(UserTempFolder(), folder);

    QSignalSpy received(m_pApplication, &SingleApplication::messageReceived);
    std::future<bool> sent = SendInBackground(QStringLiteral("beside the log"));
    ASSERT_TRUE(received.wait(WaitMs));
    EXPECT_TRUE(sent.get());
}
