/*
 * Checks that a scene can be captured as a nested variant map and restored in chosen parts. The
 * usual path is to take a state, change the live scene, apply the state with a mask of parts, and
 * compare what came back with what had to stay. Two child nodes of the root serve as targets for
 * transforms and selection. Further cases feed in malformed values and push a state through the
 * undo stack along with a lightmap.
 */
#include "scene/MeshNode.h"
#include "scene/Scene.h"

#include "GlmPrinters.h"
#include "MeshTestScene.h"
#include "QtPrinters.h"
#include "TestDocument.h"

#include "IApplicationContext.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IImageManager.h"
#include "IScalarParameter.h"
#include "IVec3Parameter.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class SceneState : public ::testing::Test
{
protected:
    SceneState() : m_scene(m_document.GetSceneImpl())
    {
        m_pA = m_scene.GetRoot().CreateChildNode(QStringLiteral("a"), SceneElementNode, true);
        m_pB = m_scene.GetRoot().CreateChildNode(QStringLiteral("b"), SceneElementNode, true);
    }

    // The tests compare the returned pointers and never look at the pixels, so a tiny grey image
    // is enough.
    std::shared_ptr<IImage> Picture()
    {
        return TestApplicationContext()->GetImageManager()->CreateImage(4, 4, IImage::Gray, IImage::Byte);
    }

    TestDocument m_document;
    Scene& m_scene;
    INode* m_pA = nullptr;
    INode* m_pB = nullptr;
};

} // namespace

TEST_F(SceneState, TheStateHoldsEveryPartWithShownValuesAndTheSelectionInOrder)
{
    m_scene.GetEnvironmentBlurParameter()->SetValueNoUndo(40.0f);
    m_scene.GetBackgroundColor2Parameter()->SetValueNoUndo(glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
    m_scene.SetSelection({m_pA, m_pB}, SelectionReplace);

    const QVariantMap state = m_scene.GetSceneState(1);
    // QVariantMap keeps its keys sorted, so the expected list has to be alphabetical.
    EXPECT_EQ(state.keys(), (QStringList{"background", "camera", "environment", "geometries", "nodes", "selection"}));
    const QVariantMap environment = state.value("environment").toMap();
    EXPECT_EQ(environment.value("blur").toFloat(), 40.0f);
    for (const char* key :
         {"color", "image", "intensity", "size", "vertical-offset", "horizontal-rotation", "vertical-rotation"})
        EXPECT_TRUE(environment.contains(key)) << key;
    const QVariantMap background = state.value("background").toMap();
    EXPECT_EQ(background.value("mode").toInt(), BackgroundRadialGradient);
    // Three components for a four-component colour: the alpha is left out. The chosen fractions
    // are exact in binary, so comparing them exactly is sound.
    EXPECT_EQ(background.value("color2").toList(), (QVariantList{0.25f, 0.5f, 0.75f}));
    EXPECT_TRUE(background.contains("blur") && background.contains("color") && background.contains("image"));
    QStringList nodeIds{m_pA->GetId(), m_pB->GetId()};
    // Map keys come out sorted, while the ids of the two nodes may come in either order.
    nodeIds.sort();
    EXPECT_EQ(state.value("nodes").toMap().keys(), nodeIds) << "every node but the root";

    // Built by walking the live selection, because that set is ordered by pointer and not by the
    // order passed to SetSelection.
    QVariantList selection;
    for (ISceneElement* element : m_scene.GetSelection())
        selection << element->GetId();
    EXPECT_EQ(state.value("selection").toList(), selection);
}

TEST_F(SceneState, ApplyingRestoresOnlyTheChosenParts)
{
    m_scene.SetSelection({m_pA}, SelectionReplace);
    // Captured before the changes below, so it holds the default values and a selection of just
    // the first node.
    const QVariantMap state = m_scene.GetSceneState(1);

    m_scene.GetEnvironmentIntensityParameter()->SetValueNoUndo(300.0f);
    m_scene.GetBackgroundModeParameter()->SetValueNoUndo(BackgroundSpherical);
    m_scene.GetBackgroundColor2Parameter()->SetValueNoUndo(glm::vec4(1.0f, 0.0f, 0.0f, 0.5f));
    m_scene.GetCamera()->GetDistanceParameter()->SetValueNoUndo(77.0f);
    m_pA->GetPositionParameter()->SetValueNoUndo(glm::vec3(5.0f));
    m_scene.SetSelection({m_pB}, SelectionReplace);

    // The mask names two parts. Camera distance, node position and selection were changed as well,
    // and must keep their new values.
    m_scene.SetSceneState(state, SceneStateEnvironment | SceneStateBackground);
    EXPECT_EQ(m_scene.GetEnvironmentIntensityParameter()->GetValue(), 100.0f);
    EXPECT_EQ(m_scene.GetBackgroundModeParameter()->GetValue(), BackgroundRadialGradient);
    // The colour is back at 0.5 in each channel, but the alpha of 0.5 is the one set a moment ago,
    // not the 1 it had when the state was taken.
    EXPECT_EQ(m_scene.GetBackgroundColor2Parameter()->GetValue(), glm::vec4(0.5f, 0.5f, 0.5f, 0.5f))
        << "the alpha is not part of the state";
    // The blur had to be disabled again for the radial gradient, as the spherical mode set above
    // enables it.
    EXPECT_FALSE(m_scene.GetBackgroundBlurParameter()->IsEnabled()) << "the mode's enable rules ran";
    EXPECT_EQ(m_scene.GetCamera()->GetDistanceParameter()->GetValue(), 77.0f);
    EXPECT_EQ(m_pA->GetPositionParameter()->GetValue(), glm::vec3(5.0f));
    EXPECT_EQ(m_scene.GetSelection(), std::set<ISceneElement*>{m_pB});

    // A state without the part that the mask asks for leaves the current selection alone instead
    // of emptying it.
    QVariantMap withoutSelection = state;
    withoutSelection.remove("selection");
    m_scene.SetSceneState(withoutSelection, SceneStateSelection);
    EXPECT_EQ(m_scene.GetSelection(), std::set<ISceneElement*>{m_pB});
}

TEST_F(SceneState, WithTheSelectionOnlyTheListedElementsTakeTheirTransforms)
{
    m_scene.SetSelection({m_pA}, SelectionReplace);
    const QVariantMap state = m_scene.GetSceneState(1);
    m_pA->GetPositionParameter()->SetValueNoUndo(glm::vec3(1.0f));
    m_pB->GetPositionParameter()->SetValueNoUndo(glm::vec3(2.0f));
    m_scene.SetSelection({}, SelectionReplace);

    // The state lists only the first node as selected, so that one returns to 0 and the second
    // stays at 2, although its transform is in the state too.
    m_scene.SetSceneState(state, SceneStateSelection | SceneStateTransforms);
    EXPECT_EQ(m_scene.GetSelection(), std::set<ISceneElement*>{m_pA});
    EXPECT_EQ(m_pA->GetPositionParameter()->GetValue(), glm::vec3(0.0f));
    EXPECT_EQ(m_pB->GetPositionParameter()->GetValue(), glm::vec3(2.0f));

    // Without the selection flag the list no longer limits the transforms, and the second node
    // returns to 0 as well.
    m_scene.SetSceneState(state, SceneStateTransforms);
    EXPECT_EQ(m_pB->GetPositionParameter()->GetValue(), glm::vec3(0.0f));
}

TEST_F(SceneState, BrokenValuesKeepTheCurrentOnes)
{
    // Each entry is wrong in its own way: a word for a number, an infinite size, a mode out of
    // range, a colour with two components, a list for a number, and a number in place of the whole
    // camera map.
    QVariantMap environment{{"intensity", "loud"}, {"size", std::numeric_limits<double>::infinity()}};
    QVariantMap background{{"mode", 99}, {"color2", QVariantList{1, 2}}, {"blur", QVariantList{}}};
    m_scene.SetSceneState({{"environment", environment}, {"background", background}, {"camera", 5}},
                          SceneStateEnvironment | SceneStateBackground | SceneStateCamera);
    EXPECT_EQ(m_scene.GetEnvironmentIntensityParameter()->GetValue(), 100.0f);
    EXPECT_EQ(m_scene.GetEnvironmentSizeParameter()->GetValue(), 100.0f);
    // Asks only for a mode within the valid range, not for a particular one.
    EXPECT_LT(m_scene.GetBackgroundModeParameter()->GetValue(), m_scene.GetBackgroundModeParameter()->GetCount());
    EXPECT_EQ(m_scene.GetBackgroundColor2Parameter()->GetValue(), glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(m_scene.GetBackgroundBlurParameter()->GetValue(), 0.0f);
}

TEST_F(SceneState, PushingAStateIsOneStepThatKeepsABakedLightmapWhenItHasNone)
{
    const QVariantMap before = m_scene.GetSceneState(1);
    QVariantMap after = before;
    QVariantMap environment = after.value("environment").toMap();
    // toMap returned a copy, so the edited map has to be put back into the state afterwards.
    environment.insert("intensity", 250.0f);
    after.insert("environment", environment);
    QSignalSpy lightmapChanged(&m_scene, &Scene::lightmapChanged);

    // No lightmap of its own: the scene's stays both ways.
    const std::shared_ptr<IImage> baked = Picture();
    m_scene.SetLightmap(baked);
    // The null image says that the pushed state brings no lightmap.
    m_scene.PushSceneState(after, SceneStateEnvironment, nullptr);
    EXPECT_EQ(m_scene.GetEnvironmentIntensityParameter()->GetValue(), 250.0f);
    // The push adds a single undo step, so one undo returns the intensity from 250 to 100.
    EXPECT_EQ(m_scene.GetUndoStack()->count(), 1);
    m_scene.GetUndoStack()->undo();
    EXPECT_EQ(m_scene.GetEnvironmentIntensityParameter()->GetValue(), 100.0f);
    EXPECT_EQ(m_scene.GetBakedLightmap(), baked);
    // SetLightmap accounts for the one emission, so neither the push nor its undo may announce a
    // change.
    EXPECT_EQ(lightmapChanged.count(), 1);

    // With one, and none before: undo leaves the applied one.
    TestDocument other;
    // A second document gives a scene with no lightmap and an undo stack of its own.
    Scene& fresh = other.GetSceneImpl();
    const std::shared_ptr<IImage> applied = Picture();
    fresh.PushSceneState(fresh.GetSceneState(1), SceneStateEnvironment, applied);
    EXPECT_EQ(fresh.GetBakedLightmap(), applied);
    fresh.GetUndoStack()->undo();
    EXPECT_EQ(fresh.GetBakedLightmap(), applied);
    fresh.GetUndoStack()->redo();
    EXPECT_EQ(fresh.GetBakedLightmap(), applied);
}
