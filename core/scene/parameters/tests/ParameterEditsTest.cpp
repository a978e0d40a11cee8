/*
 * Checks what the setters of the parameter classes store, push on the undo stack and announce.
 * Tables of sEditRow give a start value, an input and the expected outcome; CheckRows builds a new
 * parameter per row through a factory and compares value, command count, changed() count and owner
 * calls. The tests after the tables cover what a row can't express: validators, flags, defaults,
 * range changes and receivers that come and go. RecordingOwner supplies the undo stack and the
 * list of ids reported to the owner.
 */
#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/ColorParameterImpl.h"
#include "scene/parameters/EnumParameterImpl.h"
#include "scene/parameters/IntegerParameterImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"
#include "scene/parameters/StringParameterImpl.h"
#include "scene/parameters/Vec2ParameterImpl.h"
#include "scene/parameters/Vec3ParameterImpl.h"

#include "GlmPrinters.h"
#include "QtPrinters.h"
#include "RecordingOwner.h"

#include "IStringParameterValidator.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

// NaN differs even from itself, so a setter's equality check never stops it; only a finiteness
// check can refuse it.
constexpr float Nan = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();
// Shared by the parameters here, so CheckRows can predict both the command text and the ids the
// owner records.
constexpr int Id = 121;

// One edit (SetValue) or direct assignment (SetValueNoUndo) of a parameter that holds start.
template <typename Value>
struct sEditRow
{
    const char* name;
    Value start;
    Value input;
    // True calls SetValueNoUndo, which must leave the undo stack and the owner's id list empty.
    bool direct;
    // Checked after the assignment and, if a command was pushed, again after undo and redo.
    Value expected;
    int commands;       // undo commands pushed
    int changedSignals; // changed() emitted by the assignment, or by the command's first redo
};

// Runs each row on a new parameter and checks the value, the undo stack, changed() and the owner calls. An
// edit that pushed a command is undone and redone to show its old and new values.
template <typename Parameter, typename Value>
void CheckRows(const std::vector<sEditRow<Value>>& rows,
               const std::function<std::unique_ptr<Parameter>(const Value&, IParameterOwner*)>& make)
{
    for (const sEditRow<Value>& row : rows) {
        SCOPED_TRACE(row.name);
        // A new owner per row starts with an empty stack and id list, so the counts belong to this
        // row alone. It is declared before the parameter and so outlives it.
        RecordingOwner owner;
        std::unique_ptr<Parameter> parameter = make(row.start, &owner);
        // Connected after make() returns, so a signal sent while the factory sets up the start
        // value is not counted.
        QSignalSpy changed(parameter.get(), &IParameter::changed);

        if (row.direct)
            parameter->SetValueNoUndo(row.input);
        else
            parameter->SetValue(row.input);

        EXPECT_EQ(parameter->GetValue(), row.expected);
        EXPECT_EQ(owner.Stack().count(), row.commands);
        EXPECT_EQ(changed.count(), row.changedSignals);
        // The parentheses matter: they ask for that many copies of Id, while braces would list two
        // numbers. An edit with one command expects {121}; a refused edit or a direct assignment
        // expects an empty list.
        EXPECT_EQ(owner.ChangedIds(), std::vector<int>(row.direct ? 0 : row.commands, Id));
        // Undo and redo come after the counts are checked, so whatever they emit can't disturb
        // those numbers.
        if (row.commands == 1) {
            EXPECT_EQ(owner.Stack().text(0), QStringLiteral("Set parameter %1").arg(Id));
            owner.Stack().undo();
            EXPECT_EQ(parameter->GetValue(), row.start);
            owner.Stack().redo();
            EXPECT_EQ(parameter->GetValue(), row.expected);
        }
    }
}

} // namespace

TEST(ParameterEdits, Scalar)
{
    // Infinity is refused, not clamped: clamping would turn EditInfinity into 100 and
    // DirectMinusInfinity into 0, but both rows expect the start value 50.
    const std::vector<sEditRow<float>> rows = {
        {"EditInRange", 100.0f, 40.0f, false, 40.0f, 1, 1},
        // The input is compared before clamping: the command's old and new values are both 100.
        {"EditBeyondTheBoundItSitsAt", 100.0f, 150.0f, false, 100.0f, 1, 1},
        {"EditBelowTheRange", 50.0f, -3.0f, false, 0.0f, 1, 1},
        {"EditToTheSameValue", 50.0f, 50.0f, false, 50.0f, 0, 0},
        {"EditNaN", 50.0f, Nan, false, 50.0f, 0, 0},
        {"EditInfinity", 50.0f, Infinity, false, 50.0f, 0, 0},
        {"DirectBeyondTheRange", 50.0f, 150.0f, true, 100.0f, 0, 1},
        {"DirectNaN", 50.0f, Nan, true, 50.0f, 0, 0},
        {"DirectMinusInfinity", 50.0f, -Infinity, true, 50.0f, 0, 0},
    };
    // The range is 0 to 100, so 150 ends as 100 and -3 as 0. The last argument, 0.01, does not
    // show in the rows, because GetValue returns the unscaled number.
    CheckRows<ScalarParameterImpl, float>(rows, [](const float& start, IParameterOwner* owner) {
        return std::make_unique<ScalarParameterImpl>(start, 0.0f, 100.0f, 1, Id, owner, 0.01f);
    });
}

TEST(ParameterEdits, Integer)
{
    // An edit is expected to clamp before it compares, the reverse of the scalar: 200 on a value
    // of 100 becomes 100, equals the current value and pushes nothing.
    const std::vector<sEditRow<int>> rows = {
        {"EditInRange", 100, 7, false, 7, 1, 1},
        {"EditClampingToTheCurrentValue", 100, 200, false, 100, 0, 0},
        {"EditClampedBelow", 50, -5, false, 0, 1, 1},
        // The direct form compares before clamping, so it still announces a change.
        {"DirectClampingToTheCurrentValue", 100, 200, true, 100, 0, 1},
        {"DirectToTheSameValue", 30, 30, true, 30, 0, 0},
    };
    CheckRows<IntegerParameterImpl, int>(rows, [](const int& start, IParameterOwner* owner) {
        return std::make_unique<IntegerParameterImpl>(start, 0, 100, Id, owner);
    });
}

TEST(ParameterEdits, Enum)
{
    // The null pointer ends the list and is not an option, so the valid indices are 0 to 2. Being
    // static, the array can be used by the lambda below without a capture.
    static const char* const Options[] = {"A", "B", "C", nullptr};
    // Indices outside the list go to the nearest end, -5 to 0 and 9 to 2. An edit that lands on
    // the current index that way pushes no command.
    const std::vector<sEditRow<int>> rows = {
        {"EditBelowSelectsTheFirst", 2, -5, false, 0, 1, 1},
        {"EditBeyondSelectsTheLast", 0, 9, false, 2, 1, 1},
        {"EditBelowAtTheFirst", 0, -5, false, 0, 0, 0},
        {"EditBeyondAtTheLast", 2, 9, false, 2, 0, 0},
        {"DirectBeyond", 0, 9, true, 2, 0, 1},
    };
    CheckRows<EnumParameterImpl, int>(rows, [](const int& start, IParameterOwner* owner) {
        return std::make_unique<EnumParameterImpl>(start, Options, Id, owner);
    });

    RecordingOwner owner;
    EnumParameterImpl parameter(0, Options, Id, &owner);
    EXPECT_EQ(parameter.GetCount(), 3);
    EXPECT_EQ(parameter.GetItemText(1), QStringLiteral("B"));
    // Index 3 is the terminator's slot, one past the last option, and must give an empty text.
    EXPECT_EQ(parameter.GetItemText(3), QString());
}

TEST(ParameterEdits, Boolean)
{
    // A direct change from true to false still sends changed() once, but leaves nothing to undo.
    const std::vector<sEditRow<bool>> rows = {
        {"Edit", false, true, false, true, 1, 1},
        {"EditToTheSameValue", true, true, false, true, 0, 0},
        {"Direct", true, false, true, false, 0, 1},
    };
    CheckRows<BooleanParameterImpl, bool>(rows, [](const bool& start, IParameterOwner* owner) {
        return std::make_unique<BooleanParameterImpl>(start, Id, owner);
    });
}

TEST(ParameterEdits, Vectors)
{
    const glm::vec3 start(1.0f, 2.0f, 3.0f);
    // One bad component refuses the whole vector: (4, NaN, 4) must leave (1, 2, 3), with neither
    // of the valid 4s taken over.
    const std::vector<sEditRow<glm::vec3>> rows3 = {
        {"Edit", start, glm::vec3(4.0f), false, glm::vec3(4.0f), 1, 1},
        {"EditToTheSameValue", start, start, false, start, 0, 0},
        {"EditWithNaN", start, glm::vec3(4.0f, Nan, 4.0f), false, start, 0, 0},
        {"DirectWithInfinity", start, glm::vec3(Infinity, 0.0f, 0.0f), true, start, 0, 0},
        {"Direct", start, glm::vec3(0.0f), true, glm::vec3(0.0f), 0, 1},
    };
    CheckRows<Vec3ParameterImpl, glm::vec3>(rows3, [](const glm::vec3& value, IParameterOwner* owner) {
        return std::make_unique<Vec3ParameterImpl>(value, 2, Id, owner);
    });

    // The first row changes only the second component, so it fails if the equality check stops at
    // the first.
    const std::vector<sEditRow<glm::vec2>> rows2 = {
        {"Edit", glm::vec2(1.0f), glm::vec2(1.0f, 2.0f), false, glm::vec2(1.0f, 2.0f), 1, 1},
        {"EditWithNaN", glm::vec2(1.0f), glm::vec2(Nan), false, glm::vec2(1.0f), 0, 0},
    };
    CheckRows<Vec2ParameterImpl, glm::vec2>(rows2, [](const glm::vec2& value, IParameterOwner* owner) {
        return std::make_unique<Vec2ParameterImpl>(value, 2, Id, owner);
    });
}

TEST(ParameterEdits, Color)
{
    const glm::vec4 white(1.0f);
    // Alpha is part of the value for the setters: going from 1 to 0.5 with the same red, green and
    // blue is a full edit with its own command.
    const std::vector<sEditRow<glm::vec4>> rows = {
        {"EditAlphaOnly", white, glm::vec4(1.0f, 1.0f, 1.0f, 0.5f), false, glm::vec4(1.0f, 1.0f, 1.0f, 0.5f), 1, 1},
        {"EditToTheSameValue", white, white, false, white, 0, 0},
        {"EditWithNaN", white, glm::vec4(Nan, 1.0f, 1.0f, 1.0f), false, white, 0, 0},
        {"Direct", white, glm::vec4(0.0f), true, glm::vec4(0.0f), 0, 1},
    };
    CheckRows<ColorParameterImpl, glm::vec4>(rows, [](const glm::vec4& value, IParameterOwner* owner) {
        auto parameter = std::make_unique<ColorParameterImpl>(glm::vec3(value), Id, owner);
        // The constructor takes only three components, so the row's alpha has to be assigned
        // afterwards. The direct setter does it without leaving a command on the stack.
        parameter->SetValueNoUndo(value);
        return parameter;
    });
}

TEST(ParameterEdits, DisabledStringRefusesBothSettersAndTheValidatorRunsOnEditsOnly)
{
    class Upper : public IStringParameterValidator
    {
    public:
        virtual ~Upper() = default;
        QString Validate(const IStringParameter*, QString proposed) override
        {
            // Counting the calls shows which setter consults the validator; the text alone would
            // not reveal a call whose answer was dropped.
            ++calls;
            return proposed.toUpper();
        }
        int calls = 0;
    } validator;

    RecordingOwner owner;
    StringParameterImpl parameter(QStringLiteral("a"), Id, &owner, &validator);
    parameter.SetValue(QStringLiteral("b"));
    EXPECT_EQ(parameter.GetValue(), QStringLiteral("B"));
    // The lower-case letter survives because this setter bypasses the validator, whose call count
    // stays at 1.
    parameter.SetValueNoUndo(QStringLiteral("c"));
    EXPECT_EQ(parameter.GetValue(), QStringLiteral("c"));
    EXPECT_EQ(validator.calls, 1);
    // The validator's answer equal to the current text refuses the edit.
    parameter.SetValue(QStringLiteral("C"));
    // Created after the edit to "C", so it sees only the refused one. There the input "c" differs
    // from the current "C", and only the validated text equals it.
    QSignalSpy refused(&parameter, &IParameter::changed);
    parameter.SetValue(QStringLiteral("c"));
    EXPECT_EQ(refused.count(), 0);
    EXPECT_EQ(parameter.GetValue(), QStringLiteral("C"));

    QSignalSpy changed(&parameter, &IParameter::changed);
    parameter.SetEnabled(false);
    parameter.SetValue(QStringLiteral("x"));
    parameter.SetValueNoUndo(QStringLiteral("y"));
    EXPECT_EQ(parameter.GetValue(), QStringLiteral("C"));
    // The two ids come from the accepted edits, to "B" and to "C". The direct assignment, the
    // refused edit and both attempts while disabled add none.
    EXPECT_EQ(owner.ChangedIds().size(), 2u);
    EXPECT_EQ(changed.count(), 1) << "only the enabled flag changed";
}

TEST(ParameterEdits, FlagsAnnounceOnlyRealChanges)
{
    RecordingOwner owner;
    BooleanParameterImpl parameter(true, Id, &owner);
    QSignalSpy changed(&parameter, &IParameter::changed);
    EXPECT_TRUE(parameter.IsEnabled());
    EXPECT_TRUE(parameter.IsVisible());
    parameter.SetVisible(true);
    parameter.SetVisible(false);
    parameter.SetEnabled(false);
    parameter.SetEnabled(false);
    // Of the four calls, the first SetVisible and the last SetEnabled repeat the current state;
    // the other two send one signal each.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(parameter.IsVisible());
    // Flag changes are announced by changed() alone; the owner hears nothing of them.
    EXPECT_TRUE(owner.ChangedIds().empty());
}

TEST(ParameterEdits, DefaultsIgnoreAlphaAndNaN)
{
    RecordingOwner owner;
    ColorParameterImpl color(glm::vec3(0.5f), Id, &owner);
    // Only alpha leaves the constructor's colour here, and the parameter still counts as default;
    // the next assignment moves red from 0.5 to 0.6 and ends that.
    color.SetValueNoUndo(glm::vec4(0.5f, 0.5f, 0.5f, 0.2f));
    EXPECT_TRUE(color.IsDefault());
    color.SetValueNoUndo(glm::vec4(0.6f, 0.5f, 0.5f, 0.2f));
    EXPECT_FALSE(color.IsDefault());

    // A NaN start value must not be reported as default.
    ScalarParameterImpl scalar(Nan, 0.0f, 1.0f, 1, Id, &owner);
    EXPECT_FALSE(scalar.IsDefault());
    ScalarParameterImpl percent(50.0f, 0.0f, 100.0f, 1, Id, &owner, 0.01f);
    EXPECT_TRUE(percent.IsDefault());
    // 50 times the factor 0.01 is 0.5, and 20 below gives 0.2. The float comparison tolerates the
    // rounding of that product.
    EXPECT_FLOAT_EQ(percent.GetInternalValue(), 0.5f);
    percent.SetValueNoUndo(20.0f);
    EXPECT_FALSE(percent.IsDefault());
    EXPECT_FLOAT_EQ(percent.GetInternalValue(), 0.2f);
}

TEST(ParameterEdits, SetRangeNeitherClampsNorAnnounces)
{
    RecordingOwner owner;
    ScalarParameterImpl scalar(80.0f, 0.0f, 100.0f, 1, Id, &owner);
    QSignalSpy changed(&scalar, &IParameter::changed);
    // The value 80 now lies above the new maximum of 10 and stays there until the next assignment.
    scalar.SetRange(0.0f, 10.0f);
    EXPECT_EQ(scalar.GetValue(), 80.0f);
    EXPECT_EQ(scalar.GetMax(), 10.0f);
    EXPECT_EQ(changed.count(), 0);
    // 90 differs from the current 80, so the setter goes on to clamp it, now to the new maximum of
    // 10.
    scalar.SetValueNoUndo(90.0f);
    EXPECT_EQ(scalar.GetValue(), 10.0f);
}

TEST(ParameterEdits, DirectAssignmentsReachTheReceiversLeftAfterOthersCameAndWent)
{
    // Each row connects and removes other receivers around a spy in its own way; the spy, connected at the
    // end, must see the next assignment.
    using Spy = std::unique_ptr<QSignalSpy>;
    struct sRow
    {
        const char* name;
        // The spy is passed by reference to its owning pointer, so a row can drop or replace it.
        std::function<void(Vec3ParameterImpl&, Spy&)> arrange;
    };
    const auto ignore = [] {};
    const auto newSpy = [](Vec3ParameterImpl& parameter) {
        return std::make_unique<QSignalSpy>(&parameter, &IParameter::changed);
    };
    const std::vector<sRow> rows = {
        {"SpyAlone", [](Vec3ParameterImpl&, Spy&) {}},
        {"OtherDisconnectedByItsConnectionTwice",
         [&](Vec3ParameterImpl& parameter, Spy&) {
             const QMetaObject::Connection other = QObject::connect(&parameter, &IParameter::changed, ignore);
             EXPECT_TRUE(QObject::disconnect(other));
             // The second disconnect finds nothing to remove and returns false; it must not make
             // the parameter believe that the spy has gone too.
             EXPECT_FALSE(QObject::disconnect(other));
         }},
        {"OtherReceiverDestroyed",
         [&](Vec3ParameterImpl& parameter, Spy&) {
             // The context dies at the end of this lambda, and Qt then removes both connections
             // without any disconnect call.
             auto context = std::make_unique<QObject>();
             QObject::connect(&parameter, &IParameter::changed, context.get(), ignore);
             QObject::connect(&parameter, &IParameter::changed, context.get(), ignore);
         }},
        {"OtherReceiversOtherSignalsDisconnected",
         [&](Vec3ParameterImpl& parameter, Spy&) {
             QObject context;
             QObject::connect(&parameter, &QObject::destroyed, &context, ignore);
             QObject::connect(&parameter, &QObject::objectNameChanged, &context, ignore);
             // The null signal and slot act as wildcards, removing both connections to this
             // context and leaving the spy's connection to changed() alone.
             EXPECT_TRUE(QObject::disconnect(&parameter, nullptr, &context, nullptr));
         }},
        {"EverySignalDisconnectedBeforeTheSpy",
         [&](Vec3ParameterImpl& parameter, Spy& spy) {
             QObject::connect(&parameter, &IParameter::changed, ignore);
             // Drops the connections of every signal, the first spy's included, so a new spy is
             // needed to see the assignment.
             parameter.disconnect();
             spy = newSpy(parameter);
         }},
        {"SpyLeftAndCameBack",
         [&](Vec3ParameterImpl& parameter, Spy& spy) {
             // Resetting first leaves a moment with no receiver at all; plain assignment would
             // build the new spy before destroying the old one.
             spy.reset();
             spy = newSpy(parameter);
         }},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingOwner owner;
        Vec3ParameterImpl parameter(glm::vec3(0.0f), 2, Id, &owner);
        Spy spy = newSpy(parameter);
        row.arrange(parameter, spy);
        // The new value is finite and differs from the start, so the setter has no reason to
        // return early.
        parameter.SetValueNoUndo(glm::vec3(1.0f));
        EXPECT_EQ(spy->count(), 1);
        EXPECT_EQ(parameter.GetValue(), glm::vec3(1.0f));
    }
}
