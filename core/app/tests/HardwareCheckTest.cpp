/*
 * Checks the text made from an Embree error code, where an empty text means no error, and that
 * Embree starts on the machine running the tests.
 */
#include "app/HardwareCheck.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

// Code 5 has a text of its own, while 1, 3 and -7 go into the general message unchanged.
TEST(HardwareCheck, TextNamesTheEmbreeError)
{
    const struct
    {
        int code;
        QString expected;
    } rows[] = {
        {0, ""},
        {5, "Your CPU is not supported"},
        {3, "Embree initialization failed with code 3"},
        {1, "Embree initialization failed with code 1"},
        {-7, "Embree initialization failed with code -7"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(HardwareCheckText(row.code), row.expected);
    }
}

TEST(HardwareCheck, ThisProcessorRunsTheRayTracer)
{
    EXPECT_EQ(CheckHardwareWithEmbree(), "");
}
