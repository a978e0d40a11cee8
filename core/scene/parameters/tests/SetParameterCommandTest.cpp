/*
 * Checks how SetValue reaches the undo stack and who hears of it. Consecutive edits of one
 * parameter object merge into a single command, while an edit of another object starts a new one,
 * even when both share an id. RecordingOwner supplies the stack and records the ids reported to
 * it, so the tests can count notifications across edits, undo and redo. TestDocument comes in
 * where the scene's lock signals or real nodes are needed.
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
#include "TestDocument.h"

#include "ParameterIds.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The command carries an id without reading its meaning: any two distinct ids serve.
constexpr int AnyId = 121;
constexpr int OtherId = 7;

// Two edits in a row, then one undo and one redo.
template <typename Parameter, typename Value>
void CheckRunIsOneStep(Parameter& parameter, RecordingOwner& owner, const Value& first, const Value& second)
{
    // Taken before the edits, because the merged command must go back to this value and not to the
    // one between the two edits.
    const Value start = parameter.GetValue();
    parameter.SetValue(first);
    parameter.SetValue(second);
    // Fatal on purpose: with two entries, the single undo below would stop at the first value and
    // the later checks would only repeat this failure.
    ASSERT_EQ(owner.Stack().count(), 1);
    owner.Stack().undo();
    EXPECT_EQ(parameter.GetValue(), start);
    owner.Stack().redo();
    EXPECT_EQ(parameter.GetValue(), second);
}

} // namespace

TEST(SetParameterCommand, ARunOfEditsOfOneParameterIsOneUndoStep)
{
    RecordingOwner owner;
    ScalarParameterImpl scalar(10.0f, 0.0f, 100.0f, 1, AnyId, &owner);
    for (float value : {20.0f, 30.0f, 40.0f})
        scalar.SetValue(value);

    ASSERT_EQ(owner.Stack().count(), 1);
    EXPECT_EQ(owner.Stack().text(0), QStringLiteral("Set parameter %1").arg(AnyId));
    // Qt offers a command to the one on top of the stack for merging only when their ids are equal
    // and not -1, so the parameter's id has to be the command's id.
    EXPECT_EQ(owner.Stack().command(0)->id(), AnyId);

    // Made after the three edits, so this spy counts only the undo and the redo. The owner has
    // been recording since the start and therefore reaches 3 + 1 + 1 = 5.
    QSignalSpy changed(&scalar, &IParameter::changed);
    owner.Stack().undo();
    EXPECT_EQ(scalar.GetValue(), 10.0f);
    EXPECT_EQ(changed.count(), 1);
    owner.Stack().redo();
    EXPECT_EQ(scalar.GetValue(), 40.0f);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(owner.ChangedIds(), std::vector<int>(5, AnyId)) << "three edits, one undo, one redo";
}

TEST(SetParameterCommand, EveryValueTypeMergesARunOfEdits)
{
    // The nullptr ends the list. Three options are needed so that the start, first and second
    // indices 0, 1 and 2 all differ.
    static const char* const Options[] = {"A", "B", "C", nullptr};
    {
        SCOPED_TRACE("Boolean");
        RecordingOwner owner;
        BooleanParameterImpl parameter(false, AnyId, &owner);
        // A Boolean has just two values, so the second edit returns to the start. The run must
        // still leave one entry on the stack.
        CheckRunIsOneStep(parameter, owner, true, false);
    }
    {
        SCOPED_TRACE("Integer");
        RecordingOwner owner;
        IntegerParameterImpl parameter(1, 0, 10, AnyId, &owner);
        CheckRunIsOneStep(parameter, owner, 2, 3);
    }
    {
        SCOPED_TRACE("Enum");
        RecordingOwner owner;
        EnumParameterImpl parameter(0, Options, AnyId, &owner);
        CheckRunIsOneStep(parameter, owner, 1, 2);
    }
    {
        SCOPED_TRACE("String");
        RecordingOwner owner;
        StringParameterImpl parameter(QStringLiteral("a"), AnyId, &owner, nullptr);
        CheckRunIsOneStep(parameter, owner, QStringLiteral("b"), QStringLiteral("c"));
    }
    {
        SCOPED_TRACE("Vec2");
        RecordingOwner owner;
        Vec2ParameterImpl parameter(glm::vec2(0.0f), 2, AnyId, &owner);
        CheckRunIsOneStep(parameter, owner, glm::vec2(1.0f), glm::vec2(2.0f));
    }
    {
        SCOPED_TRACE("Vec3");
        RecordingOwner owner;
        Vec3ParameterImpl parameter(glm::vec3(0.0f), 2, AnyId, &owner);
        CheckRunIsOneStep(parameter, owner, glm::vec3(1.0f), glm::vec3(2.0f));
    }
    {
        SCOPED_TRACE("Color");
        RecordingOwner owner;
        ColorParameterImpl parameter(glm::vec3(0.5f), AnyId, &owner);
        CheckRunIsOneStep(parameter, owner, glm::vec4(1.0f), glm::vec4(0.0f));
    }
}

TEST(SetParameterCommand, ARunBackToTheOldValueStaysAndStillNotifies)
{
    RecordingOwner owner;
    ScalarParameterImpl scalar(10.0f, 0.0f, 100.0f, 1, OtherId, &owner);
    scalar.SetValue(20.0f);
    // The merged command now goes from 10 to 10. It is kept on the stack and not dropped as having
    // no effect, so undo and redo still have something to run.
    scalar.SetValue(10.0f);
    ASSERT_EQ(owner.Stack().count(), 1);

    QSignalSpy changed(&scalar, &IParameter::changed);
    owner.Stack().undo();
    owner.Stack().redo();
    EXPECT_EQ(scalar.GetValue(), 10.0f);
    // Both steps notify although the value is the same before and after them: a command does not
    // compare values before it reports.
    EXPECT_EQ(changed.count(), 2);
    // Two edits, one undo and one redo.
    EXPECT_EQ(owner.ChangedIds().size(), 4u);
}

TEST(SetParameterCommand, EditsOfTwoObjectsWithOneIdStaySeparate)
{
    RecordingOwner owner;
    StringParameterImpl first(QStringLiteral("a"), AnyId, &owner, nullptr);
    StringParameterImpl second(QStringLiteral("b"), AnyId, &owner, nullptr);
    first.SetValue(QStringLiteral("A"));
    // Both commands carry the same id, so Qt does ask whether they can merge. The command has to
    // tell the two objects apart itself and refuse.
    second.SetValue(QStringLiteral("B"));
    // The command on top now belongs to the second object, so this edit can't join the first
    // object's earlier one and makes a third entry.
    first.SetValue(QStringLiteral("AA"));
    EXPECT_EQ(owner.Stack().count(), 3);

    owner.Stack().undo();
    EXPECT_EQ(first.GetValue(), QStringLiteral("A"));
    EXPECT_EQ(second.GetValue(), QStringLiteral("B"));
}

TEST(SetParameterCommand, AnotherCommandEndsTheRun)
{
    RecordingOwner owner;
    ScalarParameterImpl scalar(10.0f, 0.0f, 100.0f, 1, OtherId, &owner);
    StringParameterImpl name(QStringLiteral("a"), AnyId, &owner, nullptr);
    scalar.SetValue(20.0f);
    name.SetValue(QStringLiteral("b"));
    // The name edit lies between the two scalar edits. Merging looks only at the top of the stack,
    // so 30 gets an entry of its own and undo goes back to 20, not 10.
    scalar.SetValue(30.0f);
    EXPECT_EQ(owner.Stack().count(), 3);
    owner.Stack().undo();
    EXPECT_EQ(scalar.GetValue(), 20.0f);
}

TEST(SetParameterCommand, UndoAndRedoNotifyOnceInsideAParameterLock)
{
    TestDocument document;
    Scene& scene = document.GetSceneImpl();
    // Declared before the owner, which keeps a reference to it.
    QStringList events;

    class EventOwner : public RecordingOwner
    {
    public:
        EventOwner(ICoreInstance* instance, QStringList& events) : RecordingOwner(instance), m_events(events) {}
        void OnParameterChanged(int id) override
        {
            // The base class still has to record the id; the text is added afterwards to place the
            // call among the signals.
            RecordingOwner::OnParameterChanged(id);
            m_events << QStringLiteral("owner %1").arg(id);
        }

    private:
        // Shared with the signal handlers below, so that one list shows the order across scene,
        // parameter and owner.
        QStringList& m_events;
    } owner(&document, events);

    // The owner was given the document, so the commands of this parameter lock that document's
    // scene.
    ScalarParameterImpl scalar(10.0f, 0.0f, 100.0f, 1, AnyId, &owner);
    QObject::connect(&scene, &Scene::sceneLock, [&](eSceneInternalModification kind, int count) {
        events << QStringLiteral("lock %1 %2").arg(int(kind)).arg(count);
    });
    QObject::connect(&scene, &Scene::sceneUnlock, [&](eSceneInternalModification kind, int count) {
        events << QStringLiteral("unlock %1 %2").arg(int(kind)).arg(count);
    });
    QObject::connect(&scalar, &IParameter::changed, [&] { events << QStringLiteral("changed"); });

    scalar.SetValue(20.0f);
    owner.Stack().undo();
    owner.Stack().redo();
    // The lock count is 1 after locking and 0 after unlocking, so the lock is taken once and not
    // nested. Both notifications fall between the two, the parameter's signal before the owner's
    // callback.
    const QStringList once{QStringLiteral("lock %1 1").arg(SceneModificationParameterUndo), QStringLiteral("changed"),
                           QStringLiteral("owner %1").arg(AnyId),
                           QStringLiteral("unlock %1 0").arg(SceneModificationParameterUndo)};
    // Three equal groups, because QUndoStack::push runs the command's redo at once: the first edit
    // takes the same path as a later redo.
    EXPECT_EQ(events, once + once + once);
}

TEST(SetParameterCommand, NameEditsOfTwoNodesAreTwoEntries)
{
    TestDocument document;
    Scene& scene = document.GetSceneImpl();
    INode* first = scene.GetRoot().CreateChildNode(QStringLiteral("a"), SceneElementNode, true);
    INode* second = scene.GetRoot().CreateChildNode(QStringLiteral("b"), SceneElementNode, true);
    // The two name parameters share the id NodeName, so this is the case of two objects with one
    // id, met on real nodes.
    first->GetNameParameter()->SetValue(QStringLiteral("A"));
    second->GetNameParameter()->SetValue(QStringLiteral("B"));
    // The count is exactly 2, so creating the nodes has put nothing on the scene's undo stack.
    EXPECT_EQ(scene.GetUndoStack()->count(), 2);
    EXPECT_EQ(scene.GetUndoStack()->text(1), QStringLiteral("Set parameter %1").arg(ParameterIds::NodeName));
}
