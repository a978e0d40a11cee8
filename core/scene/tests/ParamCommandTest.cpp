/*
 * Checks how parameter edits turn into undo steps. The parameters are built on one RecordingOwner,
 * edited through SetValue, and then judged by the owner's undo stack, by the ids it recorded and
 * by the values after undo and redo. The owner is declared before its parameters, so it outlives
 * them.
 */
#include "scene/ScalarParameterImpl.h"
#include "scene/StringParameterImpl.h"

#include "QtPrinters.h"
#include "RecordingOwner.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(ParamCommand, ARunOfEditsOfOneParameterIsOneUndoStep)
{
    RecordingOwner owner;
    ScalarParameterImpl scalar(10.0f, 0.0f, 100.0f, 1, 121, &owner);
    for (float value : {20.0f, 30.0f, 40.0f})
        scalar.SetValue(value);

    // The three edits merge into one command that goes back to 10, the value before the run, and
    // redoes straight to 40.
    ASSERT_EQ(owner.Stack().count(), 1);
    EXPECT_EQ(owner.Stack().text(0), QStringLiteral("Set parameter 121"));
    EXPECT_EQ(owner.Stack().command(0)->id(), 121);

    QSignalSpy changed(&scalar, &IParameter::changed);
    owner.Stack().undo();
    EXPECT_EQ(scalar.GetValue(), 10.0f);
    EXPECT_EQ(changed.count(), 1);
    owner.Stack().redo();
    EXPECT_EQ(scalar.GetValue(), 40.0f);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(owner.ChangedIds(), std::vector<int>(5, 121)) << "three edits, one undo, one redo";
}

TEST(ParamCommand, ARunBackToTheOldValueStaysAndStillNotifies)
{
    RecordingOwner owner;
    ScalarParameterImpl scalar(10.0f, 0.0f, 100.0f, 1, 7, &owner);
    scalar.SetValue(20.0f);
    // The run 10, 20, 10 leaves a step whose old and new values are equal. It is kept, and undo
    // and redo still notify.
    scalar.SetValue(10.0f);
    ASSERT_EQ(owner.Stack().count(), 1);

    QSignalSpy changed(&scalar, &IParameter::changed);
    owner.Stack().undo();
    owner.Stack().redo();
    EXPECT_EQ(scalar.GetValue(), 10.0f);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(owner.ChangedIds().size(), 4u);
}

TEST(ParamCommand, EditsOfTwoObjectsWithOneIdStaySeparate)
{
    RecordingOwner owner;
    StringParameterImpl first(QStringLiteral("a"), 85, &owner, nullptr);
    StringParameterImpl second(QStringLiteral("b"), 85, &owner, nullptr);
    first.SetValue(QStringLiteral("A"));
    second.SetValue(QStringLiteral("B"));
    // The id 85 and the parameter type match, so only the object tells the commands apart. This
    // edit cannot join the first one either, because the step of second lies between them.
    first.SetValue(QStringLiteral("AA"));
    EXPECT_EQ(owner.Stack().count(), 3);

    owner.Stack().undo();
    EXPECT_EQ(first.GetValue(), QStringLiteral("A"));
    EXPECT_EQ(second.GetValue(), QStringLiteral("B"));
}

TEST(ParamCommand, AnotherCommandEndsTheRun)
{
    RecordingOwner owner;
    ScalarParameterImpl scalar(10.0f, 0.0f, 100.0f, 1, 7, &owner);
    StringParameterImpl name(QStringLiteral("a"), 1, &owner, nullptr);
    scalar.SetValue(20.0f);
    name.SetValue(QStringLiteral("b"));
    // QUndoStack tries to merge a new command only with the latest one, here the name's. The undo
    // therefore returns to 20 and not to 10.
    scalar.SetValue(30.0f);
    EXPECT_EQ(owner.Stack().count(), 3);
    owner.Stack().undo();
    EXPECT_EQ(scalar.GetValue(), 20.0f);
}
