#include "scene/animation/AnimationImpl.h"
#include "scene/animation/AnimationManager.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include "GlmPrinters.h"
#include "TestDocument.h"

#include "IAnimationTrack.h"
#include "IStringParameter.h"

#include <QPointer>
#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// Posing keeps each subtree's tracks for an animation in a list between frames; these tests edit the tree or
// the tracks between two poses, so that a list left stale poses the wrong nodes, with the wrong tracks, or
// reads a node that is gone (which AddressSanitizer reports).

namespace {

class PosedTree
{
public:
    // Root
    //   group   translate, keyed
    //     a     translate, keyed
    //     b     no tracks
    //   c       translate, orient and scale, keyed at 0 and 10
    PosedTree()
        : m_scene(m_document.GetSceneImpl()), m_animation(m_scene.GetAnimationManagerImpl().CreateAnimation(0, 10)),
          m_group(Child(m_scene.GetRoot(), "group")), m_a(Child(*m_group, "a")), m_b(Child(*m_group, "b")),
          m_c(Child(m_scene.GetRoot(), "c"))
    {
        KeyTranslation(*m_group, glm::vec3(1, 2, 3));
        KeyTranslation(*m_a, glm::vec3(-4, 0, 4));
        m_b->SetTransform(glm::vec3(7, 0, 0), glm::vec3(0), glm::vec3(1));
        m_c->SetTransform(glm::vec3(0, 1, 0), glm::vec3(0, 0, 30), glm::vec3(1));
        m_c->SetAnimationKeyframe(m_animation, 0);
        m_c->SetTransform(glm::vec3(0, 5, 0), glm::vec3(0, 0, 120), glm::vec3(2));
        m_c->SetAnimationKeyframe(m_animation, 10);
    }

    static Node* Child(Node& parent, const char* name)
    {
        return static_cast<Node*>(parent.CreateChildNode(QString::fromLatin1(name), SceneElementNode, true));
    }
    // From the origin at frame 0 to the end point at frame 10.
    void KeyTranslation(Node& node, const glm::vec3& end)
    {
        node.InsertAnimationTrack(m_animation, AnimationTrackTranslate, false, {0, 10}, {0, 0, 0, end.x, end.y, end.z});
    }
    QUndoStack& Undo() { return *m_scene.GetUndoStack(); }

    static void CollectTree(Node& node, std::vector<Node*>& nodes)
    {
        nodes.push_back(&node);
        for (Node* child : node.GetChildren())
            CollectTree(*child, nodes);
    }

    // Poses the tree at the time and expects what a walk of the tree finds now: each node with keys for the
    // animation posed once, in tree order, to the matrix of its own tracks; every other node, and the nodes
    // listed as outside the tree, untouched.
    void ExpectPoseOfTheTree(float time, IAnimation* animation, const std::vector<Node*>& outside = {})
    {
        std::vector<Node*> nodes;
        CollectTree(m_scene.GetRoot(), nodes);
        nodes.insert(nodes.end(), outside.begin(), outside.end());
        std::vector<glm::mat4> before;
        std::vector<const INode*> keyed;
        for (Node* node : nodes) {
            before.push_back(node->GetLocalMatrix());
            const bool inTree = std::find(outside.begin(), outside.end(), node) == outside.end();
            if (inTree && node->HasAnimatedTracks(animation))
                keyed.push_back(node);
        }

        QSignalSpy changes(&m_scene, &IScene::nodeChanged);
        m_scene.GetRoot().ApplyAnimation(animation, time);

        std::vector<const INode*> posed;
        for (const QList<QVariant>& change : changes) {
            if (change[1].value<eNodeChanged>() == NodeChangedTransform)
                posed.push_back(change[0].value<const INode*>());
        }
        EXPECT_EQ(posed, keyed);
        for (size_t index = 0; index < nodes.size(); ++index) {
            Node* node = nodes[index];
            SCOPED_TRACE(node->GetName().toStdString());
            if (std::find(keyed.begin(), keyed.end(), node) != keyed.end())
                EXPECT_EQ(node->GetLocalMatrix(), node->GetAnimatedLocalMatrix(animation, time));
            else
                EXPECT_EQ(node->GetLocalMatrix(), before[index]);
        }
    }

    TestDocument m_document;
    Scene& m_scene;
    IAnimation* m_animation;
    Node* m_group;
    Node* m_a;
    Node* m_b;
    Node* m_c;
};

TEST(AnimationPosing, EachEditOfTheTreeOrTheTracksBetweenTwoPosesShowsInTheSecond)
{
    struct sEdit
    {
        const char* name;
        std::function<void(PosedTree&)> edit;
        // Nodes the edit took out of the tree (held by their undo command), which the pose must not touch.
        std::function<std::vector<Node*>(PosedTree&)> outside = [](PosedTree&) { return std::vector<Node*>(); };
    };
    // clang-format off
    const sEdit edits[] = {
        {"RenameAKeyedNode", [](PosedTree& t) { t.m_a->GetNameParameter()->SetValue("renamed"); }},
        {"DeleteAKeyedNode", [](PosedTree& t) { t.m_scene.DeleteElements({t.m_a}); },
         [](PosedTree& t) { return std::vector<Node*>{t.m_a}; }},
        {"DeleteAGroupOfKeyedNodes", [](PosedTree& t) { t.m_scene.DeleteElements({t.m_group}); },
         [](PosedTree& t) { return std::vector<Node*>{t.m_group, t.m_a, t.m_b}; }},
        {"UndoADeletion", [](PosedTree& t) { t.m_scene.DeleteElements({t.m_a}); t.Undo().undo(); }},
        {"AddAKeyedNode", [](PosedTree& t) {
             Node* added = PosedTree::Child(*t.m_b, "added");
             added->AddAnimationTrack(t.m_animation, AnimationTrackRotateZ, false, {0, 10}, {0, 90});
         }},
        {"MoveAKeyedNodeBelowAnother", [](PosedTree& t) { t.m_scene.MoveNodes({t.m_a}, t.m_c, 0, QString()); }},
        {"GroupKeyedNodes", [](PosedTree& t) {
             t.m_scene.MoveNodes({t.m_c, t.m_group}, nullptr, 0, QStringLiteral("Group"));
         }},
        {"AddATrackToANodeWithout", [](PosedTree& t) {
             t.m_b->AddAnimationTrack(t.m_animation, AnimationTrackScale, false, {0}, {2, 2, 2});
         }},
        {"AddASecondTrack", [](PosedTree& t) {
             t.m_a->AddAnimationTrack(t.m_animation, AnimationTrackRotateX, false, {0, 10}, {0, 45});
         }},
        {"UndoAnAddedTrack", [](PosedTree& t) {
             t.m_b->AddAnimationTrack(t.m_animation, AnimationTrackScale, false, {0}, {2, 2, 2});
             t.Undo().undo();
         }},
        {"DeleteTheOnlyTrack", [](PosedTree& t) {
             t.m_a->DeleteAnimationTrack(t.m_animation, t.m_a->GetAnimationTracks(t.m_animation).at(0));
         }},
        {"KeyANodeWithoutTracks", [](PosedTree& t) { t.m_b->SetAnimationKeyframe(t.m_animation, 10); }},
        {"ChangeAKey", [](PosedTree& t) {
             t.m_c->SetTransform(glm::vec3(9, 9, 9), glm::vec3(45, 0, 0), glm::vec3(3));
             t.m_c->SetAnimationKeyframe(t.m_animation, 10);
         }},
        {"InsertAKey", [](PosedTree& t) {
             t.m_c->SetTransform(glm::vec3(-9, 0, 0), glm::vec3(0), glm::vec3(0.5f));
             t.m_c->SetAnimationKeyframe(t.m_animation, 7);
         }},
        {"DeleteEveryKeyOfANode", [](PosedTree& t) {
             t.m_c->DeleteAnimationKeyframe(t.m_animation, 0);
             t.m_c->DeleteAnimationKeyframe(t.m_animation, 10);
         }},
        {"UndoTheDeletedKeys", [](PosedTree& t) {
             t.m_c->DeleteAnimationKeyframe(t.m_animation, 0);
             t.m_c->DeleteAnimationKeyframe(t.m_animation, 10);
             for (int i = 0; i < 6; ++i)
                 t.Undo().undo();
         }},
    };
    // clang-format on
    for (const sEdit& row : edits) {
        SCOPED_TRACE(row.name);
        PosedTree tree;
        tree.ExpectPoseOfTheTree(2.5f, tree.m_animation);
        row.edit(tree);
        tree.ExpectPoseOfTheTree(7.5f, tree.m_animation, row.outside(tree));
    }
}

TEST(AnimationPosing, AKeyedNodeDestroyedSinceThePoseIsNeitherPosedNorRead)
{
    PosedTree t;
    t.ExpectPoseOfTheTree(2.5f, t.m_animation);
    QPointer<Node> a = t.m_a;
    QPointer<Node> group = t.m_group;
    t.m_scene.DeleteElements({t.m_group});
    t.Undo().clear(); // the deletion's command frees the nodes
    ASSERT_FALSE(a);
    ASSERT_FALSE(group);
    t.ExpectPoseOfTheTree(7.5f, t.m_animation);

    // As a load does: the tree and the animations go, and tracks of an animation with the same id come.
    const QString animationId = t.m_animation->GetId();
    t.m_scene.Clear();
    IAnimation* loaded = t.m_scene.GetAnimationManagerImpl().CreateAnimation(0, 10);
    static_cast<AnimationImpl*>(loaded)->SetId(animationId);
    Node* fresh = PosedTree::Child(t.m_scene.GetRoot(), "fresh");
    fresh->InsertAnimationTrack(loaded, AnimationTrackScale, false, {0, 10}, {1, 1, 1, 3, 3, 3});
    t.ExpectPoseOfTheTree(5.0f, loaded);
}

TEST(AnimationPosing, AnimationsPosedInTurnEachPoseTheirOwnNodes)
{
    PosedTree t;
    IAnimation* other = t.m_scene.GetAnimationManagerImpl().CreateAnimation(0, 10);
    t.m_b->InsertAnimationTrack(other, AnimationTrackTranslate, false, {0}, {3, 3, 3});
    t.ExpectPoseOfTheTree(2.5f, t.m_animation);
    t.ExpectPoseOfTheTree(2.5f, other);
    EXPECT_EQ(t.m_b->GetPositionParameter()->GetValue(), glm::vec3(3));
    t.ExpectPoseOfTheTree(7.5f, t.m_animation);

    // Posed from a subtree's top, only that subtree moves.
    QSignalSpy changes(&t.m_scene, &IScene::nodeChanged);
    t.m_group->ApplyAnimation(t.m_animation, 5.0f);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(t.m_a->GetLocalMatrix(), t.m_a->GetAnimatedLocalMatrix(t.m_animation, 5.0f));
    EXPECT_NE(t.m_c->GetLocalMatrix(), t.m_c->GetAnimatedLocalMatrix(t.m_animation, 5.0f));
}

// A slot reacting to a pose may change the tree while the frame is posed: what it adds is posed in the same
// frame, what it takes out is not, and no node is posed twice.
TEST(AnimationPosing, ASlotChangingTheTreeDuringAPoseGetsEveryNodePosedOnce)
{
    PosedTree t;
    Node* added = nullptr;
    QMetaObject::Connection connection =
        QObject::connect(&t.m_scene, &IScene::nodeChanged, [&t, &added](const INode* node, eNodeChanged what) {
            if (node != t.m_group || what != NodeChangedTransform || added)
                return;
            added = PosedTree::Child(*t.m_b, "added");
            t.KeyTranslation(*added, glm::vec3(0, 0, 8));
            t.m_group->RemoveChild(t.m_a, true);
        });
    QSignalSpy changes(&t.m_scene, &IScene::nodeChanged);
    t.m_scene.GetRoot().ApplyAnimation(t.m_animation, 5.0f);
    QObject::disconnect(connection);

    std::vector<const INode*> posed;
    for (const QList<QVariant>& change : changes) {
        if (change[1].value<eNodeChanged>() == NodeChangedTransform)
            posed.push_back(change[0].value<const INode*>());
    }
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(posed, std::vector<const INode*>({t.m_group, added, t.m_c}));
    EXPECT_EQ(added->GetLocalMatrix(), added->GetAnimatedLocalMatrix(t.m_animation, 5.0f));
    EXPECT_EQ(t.m_a->GetLocalMatrix(), glm::mat4(1.0f));

    t.m_scene.GetRoot().AddChild(t.m_a, true); // back in the tree, so that the document frees it
    t.ExpectPoseOfTheTree(7.5f, t.m_animation);
}

// With nothing connected posing emits no nodeChanged, so a receiver must be heard from the moment it is
// connected: one connected by a slot during a frame hears every node posed after it, in tree order.
TEST(AnimationPosing, AReceiverConnectedDuringAPoseHearsTheNodesPosedAfterIt)
{
    PosedTree t;
    t.ExpectPoseOfTheTree(2.5f, t.m_animation); // its spy is gone: nothing listens now
    std::unique_ptr<QSignalSpy> changes;
    // The group's position changes as it is posed, before its nodeChanged.
    QObject::connect(t.m_group->GetPositionParameter(), &IParameter::changed, &t.m_scene, [&t, &changes] {
        if (!changes)
            changes = std::make_unique<QSignalSpy>(&t.m_scene, &IScene::nodeChanged);
    });
    t.m_scene.GetRoot().ApplyAnimation(t.m_animation, 5.0f);

    ASSERT_TRUE(changes);
    std::vector<const INode*> posed;
    for (const QList<QVariant>& change : *changes)
        posed.push_back(change[0].value<const INode*>());
    EXPECT_EQ(posed, std::vector<const INode*>({t.m_group, t.m_a, t.m_c}));
    changes.reset();
    t.ExpectPoseOfTheTree(7.5f, t.m_animation);
}

} // namespace
