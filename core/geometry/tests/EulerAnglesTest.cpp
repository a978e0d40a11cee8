/*
 * Pins down the angle convention shared by EulerToMatrix and MatrixToEuler, with all angles in
 * degrees. The forward direction is checked first, against hand-worked vectors and as a product of
 * single-axis turns. The later tests rely on it to build input for the way back, except where a
 * matrix is written out by hand to control its exact entries. Those later tests cover random round
 * trips, the gimbal lock, the snapping of tiny angles to zero and agreement with std::atan2.
 */
#include "geometry/EulerAngles.h"

#include "GlmTestHelpers.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr float Tolerance = 1e-5f;

const float Cos30 = std::sqrt(3.0f) / 2.0f;

// The difference of two angles in degrees, ignoring whole turns.
float TurnDifferenceDeg(float a, float b)
{
    // The remainder is taken to the nearest multiple of 360, so the result lies within -180 to
    // 180: 180 and -179.999 differ by 359.999, which comes out as about -0.001.
    return std::remainder(a - b, 360.0f);
}

struct ImageRow
{
    const char* name;
    glm::vec3 angles;
    glm::vec3 vector;
    glm::vec3 expected;
};

struct AnglesRow
{
    const char* name;
    glm::vec3 angles;
    glm::vec3 expected;
    float tolerance;
};

struct SnapRow
{
    const char* name;
    glm::vec3 angles;
    // Index into the angle vector, 0 for x, 1 for y and 2 for z; only this component is checked.
    int axis;
    bool snapped;
};

} // namespace

TEST(EulerAngles, EulerToMatrixTurnsTheAxesAsTheSceneExpects)
{
    const ImageRow rows[] = {
        {"zTurnsXTowardY", {0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        {"positiveYTipsXUp", {0, 30, 0}, {1, 0, 0}, {Cos30, 0, 0.5f}},
        {"positiveXTipsYDown", {30, 0, 0}, {0, 1, 0}, {0, Cos30, -0.5f}},
        {"zeroIsIdentity", {0, 0, 0}, {0.2f, -0.3f, 0.9f}, {0.2f, -0.3f, 0.9f}},
    };
    for (const ImageRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(ComponentsNear(EulerToMatrix(row.angles) * row.vector, row.expected, Tolerance));
    }
}

TEST(EulerAngles, EulerToMatrixIsARotationTurningXThenYThenZ)
{
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> angleDeg(-180.0f, 180.0f);
    for (int i = 0; i < 100; ++i) {
        // The order in which constructor arguments are evaluated is unspecified, so the draws may
        // land on different axes with another compiler; the trace below prints the angles actually
        // used.
        const glm::vec3 angles(angleDeg(engine), angleDeg(engine), angleDeg(engine));
        SCOPED_TRACE(::testing::PrintToString(angles));
        const glm::mat3 rotation = EulerToMatrix(angles);
        // The rightmost matrix acts on a vector first, hence X, then Y, then Z.
        const glm::mat3 composed =
            EulerToMatrix({0, 0, angles.z}) * EulerToMatrix({0, angles.y, 0}) * EulerToMatrix({angles.x, 0, 0});

        EXPECT_TRUE(MatricesNear(glm::mat4(rotation), glm::mat4(composed), Tolerance));
        // A transpose that undoes the matrix proves unit-length, perpendicular columns, but a
        // reflection passes that too; the determinant of +1 rules it out.
        EXPECT_TRUE(MatricesNear(glm::mat4(glm::transpose(rotation) * rotation), glm::mat4(1.0f), Tolerance));
        EXPECT_NEAR(glm::determinant(rotation), 1.0f, Tolerance);
    }
}

TEST(EulerAngles, MatrixToEulerGivesBackTheAnglesOfEulerToMatrix)
{
    std::mt19937 engine(11);
    std::uniform_real_distribution<float> turnDeg(-180.0f, 180.0f);
    // Up to the gimbal lock, which begins near 89.19 degrees.
    std::uniform_real_distribution<float> tiltDeg(-89.0f, 89.0f);
    std::uniform_real_distribution<float> scale(0.25f, 4.0f);
    for (int i = 0; i < 1000; ++i) {
        const glm::vec3 angles(turnDeg(engine), tiltDeg(engine), turnDeg(engine));
        const glm::vec3 scales(scale(engine), scale(engine), scale(engine));
        SCOPED_TRACE(::testing::PrintToString(angles));

        // Scaling after the rotation in the product stretches each column by its own factor, so
        // angles come back right only if the column lengths are allowed for.
        const glm::vec3 result = MatrixToEuler(glm::scale(glm::mat4(EulerToMatrix(angles)), scales));

        // Near 89 degrees the sine is flat, so float asin loses a few bits there.
        EXPECT_NEAR(TurnDifferenceDeg(result.x, angles.x), 0.0f, 2e-3f);
        // The tilt is compared directly, since it stays within -89 to 89 and has no whole turn to
        // drop. The other two can sit at the half turn, where 180 and -180 are the same rotation.
        EXPECT_NEAR(result.y, angles.y, 2e-3f);
        EXPECT_NEAR(TurnDifferenceDeg(result.z, angles.z), 0.0f, 2e-3f);
        EXPECT_LE(std::abs(result.x), 180.0f);
        EXPECT_LE(std::abs(result.z), 180.0f);
    }
}

TEST(EulerAngles, MatrixToEulerLocksTheGimbalNearStraightUpOrDown)
{
    // In the lock, x and z turn about the same line, so x is reported as 0 and z takes both.
    // Straight up gives z - x, as 40 - 25 = 15; straight down gives z + x, as 40 + 25 = 65. Tilts
    // just inside the lock, such as 89.5, are reported as a full 90.
    const AnglesRow rows[] = {
        {"straightUp", {0, 90, 40}, {0, 90, 40}, 1e-3f},
        {"upPutsXIntoZ", {25, 90, 40}, {0, 90, 15}, 1e-3f},
        {"downPutsXIntoZ", {25, -90, 40}, {0, -90, 65}, 1e-3f},
        {"nearlyUpLocks", {10, 89.5f, 20}, {0, 90, 10}, 1e-2f},
        {"nearlyDownLocks", {10, -89.5f, 20}, {0, -90, 30}, 1e-2f},
        {"justBelowTheLockStays", {10, 89.0f, 20}, {10, 89.0f, 20}, 2e-3f},
    };
    for (const AnglesRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(ComponentsNear(MatrixToEuler(glm::mat4(EulerToMatrix(row.angles))), row.expected, row.tolerance));
    }
}

TEST(EulerAngles, MatrixToEulerReadsTheLockedTurnFromColumnOne)
{
    // Column 0 straight up; column 1 turned 30 degrees from +Y toward -X.
    const glm::mat4 matrix(glm::vec4(0, 0, 1, 0), glm::vec4(-0.5f, Cos30, 0, 0), glm::vec4(-Cos30, -0.5f, 0, 0),
                           glm::vec4(0, 0, 0, 1));
    // Column 0 has no horizontal part here, so it says nothing about z. Column 1 does: its
    // direction (-0.5, Cos30) is +Y turned by atan2(0.5, Cos30) = 30 degrees.
    const glm::vec3 result = MatrixToEuler(matrix);
    EXPECT_EQ(result.x, 0.0f);
    EXPECT_EQ(result.y, 90.0f);
    EXPECT_NEAR(result.z, 30.0f, 1e-4f);
}

TEST(EulerAngles, MatrixToEulerSnapsAnglesBelowAHundredThousandthOfADegree)
{
    // The values sit on both sides of the 1e-5 degree threshold, at 5e-6 and 2e-5. The locked row
    // is needed as well because z is then read from a different column.
    const SnapRow rows[] = {
        {"tinyX", {5e-6f, 30, 40}, 0, true},
        {"tinyY", {30, -5e-6f, 40}, 1, true},
        {"tinyZ", {30, 40, 5e-6f}, 2, true},
        {"tinyZWhenLocked", {0, 90, 5e-6f}, 2, true},
        {"xAboveTheThreshold", {2e-5f, 30, 40}, 0, false},
        {"yAboveTheThreshold", {30, 2e-5f, 40}, 1, false},
    };
    for (const SnapRow& row : rows) {
        SCOPED_TRACE(row.name);
        const float result = MatrixToEuler(glm::mat4(EulerToMatrix(row.angles)))[row.axis];
        // Snapped angles must be exactly zero. For the others, the tolerance of 1e-6 is far below
        // the 2e-5 under test, so a value wrongly snapped to zero would fail.
        if (row.snapped)
            EXPECT_EQ(result, 0.0f);
        else
            EXPECT_NEAR(result, row.angles[row.axis], 1e-6f);
    }
}

TEST(EulerAngles, MatrixToEulerTurnsAgreeWithTheLibrarysArcTangent)
{
    // Every octant and the edges between them, for z and for x; columns 0 and 1 as posing meets them.
    for (int step = -3600; step <= 3600; ++step) {
        // Steps of 0.05 degrees cover -180 to 180 and land on each multiple of 45.
        const float turnRad = glm::radians(step * 0.05f);
        const float c = std::cos(turnRad), s = std::sin(turnRad);
        SCOPED_TRACE(step);
        const glm::mat4 aboutZ(glm::vec4(c, s, 0, 0), glm::vec4(-s, c, 0, 0), glm::vec4(0, 0, 1, 0),
                               glm::vec4(0, 0, 0, 1));
        // The sine signs are the reverse of those in aboutZ because a positive x angle tips +Y
        // down.
        const glm::mat4 aboutX(glm::vec4(1, 0, 0, 0), glm::vec4(0, c, -s, 0), glm::vec4(0, s, c, 0),
                               glm::vec4(0, 0, 0, 1));
        const float libraryDeg = glm::degrees(std::atan2(s, c));
        // The expected value repeats the snap to zero. No whole turn is dropped here, so at the
        // half turn the sign must match the library's too: 180 against -180 fails.
        EXPECT_NEAR(MatrixToEuler(aboutZ).z, std::abs(libraryDeg) < 1e-5f ? 0.0f : libraryDeg, 1e-4f);
        EXPECT_NEAR(MatrixToEuler(aboutX).x, std::abs(libraryDeg) < 1e-5f ? 0.0f : libraryDeg, 1e-4f);
    }
    // Equal sides are an exact eighth of a turn, as from the library.
    const float h = std::sqrt(0.5f);
    const glm::mat4 eighth(glm::vec4(h, h, 0, 0), glm::vec4(-h, h, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(MatrixToEuler(eighth).z, 45.0f);
}
