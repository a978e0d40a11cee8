/*
 * Checks the scene-tree helpers against a small hand-built tree and then measures how their cost
 * grows on a wide one. Nodes and geometries enter themselves in their parent when constructed, so
 * declaration order alone fixes the child order that the expected results rely on. The functional
 * tests share one fixture tree and compare elements by pointer. The last test uses nodes that
 * count GetChild calls, and compares the counts at two widths instead of measuring time.
 */
#include "SceneTreeUtils.h"

#include "TestSceneObjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class TreeGeometry;

// A node of a small test tree: a mesh node's geometries come first under the mask 0xFFFF, as in the core.
class TreeNode : public TestMeshNode
{
public:
    TreeNode(const QString& name, TreeNode* parent, eSceneElementType type = SceneElementNode)
        : TestMeshNode(type), m_sName(name), m_pParent(parent)
    {
        // The parent stores a plain pointer and owns nothing, so it must already be constructed
        // here; siblings are numbered in the order they are built.
        if (parent)
            parent->m_children.push_back(this);
    }

    QString GetName() override { return m_sName; }
    INode* GetParent(eSceneElementType) const override { return m_pParent; }
    size_t GetChildCount(eSceneElementType mask) const override
    {
        return ((mask & SceneElementGeometry) ? m_geometries.size() : 0) +
               ((mask & SceneElementNode) ? m_children.size() : 0);
    }
    ISceneElement* GetChild(size_t index, eSceneElementType mask) const override;

    std::vector<ISceneElement*> m_geometries;

private:
    QString m_sName;
    TreeNode* m_pParent;
    std::vector<TreeNode*> m_children;
};

ISceneElement* TreeNode::GetChild(size_t index, eSceneElementType mask) const
{
    if (mask & SceneElementGeometry) {
        if (index < m_geometries.size())
            return m_geometries[index];
        // Child nodes are numbered after the geometries. For lamp under SceneElementAll, index 2
        // becomes 2 - 2 = 0 and yields spaced; with a nodes-only mask this step is skipped and
        // spaced is index 0.
        index -= m_geometries.size();
    }
    if ((mask & SceneElementNode) && index < m_children.size())
        return m_children[index];
    return nullptr;
}

class TreeGeometry : public TestGeometry
{
public:
    explicit TreeGeometry(TreeNode* owner) : m_pOwner(owner) { owner->m_geometries.push_back(this); }
    INode* GetParent(eSceneElementType) const override { return m_pOwner; }

private:
    TreeNode* m_pOwner;
};

// root
// ├─ lamp  "Desk LAMP 2" (mesh node: geometries g0, g1)
// │  ├─ spaced "L a m p"
// │  └─ swapped "lmap"
// ├─ chair "Chair Brass"
// │  └─ bars "Bars"
// └─ table "Table"
// outside, outside2: not in the tree
class SceneTreeUtilsTest : public ::testing::Test
{
protected:
    TreeNode root{"Root", nullptr};
    TreeNode lamp{"Desk LAMP 2", &root, SceneElementMeshNode};
    TreeGeometry g0{&lamp};
    TreeGeometry g1{&lamp};
    TreeNode spaced{"L a m p", &lamp};
    TreeNode swapped{"lmap", &lamp};
    TreeNode chair{"Chair Brass", &root};
    TreeNode bars{"Bars", &chair};
    TreeNode table{"Table", &root};
    TreeNode outside{"Outside", nullptr};
    TreeNode outside2{"Outside 2", nullptr};
};

using Nodes = std::vector<INode*>;

} // namespace

TEST_F(SceneTreeUtilsTest, CollectAllChildrenListsEachNodeOnceInPreOrder)
{
    struct Row
    {
        const char* name;
        Nodes input;
        // The order follows the input: with spaced before lamp, spaced comes out first and is not
        // repeated when lamp's subtree is walked, which leaves lamp and swapped.
        Nodes expected;
    };
    const Row rows[] = {
        {"parentFirst", {&lamp, &spaced}, {&lamp, &spaced, &swapped}},
        {"childFirstPutsItsSubtreeFirst", {&spaced, &lamp}, {&spaced, &lamp, &swapped}},
        {"geometriesSkippedChildNodesKept", {&root}, {&root, &lamp, &spaced, &swapped, &chair, &bars, &table}},
        {"duplicates", {&bars, &bars, &chair}, {&bars, &chair}},
        {"empty", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CollectAllChildren(row.input), row.expected);
    }
}

TEST_F(SceneTreeUtilsTest, SortAccordingToTheSceneTree)
{
    struct Row
    {
        const char* name;
        // Sorting covers the nodes reached from here: with lamp as the start, bars is dropped
        // although it belongs to the larger tree. The single-node row differs, since outside alone
        // is expected back unchanged.
        INode* walkRoot;
        Nodes input;
        bool reverse;
        Nodes expected;
    };
    // clang-format off
    const Row rows[] = {
        {"preOrder", &root, {&table, &bars, &lamp, &swapped, &root}, false, {&root, &lamp, &swapped, &bars, &table}},
        {"reversedChildrenBeforeParents", &root, {&root, &lamp, &swapped, &chair, &bars}, true,
         {&bars, &chair, &swapped, &lamp, &root}},
        {"outsideAndDuplicatesDropped", &root, {&chair, &outside, &chair, &bars}, false, {&chair, &bars}},
        {"singleOutsideNodeComesBackAsItIs", &root, {&outside}, false, {&outside}},
        {"twoOutsideNodesGiveNothing", &root, {&outside, &outside2}, false, {}},
        {"subtreeRootLimitsTheWalk", &lamp, {&bars, &spaced, &swapped}, false, {&spaced, &swapped}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SortAccordingToTheSceneTree(row.input, row.walkRoot, row.reverse), row.expected);
    }
}

TEST_F(SceneTreeUtilsTest, CollectNodesMatchingNameIsALooseCaseInsensitiveMatch)
{
    using Found = std::set<ISceneElement*>;
    struct Row
    {
        const char* pattern;
        Found expected;
    };
    // A name matches when it holds the pattern's letters in order, with gaps allowed and case
    // ignored. So brs is found in Brass and in Bars, while lmap fails for lamp because no m
    // follows its a.
    const Row rows[] = {
        {"lamp", {&lamp, &spaced}},
        {"brs", {&chair, &bars}},
        {"TABLE", {&table}},
        {"", {}},
        {"root", {}}, // the root itself is never tested
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        EXPECT_EQ(CollectNodesMatchingName(&root, row.pattern), row.expected);
    }
}

TEST_F(SceneTreeUtilsTest, FirstChildAndNextSiblingFollowTheMask)
{
    EXPECT_EQ(GetFirstChild(&lamp, SceneElementAll), &g0);
    EXPECT_EQ(GetFirstChild(&lamp, SceneElementAllNodes), &spaced);
    EXPECT_EQ(GetFirstChild(&bars, SceneElementAll), nullptr);

    EXPECT_EQ(GetNextSibling(static_cast<ISceneElement*>(&g0), SceneElementGeometry), &g1);
    EXPECT_EQ(GetNextSibling(static_cast<ISceneElement*>(&g1), SceneElementGeometry), nullptr);
    EXPECT_EQ(GetNextSibling(static_cast<ISceneElement*>(&g1), SceneElementAll), &spaced);
    // An element that the mask itself leaves out has no position to continue from, so the answer
    // is null here and on the next line, even though lamp has children of the requested kind.
    EXPECT_EQ(GetNextSibling(static_cast<ISceneElement*>(&spaced), SceneElementGeometry), nullptr);
    EXPECT_EQ(GetNextSibling(static_cast<ISceneElement*>(&g0), SceneElementAllNodes), nullptr);
    EXPECT_EQ(GetNextSibling(static_cast<const ISceneElement*>(&lamp), SceneElementAllNodes), &chair);
    EXPECT_EQ(GetNextSibling(static_cast<ISceneElement*>(&root), SceneElementAllNodes), nullptr);
}

namespace {

// A root with width children, each holding one leaf, that counts every child its nodes are asked for.
struct sWideTree
{
    // Static, so that all nodes of a tree add to one count; the test has to clear it before each
    // measured walk.
    static inline size_t childVisits = 0;

    class CountingNode : public TreeNode
    {
    public:
        using TreeNode::TreeNode;
        ISceneElement* GetChild(size_t index, eSceneElementType mask) const override
        {
            ++childVisits;
            return TreeNode::GetChild(index, mask);
        }
    };

    explicit sWideTree(int width)
    {
        for (int index = 0; index < width; ++index) {
            nodes.push_back(std::make_unique<CountingNode>(QString(), &root));
            // nodes.back() is read before push_back stores the new leaf, so it is still the child
            // added just above.
            nodes.push_back(std::make_unique<CountingNode>(QString(), nodes.back().get()));
        }
        all.push_back(&root);
        // The root is already in front and the rest run backwards: width 2 gives root, second
        // leaf, second child, first leaf, first child.
        for (auto node = nodes.rbegin(); node != nodes.rend(); ++node)
            all.push_back(node->get());
    }

    CountingNode root{QString(), nullptr};
    std::vector<std::unique_ptr<CountingNode>> nodes;
    Nodes all; // every node, children before their parents
};

} // namespace

TEST(SceneTreeWalks, DoublingAWideTreeAtMostDoublesTheChildVisits)
{
    const std::vector<std::pair<const char*, std::function<void(sWideTree&)>>> walks = {
        {"CollectAllChildren", [](sWideTree& tree) { CollectAllChildren(tree.all); }},
        {"SortAccordingToTheSceneTree",
         [](sWideTree& tree) { SortAccordingToTheSceneTree(tree.all, &tree.root, true); }},
        {"GetNextSibling",
         [](sWideTree& tree) {
             size_t seen = 0;
             for (const ISceneElement* child = GetFirstChild(&tree.root, SceneElementAllNodes); child;
                  child = GetNextSibling(child, SceneElementAllNodes))
                 ++seen;
             // Half the nodes are children of the root and half are leaves; the check shows that
             // the loop covered the full width.
             EXPECT_EQ(seen, tree.nodes.size() / 2);
         }},
    };
    for (const auto& [name, walk] : walks) {
        SCOPED_TRACE(name);
        size_t visits[2] = {};
        for (int doubling = 0; doubling < 2; ++doubling) {
            sWideTree tree(1000 << doubling);
            sWideTree::childVisits = 0;
            walk(tree);
            visits[doubling] = sWideTree::childVisits;
        }
        // A walk that never called GetChild would count 0 both times and pass the next check
        // without proving anything.
        EXPECT_GT(visits[0], 0u);
        // A sibling search that restarts from the first child costs about n * n / 2 visits, 500000
        // and then 2000000, and fails. The extra 2 admits a linear walk with a small fixed saving:
        // 999 and 1999 visits pass because 2 * 999 + 2 is 2000.
        EXPECT_LE(visits[1], 2 * visits[0] + 2);
    }
}
