#pragma once

#include <QString>

// "<test program> --start-rules-probe <name>" runs one start rule of the checker in a fresh process; 0 when it held.
constexpr const char* StartRulesProbeArgument = "--start-rules-probe";
int RunStartRulesProbe(const QString& name);
