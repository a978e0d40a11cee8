/*
 * Saves scenes with callout nodes and checks what comes back, once through a scene file and once
 * through the clipboard form. The first test sets telling values on a text callout and a picture
 * callout, loads the file into a second instance, compares value by value and then saves that
 * instance again to compare the bytes. The second pastes a callout into a document that lacks its
 * style and checks the fallback. Values are set with SetValueNoUndo, after which the tests call
 * OnParameterChanged by hand on the source callouts.
 */
#include "SceneFileFixture.h"

#include "GlmPrinters.h"
#include "QtPrinters.h"
#include "TestDocument.h"

#include "app/scenefile/VelmoraSceneSaver.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/callouts/CalloutStyleEnumParamImpl.h"
#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/CalloutStyleManager.h"

#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IIntegerParameter.h"
#include "IStringParameter.h"
#include "ITexture.h"
#include "IVec2Parameter.h"
#include "ParameterIds.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The raw pointer is taken before the move, since style is empty afterwards. Passing the current
// count as the index puts the new style behind those already there. The caller gets a borrowed
// pointer and must not delete it.
CalloutStyleImpl* AppendCalloutStyle(Scene& scene, const QString& name)
{
    CalloutStyleManager& styles = scene.GetCalloutStyleManagerImpl();
    auto style = std::make_unique<CalloutStyleImpl>(&scene, name);
    CalloutStyleImpl* added = style.get();
    styles.InsertStyle(std::move(style), styles.GetStyleCount());
    return added;
}

// The parent has to accept a callout child, because the cast result is dereferenced at once.
CalloutNode* AddCallout(Node& parent, const QString& name, int type)
{
    auto* callout = qobject_cast<CalloutNode*>(parent.CreateChildNode(name, SceneElementCalloutNode, true));
    callout->GetCalloutTypeParameter()->SetValueNoUndo(type);
    return callout;
}

// The cast gives access to the style's GUID through SetStyleId and GetStyleId, while the plain
// parameter's value is a number, as the paste test shows by comparing it with 0.
CalloutStyleEnumParamImpl& StyleChoice(CalloutNode& callout)
{
    return *static_cast<CalloutStyleEnumParamImpl*>(callout.GetStyleParameter());
}

} // namespace

TEST_F(SceneFileTest, CalloutsKeepTheirValuesAndLoadWithTheirLabelsPainted)
{
    Scene& source = m_pInstance->GetSceneImpl();
    const QString styleId = AppendCalloutStyle(source, "Notes")->GetGuid();
    CalloutNode* text = AddCallout(source.GetRoot(), "Text", CalloutTypeText);
    text->GetTextParameter()->SetValueNoUndo("First line\nsecond line");
    StyleChoice(*text).SetStyleId(styleId);
    // This and the other fractions used here (1.75, 75.5) have exact binary forms, so the checks
    // after loading can use plain equality.
    text->GetOffsetParameter()->SetValueNoUndo(glm::vec2(12.5f, -40.25f));
    // The cast picks the callout's own scale, as Node has a GetScaleParameter too.
    static_cast<ICalloutNode*>(text)->GetScaleParameter()->SetValueNoUndo(1.75f);
    text->GetVisibilityAngleParameter()->SetValueNoUndo(75.5f);
    text->GetVisibilityDistanceParameter()->SetValueNoUndo(250.0f);
    text->GetRenderingPriorityParameter()->SetValueNoUndo(7);
    text->GetActionTypeParameter()->SetValueNoUndo(TapActionLink);
    text->GetUrlParameter()->SetValueNoUndo("https://example.com/a");
    text->GetLinkTargetParameter()->SetValueNoUndo("_blank");
    // Neither is stored.
    text->GetAnchorParameter()->SetValueNoUndo(glm::vec2(1.0f, -1.0f));
    // This and the anchor differ from what the copy is expected to show, true and (0, 0), so a
    // file that did carry them would fail the test.
    text->GetFixedSizeParameter()->SetValueNoUndo(false);
    text->OnParameterChanged(ParameterIds::CalloutType);

    CalloutNode* picture = AddCallout(source.GetRoot(), "Picture", CalloutTypeImage);
    QImage pin(6, 4, QImage::Format_RGB32);
    pin.fill(Qt::red);
    // The picture has to be on disk before the texture names it. Its 6 by 4 pixels return as the
    // content size expected of the copy.
    ASSERT_TRUE(pin.save(Path("pin.png")));
    picture->GetImageParameter()->SetValueNoUndo(glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
    // Neighbouring arguments differ on purpose: 1 and 2, or 2.0 and 3.0, could not be exchanged
    // without failing the wrap and repeat checks below.
    picture->GetImageParameter()->GetTexture()->SetValues(true, Path("pin.png"), glm::vec4(0.0f, 0.0f, 1.0f, 1.0f), 1,
                                                          2, 0, glm::vec2(2.0f, 3.0f), glm::vec2(0.5f), 15.0f, false,
                                                          0.0f, 0.0f, 1.0f, false, 0, 0);
    picture->GetVisibilityAngleParameter()->SetValueNoUndo(30.0f);
    picture->OnParameterChanged(ParameterIds::CalloutType);

    const QByteArray first = SavedBytes(*m_pInstance, "callouts.mivoScene");
    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    ASSERT_TRUE(Load(*loaded, "callouts.mivoScene"));
    Node& root = loaded->GetSceneImpl().GetRoot();
    // The order matters as well as the names, since the copies are fetched by index 0 and 1.
    ASSERT_EQ(ChildNames(root), QStringList({"Text", "Picture"}));

    auto* textCopy = qobject_cast<CalloutNode*>(root.GetChildren()[0]);
    ASSERT_TRUE(textCopy);
    EXPECT_EQ(textCopy->GetCalloutTypeParameter()->GetValue(), CalloutTypeText);
    EXPECT_EQ(textCopy->GetTextParameter()->GetValue(), "First line\nsecond line");
    EXPECT_EQ(StyleChoice(*textCopy).GetStyleId(), styleId);
    ASSERT_TRUE(textCopy->GetCurrentStyle());
    EXPECT_EQ(textCopy->GetCurrentStyle()->GetGuid(), styleId) << "the style travels with the file";
    EXPECT_EQ(textCopy->GetOffsetParameter()->GetValue(), glm::vec2(12.5f, -40.25f));
    EXPECT_EQ(static_cast<ICalloutNode*>(textCopy)->GetScaleParameter()->GetValue(), 1.75f);
    EXPECT_EQ(textCopy->GetVisibilityAngleParameter()->GetValue(), 75.5f);
    EXPECT_EQ(textCopy->GetVisibilityDistanceParameter()->GetValue(), 250.0f);
    EXPECT_EQ(textCopy->GetRenderingPriorityParameter()->GetValue(), 7);
    EXPECT_EQ(textCopy->GetActionTypeParameter()->GetValue(), TapActionLink);
    EXPECT_EQ(textCopy->GetUrlParameter()->GetValue(), "https://example.com/a");
    EXPECT_EQ(textCopy->GetLinkTargetParameter()->GetValue(), "_blank");
    EXPECT_TRUE(textCopy->GetUrlParameter()->IsVisible()) << "the parameters follow the read type";
    EXPECT_TRUE(textCopy->GetTextParameter()->IsVisible());
    // Lost by design: the file has no room for them.
    EXPECT_EQ(textCopy->GetAnchorParameter()->GetValue(), glm::vec2(0.0f));
    EXPECT_TRUE(textCopy->GetFixedSizeParameter()->GetValue());
    EXPECT_TRUE(textCopy->GetLabelTexture().GetWorkingImage()) << "the label is painted while loading";
    // The source label serves as the expected value, which is why the source node was told of its
    // changes before the save.
    EXPECT_EQ(textCopy->GetLabelSize(), text->GetLabelSize());

    auto* pictureCopy = qobject_cast<CalloutNode*>(root.GetChildren()[1]);
    ASSERT_TRUE(pictureCopy);
    EXPECT_EQ(pictureCopy->GetCalloutTypeParameter()->GetValue(), CalloutTypeImage);
    EXPECT_EQ(pictureCopy->GetImageParameter()->GetValue(), glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
    ITexture* texture = pictureCopy->GetImageParameter()->GetTexture();
    // Separators are converted so that the direction of the slashes does not decide the
    // comparison.
    EXPECT_EQ(QDir::toNativeSeparators(texture->GetFileNameParameter()->GetValue()), Path("pin.png"));
    EXPECT_EQ(texture->GetRepeatParameter()->GetValue(), glm::vec2(2.0f, 3.0f));
    EXPECT_EQ(texture->GetRotationParameter()->GetValue(), 15.0f);
    EXPECT_EQ(texture->GetWrapYParameter()->GetValue(), 2);
    EXPECT_EQ(pictureCopy->GetContentSize(), glm::vec2(6.0f, 4.0f));
    EXPECT_EQ(pictureCopy->GetVisibilityAngleParameter()->GetValue(), 30.0f);
    // The counterpart to the text callout, where the same parameter is visible.
    EXPECT_FALSE(pictureCopy->GetTextParameter()->IsVisible());

    // Comparing whole files also catches a stored value that changed on the way but has no check
    // of its own above.
    EXPECT_EQ(SavedBytes(*loaded, "again.mivoScene"), first);
}

TEST_F(SceneFileTest, APastedCalloutWhoseStyleIsUnknownThereShowsTheDefaultStyle)
{
    Scene& source = m_pInstance->GetSceneImpl();
    CalloutStyleImpl* large = AppendCalloutStyle(source, "Large");
    // A large font makes the label taller than one in the default style, which the last comparison
    // needs to tell the two apart.
    large->GetFontSizeParameter()->SetValueNoUndo(40.0f);
    CalloutNode* callout = AddCallout(source.GetRoot(), "Note", CalloutTypeText);
    StyleChoice(*callout).SetStyleId(large->GetGuid());
    callout->OnParameterChanged(ParameterIds::CalloutType);
    // Without this the fallback below would prove nothing, as the source might not have used the
    // style either.
    ASSERT_EQ(callout->GetCurrentStyle(), large);

    TestDocument target;
    Scene& scene = target.GetSceneImpl();
    ASSERT_EQ(Paste(scene, VelmoraSceneSaver().SaveNodes({callout})), "nothing thrown");
    auto* pasted = qobject_cast<CalloutNode*>(scene.GetRoot().GetChildren().back());
    ASSERT_TRUE(pasted);
    // The pasted node keeps the GUID it came with although no style here has it. The number reads
    // 0 and the current style is the default one.
    EXPECT_EQ(StyleChoice(*pasted).GetStyleId(), large->GetGuid());
    EXPECT_EQ(pasted->GetStyleParameter()->GetValue(), 0);
    EXPECT_EQ(pasted->GetCurrentStyle(), scene.GetCalloutStyleManagerImpl().GetDefaultStyle());
    EXPECT_TRUE(pasted->GetLabelTexture().GetWorkingImage());
    EXPECT_LT(pasted->GetLabelSize().y, callout->GetLabelSize().y);
}
