#pragma once

#include <QString>

// The sending side of the single-instance protocol (see SingleApplication.h), on Qt Core and the system's sockets
// alone: the program's launcher compiles it in to hand files to a running editor before it loads anything else.
// Blocking; any thread; no application object needed.

// The id of an instance made without one.
constexpr char SingleInstanceDefaultId[] = "mivo";
// A message's longest UTF-8 form; a 4-byte big-endian length comes before it.
constexpr int SingleInstanceMaxMessageBytes = 64 * 1024;
constexpr int SingleInstanceHeaderBytes = 4;
// The one byte a receiver answers a complete message with.
constexpr char SingleInstanceAcknowledgement = '\x06';

// "<id>-<uid>.socket": the local socket name of the id's instance for this user, a file in the temporary folder.
QString SingleInstanceServerName(const QString& applicationId);
// The socket file's path: the name in QDir::tempPath(), where QLocalServer listens.
QString SingleInstanceSocketPath(const QString& serverName);

// True when the process at the other end of the connected local socket runs as this user. The socket file's mode
// keeps other users out; this also refuses a socket another user made under our name. False for -1.
bool SingleInstancePeerIsSameUser(int descriptor);

// True when a process of this user accepts a connection on the server name within timeoutMs.
bool SingleInstanceAnswers(const QString& serverName, int timeoutMs);
// Sends text on a connection of its own and waits up to timeoutMs in all for the acknowledgement. False when nobody
// of this user listens, the text is longer than SingleInstanceMaxMessageBytes in UTF-8, the connection closes or
// time runs out.
bool SendToSingleInstance(const QString& serverName, const QString& text, int timeoutMs);
