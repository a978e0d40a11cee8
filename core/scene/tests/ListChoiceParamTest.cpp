/*
 * Checks, through one table, what the choice parameters over materials, animations, snapshots,
 * callout styles and fonts do when their chosen item is chosen again. Each row builds a parameter
 * owned by m_owner, chooses an item once, then repeats that choice once without undo and twice
 * with undo. The effects are read from the parameter's changed() signal, the ids m_owner recorded
 * and its undo stack. The rows share m_owner, so each one clears the stack at its end and counts
 * ids as a difference.
 */
#include "materials/MaterialEnumParamImpl.h"
#include "scene/callouts/CalloutStyleEnumParamImpl.h"
#include "scene/callouts/CalloutStyleManager.h"
#include "scene/callouts/FontEnumParamImpl.h"
#include "scene/Scene.h"
#include "scene/snapshots/SnapshotEnumParamImpl.h"
#include "scene/snapshots/SnapshotManager.h"
#include "scene/animation/AnimationEnumParamImpl.h"
#include "scene/animation/AnimationManager.h"

#include "RecordingOwner.h"
#include "TestDocument.h"

#include "IMaterialManager.h"

#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using ChoiceParameter = ParameterImplBase<IEnumParameter>;

// The list choices differ only in what choosing the chosen item again does: some lists count it as an edit
// (a command that merges into a preceding choice, a changed() without undo), the others ignore it.
class ListChoiceParamTest : public ::testing::Test
{
protected:
    ListChoiceParamTest() : m_scene(m_document.GetSceneImpl()), m_owner(&m_document) {}

    // A choice over the list, owned by m_owner.
    template <typename TChoice, typename TList>
    std::unique_ptr<ChoiceParameter> Make(TList* list, int id)
    {
        return std::make_unique<TChoice>(list, id, &m_owner);
    }

    // Declared first because m_scene is taken from it and m_owner gets its address; members are
    // built in this order and destroyed in reverse.
    TestDocument m_document;
    Scene& m_scene;
    RecordingOwner m_owner;
};

} // namespace

TEST_F(ListChoiceParamTest, ChoosingTheChosenItemAgainCountsOnlyWhereTheListSaysSo)
{
    struct sRow
    {
        const char* name;
        std::function<std::unique_ptr<ChoiceParameter>()> make; // over a list of at least one item
        int chosen;
        bool repeatCounts;
    };
    AnimationManager* animations = &m_scene.GetAnimationManagerImpl();
    SnapshotManager* snapshots = &m_scene.GetSnapshotManagerImpl();
    CalloutStyleManager* styles = &m_scene.GetCalloutStyleManagerImpl();
    IMaterialManager* materials = m_scene.GetMaterialManager();
    // Each of the four lists gets an item before its parameter is made, so that index 1 can be
    // chosen; the font row takes no list and chooses index 0.
    materials->CreateMaterial(QStringLiteral("Listed"));
    animations->AddAnimation();
    snapshots->AddSnapshotFromState(QVariantMap());
    styles->AddStyle();
    m_scene.GetUndoStack()->clear();
    const sRow rows[] = {
        {"material", [&] { return Make<MaterialEnumParamImpl>(materials, 129); }, 1, false},
        {"animation", [&] { return Make<AnimationEnumParamImpl>(animations, 200); }, 1, false},
        {"snapshot", [&] { return Make<SnapshotEnumParamImpl>(snapshots, 107); }, 1, true},
        {"callout style", [&] { return Make<CalloutStyleEnumParamImpl>(styles, 122); }, 1, true},
        {"font", [&] { return std::make_unique<FontEnumParamImpl>(133, &m_owner); }, 0, true},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<ChoiceParameter> choice = row.make();
        choice->SetValueNoUndo(row.chosen);
        ASSERT_EQ(choice->GetValue(), row.chosen);
        // Connected after the first choice, so the spy counts the repeats alone.
        QSignalSpy changed(choice.get(), &IParameter::changed);

        choice->SetValueNoUndo(row.chosen);
        EXPECT_EQ(changed.count(), row.repeatCounts ? 1 : 0);

        // The recorded ids pile up over the rows, hence the difference from here.
        const size_t ownerCalls = m_owner.ChangedIds().size();
        choice->SetValue(row.chosen);
        choice->SetValue(row.chosen);
        EXPECT_EQ(m_owner.Stack().count(), row.repeatCounts ? 1 : 0) << "the second command merges";
        EXPECT_EQ(m_owner.ChangedIds().size() - ownerCalls, row.repeatCounts ? 2u : 0u);
        // One signal from SetValueNoUndo and two from SetValue make 3: merging the commands does
        // not merge their signals.
        EXPECT_EQ(changed.count(), row.repeatCounts ? 3 : 0);
        EXPECT_EQ(choice->GetValue(), row.chosen);
        // The merged command goes back to a value that was already the chosen one. Where repeats
        // are ignored the stack is empty and undo does nothing.
        m_owner.Stack().undo();
        EXPECT_EQ(choice->GetValue(), row.chosen);
        m_owner.Stack().clear();
    }
}
