/*
 * Drives a real McpServer over loopback sockets and checks deadlines, the connection limit, the
 * order of tool calls, error replies, clean-up and listening. Clients block on threads of their
 * own while the test thread turns the event loop that the server and the editor double run on. A
 * test that waited for a client without serving meanwhile would hang. Leaks are found by counting
 * this process's sockets, which covers both ends of a connection.
 */
#include "McpServerFixture.h"

#include "Exceptions.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

#include <new>
#include <thread>
#include <vector>

namespace {

// With the plain double the editor has no scene, so this call gets status 200 and a tool text
// saying so.
const QByteArray SceneInfoCall = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_scene_info"}})";

QByteArray ReplyBody(const QByteArray& reply)
{
    return ParseHttpReply(reply).body;
}

// How many of this process's descriptors are sockets.
int OpenSocketCount()
{
    int count = 0;
    const QDir folder(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& entry : folder.entryInfoList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        if (entry.symLinkTarget().contains(QLatin1String("socket:")))
            ++count;
    }
    return count;
}

} // namespace

// The header has 37 bytes and no closing blank line. At one byte per 100 ms it would take about
// 3.7 seconds, far beyond the deadline of one second, so an answer after about one second shows
// that arriving bytes do not extend the deadline.
TEST_F(McpServerTest, SlowPeersAreAnsweredAtTheRequestDeadline)
{
    m_pServer->SetDeadlines({1000, 1000, 500});
    const quint16 port = m_iPort;
    const auto slowPeer = [port] {
        RawHttpClient client(port);
        const auto accepted = std::chrono::steady_clock::now();
        const QByteArray header = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        // One byte per 100 ms until the server answers; the answer ends the stream.
        QByteArray received;
        for (char byte : header) {
            // ReadToEnd doubles as the pause between bytes, and its true result means that the
            // server has closed the stream.
            if (!client.Send(QByteArray(1, byte)) || client.ReadToEnd(received, std::chrono::milliseconds(100)))
                break;
        }
        // Collects the reply when the loop ended through a failed Send or ran out of bytes.
        client.ReadToEnd(received, std::chrono::seconds(5));
        return std::make_pair(received, std::chrono::steady_clock::now() - accepted);
    };
    const auto [reply, elapsed] = OnClientThread(slowPeer);

    EXPECT_EQ(reply, "HTTP/1.1 408 OK\r\nContent-Type: text/plain\r\nContent-Length: 15\r\nConnection: close\r\n\r\n"
                     "Request Timeout");
    // The bounds lie 300 ms either side of one second, to allow for timer and thread delays.
    EXPECT_GE(elapsed, std::chrono::milliseconds(700));
    EXPECT_LE(elapsed, std::chrono::milliseconds(1300));
}

TEST_F(McpServerTest, ConnectionsBeyondTheUnansweredLimitAreClosedAtOnce)
{
    m_pServer->SetDeadlines({1000, 1000, 500});
    const quint16 port = m_iPort;
    // Has to be larger than MaxUnansweredConnections, or nothing would be refused.
    const int total = 40;
    const auto peers = [port, total] {
        // Holds all clients open until the counting is done. One destroyed earlier would give up
        // its place, and a later one would be accepted instead of refused.
        std::vector<std::unique_ptr<RawHttpClient>> clients;
        for (int i = 0; i < total; ++i) {
            clients.push_back(std::make_unique<RawHttpClient>(port));
            // A single byte starts a request that never completes, so the connection stays
            // unanswered.
            clients.back()->Send("P");
        }
        // Those refused end at once with nothing written; the others get their 408 at the deadline.
        int closedEmpty = 0;
        int timedOut = 0;
        for (auto& client : clients) {
            QByteArray received;
            const bool ended = client->ReadToEnd(received, std::chrono::seconds(5));
            closedEmpty += ended && received.isEmpty() ? 1 : 0;
            timedOut += received.startsWith("HTTP/1.1 408 OK") ? 1 : 0;
        }
        return std::make_pair(closedEmpty, timedOut);
    };
    const auto [closedEmpty, timedOut] = OnClientThread(peers);

    EXPECT_EQ(closedEmpty, total - McpServer::MaxUnansweredConnections);
    EXPECT_EQ(timedOut, McpServer::MaxUnansweredConnections);
    // The connections that timed out must have freed their places, or this request would be
    // refused too.
    EXPECT_EQ(ParseHttpReply(Post(SceneInfoCall)).status, 200);
}

// The first tool call runs a nested event loop, during which the second request can reach the
// server. The server must hold it back until the first reply is out, and not start a second tool
// inside the first.
TEST_F(McpServerTest, ARequestArrivingWhileAToolRunsWaitsForItsReply)
{
    const quint16 port = m_iPort;
    std::atomic<int> order{0};
    const auto call = [port, &order] {
        const QByteArray reply = McpPost(port, SceneInfoCall);
        // Numbered once the reply has been read, so the number tells which client was answered
        // first.
        return std::make_pair(reply, ++order);
    };
    std::future<std::pair<QByteArray, int>> second;
    int depth = 0;
    int deepest = 0;
    m_access.onAsked = [&]() -> IScene* {
        // A tool started inside another one's loop would raise the depth to 2.
        deepest = std::max(deepest, ++depth);
        // The second request leaves while the first one's tool runs.
        if (!second.valid())
            second = std::async(std::launch::async, call);
        // A modal box would run its own loop here.
        QEventLoop loop;
        // The 300 ms give the second request time to arrive while the first tool is still running.
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
        --depth;
        return nullptr;
    };
    auto first = std::async(std::launch::async, call);
    ServeUntil([&] {
        // valid() must be tested before the wait on `second`, since waiting on a future without
        // state is undefined. `second` is assigned on this same thread, so it needs no lock.
        return first.wait_for(std::chrono::seconds(0)) == std::future_status::ready && second.valid() &&
               second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    const auto [firstReply, firstOrder] = first.get();
    const auto [secondReply, secondOrder] = second.get();

    EXPECT_EQ(ParseHttpReply(firstReply).status, 200);
    EXPECT_EQ(ParseHttpReply(secondReply).status, 200);
    EXPECT_EQ(firstOrder, 1);
    EXPECT_EQ(secondOrder, 2);
    EXPECT_EQ(m_access.calls, 2);
    EXPECT_EQ(deepest, 1);
}

// The three rows cover the program's own exception, a standard one and a thrown value that is no
// exception object. Each must end in a reply with code -32603 and the request's id, not leave the
// event loop.
TEST_F(McpServerTest, WhatTheEditorThrowsBecomesAnInternalError)
{
    const struct
    {
        const char* name;
        std::function<void()> raise;
        const char* message;
    } cases[] = {
        {"Exception", [] { throw LogicException(QStringLiteral("boom")); }, "Internal error: boom"},
        {"BadAlloc", [] { throw std::bad_alloc(); }, "Internal error: std::bad_alloc"},
        {"Int", [] { throw 7; }, "Internal error: Unknown error"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        m_access.onAsked = [&test]() -> IScene* {
            test.raise();
            return nullptr;
        };
        EXPECT_EQ(ReplyBody(Post(SceneInfoCall)), QByteArray(R"({"error":{"code":-32603,"message":")") + test.message +
                                                      R"("},"id":1,"jsonrpc":"2.0"})");
        // Back to the plain answer: the next request shows that the server still works after the
        // throw.
        m_access.onAsked = nullptr;
        EXPECT_TRUE(ReplyBody(Post(SceneInfoCall)).contains("Error: Scene not found."));
    }
}

TEST_F(McpServerTest, SequentialRequestsLeaveNothingBehind)
{
    // The listeners are open already and belong to the baseline.
    const int socketsBefore = OpenSocketCount();
    const quint16 port = m_iPort;
    const QByteArray request =
        "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(SceneInfoCall.size()) +
        "\r\n\r\n" + SceneInfoCall;
    const int answered = OnClientThread([port, request] {
        int count = 0;
        for (int i = 0; i < 1000; ++i)
            count += RawHttpExchange(port, {request}).startsWith("HTTP/1.1 200 OK") ? 1 : 0;
        return count;
    });
    // Checked apart from the socket count, since requests that were never accepted would leave
    // nothing behind either.
    EXPECT_EQ(answered, 1000);

    // Sockets the server let go are deleted from the event loop.
    ServeUntil([this] { return m_pServer->findChildren<QTcpSocket*>().isEmpty(); });
    EXPECT_EQ(OpenSocketCount(), socketsBefore);
}

TEST_F(McpServerTest, StopEndsTheListenersAndEveryConnection)
{
    const quint16 port = m_iPort;
    std::atomic<bool> connected{false};
    auto peer = std::async(std::launch::async, [port, &connected] {
        RawHttpClient client(port);
        // An unfinished request, so the connection is still open when Stop is called.
        client.Send("POST /mcp HTTP/1.1\r\n");
        connected = true;
        QByteArray received;
        // True only if the stream ended without a byte: Stop closes the connection and sends no
        // reply.
        return client.ReadToEnd(received) && received.isEmpty();
    });
    // Waits for both sides. The client may have sent its bytes before the server has accepted the
    // connection, and Stop would then have no connection to end.
    ServeUntil([&] { return connected && !m_pServer->findChildren<QTcpSocket*>().isEmpty(); });

    m_pServer->Stop();
    ServeUntil([&] { return peer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });

    EXPECT_TRUE(peer.get());
    EXPECT_EQ(m_pServer->GetListeningPort(), 0);
    EXPECT_EQ(m_pServer->GetPort(), 0);
    EXPECT_FALSE(RawHttpClient(port).IsConnected());
}

TEST_F(McpServerTest, ListeningTwiceKeepsTheFirstPort)
{
    // Asks for a neighbouring port and steps down at 65535, where adding one would leave the
    // range. The call succeeds but changes nothing.
    EXPECT_TRUE(m_pServer->Listen(m_iPort == 65535 ? 65534 : m_iPort + 1));
    // GetPort is the port that was asked for, 0 from SetUp, while GetListeningPort is the one the
    // system assigned.
    EXPECT_EQ(m_pServer->GetPort(), 0);
    EXPECT_EQ(m_pServer->GetListeningPort(), m_iPort);
}

TEST_F(McpServerTest, APortInUseIsNotListenedOn)
{
    McpServer other(nullptr);
    EXPECT_EQ(other.GetPort(), McpServer::DefaultPort);
    EXPECT_EQ(other.GetListeningPort(), 0);

    // The fixture's server holds this port. The failed call still records the port asked for, but
    // the listening port stays 0.
    EXPECT_FALSE(other.Listen(m_iPort));
    EXPECT_EQ(other.GetPort(), m_iPort);
    EXPECT_EQ(other.GetListeningPort(), 0);
}

TEST_F(McpServerTest, ListensOnTheLoopbackAddressesOnly)
{
    QStringList addresses;
    for (QTcpServer* listener : m_pServer->findChildren<QTcpServer*>()) {
        if (listener->isListening()) {
            addresses.append(listener->serverAddress().toString());
            EXPECT_EQ(listener->serverPort(), m_iPort);
        }
    }
    // Makes the comparison independent of the order in which the listeners were created; "1" sorts
    // before ":".
    addresses.sort();
    EXPECT_EQ(addresses, QStringList({"127.0.0.1", "::1"}));

    const quint16 port = m_iPort;
    const QByteArray overIPv6 = OnClientThread([port] {
        // The second argument selects the IPv6 loopback address, which the Host line then names in
        // brackets.
        RawHttpClient client(port, true);
        const QByteArray request = "POST /mcp HTTP/1.1\r\nHost: [::1]:" + QByteArray::number(port) +
                                   "\r\nContent-Length: " + QByteArray::number(SceneInfoCall.size()) + "\r\n\r\n" +
                                   SceneInfoCall;
        QByteArray received;
        if (client.Send(request))
            client.ReadToEnd(received);
        return received;
    });
    EXPECT_TRUE(overIPv6.startsWith("HTTP/1.1 200 OK"));
}
