/*
 * Pins down how a callout style keeps its values, switches and id, how it travels through JSON,
 * and how the style and font choices refer to it. Most tests build a style directly on the scene
 * of a fresh document, edit it through its parameters, and then read back flags, enabled states,
 * signals or undo steps. The style choice test goes through the manager instead, because it
 * depends on the list order. Edits made with SetValue are expected on an undo stack, while
 * SetValueNoUndo and SetFlags bypass it. Enabled states follow the switches only after a switch
 * edit, a JSON read or UpdateEnabledParameters.
 */
#include "scene/Scene.h"
#include "scene/callouts/CalloutStyleEnumParamImpl.h"
#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/CalloutStyleManager.h"

#include "GlmPrinters.h"
#include "QtPrinters.h"
#include "RecordingOwner.h"
#include "TestDocument.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"
#include "IVec2Parameter.h"
#include "ParameterIds.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace {

// Every parameter of the style by its id.
std::map<int, IParameter*> ParametersById(CalloutStyleImpl& style)
{
    namespace Ids = ParameterIds;
    // DisabledIds sees nothing but what is listed here, so a parameter left out would escape each
    // enabled-state check below. The switch test also looks up its switches in this map with at(),
    // which throws for an id that is missing.
    return {{Ids::CalloutStyleName, style.GetNameParameter()},
            {Ids::CalloutStyleTextColor, style.GetTextColorParameter()},
            {Ids::CalloutStyleTextAlignment, style.GetTextAlignmentParameter()},
            {Ids::CalloutStyleFont, style.GetFontParameter()},
            {Ids::CalloutStyleFontSize, style.GetFontSizeParameter()},
            {Ids::CalloutStyleFontBold, style.GetFontBoldParameter()},
            {Ids::CalloutStyleFontItalic, style.GetFontItalicParameter()},
            {Ids::CalloutStylePadding, style.GetPaddingParameter()},
            {Ids::CalloutStyleShadowEnabled, style.GetShadowEnabledParameter()},
            {Ids::CalloutStyleShadowColor, style.GetShadowColorParameter()},
            {Ids::CalloutStyleShadowOffset, style.GetShadowOffsetParameter()},
            {Ids::CalloutStyleShadowBlurRadius, style.GetShadowBlurRadiusParameter()},
            {Ids::CalloutStyleShadowOutlineRadius, style.GetShadowOutlineRadiusParameter()},
            {Ids::CalloutStyleBackgroundEnabled, style.GetBackgroundEnabledParameter()},
            {Ids::CalloutStyleBackgroundOpacity, style.GetBackgroundOpacityParameter()},
            {Ids::CalloutStyleBackgroundColor, style.GetBackgroundColorParameter()},
            {Ids::CalloutStyleBorderRadius, style.GetBorderRadiusParameter()},
            {Ids::CalloutStyleBorderEnabled, style.GetBorderEnabledParameter()},
            {Ids::CalloutStyleLeaderLineEnabled, style.GetLeaderLineEnabledParameter()},
            {Ids::CalloutStyleLineWidth, style.GetLineWidthParameter()},
            {Ids::CalloutStyleLineColor, style.GetLineColorParameter()}};
}

// Collects the ids whose parameter reports itself disabled. An empty set therefore means that the
// whole style can be edited.
std::set<int> DisabledIds(CalloutStyleImpl& style)
{
    std::set<int> disabled;
    for (const auto& [id, parameter] : ParametersById(style)) {
        if (!parameter->IsEnabled())
            disabled.insert(id);
    }
    return disabled;
}

// Parses the style's own output, so that two styles can be compared by value whatever the text
// looks like. Output that does not parse would give an empty object.
QJsonObject JsonObject(CalloutStyleImpl& style)
{
    return QJsonDocument::fromJson(style.ToJson()).object();
}

// Gives each test its own document, and with it a scene, a style manager and an undo stack that
// carry nothing over from other tests.
class CalloutStyleTest : public ::testing::Test
{
protected:
    Scene& GetScene() { return m_document.GetSceneImpl(); }
    CalloutStyleManager& Manager() { return GetScene().GetCalloutStyleManagerImpl(); }
    QUndoStack& UndoStack() { return *GetScene().GetUndoStack(); }
    // The caller owns the returned style. It is built for the scene, but the helper does not put
    // it in the manager's list.
    std::unique_ptr<CalloutStyleImpl> FromJson(const QByteArray& json)
    {
        return CalloutStyleImpl::FromJson(&GetScene(), json);
    }

    TestDocument m_document;
};

} // namespace

TEST_F(CalloutStyleTest, ANewStyleHasItsDefaultsEverythingEnabledAndAFreshId)
{
    CalloutStyleImpl style(&GetScene(), "Plate");
    EXPECT_EQ(style.GetNameParameter()->GetValue(), "Plate");
    // 39 is 32 + 4 + 2 + 1: shadow, background, border and leader line are on, while bold and
    // italic, which make up the remaining 24, are off.
    EXPECT_EQ(style.GetFlags(), 39u);
    EXPECT_EQ(style.GetBackgroundOpacityParameter()->GetValue(), 30.0f);
    // The parameter shows a percentage but holds a fraction, so 30 outside is 0.3 inside. The JSON
    // carries the fraction as well.
    EXPECT_FLOAT_EQ(static_cast<ScalarParameterImpl*>(style.GetBackgroundOpacityParameter())->GetInternalValue(), 0.3f);
    EXPECT_EQ(style.GetFontFamily(), "Arial");
    EXPECT_EQ(style.GetPaddingParameter()->GetValue(), glm::vec2(10.0f, 4.0f));
    EXPECT_TRUE(DisabledIds(style).empty());
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}$").match(style.GetGuid()).hasMatch()) << style.GetGuid().toStdString();
    // The temporary style has the same scene and name, so a differing id shows that neither of
    // them determines it.
    EXPECT_NE(CalloutStyleImpl(&GetScene(), "Plate").GetGuid(), style.GetGuid());
}

// Some parameters serve two switches and go disabled only when both are off. The border radius
// needs background or border, and the line width and colour need border or leader line. That is
// why turning off border and leader with the background still on leaves the radius enabled.
TEST_F(CalloutStyleTest, SwitchEditsEnableTheirDependentParametersAndAnnounceTheStyle)
{
    namespace Ids = ParameterIds;
    struct Row
    {
        const char* name;
        // Turned off in this order, one undoable edit each, starting from a new style that has
        // them on.
        std::vector<int> switchesOff;
        // The complete set expected after the last edit, so a parameter disabled by mistake fails
        // the row too.
        std::set<int> disabled;
    };
    const Row rows[] = {
        {"background",
         {Ids::CalloutStyleBackgroundEnabled},
         {Ids::CalloutStyleBackgroundColor, Ids::CalloutStyleBackgroundOpacity}},
        {"background and border",
         {Ids::CalloutStyleBackgroundEnabled, Ids::CalloutStyleBorderEnabled},
         {Ids::CalloutStyleBackgroundColor, Ids::CalloutStyleBackgroundOpacity, Ids::CalloutStyleBorderRadius}},
        {"background, border and leader",
         {Ids::CalloutStyleBackgroundEnabled, Ids::CalloutStyleBorderEnabled, Ids::CalloutStyleLeaderLineEnabled},
         {Ids::CalloutStyleBackgroundColor, Ids::CalloutStyleBackgroundOpacity, Ids::CalloutStyleBorderRadius,
          Ids::CalloutStyleLineWidth, Ids::CalloutStyleLineColor}},
        {"border and leader",
         {Ids::CalloutStyleBorderEnabled, Ids::CalloutStyleLeaderLineEnabled},
         {Ids::CalloutStyleLineWidth, Ids::CalloutStyleLineColor}},
        {"shadow",
         {Ids::CalloutStyleShadowEnabled},
         {Ids::CalloutStyleShadowColor, Ids::CalloutStyleShadowOffset, Ids::CalloutStyleShadowBlurRadius,
          Ids::CalloutStyleShadowOutlineRadius}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CalloutStyleImpl style(&GetScene(), "S");
        const std::map<int, IParameter*> parameters = ParametersById(style);
        // Created after the style, so that only the switch edits are counted. The signal comes
        // from the manager even though this test does not add the style to its list.
        QSignalSpy changed(&Manager(), &ICalloutStyleManager::stateChanged);
        for (int id : row.switchesOff)
            static_cast<IBooleanParameter*>(parameters.at(id))->SetValue(false);
        EXPECT_EQ(DisabledIds(style), row.disabled);
        // One announcement is due for each switch turned off. This is an ASSERT because last() on
        // the next line needs at least one recorded signal.
        ASSERT_EQ(changed.count(), int(row.switchesOff.size()));
        EXPECT_EQ(changed.last().at(0).value<ICalloutStyle*>(), &style);
        // Undoing the edits brings every parameter back.
        for (size_t step = 0; step < row.switchesOff.size(); ++step)
            UndoStack().undo();
        EXPECT_TRUE(DisabledIds(style).empty());
        // The stack belongs to the document and outlives this row's style, so the undone commands
        // are dropped before the style goes.
        UndoStack().clear();
    }
}

// SetFlags writes the switches and nothing more: no signal, no undo step and no change of enabled
// states. Code that calls it must follow up with UpdateEnabledParameters, or dependent parameters
// stay editable while their switch is off.
TEST_F(CalloutStyleTest, SetFlagsAloneLeavesTheEnabledStatesToItsCaller)
{
    CalloutStyleImpl style(&GetScene(), "S");
    QSignalSpy changed(&Manager(), &ICalloutStyleManager::stateChanged);
    style.SetFlags(CalloutStyleImpl::FlagBold | CalloutStyleImpl::FlagItalic);
    EXPECT_EQ(style.GetFlags(), 24u);
    EXPECT_TRUE(style.GetFontBoldParameter()->GetValue() && style.GetFontItalicParameter()->GetValue());
    EXPECT_TRUE(DisabledIds(style).empty());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(UndoStack().count(), 0);
    style.UpdateEnabledParameters();
    // With only bold and italic on, the nine are the background's colour and opacity, the border
    // radius, the line's width and colour, and the shadow's colour, offset, blur radius and
    // outline radius.
    EXPECT_EQ(DisabledIds(style).size(), 9u);
}

TEST_F(CalloutStyleTest, ToJsonOfANewStyleIsCompactWithSixteenSortedKeys)
{
    CalloutStyleImpl style(&GetScene(), "Plate");
    const QByteArray json = style.ToJson();
    EXPECT_FALSE(json.contains('\n'));
    EXPECT_FALSE(json.contains(": "));
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const QStringList keys = {"alignment",
                              "background-color",
                              "border-radius",
                              "flags",
                              "font",
                              "font-size",
                              "guid",
                              "line-color",
                              "line-width",
                              "name",
                              "padding",
                              "shadow-blur-radius",
                              "shadow-color",
                              "shadow-offset",
                              "shadow-outline-radius",
                              "text-color"};
    // QJsonObject returns its keys sorted whatever the text held, so this proves which keys exist
    // but not their order in the output.
    EXPECT_EQ(object.keys(), keys);
    // The keys come out in that order in the text itself.
    int previous = -1;
    // Each key must be found further along than the one before. A missing key gives -1, which can
    // never be greater than the previous position, so it fails as well.
    for (const QString& key : keys) {
        // The closing quote and colon are part of the search, so "font" does not match inside
        // "font-size". This relies on the compact form checked above, with no space around the
        // colon.
        const int found = json.indexOf("\"" + key.toUtf8() + "\":");
        EXPECT_GT(found, previous) << key.toStdString();
        previous = found;
    }
    // The fourth element is the background opacity as a fraction. It is compared with the float
    // 0.3 widened to double, which is not the same number as the double 0.3.
    EXPECT_EQ(object["background-color"].toArray(), (QJsonArray{0.0, 0.0, 0.0, double(0.3f)}));
    EXPECT_EQ(object["flags"].toInt(), 39);
    EXPECT_EQ(object["guid"].toString(), style.GetGuid());
    EXPECT_EQ(object["font"].toString(), "Arial");
    EXPECT_EQ(object["padding"].toArray(), (QJsonArray{10.0, 4.0}));
}

// Sets values such as a font size of 33.5 and a line width of 4.5, which differ from the 18 and 2
// that a missing key reads as, so a key lost on the way would show up.
TEST_F(CalloutStyleTest, ReadingToJsonBackGivesEqualValuesAndANewId)
{
    CalloutStyleImpl style(&GetScene(), "Copied");
    style.SetFlags(CalloutStyleImpl::FlagBorder | CalloutStyleImpl::FlagItalic | CalloutStyleImpl::FlagShadow);
    // SetFlags leaves the enabled states alone, whereas reading JSON brings them up to date.
    // Without this call the last comparison would fail: with the background off, the copy has its
    // colour and opacity disabled.
    style.UpdateEnabledParameters();
    style.GetTextColorParameter()->SetValueNoUndo(glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    style.GetTextAlignmentParameter()->SetValueNoUndo(1);
    style.SetFontFamily("No Such Family");
    style.GetFontSizeParameter()->SetValueNoUndo(33.5f);
    style.GetPaddingParameter()->SetValueNoUndo(glm::vec2(-2.5f, 17.0f));
    style.GetShadowColorParameter()->SetValueNoUndo(glm::vec4(0.7f, 0.6f, 0.5f, 1.0f));
    style.GetShadowOffsetParameter()->SetValueNoUndo(glm::vec2(3.0f, -4.0f));
    style.GetShadowBlurRadiusParameter()->SetValueNoUndo(12.0f);
    style.GetShadowOutlineRadiusParameter()->SetValueNoUndo(2.0f);
    style.GetBackgroundOpacityParameter()->SetValueNoUndo(62.5f);
    style.GetBackgroundColorParameter()->SetValueNoUndo(glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
    style.GetBorderRadiusParameter()->SetValueNoUndo(7.5f);
    style.GetLineWidthParameter()->SetValueNoUndo(4.5f);
    style.GetLineColorParameter()->SetValueNoUndo(glm::vec4(0.9f, 0.8f, 0.0f, 1.0f));

    const std::unique_ptr<CalloutStyleImpl> copy = FromJson(style.ToJson());
    EXPECT_NE(copy->GetGuid(), style.GetGuid());
    QJsonObject expected = JsonObject(style);
    QJsonObject actual = JsonObject(*copy);
    // The copy gets an id of its own, so this one key has to differ and is taken out of both sides
    // before they are compared.
    expected.remove("guid");
    actual.remove("guid");
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(copy->GetFontFamily(), "No Such Family");
    // 62.5 percent is written as 0.625 in the background colour and scaled back on reading, hence
    // the comparison with a float tolerance.
    EXPECT_FLOAT_EQ(copy->GetBackgroundOpacityParameter()->GetValue(), 62.5f);
    EXPECT_EQ(DisabledIds(*copy), DisabledIds(style));
}

// Missing keys do not read as the values of a new style: flags are 0 instead of 39, opacity is 100
// instead of 30 and the background is white. A value that cannot be used affects its own key and
// leaves the others readable.
TEST_F(CalloutStyleTest, JsonReadingFallsBackKeyByKey)
{
    // What reading {} gives; each row names what differs.
    struct Row
    {
        const char* name;
        QByteArray json;
        QString styleName;
        // Zero means that every switch is off, so a row that sets no flags also expects the
        // dependent parameters to be disabled.
        unsigned flags = 0;
        glm::vec3 background = glm::vec3(1.0f);
        // In percent, as the parameter shows it. The JSON holds the fraction, so 0.5 there is 50
        // here.
        float opacity = 100.0f;
        QString font = "Arial";
        float fontSize = 18.0f;
        float lineWidth = 2.0f;
        int alignment = 0;
        glm::vec2 padding = glm::vec2(10.0f, 4.0f);
        glm::vec3 textColor = glm::vec3(1.0f);
    };
    // The padding alone is 1 << 20 bytes, so the whole text is certain to pass 1 MiB. It is valid
    // JSON, which means that the size is what keeps "Big" from being read.
    const QByteArray oversized = "{\"name\": \"Big\", \"pad\": \"" + QByteArray(1 << 20, 'x') + "\"}";
    std::vector<Row> rows(12);
    rows[0].name = "empty object";
    rows[0].json = "{}";
    rows[1].name = "not JSON";
    // The text breaks off inside a string. Nothing is salvaged from it, so the name stays empty.
    rows[1].json = "{\"name\": \"Cut";
    rows[2].name = "top-level array";
    rows[2].json = "[{\"name\": \"Inner\"}]";
    rows[3].name = "over 1 MiB";
    rows[3].json = oversized;
    rows[4].name = "font size no number";
    rows[4].json = R"({"font-size": "abc"})";
    // A key that is present but not numeric does not fall back to 18 as a missing one does; it
    // ends at 1.
    rows[4].fontSize = 1.0f;
    rows[5].name = "line width above its range";
    rows[5].json = R"({"line-width": 50})";
    // Values out of range are clamped instead of dropped: 50 becomes 10 here, and an alignment of
    // 7 becomes 2 in the next row.
    rows[5].lineWidth = 10.0f;
    rows[6].name = "alignment past the options";
    rows[6].json = R"({"alignment": 7})";
    rows[6].alignment = 2;
    rows[7].name = "padding of three";
    // A wrong element count rejects the whole array. The result is the default (10, 4), not the
    // first two numbers (1, 2).
    rows[7].json = R"({"padding": [1, 2, 3]})";
    rows[8].name = "text colour with a numeric string";
    rows[8].json = R"({"text-color": ["0.5", 1, 0]})";
    rows[8].textColor = glm::vec3(0.5f, 1.0f, 0.0f);
    rows[9].name = "numeric strings";
    // Types are converted in both directions: the strings "5" and "24" read as numbers, and the
    // number 12 reads as the name "12".
    rows[9].json = R"({"flags": "5", "font-size": "24", "name": 12, "font": "Liberation Sans"})";
    rows[9].flags = 5;
    rows[9].fontSize = 24.0f;
    rows[9].styleName = "12";
    rows[9].font = "Liberation Sans";
    rows[10].name = "background with its opacity";
    rows[10].json = R"({"flags": 33, "background-color": [0.25, 0.5, 0.75, 0.5], "name": "Half"})";
    // 33 is 32 + 1, shadow and background, so in this row the colours checked at the end of the
    // loop are enabled.
    rows[10].flags = 33;
    rows[10].background = glm::vec3(0.25f, 0.5f, 0.75f);
    rows[10].opacity = 50.0f;
    rows[10].styleName = "Half";
    rows[11].name = "background of three";
    // Three elements are too few for a background, which needs its opacity as the fourth, and an
    // object is no colour at all. Both keys keep their defaults, so black is not taken over.
    rows[11].json = R"({"background-color": [0, 0, 0], "text-color": {"r": 0}})";

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A style comes back even for text that cannot be parsed, which is why the pointer is used
        // without a null check.
        const std::unique_ptr<CalloutStyleImpl> style = FromJson(row.json);
        EXPECT_EQ(style->GetNameParameter()->GetValue(), row.styleName);
        EXPECT_EQ(style->GetFlags(), row.flags);
        // The alpha of the colour stays 1 whatever the fourth JSON element was, since that element
        // goes to the opacity parameter.
        EXPECT_EQ(style->GetBackgroundColorParameter()->GetValue(), glm::vec4(row.background, 1.0f));
        EXPECT_EQ(style->GetBackgroundOpacityParameter()->GetValue(), row.opacity);
        EXPECT_EQ(style->GetFontFamily(), row.font);
        EXPECT_EQ(style->GetFontSizeParameter()->GetValue(), row.fontSize);
        EXPECT_EQ(style->GetLineWidthParameter()->GetValue(), row.lineWidth);
        EXPECT_EQ(style->GetTextAlignmentParameter()->GetValue(), row.alignment);
        EXPECT_EQ(style->GetPaddingParameter()->GetValue(), row.padding);
        EXPECT_EQ(style->GetTextColorParameter()->GetValue(), glm::vec4(row.textColor, 1.0f));
        // The enabled states follow the switches read.
        EXPECT_EQ(style->GetBackgroundColorParameter()->IsEnabled(), (row.flags & 1u) != 0);
        EXPECT_EQ(style->GetShadowColorParameter()->IsEnabled(), (row.flags & 32u) != 0);
    }
}

// The original is still alive while its id is read in, so taking the id over would leave two
// styles with the same one.
TEST_F(CalloutStyleTest, TheStoredIdIsNeverRead)
{
    CalloutStyleImpl original(&GetScene(), "Original");
    const std::unique_ptr<CalloutStyleImpl> style =
        FromJson(R"({"guid": ")" + original.GetGuid().toUtf8() + R"(", "name": "Copy"})");
    EXPECT_NE(style->GetGuid(), original.GetGuid());
    EXPECT_EQ(style->GetGuid().size(), 8);
}

// The choice remembers the id of a style and works out the index on demand. Index 0 is the default
// style and listed styles start at 1. An id with no listed style reads as 0 but is kept, so the
// choice recovers when the style comes back.
TEST_F(CalloutStyleTest, StyleChoiceFollowsItsStyleByIdAndReadsDefaultWhileItIsRemoved)
{
    ICalloutStyle* first = Manager().AddStyle();
    ICalloutStyle* second = Manager().AddStyle();
    first->GetNameParameter()->SetValueNoUndo("First");
    second->GetNameParameter()->SetValueNoUndo("Second");
    RecordingOwner owner(&m_document);
    CalloutStyleEnumParamImpl choice(&Manager(), ParameterIds::CalloutStyleChoice, &owner);

    EXPECT_EQ(choice.GetCount(), 3);
    EXPECT_EQ(choice.GetItemText(0), "Default");
    EXPECT_EQ(choice.GetItemText(2), "Second");
    // An index past the end gives the text of the default entry instead of failing.
    EXPECT_EQ(choice.GetItemText(3), "Default");
    EXPECT_EQ(choice.GetValue(), 0);
    EXPECT_EQ(choice.GetStyle(), Manager().GetDefaultStyle());

    choice.SetValueNoUndo(2);
    EXPECT_EQ(choice.GetStyle(), second);
    // Moving the style to the front of the list turns index 2 into 1, because the default entry
    // keeps index 0.
    Manager().MoveStyle(second, 0);
    EXPECT_EQ(choice.GetValue(), 1);
    EXPECT_EQ(choice.GetStyle(), second);

    Manager().RemoveStyle(second);
    EXPECT_EQ(choice.GetCount(), 2);
    EXPECT_EQ(choice.GetValue(), 0);
    EXPECT_EQ(choice.GetStyle(), Manager().GetDefaultStyle());
    // The removed style must still exist, as its id is read here and the undo below brings back
    // the same pointer.
    EXPECT_EQ(choice.GetStyleId(), static_cast<CalloutStyleImpl*>(second)->GetGuid());
    UndoStack().undo();
    EXPECT_EQ(choice.GetValue(), 1);
    EXPECT_EQ(choice.GetStyle(), second);

    // The selected index still makes a command.
    ASSERT_EQ(owner.Stack().count(), 0);
    choice.SetValue(1);
    ASSERT_EQ(owner.Stack().count(), 1);
    EXPECT_EQ(owner.Stack().command(0)->text(), "Set parameter 122");
    EXPECT_EQ(owner.Stack().command(0)->id(), 122);
    EXPECT_EQ(owner.ChangedIds(), std::vector<int>{122});

    QSignalSpy changed(&choice, &IParameter::changed);
    // An index past the end selects the default and clears the id. Unlike after a removal, there
    // is no style left to come back to.
    choice.SetValueNoUndo(choice.GetCount() + 1);
    EXPECT_TRUE(choice.GetStyleId().isEmpty());
    EXPECT_EQ(choice.GetValue(), 0);
    EXPECT_EQ(changed.count(), 1);
}

// The family name is what the style stores, and the index is only a view of it. A family that is
// not in the list reads as index 0 while the name stays as it was.
TEST_F(CalloutStyleTest, FontChoiceKeepsAFamilyThatIsNotInstalledAndClampsItsIndex)
{
    CalloutStyleImpl style(&GetScene(), "S");
    IEnumParameter* font = style.GetFontParameter();
    const int count = font->GetCount();
    ASSERT_GT(count, 0);
    int listedArial = -1;
    for (int index = 0; index < count; ++index) {
        if (font->GetItemText(index) == "Arial")
            listedArial = index;
    }
    // Where Arial is not installed, listedArial stays -1 and the expected index is 0, so the test
    // does not depend on the fonts of the machine.
    EXPECT_EQ(font->GetValue(), std::max(0, listedArial));
    EXPECT_EQ(style.GetFontFamily(), "Arial");
    EXPECT_TRUE(font->IsEnabled());

    // Out of range clamps and still pushes; the two choices merge into one step.
    font->SetValue(-3);
    EXPECT_EQ(style.GetFontFamily(), font->GetItemText(0));
    font->SetValue(count + 5);
    EXPECT_EQ(style.GetFontFamily(), font->GetItemText(count - 1));
    ASSERT_EQ(UndoStack().count(), 1);
    EXPECT_EQ(UndoStack().command(0)->text(), "Set parameter 133");
    // Choosing the family that is already selected merges into the same command, so the count
    // stays at 1 and one undo goes back past all three edits to Arial.
    font->SetValue(count - 1);
    EXPECT_EQ(UndoStack().count(), 1);
    UndoStack().undo();
    EXPECT_EQ(style.GetFontFamily(), "Arial");

    font->SetValueNoUndo(-3);
    EXPECT_EQ(style.GetFontFamily(), font->GetItemText(0));
    // The undone command is still on the stack for a redo, so a count of 1 means that the edit
    // without undo pushed nothing and did not discard it.
    EXPECT_EQ(UndoStack().count(), 1);
}
