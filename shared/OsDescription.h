#pragma once

#include "SharedGlobal.h"

#include <QString>

// Names the running operating system for the log, the graphics-driver check and the update request.

// "Linux" on this platform.
SHARED_EXPORT QString GetOsName();
// "%1 (%2 bit)": the product name with its version (QSysInfo::prettyProductName) and 32 or 64.
SHARED_EXPORT QString GetOsVersionDescription();
// Whether the system is Windows of at least this version; always false here.
SHARED_EXPORT bool IsWindowsVersionOrGreater(int major, int minor, int servicePackMajor);
// Whether the processor runs 64-bit code, whatever this program was built for.
SHARED_EXPORT bool Is64BitSystem();

// The Windows version rules, kept as plain functions of the reported version.
struct sWindowsVersion
{
    int major = 0;
    int minor = 0;
    int servicePackMajor = 0;
    int buildNumber = 0; // 0 when the build could not be read
};

// The three numbers compared in order of weight, each "greater or equal" only when the heavier ones are equal.
SHARED_EXPORT bool IsWindowsVersionAtLeast(const sWindowsVersion& running, int major, int minor, int servicePackMajor);
// "11" (10.0 with a build above 21999), "10", "8.1", "8", "7", "Vista", "XP", else "???".
SHARED_EXPORT QString WindowsReleaseName(const sWindowsVersion& running);
// Whether an architecture name as QSysInfo::currentCpuArchitecture gives it is a 64-bit one.
SHARED_EXPORT bool Is64BitArchitecture(const QString& architecture);
