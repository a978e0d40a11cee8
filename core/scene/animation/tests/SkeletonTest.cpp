/*
 * Tests a skeleton from its joint names to its skinning matrices, then its ownership by a scene
 * node. Joint names are paths that determine parents. Animations hold keys with one value per
 * animated joint, and an update samples them into local matrices, chains those into world matrices
 * and multiplies by the inverse bind matrices. The first group builds skeletons directly. The last
 * group creates them through nodes and watches the set of skeletons that the scene keeps.
 */
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/animation/Skeleton.h"

#include "GlmPrinters.h"
#include "LogCapture.h"
#include "TestDocument.h"

#include "ISkeletalAnimation.h"

#include <QRegularExpression>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

const glm::mat4 Identity(1.0f);

glm::mat4 Translation(float x, float y, float z)
{
    return glm::translate(Identity, glm::vec3(x, y, z));
}

glm::quat TurnAboutZ(float degrees)
{
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 0.0f, 1.0f));
}

// Compares element by element with a small tolerance, for results that went through trigonometry
// or matrix products. Where a matrix should be an untouched copy, the tests use exact equality
// instead.
void ExpectNear(const glm::mat4& actual, const glm::mat4& expected)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(actual[column][row], expected[column][row], 1e-5f) << "column " << column << " row " << row;
}

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected)
{
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(actual[axis], expected[axis], 1e-5f) << "axis " << axis;
}

// A skeleton of the named joints, bind matrices translated by 1, 2, 3 ... along x and rest matrices along y,
// so every joint's matrices differ.
std::unique_ptr<Skeleton> MakeSkeleton(const std::vector<std::string>& jointNames)
{
    std::vector<glm::mat4> bind;
    std::vector<glm::mat4> rest;
    for (size_t joint = 0; joint < jointNames.size(); ++joint) {
        bind.push_back(Translation(float(joint + 1), 0.0f, 0.0f));
        rest.push_back(Translation(0.0f, float(joint + 1), 0.0f));
    }
    return std::make_unique<Skeleton>(jointNames, bind, rest, nullptr, QStringLiteral("skeleton"));
}

} // namespace

// The parent is the joint named by whatever precedes the last slash. "root/spine/" therefore has
// the parent "root/spine" at index 1, "other/leg" asks for "other", which is not listed, and
// "/top" asks for an empty name. The last row queries index 6, one past the six joints.
TEST(SkeletonTest, ParentsFollowThePathBeforeTheLastSlash)
{
    auto skeleton = MakeSkeleton({"root", "root/spine", "root/spine/arm", "other/leg", "/top", "root/spine/"});
    struct Row
    {
        const char* name;
        size_t joint;
        int parent;
    };
    const Row rows[] = {
        {"root", 0, -1},
        {"child of root", 1, 0},
        {"grandchild", 2, 1},
        {"parent path names no joint", 3, -1},
        {"empty parent path", 4, -1},
        {"trailing slash", 5, 1},
        {"index outside the joints", 6, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(skeleton->GetParentJoint(row.joint), row.parent);
    }
}

// Names need not be unique: "hip" stands at 0 and 2, and the later index wins. A null name is
// answered like an unknown one.
TEST(SkeletonTest, FindJointGivesTheLaterOfTwoEqualNamesAndMinusOneForAnAbsentName)
{
    auto skeleton = MakeSkeleton({"hip", "knee", "hip"});
    EXPECT_EQ(skeleton->FindJoint("hip"), 2);
    EXPECT_EQ(skeleton->FindJoint("knee"), 1);
    EXPECT_EQ(skeleton->FindJoint("ankle"), -1);
    EXPECT_EQ(skeleton->FindJoint(nullptr), -1);
}

// A new skeleton is usable before any Update: the world pose equals the bind pose, so skinning
// moves nothing.
TEST(SkeletonTest, BeforeTheFirstUpdateWorldIsBindLocalIsRestAndSkinningIsIdentity)
{
    auto skeleton = MakeSkeleton({"root", "root/spine"});
    EXPECT_EQ(skeleton->GetWorldMatrices(), skeleton->GetBindMatrices());
    EXPECT_EQ(skeleton->GetLocalMatrices(), skeleton->GetRestLocalMatrices());
    EXPECT_EQ(skeleton->GetSkinningMatrices(), std::vector<glm::mat4>(2, Identity));
    // The second joint's bind matrix moves by 2 along x, so its inverse moves by -2.
    ExpectNear(skeleton->GetInverseBindMatrices()[1], Translation(-2.0f, 0.0f, 0.0f));
}

// Without animations the rest matrices serve as local ones, and each world matrix is the parent's
// world times the joint's local. The rest offsets 1, 2, 3 along y add up to 1, 3 and 6.
TEST(SkeletonTest, UpdateChainsLocalMatricesAndSkinsAgainstTheInverseBind)
{
    auto skeleton = MakeSkeleton({"root", "root/spine", "root/spine/arm"});
    skeleton->Update(0.0f);
    const auto& world = skeleton->GetWorldMatrices();
    ExpectNear(world[0], Translation(0.0f, 1.0f, 0.0f));
    ExpectNear(world[1], Translation(0.0f, 3.0f, 0.0f));
    ExpectNear(world[2], Translation(0.0f, 6.0f, 0.0f));
    // World times inverse bind: 6 along y from the chain and -3 along x from undoing the joint's
    // bind offset.
    ExpectNear(skeleton->GetSkinningMatrices()[2], Translation(-3.0f, 6.0f, 0.0f));
}

// Joints are updated in list order in a single pass, without sorting by depth. Parents should
// therefore be listed before their children, or a child lags one update behind.
TEST(SkeletonTest, AChildListedBeforeItsParentUsesTheParentsWorldOfThePreviousPass)
{
    auto skeleton = MakeSkeleton({"root/spine", "root"});
    ASSERT_EQ(skeleton->GetParentJoint(0), 1);

    skeleton->Update(0.0f);
    // The parent's world is still its bind matrix, translated by 2 along x.
    ExpectNear(skeleton->GetWorldMatrices()[0], Translation(2.0f, 1.0f, 0.0f));

    // The first pass left the parent at its rest offset, 2 along y. The child adds its own 1,
    // which gives 3, and the bind offset along x is gone.
    skeleton->Update(0.0f);
    ExpectNear(skeleton->GetWorldMatrices()[0], Translation(0.0f, 3.0f, 0.0f));
}

TEST(SkeletonTest, RefusedKeysAddNothing)
{
    auto skeleton = MakeSkeleton({"a", "b"});
    ISkeletalAnimation* animation = skeleton->AddAnimation({"a", "b"});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();

    // A key needs exactly one value per joint of the animation, which is two here. One value is
    // too few and three are too many.
    EXPECT_FALSE(animation->AddTranslationKey(0.0f, {glm::vec3(1.0f)}));
    EXPECT_FALSE(animation->AddRotationKey(0.0f, {TurnAboutZ(90.0f)}));
    EXPECT_FALSE(animation->AddScaleKey(0.0f, {glm::vec3(2.0f), glm::vec3(2.0f), glm::vec3(2.0f)}));
    // The number of values is right in these two, so the refusal is due to the time not being
    // finite.
    EXPECT_FALSE(animation->AddTranslationKey(nan, {glm::vec3(1.0f), glm::vec3(1.0f)}));
    EXPECT_FALSE(animation->AddScaleKey(infinity, {glm::vec3(2.0f), glm::vec3(2.0f)}));

    // Nothing was added: every kind still gives the identity component.
    EXPECT_EQ(animation->GetTranslation(1, 0.0f), glm::vec3(0.0f));
    // glm::quat takes w first, so this is the identity rotation.
    EXPECT_EQ(animation->GetRotation(1, 0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(animation->GetScale(1, 0.0f), glm::vec3(1.0f));

    // A key time before the last one would break the segment search.
    ASSERT_TRUE(animation->AddTranslationKey(10.0f, {glm::vec3(1.0f), glm::vec3(1.0f)}));
    EXPECT_FALSE(animation->AddTranslationKey(5.0f, {glm::vec3(3.0f), glm::vec3(3.0f)}));
    // Past the end the last key holds. A value of 3 would mean that the key at time 5 had been
    // taken in after all.
    EXPECT_EQ(animation->GetTranslation(0, 20.0f), glm::vec3(1.0f));
}

// Halfway, each component is the mean of both keys: (2 + 4) / 2 = 3 for the translation's x and (1
// + 3) / 2 = 2 for the scale. Joint 0 keeps constant values, so reading the wrong joint would be
// noticed. Before the first and after the last key the nearest key holds.
TEST(SkeletonTest, TranslationAndScaleInterpolateBetweenTheSurroundingKeys)
{
    auto skeleton = MakeSkeleton({"a", "b"});
    ISkeletalAnimation* animation = skeleton->AddAnimation({"a", "b"});
    ASSERT_TRUE(animation->AddTranslationKey(0.0f, {glm::vec3(0.0f), glm::vec3(2.0f, 4.0f, 6.0f)}));
    ASSERT_TRUE(animation->AddTranslationKey(10.0f, {glm::vec3(0.0f), glm::vec3(4.0f, 8.0f, 10.0f)}));
    ASSERT_TRUE(animation->AddScaleKey(0.0f, {glm::vec3(1.0f), glm::vec3(1.0f)}));
    ASSERT_TRUE(animation->AddScaleKey(10.0f, {glm::vec3(1.0f), glm::vec3(3.0f)}));

    struct Row
    {
        const char* name;
        float time;
        glm::vec3 translation;
        glm::vec3 scale;
    };
    const Row rows[] = {
        {"midpoint", 5.0f, {3.0f, 6.0f, 8.0f}, glm::vec3(2.0f)},
        {"before the first key", -3.0f, {2.0f, 4.0f, 6.0f}, glm::vec3(1.0f)},
        {"at the first key", 0.0f, {2.0f, 4.0f, 6.0f}, glm::vec3(1.0f)},
        {"at the last key", 10.0f, {4.0f, 8.0f, 10.0f}, glm::vec3(3.0f)},
        {"after the last key", 12.0f, {4.0f, 8.0f, 10.0f}, glm::vec3(3.0f)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectNear(animation->GetTranslation(1, row.time), row.translation);
        ExpectNear(animation->GetScale(1, row.time), row.scale);
    }
    // Outside the animation's joints: the identity components.
    EXPECT_EQ(animation->GetTranslation(2, 5.0f), glm::vec3(0.0f));
    EXPECT_EQ(animation->GetScale(2, 5.0f), glm::vec3(1.0f));
}

// A quaternion and its negative describe the same rotation, so both rows must pass through 45
// degrees on the way to 90.
TEST(SkeletonTest, RotationsTakeTheShorterArc)
{
    auto skeleton = MakeSkeleton({"a"});
    ISkeletalAnimation* animation = skeleton->AddAnimation({"a"});
    const glm::vec3 x(1.0f, 0.0f, 0.0f);
    struct Row
    {
        const char* name;
        glm::quat to;
    };
    const Row rows[] = {
        {"positive dot", TurnAboutZ(90.0f)},
        // The same turn written with the opposite sign: read as is, it would go the long way round.
        {"negative dot", -TurnAboutZ(90.0f)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs an animation of its own. Key times may not go back, so a second key at
        // time 0 would be refused after the one at 10.
        ISkeletalAnimation* turn = skeleton->AddAnimation({"a"});
        ASSERT_TRUE(turn->AddRotationKey(0.0f, {glm::quat(1.0f, 0.0f, 0.0f, 0.0f)}));
        ASSERT_TRUE(turn->AddRotationKey(10.0f, {row.to}));
        // Compares what the rotations do to a vector and not their components, since the result
        // may carry either sign.
        ExpectNear(turn->GetRotation(0, 5.0f) * x, TurnAboutZ(45.0f) * x);
        EXPECT_NEAR(glm::length(turn->GetRotation(0, 5.0f)), 1.0f, 1e-6f);
    }
    // This animation never received a key, so the keys of the others on the same skeleton must not
    // show in it.
    EXPECT_EQ(animation->GetRotation(0, 5.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

// When the dot product is close to 1 or above, the spherical formula is replaced by a plain linear
// mix. The dot product here is 1.5 * 1.5 = 2.25. Halfway w stays 1.5 and x becomes 0.3 / 2 = 0.15,
// and the result keeps its length of about 1.5, so callers cannot count on a unit quaternion.
TEST(SkeletonTest, NearlyEqualRotationsMixLinearlyWithoutNormalising)
{
    auto skeleton = MakeSkeleton({"a"});
    ISkeletalAnimation* animation = skeleton->AddAnimation({"a"});
    // Keys of length 1.5: their dot product is far above 1, where acos has no answer.
    ASSERT_TRUE(animation->AddRotationKey(0.0f, {glm::quat(1.5f, 0.0f, 0.0f, 0.0f)}));
    ASSERT_TRUE(animation->AddRotationKey(10.0f, {glm::quat(1.5f, 0.3f, 0.0f, 0.0f)}));
    const glm::quat mixed = animation->GetRotation(0, 5.0f);
    EXPECT_FLOAT_EQ(mixed.w, 1.5f);
    EXPECT_FLOAT_EQ(mixed.x, 0.15f);
    EXPECT_FLOAT_EQ(mixed.y, 0.0f);
    EXPECT_FLOAT_EQ(mixed.z, 0.0f);
}

// An animation lists its joints in its own order, and they are matched to the skeleton by name.
// The first one maps its joints 0 and 2 to skeleton joints 1 and 0, while "missing" matches
// nothing and its values are skipped.
TEST(SkeletonTest, ApplyWritesMappedJointsAndLaterAnimationsWin)
{
    auto skeleton = MakeSkeleton({"root", "root/spine", "root/tail"});
    // Copied before the update, because GetLocalMatrices() gives the current matrices and the
    // comparison needs the earlier one.
    const glm::mat4 tailRest = skeleton->GetLocalMatrices()[2];

    ISkeletalAnimation* first = skeleton->AddAnimation({"root/spine", "missing", "root"});
    ASSERT_TRUE(first->AddTranslationKey(0.0f, {glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(9.0f), glm::vec3(5.0f)}));
    ASSERT_TRUE(first->AddRotationKey(0.0f, {TurnAboutZ(90.0f), TurnAboutZ(10.0f), TurnAboutZ(0.0f)}));
    ASSERT_TRUE(first->AddScaleKey(0.0f, {glm::vec3(2.0f), glm::vec3(3.0f), glm::vec3(1.0f)}));
    // Comes after the first animation and also drives "root". It has a translation key alone, so
    // rotation and scale count as identity, and its matrix replaces the earlier one instead of
    // blending: the result is (0, 0, 7) with nothing left of the 5s.
    ISkeletalAnimation* second = skeleton->AddAnimation({"root"});
    ASSERT_TRUE(second->AddTranslationKey(0.0f, {glm::vec3(0.0f, 0.0f, 7.0f)}));

    skeleton->Update(0.0f);

    const auto& local = skeleton->GetLocalMatrices();
    // A local matrix is translation times rotation times scale, so a point is scaled first and
    // moved last. Another order would also turn or scale the offset.
    const glm::mat4 spine =
        Translation(1.0f, 0.0f, 0.0f) * glm::mat4_cast(TurnAboutZ(90.0f)) * glm::scale(Identity, glm::vec3(2.0f));
    ExpectNear(local[1], spine);
    ExpectNear(local[0], Translation(0.0f, 0.0f, 7.0f));
    // No animation names the tail, so its matrix must be bit for bit the rest matrix.
    EXPECT_EQ(local[2], tailRest);
    ExpectNear(skeleton->GetWorldMatrices()[1], Translation(0.0f, 0.0f, 7.0f) * spine);
}

namespace {

// Gives each test a fresh document and scene. Nodes are built by the tests themselves, so a node
// declared as a local is destroyed before the document and can still unregister its skeleton from
// a living scene.
class NodeSkeletonTest : public ::testing::Test
{
protected:
    NodeSkeletonTest() : m_scene(m_document.GetSceneImpl()) {}

    ISkeleton* Create(Node& node, const char* name, size_t bindCount = 2)
    {
        return node.CreateSkeleton(name, {"root", "root/spine"}, std::vector<glm::mat4>(bindCount, Identity),
                                   std::vector<glm::mat4>(2, Identity));
    }

    // Declared ahead of m_scene, which is bound to the scene of this document during construction.
    TestDocument m_document;
    Scene& m_scene;
};

} // namespace

TEST_F(NodeSkeletonTest, ANullNameGivesANewIdAndAGivenNameIsKept)
{
    Node node(QStringLiteral("Body"), &m_scene);
    ISkeleton* unnamed = Create(node, nullptr);
    ASSERT_NE(unnamed, nullptr);
    // A generated name consists of eight lower-case hexadecimal digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(unnamed->GetName()).hasMatch())
        << unnamed->GetName().toStdString();
    // The skeleton gets an id of its own and does not borrow the node's.
    EXPECT_NE(unnamed->GetName(), node.GetId());
    EXPECT_EQ(unnamed->GetNode(), &node);

    // The two escaped bytes are the UTF-8 form of one accented letter, so the name has to be
    // decoded as UTF-8 and not byte by byte.
    ISkeleton* named = Create(node, "Rig \xc3\xa9");
    EXPECT_EQ(named->GetName(), QStringLiteral("Rig \u00e9"));
}

// A node has one skeleton at a time. Creating another takes the former out of the scene's set, so
// a pointer to it must not be used afterwards. The skeleton of the other node has to stay
// registered.
TEST_F(NodeSkeletonTest, ASecondSkeletonReplacesTheFirstInTheScenesSet)
{
    Node node(QStringLiteral("Body"), &m_scene);
    Node other(QStringLiteral("Arm"), &m_scene);
    ISkeleton* kept = Create(other, "kept");
    ISkeleton* first = Create(node, "first");
    EXPECT_EQ(m_scene.GetSkeletons(), (std::set<ISkeleton*>{kept, first}));

    ISkeleton* second = Create(node, "second");
    EXPECT_EQ(m_scene.GetSkeletons(), (std::set<ISkeleton*>{kept, second}));
}

TEST_F(NodeSkeletonTest, DestroyingTheNodeUnregistersItsSkeleton)
{
    // Allocated on the heap so that the test can destroy it before looking at the scene.
    auto* node = new Node(QStringLiteral("Body"), &m_scene);
    // The child has a skeleton as well, because deleting the parent must also unregister what
    // belongs to the nodes below it.
    Node* child = static_cast<Node*>(node->CreateChildNode(QStringLiteral("Hand"), SceneElementNode, true));
    Create(*node, "body");
    Create(*child, "hand");
    ASSERT_EQ(m_scene.GetSkeletons().size(), 2u);
    delete node;
    EXPECT_TRUE(m_scene.GetSkeletons().empty());
}

// Bind and rest lists must each be as long as the list of joint names, two here. One row is short
// and the other long, each with the remaining list correct.
TEST_F(NodeSkeletonTest, ListsOfDifferentLengthsAreRefusedWithAWarning)
{
    Node node(QStringLiteral("Body"), &m_scene);
    ISkeleton* previous = Create(node, "previous");
    // Starts after the valid skeleton has been made, so the two messages counted below belong to
    // the two refused rows.
    LogCapture log;
    struct Row
    {
        const char* name;
        size_t bindCount;
        size_t restCount;
    };
    const Row rows[] = {{"bind short", 1, 2}, {"rest long", 2, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(node.CreateSkeleton("bad", {"root", "root/spine"}, std::vector<glm::mat4>(row.bindCount, Identity),
                                      std::vector<glm::mat4>(row.restCount, Identity)),
                  nullptr);
    }
    EXPECT_EQ(log.Captured().size(), 2);
    // value(0) yields an empty string when nothing was captured, so a missing warning fails the
    // check instead of reading out of range.
    EXPECT_TRUE(log.Captured().value(0).startsWith(QStringLiteral("WARNING ")))
        << log.Captured().value(0).toStdString();
    // A refused call leaves the node's existing skeleton registered, so the lengths have to be
    // checked before the old one is replaced.
    EXPECT_EQ(m_scene.GetSkeletons(), (std::set<ISkeleton*>{previous}));
}
