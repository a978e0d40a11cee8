#include "NativeSceneFiles.h"

#include "LogCapture.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// The tree depth limit is one rule for the reader and the edits: what the edits make opens again.

namespace {

// Each node as "depth name", depth first, so that a tree compares whole.
void ListTree(Node& node, int depth, QStringList& lines)
{
    lines.append(QStringLiteral("%1 %2").arg(depth).arg(node.GetName()));
    for (Node* child : node.GetChildren())
        ListTree(*child, depth + 1, lines);
}

QStringList Tree(Scene& scene)
{
    QStringList lines;
    ListTree(scene.GetRoot(), 0, lines);
    return lines;
}

int Deepest(Node& node)
{
    int deepest = node.GetDepth();
    for (Node* child : node.GetChildren())
        deepest = std::max(deepest, Deepest(*child));
    return deepest;
}

int Deepest(Scene& scene)
{
    return Deepest(scene.GetRoot());
}

// levels nested plain nodes below parent, named by their depth; the deepest. Hung with AddChild, which asks no
// rule, so that a test can build the tree the edits refuse.
Node* Chain(Scene& scene, Node& parent, int levels)
{
    Node* last = &parent;
    for (int level = 1; level <= levels; ++level) {
        Node* node = scene.CreateNode(QStringLiteral("Level %1").arg(last->GetDepth() + 1), SceneElementNode, true);
        last->AddChild(node, false);
        last = node;
    }
    return last;
}

// A file whose tree holds a chain of the given levels below its root.
QByteArray ChainFile(CoreInstance& instance, const QString& path, int levels)
{
    Chain(instance.GetSceneImpl(), instance.GetSceneImpl().GetRoot(), levels);
    instance.SaveScene(path, {true, false, false});
    return ReadFile(path);
}

using SceneFileDepthTest = NativeSceneFileTest;

} // namespace

// Every edit that hangs nodes somewhere may reach the deepest level and is refused one level below it: a warning,
// nothing changed, no undo step. An import of a file one level too deep is refused as damaged.
TEST_F(SceneFileDepthTest, EditsReachTheDeepestLevelTheReaderOpensAndNoFurther)
{
    ASSERT_EQ(Node::MaxTreeDepth, 256);
    Scene& scene = m_pInstance->GetSceneImpl();
    Node& root = scene.GetRoot();
    Node* level254 = Chain(scene, root, 254);
    Node* level255 = Chain(scene, *level254, 1);
    Node* level256 = Chain(scene, *level255, 1);
    // Leaves to move, group and copy.
    auto* loose = static_cast<Node*>(root.CreateChildNode("Loose", SceneElementNode, true));
    auto* side = static_cast<Node*>(level254->CreateChildNode("Side", SceneElementNode, true));
    ASSERT_EQ(Deepest(scene), 256);
    const QByteArray copied = scene.CopyNodes({loose});
    ASSERT_FALSE(copied.isEmpty());
    const auto childIndex = [](Node& node) {
        const Node::ChildList& siblings = static_cast<Node*>(node.GetParent(SceneElementAll))->GetChildren();
        return size_t(std::find(siblings.begin(), siblings.end(), &node) - siblings.begin());
    };
    std::unique_ptr<CoreInstance> source = NewInstance();
    ChainFile(*source, Path("deepest.mivoScene"), 256);
    source = NewInstance();
    ChainFile(*source, Path("too deep.mivoScene"), 257);

    const QString tooDeep = QStringLiteral("WARNING The scene tree would be too deep.");
    const struct
    {
        const char* name;
        std::function<void()> allowed; // the deepest node it makes lies at 256
        std::function<void()> refused; // one level deeper
        QString refusal;
    } rows[] = {
        {"move", [&] { scene.MoveNodes({loose}, level255, 0, QString()); },
         [&] { scene.MoveNodes({loose}, level256, 0, QString()); }, tooDeep},
        {"group", [&] { scene.MoveNodes({side}, level254, childIndex(*side), "Group"); },
         [&] { scene.MoveNodes({level256}, level255, 0, "Group"); }, tooDeep},
        {"paste", [&] { level255->PasteNodes(copied); }, [&] { level256->PasteNodes(copied); }, tooDeep},
        {"import", [&] { ASSERT_TRUE(Load(*m_pInstance, "deepest.mivoScene", false)); },
         [&] { ASSERT_FALSE(Load(*m_pInstance, "too deep.mivoScene", false)); },
         QStringLiteral("ERROR Node tree too deep.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QStringList before = Tree(scene);
        const int undoCount = scene.GetUndoStack()->count();
        const int undoIndex = scene.GetUndoStack()->index();
        {
            LogCapture log;
            row.refused();
            EXPECT_TRUE(log.Captured().contains(row.refusal)) << log.Captured().join('\n').toStdString();
        }
        EXPECT_EQ(Tree(scene), before);
        EXPECT_EQ(scene.GetUndoStack()->count(), undoCount);

        row.allowed();
        EXPECT_EQ(scene.GetUndoStack()->index(), undoIndex + 1);
        EXPECT_EQ(Deepest(scene), 256);
        EXPECT_NE(Tree(scene), before);
        scene.GetUndoStack()->undo();
        EXPECT_EQ(Tree(scene), before);
    }

    // The deepest tree the edits make is saved and opened again whole.
    scene.MoveNodes({loose}, level255, 0, QString());
    ASSERT_EQ(loose->GetDepth(), 256);
    SavedBytes(*m_pInstance, "saved.mivoScene");
    std::unique_ptr<CoreInstance> reopened = NewInstance();
    ASSERT_TRUE(Load(*reopened, "saved.mivoScene"));
    EXPECT_EQ(Tree(reopened->GetSceneImpl()), Tree(scene));
}
