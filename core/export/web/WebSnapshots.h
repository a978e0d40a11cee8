#pragma once

#include <QVariantMap>

class WebExportSession;

// "snapshots" when the scene has any: each snapshot's stored state as the player shows it. Environment,
// background and node parts are applied to the scene to export their pictures and shadows; the state before is
// applied again (the union of the parts applied) on every path out, exceptions included. Emits stage 3 progress
// (i + 1) / (n + 1) after snapshot i of n, then 1. Reads no snapshot's stored "flags": it takes the switches.
void WriteWebSnapshots(WebExportSession& session, QVariantMap& root);
