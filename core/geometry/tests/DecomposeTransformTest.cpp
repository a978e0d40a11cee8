/*
 * Builds matrices from known translations, angles and scales, then checks that DecomposeTransform
 * splits them up again. One matrix can come from many sets of angles and mirrors, so the table
 * pins down which set is chosen, while the mirror test compares the recomposed matrix instead of
 * the angles. Compose serves as the forward direction throughout, so a change to its order of
 * operations changes what every test here means.
 */
#include "geometry/DecomposeTransform.h"

#include "geometry/EulerAngles.h"

#include "GlmTestHelpers.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct DecomposeRow
{
    const char* name;
    glm::vec3 translation;
    glm::vec3 angles;
    glm::vec3 scale;
    // Goes in through the angles argument, which the call both reads and overwrites. Each axis
    // comes back as the equivalent angle nearest to this one: -10 about Z with 710 here gives -10
    // + 720 = 710.
    glm::vec3 previousAngles;
    glm::vec3 expectedAngles;
    glm::vec3 expectedScale;
};

// A node's local matrix.
glm::mat4 Compose(const glm::vec3& translation, const glm::vec3& angles, const glm::vec3& scale)
{
    // The rightmost factor acts first, so a point is scaled, then turned, then moved. Scaling
    // before turning keeps each column a rotated axis times its own scale factor, which is what
    // lets column lengths give the scale back.
    return glm::scale(glm::translate(glm::mat4(1.0f), translation) * glm::mat4(EulerToMatrix(angles)), scale);
}

} // namespace

TEST(DecomposeTransform, SplitsANodeMatrixNearThePreviousAngles)
{
    // clang-format off
    const DecomposeRow rows[] = {
        {"plain", {1, 2, 3}, {10, 20, 30}, {1, 2, 3}, {0, 0, 0}, {10, 20, 30}, {1, 2, 3}},
        {"pastAHalfTurn", {0, 0, 0}, {0, 0, 190}, {1, 1, 1}, {0, 0, 170}, {0, 0, 190}, {1, 1, 1}},
        {"keepsWholeTurns", {0, 0, 0}, {0, 0, -10}, {1, 1, 1}, {0, 0, 710}, {0, 0, 710}, {1, 1, 1}},
        {"unwrapsEveryAxisBothWays", {0, 0, 0}, {-5, 5, 20}, {1, 1, 1}, {350, -350, 380}, {355, -355, 380},
         {1, 1, 1}},
        {"manyTurnsAway", {0, 0, 0}, {10, 20, 30}, {1, 1, 1}, {3600, -7200, 36000}, {3610, -7180, 36030}, {1, 1, 1}},
        {"mirroredInZ", {4, 5, 6}, {10, 20, 30}, {1, 1, -1}, {0, 0, 0}, {10, 20, 30}, {1, 1, -1}},
        {"mirroredInZScaled", {0, 0, 0}, {-40, 60, 100}, {2, 3, -4}, {0, 0, 0}, {-40, 60, 100}, {2, 3, -4}},
    };
    // clang-format on
    for (const DecomposeRow& row : rows) {
        SCOPED_TRACE(row.name);
        // No row expects -99, so a component the call fails to write shows up as a mismatch.
        glm::vec3 translation(-99.0f);
        glm::vec3 angles = row.previousAngles;
        glm::vec3 scale(-99.0f);

        DecomposeTransform(Compose(row.translation, row.angles, row.scale), translation, angles, scale);

        EXPECT_TRUE(ComponentsNear(translation, row.translation, 1e-5f));
        EXPECT_TRUE(ComponentsNear(angles, row.expectedAngles, 1e-3f));
        EXPECT_TRUE(ComponentsNear(scale, row.expectedScale, 1e-5f));
    }
}

TEST(DecomposeTransform, PutsAnyMirrorInZAndRecomposesTheMatrix)
{
    // Each entry has an odd number of negative factors, so its determinant is negative and no pure
    // rotation can absorb the mirror.
    const glm::vec3 mirrors[] = {{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}, {-1, -1, -1}, {-2, 3, 0.5f}};
    const glm::vec3 turns[] = {{0, 0, 0}, {10, 20, 30}, {-150, 70, 160}};
    for (const glm::vec3& mirror : mirrors) {
        for (const glm::vec3& turn : turns) {
            SCOPED_TRACE(::testing::PrintToString(mirror) + " " + ::testing::PrintToString(turn));
            const glm::mat4 matrix = Compose({1, 2, 3}, turn, mirror);
            glm::vec3 translation;
            // Must be set before the call because it is read as the previous angles; zero asks for
            // the turn nearest to none.
            glm::vec3 angles(0.0f);
            glm::vec3 scale;

            DecomposeTransform(matrix, translation, angles, scale);

            // The sign moves to Z whichever axis was mirrored: {-2, 3, 0.5} comes back as {2, 3,
            // -0.5}. The angles then differ from turn to make up for it, so only the recomposed
            // matrix can be compared.
            EXPECT_TRUE(ComponentsNear(scale, glm::vec3(std::abs(mirror.x), std::abs(mirror.y), -std::abs(mirror.z)),
                                       1e-5f));
            EXPECT_TRUE(MatricesNear(Compose(translation, angles, scale), matrix, 1e-5f));
            // With zero as the previous angles, anything beyond half a turn would have a nearer
            // equivalent.
            EXPECT_LE(glm::max(glm::max(std::abs(angles.x), std::abs(angles.y)), std::abs(angles.z)), 180.0f);
        }
    }
}

TEST(DecomposeTransform, ColumnLengthsAreTheScale)
{
    const glm::mat4 matrix = Compose({7, 8, 9}, {10, 20, 30}, {2, 0.5f, -3});
    // Lengths carry no sign, so the mirrored -3 reads as 3.
    EXPECT_TRUE(ComponentsNear(ColumnLengths(matrix), glm::vec3(2, 0.5f, 3), 1e-5f));
}
