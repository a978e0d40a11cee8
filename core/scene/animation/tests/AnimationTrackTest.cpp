/*
 * Checks keyframe tracks, which hold a list of times and a flat list of numbers with a fixed count
 * per key for each track type. Evaluation first finds the interval around a time, then mixes the
 * two keys and turns the result into a matrix, inverted if the track says so. The tests cover that
 * path for the track types, the editing of keys, the validity check for raw lists and the variant
 * map form. Expected matrices are built independently with glm.
 */
#include "scene/animation/AnimationTrack.h"

#include "GlmPrinters.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

::testing::AssertionResult MatricesNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance = 1e-5f)
{
    // glm matrices are indexed by column first, then row. The first element out of tolerance ends
    // the comparison, so the message names just that one.
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            if (std::fabs(actual[column][row] - expected[column][row]) > tolerance) {
                ::testing::Message message;
                message << "element [" << column << "][" << row << "] is " << actual[column][row] << ", expected "
                        << expected[column][row];
                return ::testing::AssertionFailure() << message;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

glm::mat4 Rotation(float degrees, const glm::vec3& axis)
{
    return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), axis);
}

const glm::vec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

TEST(AnimationTrack, TranslateInterpolatesAndHoldsOutsideTheKeys)
{
    // The numbers are flat, three per key: (0, 0, 0) at time 0 and (10, 0, 0) at time 10. The
    // translation sits in column 3 of the matrix, hence [3].x below.
    AnimationTrack track(AnimationTrackTranslate, false, {0, 10}, {0, 0, 0, 10, 0, 0});
    const struct
    {
        const char* name;
        float time;
        float x;
    } rows[] = {{"Midway", 5, 5}, {"BeforeFirst", -3, 0}, {"AfterLast", 20, 10}, {"OnLast", 10, 10}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FLOAT_EQ(track.Evaluate(row.time)[3].x, row.x);
    }
    // A time exactly on a key belongs to the interval that ends there, giving key 0 with fraction
    // 1 rather than key 1 with fraction 0.
    const AnimationTrack::sInterval onLast = track.FindInterval(10);
    EXPECT_EQ(onLast.key, 0);
    EXPECT_EQ(onLast.fraction, 1.0f);

    // With one key there is nothing to interpolate, so its value holds before, at and after its
    // time.
    AnimationTrack single(AnimationTrackRotateZ, false, {4}, {90});
    for (float time : {-100.0f, 4.0f, 100.0f})
        EXPECT_TRUE(MatricesNear(single.Evaluate(time), Rotation(90, Z)));
}

// One track answers a whole sequence of times, so a position remembered from an earlier call would
// show up as a wrong key. For time 3 the keys around it are 3 (time 2) and 4 (time 5), giving (3 -
// 2) / (5 - 2) = 1/3. Time 2 meets key 2 first and so gives key 1 with fraction 1. Outside the
// keys the fraction is 0.
TEST(AnimationTrack, IntervalsDoNotDependOnTheTimesAskedBefore)
{
    // Equal times at 2, a gap before 5: the key before the time is that of the first time not below it.
    AnimationTrack track(AnimationTrackRotateX, false, {0, 1, 2, 2, 5, 9}, {0, 1, 2, 3, 4, 5});
    // clang-format off
    const struct
    {
        float time;
        int key;
        float fraction;
    } rows[] = {
        // Forward as a played animation goes, back onto a key just passed, wrapped round and repeated.
        {0.5f, 0, 0.5f}, {1.5f, 1, 0.5f}, {3, 3, 1.0f / 3}, {2, 1, 1},        {8, 4, 0.75f}, {5, 3, 1},
        {9, 4, 1},       {12, 5, 0},      {-1, 0, 0},       {0, 0, 0},        {1, 0, 1},     {4.5f, 3, 2.5f / 3},
        {0.5f, 0, 0.5f}, {2.5f, 3, 0.5f / 3},               {9, 4, 1},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.time);
        const AnimationTrack::sInterval at = track.FindInterval(row.time);
        EXPECT_EQ(at.key, row.key);
        EXPECT_FLOAT_EQ(at.fraction, row.fraction);
    }

    // Removing keys leaves the last answer beyond the list.
    track.RemoveKey(5);
    // Removed from the back, so that index 4 still means the key at time 5. The times left are 0,
    // 1, 2, 2, and the last key is 3.
    track.RemoveKey(4);
    EXPECT_EQ(track.FindInterval(12).key, 3);
    EXPECT_EQ(track.FindInterval(1.5f).key, 1);
}

TEST(AnimationTrack, InvertedTracksGiveTheInverse)
{
    // Each factor is replaced by its reciprocal: 2, 4, 0.5 become 0.5, 0.25, 2.
    AnimationTrack scale(AnimationTrackScale, true, {0}, {2, 4, 0.5f});
    EXPECT_TRUE(MatricesNear(scale.Evaluate(0), glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, 0.25f, 2))));
    AnimationTrack translate(AnimationTrackTranslate, true, {0}, {1, 2, 3});
    EXPECT_TRUE(MatricesNear(translate.Evaluate(0), glm::translate(glm::mat4(1.0f), glm::vec3(-1, -2, -3))));

    // Combines rotation, translation and scale, so that a mere transpose, which inverts only a
    // pure rotation, could not pass for the inverse.
    const glm::mat4 matrix =
        glm::translate(Rotation(30, Y), glm::vec3(1, 2, 3)) * glm::scale(glm::mat4(1.0f), glm::vec3(2));
    // glm stores the 16 floats contiguously, column after column, and the track takes its numbers
    // in the same order.
    std::vector<float> numbers(&matrix[0][0], &matrix[0][0] + 16);
    AnimationTrack transform(AnimationTrackTransform, true, {0}, numbers);
    EXPECT_TRUE(MatricesNear(transform.Evaluate(0), glm::inverse(matrix)));

    // (x, y, z, w) of 60 degrees about z.
    const float s = std::sin(glm::radians(30.0f)), c = std::cos(glm::radians(30.0f));
    // A quaternion holds the sine and cosine of half the angle, so 30 degrees here means a turn of
    // 60, and the inverse is -60.
    AnimationTrack orient(AnimationTrackOrient, true, {0}, {0, 0, s, c});
    EXPECT_TRUE(MatricesNear(orient.Evaluate(0), Rotation(-60, Z)));
}

TEST(AnimationTrack, OrientTakesTheShorterArcBetweenEqualRotations)
{
    const float s = std::sin(glm::radians(45.0f)), c = std::cos(glm::radians(45.0f));
    // The second key is the first with the opposite sign, which is the same rotation, and their
    // dot product is -(s² + c²) = -1. Mixed as they stand, the two would cancel to zero halfway;
    // with one sign flipped the turn stays at 90 degrees.
    AnimationTrack track(AnimationTrackOrient, false, {0, 10}, {0, s, 0, c, 0, -s, 0, -c});
    EXPECT_TRUE(MatricesNear(track.Evaluate(5), Rotation(90, Y)));

    AnimationTrack quarter(AnimationTrackOrient, false, {0, 10}, {0, 0, 0, 1, 0, s, 0, c});
    EXPECT_TRUE(MatricesNear(quarter.Evaluate(5), Rotation(45, Y)));
}

// The letters give the order in which the turns are applied. With column vectors the first turn
// stands rightmost, so XYZ is rz * ry * rx. The inverse negates the angles and reverses the order,
// giving nx * ny * nz. The three angles differ so that swapped axes are noticed.
TEST(AnimationTrack, EulerTracksFollowTheOrderTable)
{
    const glm::vec3 angles(20, -35, 50);
    const glm::mat4 rx = Rotation(angles.x, X), ry = Rotation(angles.y, Y), rz = Rotation(angles.z, Z);
    const glm::mat4 nx = Rotation(-angles.x, X), ny = Rotation(-angles.y, Y), nz = Rotation(-angles.z, Z);
    const struct
    {
        const char* name;
        eAnimationTrackType type;
        glm::mat4 plain;
        glm::mat4 inverted;
    } rows[] = {
        {"XYZ", AnimationTrackRotateXYZ, rz * ry * rx, nx * ny * nz},
        {"XZY", AnimationTrackRotateXZY, ry * rz * rx, nx * nz * ny},
        {"YXZ", AnimationTrackRotateYXZ, rz * rx * ry, ny * nx * nz},
        {"YZX", AnimationTrackRotateYZX, rx * rz * ry, ny * nz * nx},
        {"ZXY", AnimationTrackRotateZXY, ry * rx * rz, nz * nx * ny},
        {"ZYX", AnimationTrackRotateZYX, rx * ry * rz, nz * ny * nx},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AnimationTrack plain(row.type, false, {0}, {angles.x, angles.y, angles.z});
        AnimationTrack inverted(row.type, true, {0}, {angles.x, angles.y, angles.z});
        EXPECT_TRUE(MatricesNear(plain.Evaluate(0), row.plain));
        EXPECT_TRUE(MatricesNear(inverted.Evaluate(0), row.inverted));
        // Independent of the matrices written out above: whatever the order, the inverted track
        // must undo the plain one.
        EXPECT_TRUE(MatricesNear(inverted.Evaluate(0) * plain.Evaluate(0), glm::mat4(1.0f)));
    }
}

// Types go in as plain integers so that values outside the enum can be tried. Those and type 0
// have no components, and a track without keys evaluates to the identity whatever its type.
TEST(AnimationTrack, ComponentCountsAndIdentityFallbacks)
{
    const struct
    {
        int type;
        int count;
    } rows[] = {{0, 0}, {1, 3}, {2, 3}, {3, 1}, {4, 1}, {5, 1}, {6, 3}, {11, 3}, {12, 4}, {13, 16}, {14, 0}, {-1, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        AnimationTrack track(static_cast<eAnimationTrackType>(row.type), false, {}, {});
        EXPECT_EQ(track.GetComponentCount(), row.count);
        EXPECT_TRUE(MatricesNear(track.Evaluate(3), glm::mat4(1.0f)));
    }
    // Having a key makes no difference here: a type outside the enum still gives the identity.
    AnimationTrack outOfRange(static_cast<eAnimationTrackType>(14), false, {0}, {1, 2, 3});
    EXPECT_TRUE(MatricesNear(outOfRange.Evaluate(0), glm::mat4(1.0f)));

    AnimationTrack track(AnimationTrackRotateX, false, {0, 10}, {0, 1});
    // FindKey wants the exact time and does not look for the nearest key, so 9.9999 finds nothing.
    EXPECT_EQ(track.FindKey(10), 1);
    EXPECT_EQ(track.FindKey(9.9999f), -1);
}

TEST(AnimationTrack, KeyEditsRefuseWrongIndicesAndNumberCounts)
{
    AnimationTrack track(AnimationTrackTranslate, false, {0}, {1, 2, 3});
    // Four refused edits: inserting at 2 when 1 is the last allowed place, two numbers where three
    // are needed, setting key 1 of a single key, and four numbers. Each must leave times and
    // values untouched.
    track.InsertKey(2, 5, {4, 5, 6});
    track.InsertKey(1, 5, {4, 5});
    track.SetKey(1, 5, {4, 5, 6});
    track.SetKey(0, 5, {4, 5, 6, 7});
    EXPECT_EQ(track.GetTimeSamples(), std::vector<float>({0}));
    EXPECT_EQ(track.GetValues(), std::vector<float>({1, 2, 3}));

    // An index equal to the number of keys appends.
    track.InsertKey(1, 5, {4, 5, 6});
    track.SetKey(0, -1, {7, 8, 9});
    EXPECT_EQ(track.GetTimeSamples(), std::vector<float>({-1, 5}));
    EXPECT_EQ(track.GetValues(), std::vector<float>({7, 8, 9, 4, 5, 6}));
    track.RemoveKey(0);
    // One key is left by now, so index 3 is ignored.
    track.RemoveKey(3);
    EXPECT_EQ(track.GetValues(), std::vector<float>({4, 5, 6}));
}

// Times must be finite and must not descend, though equal neighbours are accepted. Values must be
// finite, and their number must be the number of times multiplied by the component count: two
// translate keys need 6, so 5 are refused.
TEST(AnimationTrack, ValidityRefusesUntrustedLists)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        int type;
        std::vector<float> times;
        std::vector<float> values;
        bool valid;
    } rows[] = {
        {"Translate", 1, {0, 1}, {0, 0, 0, 1, 1, 1}, true},
        {"EqualTimes", 3, {1, 1}, {0, 1}, true},
        {"TypeZero", 0, {}, {}, false},
        {"TypeFourteen", 14, {0}, {1}, false},
        {"ShortValues", 1, {0, 1}, {0, 0, 0, 1, 1}, false},
        {"LongValues", 3, {0}, {1, 2}, false},
        {"NaNTime", 3, {nan}, {1}, false},
        {"InfiniteTime", 3, {0, inf}, {1, 2}, false},
        {"InfiniteValue", 3, {0}, {inf}, false},
        {"DescendingTimes", 3, {2, 1}, {1, 2}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Reset for each row, because a valid track has to leave the reason null and a refused one
        // has to set it.
        const char* reason = nullptr;
        EXPECT_EQ(AnimationTrack::IsValidTrack(row.type, row.times, row.values, &reason), row.valid);
        EXPECT_EQ(reason == nullptr, row.valid);
    }
}

TEST(AnimationTrack, MapFormNamesTheTypeAndListsFloats)
{
    // Indexed by the numeric value of the track type, so the order has to match the enum.
    const char* const names[] = {"invalid",   "translate", "scale",     "rotateX",   "rotateY",
                                 "rotateZ",   "rotateXYZ", "rotateXZY", "rotateYXZ", "rotateYZX",
                                 "rotateZXY", "rotateZYX", "orient",    "transform"};
    for (int type = 0; type < 14; ++type)
        EXPECT_EQ(AnimationTrack(static_cast<eAnimationTrackType>(type), false, {}, {}).ToVariantMap()["type"],
                  QString(names[type]));

    const QVariantMap plain = AnimationTrack(AnimationTrackRotateY, false, {1.5f}, {30}).ToVariantMap();
    // The key is present only for an inverted track; its absence means not inverted.
    EXPECT_FALSE(plain.contains("inverted"));
    const QVariantList times = plain["timeSamples"].toList();
    ASSERT_EQ(times.size(), 1);
    // toFloat() would also convert a double, so the stored type is checked separately.
    EXPECT_EQ(times[0].userType(), QMetaType::Float);
    EXPECT_EQ(times[0].toFloat(), 1.5f);
    EXPECT_EQ(plain["values"].toList().at(0).toFloat(), 30.0f);
    EXPECT_EQ(AnimationTrack(AnimationTrackRotateY, true, {}, {}).ToVariantMap()["inverted"], QVariant(true));
}

} // namespace
