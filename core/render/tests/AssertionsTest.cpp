#include "geometry/RadicalInverse.h"
#include "render/DrawChunk.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <cassert>

// Test builds keep assert and Q_ASSERT whatever their build type, in the test programs and in the Core code
// they link; without them a broken precondition would pass unnoticed wherever a test relies on one firing.
TEST(Assertions, FireInTestsAndInCoreCode)
{
    // The application object may have started threads; a fresh process is the safe way to die.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row
    {
        const char* name;
        void (*fire)();
        const char* message;
    };
    const Row rows[] = {
        {"assertInTest", [] { assert(1 + 1 == 3); }, "1 \\+ 1 == 3"},
        {"qAssertInTest", [] { Q_ASSERT(2 + 2 == 5); }, "2 \\+ 2 == 5"},
        {"assertInCore", [] { static_cast<void>(SplitIntoDrawChunks(sGeometryData{}, 2)); }, "maxVertices >= 3"},
        {"qAssertInCore", [] { static_cast<void>(RadicalInverseBase(1, 5)); }, "base >= 2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Qt's own handler, so that the failed Q_ASSERT reaches stderr rather than the application's log.
        EXPECT_DEATH(
            {
                qInstallMessageHandler(nullptr);
                row.fire();
            },
            row.message);
    }
}
