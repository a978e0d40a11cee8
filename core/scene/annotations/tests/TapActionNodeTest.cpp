/*
 * Tests a tap action node inside a real scene: which parameters its action type shows, how edits
 * reach the node and the undo stack, and how the material and snapshot choices are stored. The
 * fixture adds one TestTapActionNode to the scene's root, and the tests edit it through its
 * parameters. The node's changedIds, the undo stack's texts and signal spies then tell what each
 * edit caused.
 */
#include "materials/MaterialEnumParamImpl.h"
#include "scene/Scene.h"
#include "scene/annotations/TapActionNode.h"
#include "scene/snapshots/SnapshotEnumParamImpl.h"

#include "TestDocument.h"
#include "TestTapActionNode.h"

#include "IEnumParameter.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "IStringParameter.h"
#include "ParameterIds.h"

#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Members initialise in declaration order, so m_document must stay above m_scene, which refers
// into it, and m_scene above m_node, whose constructor receives it.
class TapActionNodeTest : public ::testing::Test
{
protected:
    TapActionNodeTest()
        : m_scene(m_document.GetSceneImpl()), m_node(new TestTapActionNode(QStringLiteral("Note"), &m_scene))
    {
        // Added without an undo step: StoredChoicesAreRestoredAsTextWithoutUndo relies on a stack
        // that is still empty after the fixture is built.
        m_scene.GetRoot().AddChild(m_node, false);
    }

    // Which of the five action-specific parameters are visible, in id order: snapshot, url, link target,
    // material, texture slot.
    std::vector<bool> Visible() const
    {
        return {m_node->GetSnapshotParameter()->IsVisible(), m_node->GetUrlParameter()->IsVisible(),
                m_node->GetLinkTargetParameter()->IsVisible(), m_node->GetMaterialParameter()->IsVisible(),
                m_node->GetTextureSlotParameter()->IsVisible()};
    }

    QUndoStack& UndoStack() { return *m_scene.GetUndoStack(); }

    TestDocument m_document;
    Scene& m_scene;
    TestTapActionNode* m_node;
};

// The item texts in index order, so a comparison also pins which number stands for which choice.
std::vector<QString> Options(IEnumParameter* parameter)
{
    std::vector<QString> texts;
    for (int index = 0; index < parameter->GetCount(); ++index)
        texts.push_back(parameter->GetItemText(index));
    return texts;
}

} // namespace

TEST_F(TapActionNodeTest, ANewAnnotationShowsOnlyTheActionTypeNone)
{
    EXPECT_EQ(m_node->GetActionTypeParameter()->GetValue(), TapActionNone);
    EXPECT_TRUE(m_node->GetActionTypeParameter()->IsVisible());
    EXPECT_EQ(Visible(), std::vector<bool>(5, false));
    EXPECT_EQ(m_node->GetUrlParameter()->GetValue(), QString());
    EXPECT_EQ(m_node->GetLinkTargetParameter()->GetValue(), QString());
    EXPECT_EQ(m_node->GetTextureSlotParameter()->GetValue(), 0);
    // Index 0 of the material list is the empty "none" entry, so a new node has no material.
    EXPECT_EQ(m_node->GetMaterialParameter()->GetValue(), 0);
}

TEST_F(TapActionNodeTest, AnswersTheTapActionInterfaceAndReportsThePlainNodeType)
{
    // qt_metacast returns a bare address. The cast on the right is needed because an interface
    // base can sit at another address than the node itself.
    EXPECT_EQ(m_node->qt_metacast("com.mivo3.ITapAction"), static_cast<ITapAction*>(m_node));
    EXPECT_EQ(m_node->qt_metacast("com.mivo3.INode"), static_cast<INode*>(m_node));
    EXPECT_EQ(m_node->GetType(), SceneElementNode);
    EXPECT_EQ(Options(m_node->GetActionTypeParameter()),
              (std::vector<QString>{"None", "Snapshot", "Link", "Load Image"}));
    EXPECT_EQ(Options(m_node->GetTextureSlotParameter()), (std::vector<QString>{"Diffuse", "Emissive"}));
}

// Rows run one after another on the same node, and each one sets a value that differs from the
// current one. After the first row the type is Load Image, so the url and link target are edited
// while hidden and must still report.
TEST_F(TapActionNodeTest, EditsReachTheNodeWithEachParametersId)
{
    struct Row
    {
        const char* name;
        std::function<void()> edit;
        int id;
    };
    const Row rows[] = {
        {"action type", [this] { m_node->GetActionTypeParameter()->SetValue(TapActionLoadImage); },
         ParameterIds::TapActionType},
        {"url", [this] { m_node->GetUrlParameter()->SetValue(QStringLiteral("https://example.com/")); },
         ParameterIds::TapActionUrl},
        {"link target", [this] { m_node->GetLinkTargetParameter()->SetValue(QStringLiteral("_blank")); },
         ParameterIds::TapActionLinkTarget},
        {"material", [this] { m_node->GetMaterialParameter()->SetValue(1); }, ParameterIds::TapActionMaterial},
        {"texture slot", [this] { m_node->GetTextureSlotParameter()->SetValue(1); },
         ParameterIds::TapActionTextureSlot},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Drops the ids of earlier rows, so that exactly one notification per edit can be
        // demanded.
        m_node->changedIds.clear();
        row.edit();
        EXPECT_EQ(m_node->changedIds, std::vector<int>{row.id});
        EXPECT_EQ(UndoStack().undoText(), QStringLiteral("Set parameter %1").arg(row.id));
    }
}

// The node is not reset between rows, so each step must also hide what the step before showed.
// "None" comes last because the node already starts there; after Load Image it has two parameters
// to hide.
TEST_F(TapActionNodeTest, EachActionTypeShowsExactlyItsParameters)
{
    struct Row
    {
        const char* name;
        int type;
        std::vector<bool> visible;
    };
    const Row rows[] = {
        {"snapshot", TapActionSnapshot, {true, false, false, false, false}},
        {"link", TapActionLink, {false, true, true, false, false}},
        {"load image", TapActionLoadImage, {false, false, false, true, true}},
        {"none", TapActionNone, {false, false, false, false, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_node->GetActionTypeParameter()->SetValue(row.type);
        EXPECT_EQ(Visible(), row.visible);
        EXPECT_TRUE(m_node->GetActionTypeParameter()->IsVisible());
    }
}

TEST_F(TapActionNodeTest, UndoingTheTypeEditHidesTheLinkParametersAgain)
{
    m_node->GetActionTypeParameter()->SetValue(TapActionLink);
    ASSERT_EQ(UndoStack().undoText(), QStringLiteral("Set parameter %1").arg(ParameterIds::TapActionType));
    ASSERT_TRUE(m_node->GetUrlParameter()->IsVisible());

    // Visibility is not an undo step of its own: undoing the type edit alone must bring the hidden
    // state back.
    UndoStack().undo();
    EXPECT_EQ(m_node->GetActionTypeParameter()->GetValue(), TapActionNone);
    EXPECT_EQ(Visible(), std::vector<bool>(5, false));

    UndoStack().redo();
    EXPECT_EQ(Visible(), (std::vector<bool>{false, true, true, false, false}));
    // One notification each for the edit, the undo and the redo.
    EXPECT_EQ(m_node->changedIds, std::vector<int>(3, ParameterIds::TapActionType));
}

// Switches between Link and Load Image and back, so that the url and the material are each hidden
// once after being set.
TEST_F(TapActionNodeTest, HiddenParametersKeepTheirValues)
{
    IEnumParameter* type = m_node->GetActionTypeParameter();
    type->SetValue(TapActionLink);
    m_node->GetUrlParameter()->SetValue(QStringLiteral("https://example.com/"));
    type->SetValue(TapActionLoadImage);
    m_node->GetMaterialParameter()->SetValue(1);
    type->SetValue(TapActionLink);

    EXPECT_EQ(m_node->GetUrlParameter()->GetValue(), QStringLiteral("https://example.com/"));
    EXPECT_TRUE(m_node->GetUrlParameter()->IsVisible());
    type->SetValue(TapActionLoadImage);
    EXPECT_EQ(m_node->GetMaterialParameter()->GetValue(), 1);
}

TEST_F(TapActionNodeTest, AFlagSetToTheValueItHasEmitsNothing)
{
    m_node->GetActionTypeParameter()->SetValue(TapActionLink);
    // The spies start after the switch to Link, so the signals of that switch are not counted.
    QSignalSpy url(m_node->GetUrlParameter(), &IParameter::changed);
    QSignalSpy snapshot(m_node->GetSnapshotParameter(), &IParameter::changed);
    QSignalSpy type(m_node->GetActionTypeParameter(), &IParameter::changed);

    // The type is still Link, so recomputing the flags must emit nothing; the single url signal
    // counted below comes from the text edit.
    m_node->UpdateActionParameterVisibility();
    m_node->GetUrlParameter()->SetValue(QStringLiteral("https://example.com/"));
    EXPECT_EQ(url.count(), 1);
    EXPECT_EQ(snapshot.count(), 0);
    EXPECT_EQ(type.count(), 0);

    // Now two flags really flip: the url is hidden, taking its count from 1 to 2, and the snapshot
    // is shown, taking its count from 0 to 1.
    m_node->GetActionTypeParameter()->SetValue(TapActionSnapshot);
    EXPECT_EQ(url.count(), 2);
    EXPECT_EQ(snapshot.count(), 1);
}

TEST_F(TapActionNodeTest, TheMaterialChoiceKeepsTheMaterialsGuidThroughAnUndoableEdit)
{
    IMaterialManager* materials = m_scene.GetMaterialManager();
    // The guid is reachable only through the implementation class, hence the cast.
    auto* material = static_cast<MaterialEnumParamImpl*>(m_node->GetMaterialParameter());
    ASSERT_GE(materials->GetMaterialCount(), 1u);
    // One entry more than there are materials, because index 0 means none: item 1 is material 0.
    EXPECT_EQ(material->GetCount(), int(materials->GetMaterialCount()) + 1);
    EXPECT_EQ(material->GetItemText(1), materials->GetMaterial(0)->GetName());
    EXPECT_EQ(material->GetItemText(0), QString());

    material->SetValue(1);
    EXPECT_EQ(material->GetMaterialGuid(), materials->GetMaterial(0)->GetGuid());
    EXPECT_EQ(material->GetValue(), 1);
    EXPECT_EQ(UndoStack().undoText(), QStringLiteral("Set parameter %1").arg(ParameterIds::TapActionMaterial));

    // Undo must clear the guid as well as the index.
    UndoStack().undo();
    EXPECT_EQ(material->GetMaterialGuid(), QString());
    EXPECT_EQ(material->GetValue(), 0);

    // An index past the materials chooses none rather than the last one.
    material->SetValueNoUndo(1);
    material->SetValueNoUndo(99);
    EXPECT_EQ(material->GetMaterialGuid(), QString());
    EXPECT_EQ(material->GetValue(), 0);
}

TEST_F(TapActionNodeTest, StoredChoicesAreRestoredAsTextWithoutUndo)
{
    auto* material = static_cast<MaterialEnumParamImpl*>(m_node->GetMaterialParameter());
    auto* snapshot = static_cast<SnapshotEnumParamImpl*>(m_node->GetSnapshotParameter());
    QSignalSpy materialChanges(material, &IParameter::changed);
    QSignalSpy snapshotChanges(snapshot, &IParameter::changed);
    const QString guid = m_scene.GetMaterialManager()->GetMaterial(0)->GetGuid();

    // The second pass repeats the same texts to show that only a real change emits.
    for (int pass = 0; pass < 2; ++pass) {
        material->SetMaterialGuid(guid);
        snapshot->SetSnapshotId(QStringLiteral("0000abcd"));
    }

    EXPECT_EQ(material->GetMaterialGuid(), guid);
    EXPECT_EQ(material->GetValue(), 1);
    // No snapshot with this id is created here; the id must be kept as text all the same.
    EXPECT_EQ(snapshot->GetSnapshotId(), QStringLiteral("0000abcd"));
    // The same text a second time changes nothing.
    EXPECT_EQ(materialChanges.count(), 1);
    EXPECT_EQ(snapshotChanges.count(), 1);
    EXPECT_EQ(UndoStack().count(), 0);
}
