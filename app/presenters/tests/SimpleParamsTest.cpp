/*
 * Pins down how integer, boolean, enum, scalar and string parameters store a value and when they
 * emit changed. The tests build parameters on the stack, count signals with a QSignalSpy and
 * compare the stored value after a set. The integer differs from the other kinds: it stays quiet
 * when the clamped value equals the stored one. The last test puts a BooleanParamProxy on top to
 * show what the missing signal of SetValueNoUndo means for a watcher.
 */
#include "BooleanParamProxy.h"
#include "SimpleBooleanParam.h"
#include "SimpleEnumParam.h"
#include "SimpleIntegerParam.h"
#include "SimpleScalarParam.h"
#include "SimpleStringParam.h"

#include "QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

TEST(SimpleParamsTest, IntegersClampAndSignalOnlyAChange)
{
    // clang-format off
    const struct { const char* name; int set; int stored; int signalCount; } cases[] = {
        {"BelowMin",       0,     1,     1},
        {"AboveMax",       70000, 65535, 1},
        {"AtMin",          1,     1,     1},
        {"TheStoredValue", 3333,  3333,  0},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A new parameter for each row starts again at 3333 with no signals counted, so the rows
        // don't depend on their order.
        SimpleIntegerParam port(3333, 1, 65535);
        QSignalSpy changed(&port, &IParameter::changed);
        port.SetValue(row.set);
        EXPECT_EQ(port.GetValue(), row.stored);
        EXPECT_EQ(changed.count(), row.signalCount);
    }

    // The constructor keeps 0 although the range starts at 1; the clamp comes with the next set,
    // silent or not.
    SimpleIntegerParam outside(0, 1, 10);
    EXPECT_EQ(outside.GetValue(), 0);
    outside.SetValueNoUndo(0);
    EXPECT_EQ(outside.GetValue(), 1);
    // An empty range gives min.
    SimpleIntegerParam empty(5, 10, 1);
    // The stored value is already 5, so the clamp has to come before any comparison with it;
    // otherwise this would count as no change and 5 would stay.
    empty.SetValue(5);
    EXPECT_EQ(empty.GetValue(), 10);
}

TEST(SimpleParamsTest, TheOtherKindsSignalEverySetValueAndNoSilentOne)
{
    SimpleBooleanParam boolean(true);
    SimpleEnumParam choice(1, {"One", "Two", "Three"});
    SimpleScalarParam scalar(0.5f, 0.0f, 1.0f, 2);
    SimpleStringParam text("same");
    const struct
    {
        const char* name;
        IParameter* parameter;
        std::function<void()> setSame;
        std::function<void()> setSilently;
    } cases[] = {
        {"Boolean", &boolean, [&] { boolean.SetValue(true); }, [&] { boolean.SetValueNoUndo(false); }},
        {"Enum", &choice, [&] { choice.SetValue(1); }, [&] { choice.SetValueNoUndo(2); }},
        {"Scalar", &scalar, [&] { scalar.SetValue(0.5f); }, [&] { scalar.SetValueNoUndo(0.25f); }},
        {"String", &text, [&] { text.SetValue("same"); }, [&] { text.SetValueNoUndo("other"); }},
    };
    // Two sets of the stored value give two signals and the silent set gives none. Skipping the
    // repeats would give 0, a signalling SetValueNoUndo 3.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.parameter->IsEnabled());
        EXPECT_TRUE(row.parameter->IsVisible());
        QSignalSpy changed(row.parameter, &IParameter::changed);
        row.setSame();
        row.setSame();
        row.setSilently();
        EXPECT_EQ(changed.count(), 2);
    }
    EXPECT_FALSE(boolean.GetValue());
    EXPECT_EQ(choice.GetValue(), 2);
    EXPECT_EQ(scalar.GetValue(), 0.25f);
    EXPECT_EQ(text.GetValue(), "other");
}

TEST(SimpleParamsTest, AnEnumStoresAnyIndex)
{
    SimpleEnumParam choice(0, {"One", "Two", "Three"});
    QSignalSpy changed(&choice, &IParameter::changed);
    choice.SetValue(7);
    EXPECT_EQ(choice.GetValue(), 7);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(choice.GetCount(), 3);
    EXPECT_EQ(choice.GetItemText(2), "Three");
    EXPECT_EQ(choice.GetItemText(7), "");
    EXPECT_EQ(choice.GetItemText(-1), "");
}

TEST(SimpleParamsTest, AScalarClampsIgnoresNonFiniteInputAndHasNoTexture)
{
    SimpleScalarParam scalar(5.0f, 0.0f, 1.0f, 2);
    EXPECT_EQ(scalar.GetValue(), 5.0f);
    QSignalSpy changed(&scalar, &IParameter::changed);
    scalar.SetValue(std::numeric_limits<float>::quiet_NaN());
    scalar.SetValue(std::numeric_limits<float>::infinity());
    // Infinity is dropped rather than clamped to 1.0, so even the out-of-range 5.0 from the
    // constructor survives.
    EXPECT_EQ(scalar.GetValue(), 5.0f);
    EXPECT_EQ(changed.count(), 0);
    scalar.SetValue(-1.0f);
    EXPECT_EQ(scalar.GetValue(), 0.0f);
    scalar.SetRange(2.0f, 3.0f);
    // SetRange leaves the stored 0.0 below the new minimum of 2.0; the next set is what applies
    // the new range.
    EXPECT_EQ(scalar.GetValue(), 0.0f);
    scalar.SetValue(10.0f);
    EXPECT_EQ(scalar.GetValue(), 3.0f);
    EXPECT_EQ(scalar.GetPrecision(), 2);
    EXPECT_EQ(scalar.GetTexture(), nullptr);
}

TEST(SimpleParamsTest, ASilentSetLeavesAWatchingProxyShowingTheOldValue)
{
    SimpleBooleanParam boolean(false);
    BooleanParamProxy proxy("Option", &boolean);
    boolean.SetValueNoUndo(true);
    EXPECT_EQ(proxy.GetValue(), false);
    // The parameter already holds true, yet this set signals, and that signal is what brings the
    // proxy up to date.
    boolean.SetValue(true);
    EXPECT_EQ(proxy.GetValue(), true);
}
