/*
 * Builds a three-joint skeleton with one animation, exports it with ExportWebSkeleton and checks
 * the resulting map key by key. The inputs are kept as local vectors, so the exported matrices can
 * be compared with the very values that went in. Joints are addressed by index in the output, both
 * for parents and for animation tracks.
 */
#include "export/web/WebSkeleton.h"
#include "scene/animation/SkeletalAnimation.h"
#include "scene/animation/Skeleton.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace {

// Reads the exported list in glm's own memory order, which is column by column, so a transposed
// export would fail for a matrix with a translation.
void ExpectMatrix(const QVariant& value, const glm::mat4& expected)
{
    const QVariantList list = value.toList();
    ASSERT_EQ(list.size(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(list[i].toFloat(), glm::value_ptr(expected)[i]) << i;
}

} // namespace

TEST(WebGeometrySkeleton, SkeletonArraysAndJointTracksAreWrittenExactly)
{
    const std::vector<std::string> names = {"root", "root/arm", "root/arm/hand"};
    std::vector<glm::mat4> bind;
    std::vector<glm::mat4> rest;
    for (int i = 0; i < 3; ++i) {
        rest.push_back(glm::translate(glm::mat4(1.0f), glm::vec3(0.1f * i, 1.0f / 3.0f, -2.5f)));
        // Joint 0 is rotated by 0, so its two matrices are equal; joints 1 and 2 would reveal bind
        // and rest being swapped.
        bind.push_back(glm::rotate(rest.back(), 0.3f * i, glm::vec3(0, 0, 1)));
    }
    Skeleton skeleton(names, bind, rest, nullptr, QStringLiteral("Armature"));
    ISkeletalAnimation* animation = skeleton.AddAnimation({"root/arm/hand", "elsewhere"});
    ASSERT_TRUE(animation->AddTranslationKey(0.0f, {{1, 2, 3}, {4, 5, 6}}));
    ASSERT_TRUE(animation->AddTranslationKey(0.5f, {{1.5f, 2, 3}, {4, 5, 6.25f}}));
    ASSERT_TRUE(animation->AddRotationKey(0.25f, {glm::quat(0.5f, 0.1f, 0.2f, 0.3f), glm::quat(1, 0, 0, 0)}));

    const QVariantMap object = ExportWebSkeleton(skeleton);

    EXPECT_EQ(object.value("id").toString(), QStringLiteral("Armature"));
    EXPECT_EQ(object.value("joints").toStringList(), QStringList({"root", "root/arm", "root/arm/hand"}));
    EXPECT_EQ(object.value("pi").toList(), QVariantList({-1, 0, 1}));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ExpectMatrix(object.value("rt").toList()[i], rest[static_cast<size_t>(i)]);
        ExpectMatrix(object.value("bt").toList()[i], bind[static_cast<size_t>(i)]);
    }
    const QVariantList animations = object.value("anims").toList();
    ASSERT_EQ(animations.size(), 1);
    const QVariantMap tracks = animations[0].toMap();
    // "root/arm/hand" is joint 2; "elsewhere" names no joint of the skeleton and becomes -1,
    // keeping its place in the track.
    EXPECT_EQ(tracks.value("ji").toList(), QVariantList({2, -1}));
    EXPECT_EQ(tracks.value("tts").toList(), QVariantList({0.0, 0.5}));
    // Each key is one flat list, three numbers per animated joint in the order of "ji".
    EXPECT_EQ(tracks.value("tv").toList()[1].toList(), QVariantList({1.5, 2.0, 3.0, 4.0, 5.0, 6.25}));
    EXPECT_EQ(tracks.value("rts").toList(), QVariantList({0.25}));
    // glm::quat takes (w, x, y, z); the player reads x, y, z, w.
    EXPECT_EQ(tracks.value("rv").toList()[0].toList(),
              QVariantList({static_cast<double>(0.1f), static_cast<double>(0.2f), static_cast<double>(0.3f), 0.5, 0.0,
                            0.0, 0.0, 1.0}));
    EXPECT_TRUE(tracks.value("sts").toList().isEmpty());
    EXPECT_TRUE(tracks.value("sv").toList().isEmpty());
}
