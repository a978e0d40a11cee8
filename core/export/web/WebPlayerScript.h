#pragma once

#include <QByteArray>

// The web player script from the resource ":/core.js", with the program's version and copyright year written
// into its markers. hiDpi 0 writes "true" for "$SUPPORT_HI_DPI", a positive value "false"; a negative value
// leaves the marker for the exporter to fill per export. Throws the resource read's FileException if the
// resource is missing (a broken build). Safe on any thread.
QByteArray LoadCoreJS(int hiDpi);
