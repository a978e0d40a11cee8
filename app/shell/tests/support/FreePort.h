#pragma once

#include <QtGlobal>

// A TCP port free on 127.0.0.1 at the time of the call, found by binding port 0 and releasing it. Test programs
// running side by side give their MCP servers such ports, so none contends for the default one.
quint16 FreeLoopbackPort();
