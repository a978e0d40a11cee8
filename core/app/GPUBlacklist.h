#pragma once

#include "render/OpenGLDriver.h"

#include <QString>

class ILog;
class ISettings;

enum eGpuWorkaround : int
{
    GpuWorkaroundNone = 0,
    GpuWorkaroundDesktop = 1,    // the system's OpenGL driver
    GpuWorkaroundSoftware = 2,   // a software OpenGL
    GpuWorkaroundAngleWarp = 3,  // OpenGL ES on Direct3D's software rasteriser
    GpuWorkaroundAngleD3D9 = 4,  // OpenGL ES on Direct3D 9
    GpuWorkaroundAngleD3D11 = 5, // OpenGL ES on Direct3D 11
};

// Chooses how Qt draws OpenGL (the native driver, a software OpenGL or ANGLE) from the user's setting
// "OpenGLDriver" and the native driver's strings, and sets "QT_OPENGL" and "QT_ANGLE_PLATFORM" for Qt to
// read when it creates its first context. Qt reads them on Windows only; elsewhere the check still logs the
// driver and its decision, so a user's report shows both. Every line but the driver description begins
// with "GPUBlacklist". Nothing throws.
class GPUBlacklist
{
public:
    GPUBlacklist() = delete;

    // The whole check, once at start on the GUI thread, before the first window or OpenGL context: probes
    // the driver in a hidden context, stops when the variables are set already, then decides and applies.
    // Returns at once, logging nothing, on the "offscreen" and "minimal" platforms (no display, the batch
    // modes) and without a QGuiApplication; a failed probe logs an error and stops. Neither argument may be
    // null.
    static void Run(ISettings* settings, ILog* log);

    // The workaround for this driver, from these rules in order: the setting (lower-cased and trimmed; ""
    // means automatic, an unknown value is logged and ignored), no vendor driver, OpenGL 1.x, a VirtualBox
    // guest (ANGLE on WARP from Windows 7 on, else the system driver). Logs why; depends on nothing else.
    static eGpuWorkaround Decide(const sOpenGLDriver& driver, const QString& setting, bool isWindows7OrLater,
                                 ILog& log);
    // Logs the workaround and sets the variables of its row; GpuWorkaroundNone sets nothing.
    static void ApplyWorkaround(eGpuWorkaround workaround, ILog& log);
    // True, with a warning, when the user has set "QT_OPENGL" or "QT_ANGLE_PLATFORM" already.
    static bool IsOverriddenByEnvironment(ILog& log);
};
