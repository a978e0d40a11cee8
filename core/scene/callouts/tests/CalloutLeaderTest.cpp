#include "scene/callouts/CalloutLeader.h"

#include "GlmPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct sLeaderRow
{
    const char* name;
    glm::vec2 contentSize;
    glm::vec2 offset;
    float lineWidth;
    float scale;
    std::vector<glm::vec2> expected; // empty: no leader
};

} // namespace

TEST(CalloutLeader, StraightBandsRunFromTheTipToJustInsideTheLabel)
{
    const std::vector<glm::vec2> right = {{-325, 4}, {-98, 4}, {-98, -4}, {-325, -4}, {-400, -4}, {-400, 4}};
    const sLeaderRow rows[] = {
        {"TipInside", glm::vec2(100, 30), glm::vec2(0, 0), 2.0f, 1.0f, {}},
        {"TipOnTheEdge", glm::vec2(100, 30), glm::vec2(50, 0), 2.0f, 1.0f, {}},
        {"LabelRight", glm::vec2(100, 30), glm::vec2(200, 0), 2.0f, 1.0f, right},
        {"LabelLeft",
         glm::vec2(100, 30),
         glm::vec2(-200, 0),
         2.0f,
         1.0f,
         {{325, -4}, {98, -4}, {98, 4}, {325, 4}, {400, 4}, {400, -4}}},
        {"LabelAbove",
         glm::vec2(30, 100),
         glm::vec2(0, 200),
         2.0f,
         1.0f,
         {{-4, -325}, {-4, -98}, {4, -98}, {4, -325}, {4, -400}, {-4, -400}}},
        // An odd band half-width over an even label half-height moves the band by one unit.
        {"OddWidthShifted",
         glm::vec2(100, 30),
         glm::vec2(200, 0),
         1.0f,
         1.0f,
         {{-325, 4}, {-98, 4}, {-98, -2}, {-325, -2}, {-400, -2}, {-400, 4}}},
        {"Scaled",
         glm::vec2(100, 30),
         glm::vec2(200, 0),
         2.0f,
         0.5f,
         {{-325, 2}, {-99, 2}, {-99, -2}, {-325, -2}, {-400, -2}, {-400, 2}}},
    };
    const float across[6] = {0, 0, 1, 1, 1, 0};
    for (const sLeaderRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<sVertex> positions;
        std::vector<glm::vec2> texCoords;
        BuildCalloutLeader(row.contentSize, row.offset, row.lineWidth, row.scale, positions, texCoords);
        ASSERT_EQ(positions.size(), row.expected.size());
        ASSERT_EQ(texCoords.size(), row.expected.size());
        for (size_t index = 0; index < positions.size(); ++index) {
            EXPECT_EQ(positions[index].position, glm::vec3(row.expected[index], 0.0f)) << "vertex " << index;
            EXPECT_EQ(positions[index].normal, glm::vec3(0, 0, 1));
            EXPECT_EQ(texCoords[index], glm::vec2(0.5f, across[index]));
        }
    }
}

// Off the label's axes the band bends at the elbow: its first and fourth vertices lie on the edges of the straight
// part, which runs along the main axis and ends 2 x scale inside the label's edge.
TEST(CalloutLeader, BentBandsMeetTheStraightPartOnItsEdges)
{
    struct sRow
    {
        const char* name;
        glm::vec2 contentSize;
        glm::vec2 offset;
        float lineWidth;
        float scale;
        bool horizontal;
    };
    const sRow rows[] = {
        {"UpRight", glm::vec2(100, 30), glm::vec2(200, 50), 2.0f, 1.0f, true},
        {"DownLeft", glm::vec2(100, 30), glm::vec2(-150, -80), 3.0f, 2.0f, true},
        {"FarAbove", glm::vec2(40, 30), glm::vec2(30, 300), 2.0f, 1.0f, false},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<sVertex> positions;
        std::vector<glm::vec2> texCoords;
        BuildCalloutLeader(row.contentSize, row.offset, row.lineWidth, row.scale, positions, texCoords);
        ASSERT_EQ(positions.size(), 6u);
        const int along = row.horizontal ? 0 : 1;
        const int across = 1 - along;
        const auto at = [&positions](int index) { return glm::vec2(positions[size_t(index)].position); };
        // The tip lies between the fifth and sixth vertices, up to the pixel shift across the band.
        EXPECT_NEAR(((at(4) + at(5)) * 0.5f)[along], -2.0f * row.offset[along], 1e-3f);
        EXPECT_NEAR(at(0)[across], at(1)[across], 1e-3f);
        EXPECT_NEAR(at(3)[across], at(2)[across], 1e-3f);
        EXPECT_NEAR(std::abs(at(1)[across] - at(2)[across]), 2.0f * (row.lineWidth + 2.0f) * row.scale, 1e-3f);
        EXPECT_NEAR(std::abs(at(1)[along]), row.contentSize[along] - 2.0f * row.scale, 1e-3f);
    }
}
