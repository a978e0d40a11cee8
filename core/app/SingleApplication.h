#pragma once

#include "CoreGlobal.h"

#include <QApplication>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QThread;

// The application object of a program that runs once per user: a second start finds the first through a
// local socket, hands it a text (its command line, say) and exits. Nothing happens until isRunning() is
// called, so constructing one costs no more than a QApplication.
//
// The socket is named after the application id and the user id and accepts only the same user. A message
// travels as a 4-byte big-endian length and that many bytes of UTF-8, at most MaxMessageBytes; the receiver
// closes a connection announcing more, and answers a complete message with one acknowledgement byte. It listens on
// a thread of its own, so a message is acknowledged as it arrives, however busy the GUI thread is, and waits in the
// GUI thread's event queue, in the order of arrival, for messageReceived.
class CORE_EXPORT SingleApplication : public QApplication
{
    Q_OBJECT

public:
    static constexpr int MaxMessageBytes = 64 * 1024;

    SingleApplication(int& argc, char** argv);
    // Instances find each other when they share the application id (a text usable in a file name).
    SingleApplication(int& argc, char** argv, const QString& applicationId);
    ~SingleApplication() override;

    QString applicationId() const;
    // Stops listening under the old id. Tests give each case an id of its own. GUI thread.
    void setApplicationId(const QString& applicationId);
    // The local socket name derived from the application id and the user id: "<id>-<uid>.socket", a socket file
    // in the temporary folder with the lock file "<id>-<uid>.socket.lock" beside it.
    QString serverName() const;

    // True when another instance of this id and user answers. Otherwise this instance starts listening (a
    // socket left by a crashed instance is removed first) and the result is false, now and later. GUI thread.
    bool isRunning();
    // Sends text to the instance that listens and waits up to timeoutMs in all for its acknowledgement.
    // True only once the acknowledgement has arrived; false when nobody listens, the text is longer than
    // MaxMessageBytes in UTF-8, the connection closes or time runs out. Blocks; any thread.
    bool sendMessage(const QString& text, int timeoutMs);

signals:
    // A message from another instance, on the GUI thread, after it has been acknowledged.
    void messageReceived(const QString& message);

private:
    void StartListening();
    void StopListening();
    // On the listener thread.
    void AcceptConnections(QLocalServer* server);
    void ReadMessage(QLocalSocket* socket);

    QString m_sApplicationId;
    QThread* m_pListener = nullptr; // while listening: serves the socket
};
