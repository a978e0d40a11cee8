#pragma once

#include <QString>

#include <gtest/gtest.h>

class QImage;

// Picture checks against committed baseline PNGs, usable as a gtest assertion:
//     EXPECT_TRUE(MatchesBaseline(picture, baselinePath));
// A pixel differs when any channel (alpha too) is off by more than PixelTolerance of 255; the check fails when more
// than DifferingFraction of the pixels differ, or when the sizes differ. Qt only: no GL, no Core.

constexpr int PixelTolerance = 8;
constexpr double DifferingFraction = 0.005;

// Where pictures go that a person should look at: the folder "test-images" of the build tree.
QString GetTestImageFolder();

// Compares actual with the PNG at baselinePath. On a mismatch it writes <name>-actual.png and <name>-diff.png
// (differing pixels red over a dimmed copy of the actual picture) into outputFolder, named after the baseline's
// file, and reports the counts and both paths. Without a baseline it writes the candidate <name>.png there and
// fails, saying where to review it and where to copy it. The folder is made when needed.
::testing::AssertionResult MatchesBaseline(const QImage& actual, const QString& baselinePath,
                                           const QString& outputFolder);
// The same with GetTestImageFolder().
::testing::AssertionResult MatchesBaseline(const QImage& actual, const QString& baselinePath);

// The number of pixels that differ by more than the tolerance; both pictures must have the same size. When diff
// is given it receives the diff picture.
int CountDifferingPixels(const QImage& actual, const QImage& expected, QImage* diff = nullptr);
