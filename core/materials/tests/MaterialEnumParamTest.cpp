/*
 * Checks MaterialEnumParamImpl, a choice whose options are "none" followed by the materials of a
 * document. The choice is stored as a material guid, and its index is worked out from the current
 * list, so removals, edits and undo of materials show up in the value. Two undo stacks are in
 * play: choices go onto the owner's stack and material edits onto the document's. The last two
 * tests cover a choice made on another thread and one that outlives its document.
 */
#include "materials/MaterialEnumParamImpl.h"

#include "materials/MaterialManager.h"

#include "RecordingOwner.h"
#include "TestDocument.h"

#include "IColorParameter.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IStringParameter.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

constexpr int TapActionMaterialId = 129;

// The choice over a document's materials; its own edits go onto the owner's stack, the materials' onto the
// document's.
class MaterialEnumParamTest : public ::testing::Test
{
protected:
    // The members are initialised in the order of their declaration: Manager() needs the document,
    // and the choice is built before the two materials, so it has to learn of them from the
    // manager. Destruction runs the other way, so the choice goes before the owner and the
    // document.
    MaterialEnumParamTest()
        : m_owner(&m_document), m_choice(Manager(), TapActionMaterialId, &m_owner),
          m_first(Manager()->CreateMaterial(QStringLiteral("First"))),
          m_second(Manager()->CreateMaterial(QStringLiteral("Second")))
    {
    }

    IMaterialManager* Manager() { return m_document.GetSceneImpl().GetMaterialManager(); }
    QUndoStack& DocumentStack() { return *m_document.GetSceneImpl().GetUndoStack(); }

    TestDocument m_document;
    RecordingOwner m_owner;
    MaterialEnumParamImpl m_choice;
    IMaterial* m_first;
    IMaterial* m_second;
};

} // namespace

TEST_F(MaterialEnumParamTest, OptionsAreNoneThenTheListedMaterials)
{
    ASSERT_EQ(Manager()->GetMaterialCount(), 3u);
    // None plus Floor, First and Second. Option i is material i - 1, and an index outside the list
    // gives an empty text.
    EXPECT_EQ(m_choice.GetCount(), 4);
    EXPECT_EQ(m_choice.GetItemText(0), QString());
    EXPECT_EQ(m_choice.GetItemText(-1), QString());
    EXPECT_EQ(m_choice.GetItemText(1), QStringLiteral("Floor"));
    EXPECT_EQ(m_choice.GetItemText(3), QStringLiteral("Second"));
    EXPECT_TRUE(m_choice.IsEnabled());
    EXPECT_TRUE(m_choice.IsVisible());
}

TEST_F(MaterialEnumParamTest, OnlyIndicesOfListedMaterialsChooseOne)
{
    struct sRow
    {
        int index;
        QString guid;
    };
    // clang-format off
    const sRow rows[] = {
        {2, m_first->GetGuid()},
        {3, m_second->GetGuid()},
        {0, QString()},
        {-1, QString()},
        {4, QString()},
        {1000, QString()},
    };
    // clang-format on
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.index);
        // Starts each row from a real choice, so that falling back to none is a visible change.
        // Index 4 is the first one past the end, as the options run from 0 to 3. SetValueNoUndo
        // and SetValue must agree on the result.
        m_choice.SetMaterialGuid(m_first->GetGuid());
        m_choice.SetValueNoUndo(row.index);
        EXPECT_EQ(m_choice.GetMaterialGuid(), row.guid);

        m_choice.SetMaterialGuid(m_first->GetGuid());
        m_choice.SetValue(row.index);
        EXPECT_EQ(m_choice.GetMaterialGuid(), row.guid);
    }
}

TEST_F(MaterialEnumParamTest, ChoicesMergeIntoOneUndoStepThatTellsTheOwner)
{
    QSignalSpy changed(&m_choice, &IParameter::changed);
    m_choice.SetValue(2);
    m_choice.SetValue(3);
    // Merging affects the undo stack alone: the signal and the owner still report both edits.
    ASSERT_EQ(m_owner.Stack().count(), 1);
    EXPECT_EQ(m_owner.Stack().undoText(), QStringLiteral("Set parameter %1").arg(TapActionMaterialId));
    EXPECT_EQ(m_choice.GetValue(), 3);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(m_owner.ChangedIds(), (std::vector<int>{TapActionMaterialId, TapActionMaterialId}));

    m_owner.Stack().undo();
    // Undo goes back to the state before the first of the merged choices, which is none and not
    // option 2.
    EXPECT_EQ(m_choice.GetValue(), 0);
    EXPECT_EQ(m_choice.GetMaterialGuid(), QString());
    m_owner.Stack().redo();
    EXPECT_EQ(m_choice.GetMaterialGuid(), m_second->GetGuid());
}

TEST_F(MaterialEnumParamTest, ARemovedMaterialKeepsItsGuidAndShowsAgainAfterUndo)
{
    m_choice.SetValueNoUndo(2);
    // Copied before the removal, so that the test does not use m_first afterwards.
    const QString guid = m_first->GetGuid();
    QSignalSpy changed(&m_choice, &IParameter::changed);

    Manager()->RemoveMaterials({m_first});
    // The guid is no longer in the list, so the value reads as none while the guid itself is kept.
    // That is what lets the undo below restore option 2 without a new choice.
    EXPECT_EQ(m_choice.GetValue(), 0);
    EXPECT_EQ(m_choice.GetMaterialGuid(), guid);
    EXPECT_GE(changed.count(), 1) << "the options changed";

    DocumentStack().undo();
    EXPECT_EQ(m_choice.GetValue(), 2);
    EXPECT_EQ(m_choice.GetMaterialGuid(), guid);
}

TEST_F(MaterialEnumParamTest, TheChoiceFollowsTheMaterialThroughAnEditAndItsUndo)
{
    m_choice.SetValueNoUndo(3);
    const QString before = m_second->GetGuid();

    m_second->GetLayer(0)->GetDiffuseColorParameter()->SetValue(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    // Editing a material gives it a new guid. Without following that change the choice would hold
    // the old one and fall back to none.
    ASSERT_NE(m_second->GetGuid(), before);
    EXPECT_EQ(m_choice.GetMaterialGuid(), m_second->GetGuid());
    EXPECT_EQ(m_choice.GetValue(), 3);

    DocumentStack().undo();
    // Undoing the edit brings the former guid back, and the choice has to follow in this direction
    // too.
    ASSERT_EQ(m_second->GetGuid(), before);
    EXPECT_EQ(m_choice.GetMaterialGuid(), before);
    EXPECT_EQ(m_choice.GetValue(), 3);

    DocumentStack().redo();
    EXPECT_EQ(m_choice.GetValue(), 3);
    // Another material's edit leaves the choice alone.
    m_first->GetLayer(0)->GetDiffuseColorParameter()->SetValue(glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(m_choice.GetMaterialGuid(), m_second->GetGuid());
}

TEST_F(MaterialEnumParamTest, RenamingAMaterialChangesTheOptionsButOtherEditsDoNot)
{
    QSignalSpy changed(&m_choice, &IParameter::changed);
    m_first->GetLayer(0)->GetDiffuseColorParameter()->SetValue(glm::vec4(0.5f));
    // The colour edit alters no option text and no position in the list, so nothing is signalled.
    EXPECT_EQ(changed.count(), 0);

    m_first->GetNameParameter()->SetValue(QStringLiteral("Renamed"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m_choice.GetItemText(2), QStringLiteral("Renamed"));

    Manager()->CreateMaterial(QStringLiteral("Third"));
    EXPECT_EQ(changed.count(), 2);
    // None, Floor, Renamed, Second and Third.
    EXPECT_EQ(m_choice.GetCount(), 5);
}

TEST_F(MaterialEnumParamTest, AChoiceMadeOnAnotherThreadLivesOnTheApplicationsThread)
{
    std::unique_ptr<MaterialEnumParamImpl> made;
    std::thread worker([&] {
        // A QObject belongs to the thread that creates it. Left there, it would get the manager's
        // signals queued for a thread that has ended, and they would not arrive.
        made = std::make_unique<MaterialEnumParamImpl>(Manager(), TapActionMaterialId, &m_owner);
    });
    // Joining first makes it safe to read the pointer written by the worker.
    worker.join();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->thread(), QCoreApplication::instance()->thread());

    // Done before the spy exists, so the count below covers the list change alone.
    made->SetValueNoUndo(2);
    QSignalSpy changed(made.get(), &IParameter::changed);
    Manager()->CreateMaterial(QStringLiteral("Third"));
    EXPECT_EQ(changed.count(), 1) << "list changes arrive at once on this thread";
}

// Works without the fixture, because there the document outlives the choice.
TEST(MaterialEnumParam, AChoiceOutlivingItsDocumentOffersOnlyNone)
{
    auto document = std::make_unique<TestDocument>();
    RecordingOwner owner;
    MaterialEnumParamImpl choice(document->GetSceneImpl().GetMaterialManager(), TapActionMaterialId, &owner);
    choice.SetValueNoUndo(1);
    // Proves that a material was chosen, so the empty guid at the end is a real change.
    ASSERT_FALSE(choice.GetMaterialGuid().isEmpty());

    document.reset();
    EXPECT_EQ(choice.GetCount(), 1);
    EXPECT_EQ(choice.GetValue(), 0);
    EXPECT_EQ(choice.GetItemText(1), QString());
    // Index 1 was valid while the document lived. Now it is out of range and chooses none, without
    // reaching for the destroyed manager.
    choice.SetValueNoUndo(1);
    EXPECT_EQ(choice.GetMaterialGuid(), QString());
}
