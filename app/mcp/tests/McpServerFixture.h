#pragma once

#include "McpEditorAccess.h"
#include "McpServer.h"
#include "RawHttpClient.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>

// The editor as the server sees it, counting how often it is asked for a scene; `onAsked` may stand in for the
// answer. It reports no document, so nothing reads as loading.
class CountingEditorAccess : public McpEditorAccess
{
public:
    IScene* GetActiveScene() override
    {
        ++calls;
        return onAsked ? onAsked() : nullptr;
    }
    ICoreInstance* GetCurrentDocument() override { return nullptr; }

    std::atomic<int> calls{0};
    std::function<IScene*()> onAsked;
};

// A server on an ephemeral port of 127.0.0.1 and ::1, asking the counting double; clients run on other threads
// while this thread keeps the server's event loop turning.
class McpServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pServer = std::make_unique<McpServer>(nullptr, &m_access);
        ASSERT_TRUE(m_pServer->Listen(0));
        m_iPort = m_pServer->GetListeningPort();
        ASSERT_NE(m_iPort, 0);
    }

    // Runs `call` on a thread of its own and serves meanwhile; returns its result.
    template <typename Call>
    auto OnClientThread(Call call) -> decltype(call())
    {
        auto future = std::async(std::launch::async, std::move(call));
        ServeUntil([&future] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return future.get();
    }

    // Serves until `done` holds.
    template <typename Done>
    static void ServeUntil(Done done)
    {
        QTimer wake;
        wake.start(5);
        while (!done()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // Outside exec(), objects deleted later go only when asked for, as QTest::qWait asks.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QByteArray Exchange(const QList<QByteArray>& pieces, std::chrono::milliseconds pause = {})
    {
        const quint16 port = m_iPort;
        return OnClientThread([port, pieces, pause] { return RawHttpExchange(port, pieces, pause); });
    }

    QByteArray Post(const QByteArray& body, const QByteArray& extraHeaderLines = QByteArray())
    {
        const quint16 port = m_iPort;
        return OnClientThread([port, body, extraHeaderLines] { return McpPost(port, body, extraHeaderLines); });
    }

    QByteArray HostLine() const { return "Host: 127.0.0.1:" + QByteArray::number(m_iPort) + "\r\n"; }

    CountingEditorAccess m_access;
    std::unique_ptr<McpServer> m_pServer;
    quint16 m_iPort = 0;
};

// The lines every served reply carries after its Content-Length.
constexpr const char* ServedReplyLines = "Access-Control-Allow-Origin: *\r\n"
                                         "Access-Control-Allow-Methods: POST, GET, OPTIONS\r\n"
                                         "Access-Control-Allow-Headers: *\r\n"
                                         "Access-Control-Allow-Private-Network: true\r\n"
                                         "Connection: close\r\n\r\n";
