/*
 * Turns the outcome of creating an Embree device into user-readable text, which is empty on
 * success.
 */
#include "app/HardwareCheck.h"

#include <embree3/rtcore.h>

QString HardwareCheckText(int embreeErrorCode)
{
    switch (embreeErrorCode) {
    case RTC_ERROR_NONE:
        return QString();
    case RTC_ERROR_UNSUPPORTED_CPU:
        return QStringLiteral("Your CPU is not supported");
    default:
        return QStringLiteral("Embree initialization failed with code %1").arg(embreeErrorCode);
    }
}

QString CheckHardwareWithEmbree()
{
    RTCDevice device = rtcNewDevice(nullptr);
    // With a null device Embree reports the error of the failed creation.
    const RTCError error = rtcGetDeviceError(device);
    // A failed creation gives null, which needs no release; the error was read before, while the
    // device still existed.
    if (device)
        rtcReleaseDevice(device);
    return HardwareCheckText(int(error));
}
