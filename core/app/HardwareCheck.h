#pragma once

#include <QString>

// Whether this processor can run the ray tracer. Never throws; any thread.

// "" for Embree's success code, "Your CPU is not supported" for its unsupported-processor code, else
// "Embree initialization failed with code %1" with the code in decimal.
QString HardwareCheckText(int embreeErrorCode);
// Creates and releases an Embree device with no configuration and gives HardwareCheckText of its error.
QString CheckHardwareWithEmbree();
