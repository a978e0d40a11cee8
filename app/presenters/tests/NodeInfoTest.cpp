/*
 * Checks the map of parameter proxies that NodeInfo builds for a node, one round for each node
 * kind. The title tables are added up in Kinds, which two of the tests walk: one compares keys and
 * titles exactly, the other writes a position through its proxy and takes it back with undo. The
 * remaining tests cover a callout, which has a scale of its own beside the node's, and a null
 * node.
 */
#include "NodeInfo.h"

#include "ProxyTestSupport.h"
#include "QtPrinters.h"

#include "ICalloutNode.h"
#include "INode.h"
#include "IScalarParameter.h"
#include "IVec3Parameter.h"

#include <QUndoStack>

#include <map>

namespace {

using Titles = std::map<QString, QString>;

// The left map is taken by value and extended. insert keeps an entry that is already there, so on
// a shared key the left title would stay.
Titles operator+(Titles titles, const Titles& more)
{
    titles.insert(more.begin(), more.end());
    return titles;
}

const Titles NodeTitles = {{"name", "Name"}, {"position", "Position"}, {"rotation", "Rotation"}, {"scale", "Scale"}};
const Titles MeshNodeTitles = {
    {"renderingPriority", "Priority"}, {"lightmap", "Uses lightmap"}, {"shadow", "Casts shadows"}};
const Titles DecalTitles = {{"decalScale", "Scale"},
                            {"decalAngle", "Angle"},
                            {"decalOffset", "Offset"},
                            {"decalLOD", "Level of detail"},
                            {"decalDoubleSided", "Double-sided"}};
const Titles TapActionTitles = {{"tapActionType", "Type"},         {"tapActionSnapshot", "Snapshot"},
                                {"tapActionURL", "URL"},           {"tapActionLinkTarget", "Target"},
                                {"tapActionMaterial", "Material"}, {"tapActionTexture", "Texture Slot"}};
// Titles may repeat while keys may not: a callout shows Scale for both scale and calloutScale.
const Titles CalloutTitles = {{"renderingPriority", "Priority"},
                              {"calloutType", "Type"},
                              {"calloutImage", "Image"},
                              {"calloutText", "Text"},
                              {"calloutStyle", "Callout style"},
                              {"calloutOffset2D", "Offset"},
                              {"calloutAnchor", "Anchor"},
                              {"calloutScale", "Scale"},
                              {"visibilityAngle", "Angle"},
                              {"visibilityDistance", "Distance"},
                              {"fixedSize", "Size"}};
const Titles ImageTitles = {{"renderingPriority", "Priority"},
                            {"imageFileName", "File"},
                            {"imagePosition", "Position"},
                            {"imageScale", "Scale"},
                            {"imageAngle", "Angle"},
                            {"imageResizeWithViewport", "Resize with viewport"},
                            {"imageSendToBack", "Send to back"}};
// Shares keys with callouts and pictures, but the title goes with the kind: calloutStyle reads
// Note style here and Callout style there.
const Titles NoteTitles = {{"renderingPriority", "Priority"},
                           {"calloutText", "Text"},
                           {"calloutStyle", "Note style"},
                           {"imagePosition", "Position"}};

// A node kind: how the test makes it, its group title and every proxy key with its title.
struct sKind
{
    const char* kind;
    eSceneElementType type; // 0: the root
    QString propTitle;
    Titles titles;
};

// Must stay below the tables: the sums are worked out at start-up in the order of definition, and
// a table defined later would not be constructed yet.
const std::vector<sKind> Kinds = {
    {"plain node", SceneElementNode, "", NodeTitles},
    {"root", eSceneElementType(0), "", NodeTitles},
    {"mesh node", SceneElementMeshNode, "", NodeTitles + MeshNodeTitles},
    {"decal", SceneElementDecalNode, "Decal properties", NodeTitles + MeshNodeTitles + DecalTitles},
    {"callout", SceneElementCalloutNode, "Callout properties", NodeTitles + TapActionTitles + CalloutTitles},
    {"picture", SceneElementImageNode, "Image properties", NodeTitles + TapActionTitles + ImageTitles},
    {"note", SceneElementNoteNode, "Note properties", NodeTitles + TapActionTitles + NoteTitles},
};

class NodeInfoTest : public DocumentTest
{
protected:
    // Type 0 creates nothing and hands out the scene's root; the other types add a child to it, so
    // nodes of earlier rows stay in the scene during a test.
    INode* Make(eSceneElementType type)
    {
        INode* root = Scene()->GetRootNode();
        return type == 0 ? root : root->CreateChildNode("Node", type, true);
    }

    static ParamProxy* Proxy(const NodeInfo& info, const QString& key)
    {
        return qobject_cast<ParamProxy*>(info.GetParameterMap().value(key).value<QObject*>());
    }
};

} // namespace

TEST_F(NodeInfoTest, EachKindShowsExactlyItsKeysWithTheirTitles)
{
    // A map silently drops a repeated key from its initializer; the count shows that all eleven
    // callout keys are distinct.
    ASSERT_EQ(CalloutTitles.size(), 11u);
    for (const sKind& kind : Kinds) {
        SCOPED_TRACE(kind.kind);
        INode* node = Make(kind.type);
        ASSERT_NE(node, nullptr);

        const std::unique_ptr<NodeInfo> info = NodeInfo::Create(node);

        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetNode(), node);
        const QVariantMap& map = info->GetParameterMap();
        QStringList expectedKeys{"propTitle"};
        for (const auto& [key, title] : kind.titles)
            expectedKeys.append(key);
        // keys() comes back in ascending order, while propTitle was put in front. For a plain node
        // the sorted list is name, position, propTitle, rotation, scale.
        expectedKeys.sort();
        EXPECT_EQ(map.keys(), expectedKeys);
        // The type is checked apart from the text, as a missing entry would also read as an empty
        // string.
        EXPECT_EQ(map.value("propTitle").userType(), QMetaType::QString);
        EXPECT_EQ(map.value("propTitle").toString(), kind.propTitle);
        for (const auto& [key, title] : kind.titles) {
            ParamProxy* proxy = Proxy(*info, key);
            ASSERT_NE(proxy, nullptr) << key.toStdString();
            EXPECT_EQ(proxy->GetTitle(), title) << key.toStdString();
        }
    }
}

TEST_F(NodeInfoTest, WritingThePositionMovesTheNodeAsOneUndoStep)
{
    for (const sKind& kind : Kinds) {
        SCOPED_TRACE(kind.kind);
        INode* node = Make(kind.type);
        const std::unique_ptr<NodeInfo> info = NodeInfo::Create(node);
        ParamProxy* position = Proxy(*info, "position");
        ASSERT_NE(position, nullptr);
        const glm::vec3 before = node->GetPositionParameter()->GetValue();
        const int step = Scene()->GetUndoStack()->index();

        position->SetValue(QVariantMap{{"x", "1"}, {"y", "2"}, {"z", "3"}});

        EXPECT_EQ(Text(node->GetPositionParameter()->GetValue()), "1 2 3");
        // Compared as a number since the shown text may carry decimals: 2 and 2.00 both pass.
        EXPECT_EQ(position->GetValue().toMap().value("y").toString().toFloat(), 2.0f);
        EXPECT_EQ(Scene()->GetUndoStack()->index(), step + 1);
        Scene()->GetUndoStack()->undo();
        EXPECT_EQ(node->GetPositionParameter()->GetValue(), before);
    }
}

TEST_F(NodeInfoTest, AKindsOwnParameterComesThroughItsFacetNotTheNode)
{
    INode* node = Make(SceneElementCalloutNode);
    // qt_metacast finds the interface by its id and returns a void pointer; the static_cast is
    // valid only because the id and the type name the same interface.
    auto* callout = static_cast<ICalloutNode*>(node->qt_metacast("com.mivo3.ICalloutNode"));
    ASSERT_NE(callout, nullptr);
    const std::unique_ptr<NodeInfo> info = NodeInfo::Create(node);
    const glm::vec3 nodeScale = node->GetScaleParameter()->GetValue();
    const float calloutScale = callout->GetScaleParameter()->GetValue();

    // Half the current scale is a real change for any start value but zero. The node's own scale
    // is a separate vector parameter and has to stay put.
    Proxy(*info, "calloutScale")->SetValue(calloutScale / 2);

    EXPECT_FLOAT_EQ(callout->GetScaleParameter()->GetValue(), calloutScale / 2);
    EXPECT_EQ(node->GetScaleParameter()->GetValue(), nodeScale);
}

TEST_F(NodeInfoTest, ANullNodeGivesThePlainKeysUnbound)
{
    const std::unique_ptr<NodeInfo> info = NodeInfo::Create(nullptr);

    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetNode(), nullptr);
    EXPECT_EQ(info->GetParameterMap().keys(), QStringList({"name", "position", "propTitle", "rotation", "scale"}));
    // The proxy is there even without a node, which is why it can be asked; being unbound shows in
    // its visibility.
    EXPECT_FALSE(Proxy(*info, "name")->IsVisible());
}
