/*
 * Checks the conversions between glm colors, their text form and QColor. Text is written as three
 * or four numbers and read back from numbers or a # hex form, with a caller's default for what
 * cannot be read. A round trip through text keeps six significant digits, and conversions to and
 * from QColor drop alpha.
 */
#include "ColorUtils.h"

#include "QtPrinters.h"

#include <QColor>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Its alpha is not 1, so a fallback cannot be mistaken for a parsed color with default alpha.
const glm::vec4 DefaultColor(0.1f, 0.2f, 0.3f, 0.4f);

void ExpectColor(const glm::vec4& actual, const glm::vec4& expected, float tolerance = 1e-6f)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

} // namespace

TEST(ColorUtils, ColorToStringWritesAlphaOnlyWhenNotOne)
{
    struct Row
    {
        const char* name;
        glm::vec4 color;
        QString expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN differs from 1, so it is written out like any other alpha that is not one.
    const Row rows[] = {
        {"opaque", {1.0f, 0.5f, 0.0f, 1.0f}, "1 0.5 0"},
        {"translucent", {1.0f, 0.5f, 0.0f, 0.25f}, "1 0.5 0 0.25"},
        {"nanAlpha", {1.0f, 0.5f, 0.0f, nan}, "1 0.5 0 nan"},
        {"sixSignificantDigits", {0.1234567f, 0.0f, 0.0f, 1.0f}, "0.123457 0 0"},
        {"exponentForTinyValues", {0.00001f, 0.0f, 0.0f, 1.0f}, "1e-05 0 0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ColorToString(row.color), row.expected);
    }
}

TEST(ColorUtils, ColorFromStringFallsBackToTheDefault)
{
    struct Row
    {
        const char* name;
        QString text;
        glm::vec4 expected;
    };
    // Three readable numbers suffice, and a missing or unreadable fourth means alpha 1. In hex, 80
    // is 128 of 255, while the short form doubles each digit, so 8 becomes 88, which is 136.
    const Row rows[] = {
        {"threeNumbers", "1 0.5 0", {1.0f, 0.5f, 0.0f, 1.0f}},
        {"fourNumbers", "1 0.5 0 0.25", {1.0f, 0.5f, 0.0f, 0.25f}},
        {"unreadableAlpha", "1 0.5 0 x", {1.0f, 0.5f, 0.0f, 1.0f}},
        {"extraNumbersIgnored", "1 0.5 0 0.25 7", {1.0f, 0.5f, 0.0f, 0.25f}},
        {"unclamped", "2 -1 3", {2.0f, -1.0f, 3.0f, 1.0f}},
        {"anyWhitespace", "\t1\n0.5  0 ", {1.0f, 0.5f, 0.0f, 1.0f}},
        {"twoNumbers", "1 0.5", DefaultColor},
        {"commas", "1,0.5,0", DefaultColor},
        {"empty", "", DefaultColor},
        {"null", QString(), DefaultColor},
        {"hexColor", "#ff8000", {1.0f, 128.0f / 255.0f, 0.0f, 1.0f}},
        {"hexAlphaIgnored", "#80ff8000", {1.0f, 128.0f / 255.0f, 0.0f, 1.0f}},
        {"shortHex", "#f80", {1.0f, 136.0f / 255.0f, 0.0f, 1.0f}},
        {"badHex", "#zz", DefaultColor},
        {"nameWithoutHash", "red", DefaultColor},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectColor(ColorFromString(row.text, DefaultColor), row.expected);
    }
}

TEST(ColorUtils, WrittenColorReadsBackToSixDigits)
{
    const glm::vec4 colors[] = {
        {0.1234567f, 0.9876543f, 0.5f, 1.0f},
        {1.0f / 3.0f, 2.0f / 3.0f, 1e-7f, 0.123456f},
        {12.5f, -0.75f, 0.0f, 0.0f},
    };
    for (const glm::vec4& color : colors) {
        const QString text = ColorToString(color);
        SCOPED_TRACE(text.toStdString());
        const glm::vec4 back = ColorFromString(text, DefaultColor);
        // Rounding to six digits is off by at most half a unit in the last one, a relative error
        // of 5e-6. For a component of 0 the tolerance is 0, so it must return exactly.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(back[i], color[i], std::abs(color[i]) * 5e-6f) << "component " << i;
    }
    // NaN equals nothing, itself included, so it needs a check of its own.
    EXPECT_TRUE(std::isnan(ColorFromString(ColorToString({1, 1, 1, std::nanf("")}), DefaultColor).a));
}

TEST(ColorUtils, QColorConversionsAreAlwaysOpaque)
{
    const glm::vec4 fromQColor = QColorToColorF(QColor::fromRgbF(1.0, 0.5, 0.25, 0.5));
    // QColor keeps 16 bits a component.
    ExpectColor(fromQColor, {1.0f, 0.5f, 0.25f, 1.0f}, 1e-4f);

    // Alpha 0 goes in and must come out as 255.
    const QColor toQColor = ColorToQColor({1.0f, 0.5f, 0.25f, 0.0f});
    EXPECT_TRUE(toQColor.isValid());
    EXPECT_EQ(toQColor.alpha(), 255);
    EXPECT_NEAR(toQColor.greenF(), 0.5, 1e-4);
}
