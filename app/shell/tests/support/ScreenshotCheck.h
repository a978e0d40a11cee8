#pragma once

#include <QString>

#include <gtest/gtest.h>

class QImage;
class XServer;

// Pictures of a program's window checked against committed baseline PNGs with ImageMagick, usable as gtest
// assertions. A window is photographed until two pictures ScreenshotIntervalMs apart are equal, so a frame still
// being drawn is never compared; then "compare -metric AE -fuzz 6%" counts the pixels that differ by more than the
// fuzz, and at most ScreenshotDifferingFraction of them may. Baselines are llvmpipe's.

constexpr int ScreenshotIntervalMs = 500;
constexpr int ScreenshotSteadyTimeoutMs = 30000;
constexpr const char* ScreenshotFuzz = "6%";
constexpr double ScreenshotDifferingFraction = 0.005;

// The window's picture once two captures in a row are equal, also written as a PNG at path; a null picture, with
// the reason in error, when no capture succeeded or the pictures kept changing for ScreenshotSteadyTimeoutMs.
QImage CaptureSteadyWindow(const XServer& server, const QString& windowId, const QString& path, QString& error);

// Compares the PNG at capturePath with the baseline PNG. A match removes the capture. A mismatch keeps it, writes
// the difference beside it as "<capture name>-diff.png" and reports both paths. Without a baseline the capture is
// copied to baselinePath as the candidate, and the check fails naming it: look at it before committing it.
::testing::AssertionResult MatchesBaselineFile(const QString& capturePath, const QString& baselinePath);

// Photographs the window steadily into "<outputFolder>/<baseline name>.png" and compares it with the baseline.
// picture, when given, receives the capture for further checks.
::testing::AssertionResult MatchesScreenshotBaseline(const XServer& server, const QString& windowId,
                                                     const QString& baselinePath, const QString& outputFolder,
                                                     QImage* picture = nullptr);
