/*
 * Checks the list of callout styles a scene keeps, with its undo history and change signals.
 * Requests go to the manager, which pushes a command on the scene's undo stack; running the
 * command changes the list under a scene lock and announces it through listChanged. The Default
 * style stands outside the list and answers when an index has no entry. The tests compare the list
 * as a string of one-letter names, and follow ownership as styles pass between the list and the
 * commands.
 */
#include "scene/Scene.h"
#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/CalloutStyleManager.h"

#include "QtPrinters.h"
#include "TestDocument.h"

#include "IStringParameter.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class CalloutStyleManagerTest : public ::testing::Test
{
protected:
    Scene& GetScene() { return m_document.GetSceneImpl(); }
    CalloutStyleManager& Manager() { return GetScene().GetCalloutStyleManagerImpl(); }
    QUndoStack& UndoStack() { return *GetScene().GetUndoStack(); }

    // Styles named by the letters, added with undo; the history is then emptied.
    std::vector<ICalloutStyle*> AddNamed(const QString& names)
    {
        std::vector<ICalloutStyle*> added;
        for (QChar name : names) {
            added.push_back(Manager().AddStyle());
            // The name is set without undo, so only AddStyle has pushed a command.
            added.back()->GetNameParameter()->SetValueNoUndo(QString(name));
        }
        // Clearing the history keeps the styles, since a command that has been done does not own
        // its style. Tests can then count commands from zero.
        UndoStack().clear();
        return added;
    }

    // With one-letter names the string shows the order directly, and a letter's position in it is
    // the style's index.
    QString ListedNames()
    {
        QString names;
        for (size_t index = 0; index < Manager().GetStyleCount(); ++index)
            names += Manager().GetStyle(int(index))->GetNameParameter()->GetValue();
        return names;
    }

    TestDocument m_document;
};

// listChanged carries one style: the one added, moved or restored, or null after a removal.
ICalloutStyle* StyleOf(const QList<QVariant>& signal)
{
    return signal.at(0).value<ICalloutStyle*>();
}

} // namespace

TEST_F(CalloutStyleManagerTest, ANewManagerHasOnlyTheDefaultStyleWhoseIdIsNeverIssuedAgain)
{
    // The Default style is not counted, yet GetStyle returns it for index 0 of an empty list and
    // for -1.
    EXPECT_EQ(Manager().GetStyleCount(), 0u);
    ICalloutStyle* fallback = Manager().GetStyle(0);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->GetNameParameter()->GetValue(), "Default");
    EXPECT_EQ(Manager().GetStyle(-1), fallback);
    EXPECT_EQ(Manager().GetDefaultStyle(), fallback);

    const QString id = Manager().GetDefaultStyle()->GetGuid();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}$").match(id).hasMatch()) << id.toStdString();
    // A source that offers the Default style's id first gets its second offer taken.
    int calls = 0;
    // The first id offered collides with the Default style's, so CreateUniqueId has to reject it
    // and ask again.
    GetScene().SetIdSource([&] { return ++calls == 1 ? id : QStringLiteral("0badc0de"); });
    EXPECT_EQ(GetScene().CreateUniqueId(), "0badc0de");
}

TEST_F(CalloutStyleManagerTest, AddStyleAppendsUntitledStylesAndUndoRedoMoveTheSameObject)
{
    QSignalSpy listChanged(&Manager(), &ICalloutStyleManager::listChanged);
    ICalloutStyle* first = Manager().AddStyle();
    ICalloutStyle* second = Manager().AddStyle();
    ASSERT_EQ(Manager().GetStyleCount(), 2u);
    EXPECT_EQ(Manager().GetStyle(0), first);
    EXPECT_EQ(Manager().GetStyle(1), second);
    EXPECT_EQ(ListedNames(), "UntitledUntitled");
    EXPECT_NE(static_cast<CalloutStyleImpl*>(first)->GetGuid(), static_cast<CalloutStyleImpl*>(second)->GetGuid());
    ASSERT_EQ(listChanged.count(), 2);
    EXPECT_EQ(StyleOf(listChanged[1]), second);
    ASSERT_EQ(UndoStack().count(), 2);
    EXPECT_EQ(UndoStack().command(1)->text(), QString());
    // Qt does not try to merge commands whose id is -1, so two additions in a row stay two undo
    // steps.
    EXPECT_EQ(UndoStack().command(1)->id(), -1);

    UndoStack().undo();
    EXPECT_EQ(Manager().GetStyleCount(), 1u);
    ASSERT_EQ(listChanged.count(), 3);
    // Undoing an addition takes the style out of the list, so the signal carries null. Redo
    // announces the style again, and it is the same object.
    EXPECT_EQ(StyleOf(listChanged[2]), nullptr);
    UndoStack().redo();
    EXPECT_EQ(Manager().GetStyle(1), second);
    ASSERT_EQ(listChanged.count(), 4);
    EXPECT_EQ(StyleOf(listChanged[3]), second);
}

TEST_F(CalloutStyleManagerTest, AddStyleFromJsonLandsAtItsIndexOrLastAndUndoesCleanly)
{
    struct Row
    {
        const char* name;
        size_t index;
        QString listed;
    };
    const Row rows[] = {
        {"first", 0, "NABC"},
        {"between", 2, "ABNC"},
        {"at the count", 3, "ABCN"},
        {"past the count", 10, "ABCN"},
    };
    // An index beyond the end appends: with three styles, 3 and 10 both give ABCN. Undo and redo
    // have to work with the position actually used.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Manager().Clear();
        AddNamed("ABC");
        ICalloutStyle* added = Manager().AddStyleFromJson(R"({"name": "N", "flags": 39})", row.index);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(ListedNames(), row.listed);
        UndoStack().undo();
        EXPECT_EQ(ListedNames(), "ABC");
        UndoStack().redo();
        EXPECT_EQ(ListedNames(), row.listed);
        EXPECT_EQ(Manager().GetStyle(int(row.listed.indexOf('N'))), added);
        UndoStack().undo();
        EXPECT_EQ(ListedNames(), "ABC");
        // Drops the undone addition, and the style it holds, before the next row starts over.
        UndoStack().clear();
    }
}

TEST_F(CalloutStyleManagerTest, RemoveAndMovePushNothingWhenTheyDoNotApply)
{
    const std::vector<ICalloutStyle*> styles = AddNamed("ABC");
    TestDocument other;
    // A style from a second document is a valid object that this manager does not list.
    ICalloutStyle* foreign = other.GetSceneImpl().GetCalloutStyleManagerImpl().AddStyle();
    ICalloutStyle* fallback = Manager().GetDefaultStyle();
    struct Row
    {
        const char* name;
        std::function<void()> request;
    };
    // Move targets are indices of existing styles, 0 to 2 here. Index 3 is refused, whereas
    // AddStyleFromJson accepts it and appends.
    const Row rows[] = {
        {"remove the Default style", [&] { Manager().RemoveStyle(fallback); }},
        {"remove another scene's style", [&] { Manager().RemoveStyle(foreign); }},
        {"remove nothing", [&] { Manager().RemoveStyle(nullptr); }},
        {"move to its own index", [&] { Manager().MoveStyle(styles[1], 1); }},
        {"move to the count", [&] { Manager().MoveStyle(styles[1], 3); }},
        {"move past the count", [&] { Manager().MoveStyle(styles[0], 7); }},
        {"move the Default style", [&] { Manager().MoveStyle(fallback, 0); }},
        {"move another scene's style", [&] { Manager().MoveStyle(foreign, 0); }},
    };
    // Created after the set-up, so the additions of A, B and C are not counted.
    QSignalSpy listChanged(&Manager(), &ICalloutStyleManager::listChanged);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.request();
        EXPECT_EQ(UndoStack().count(), 0);
        EXPECT_EQ(ListedNames(), "ABC");
    }
    EXPECT_EQ(listChanged.count(), 0);
}

TEST_F(CalloutStyleManagerTest, MoveAndRemoveAreOneStepEachThatUndoPutsBack)
{
    const std::vector<ICalloutStyle*> styles = AddNamed("ABC");
    QSignalSpy listChanged(&Manager(), &ICalloutStyleManager::listChanged);

    Manager().MoveStyle(styles[1], 0);
    EXPECT_EQ(ListedNames(), "BAC");
    EXPECT_EQ(UndoStack().count(), 1);
    UndoStack().undo();
    EXPECT_EQ(ListedNames(), "ABC");
    ASSERT_EQ(listChanged.count(), 2);
    EXPECT_EQ(StyleOf(listChanged[0]), styles[1]);
    // Undoing a move is a move as well, so it announces the moved style and not null.
    EXPECT_EQ(StyleOf(listChanged[1]), styles[1]);

    Manager().RemoveStyle(styles[1]);
    EXPECT_EQ(ListedNames(), "AC");
    ASSERT_EQ(listChanged.count(), 3);
    EXPECT_EQ(StyleOf(listChanged[2]), nullptr);
    UndoStack().undo();
    EXPECT_EQ(ListedNames(), "ABC");
    EXPECT_EQ(Manager().GetStyle(1), styles[1]);
    ASSERT_EQ(listChanged.count(), 4);
    EXPECT_EQ(StyleOf(listChanged[3]), styles[1]);
    // The undone move was still on the stack for redo. Pushing the removal discarded it, which
    // leaves one command.
    EXPECT_EQ(UndoStack().count(), 1);
}

TEST_F(CalloutStyleManagerTest, EveryRedoAndUndoRunsUnderTheStyleLock)
{
    std::vector<int> kinds;
    // The lock signal is recorded once for each change, with the kind of modification it
    // announces.
    const QMetaObject::Connection locks = QObject::connect(
        &GetScene(), &Scene::sceneLock, [&](eSceneInternalModification kind, int) { kinds.push_back(int(kind)); });
    // The announcement comes while the lock is held.
    std::vector<int> lockCounts;
    const QMetaObject::Connection announcements = QObject::connect(&Manager(), &ICalloutStyleManager::listChanged, [&] {
        lockCounts.push_back(GetScene().GetLockCount());
    });

    ICalloutStyle* added = Manager().AddStyle();
    Manager().AddStyleFromJson("{}", 0);
    // The style from JSON went in at index 0 and pushed this one to index 1. Without that, the
    // move would target its own index and push no command.
    Manager().MoveStyle(added, 0);
    Manager().RemoveStyle(added);
    for (int step = 0; step < 4; ++step)
        UndoStack().undo();
    for (int step = 0; step < 4; ++step)
        UndoStack().redo();
    // The lambdas write to local vectors, while the scene belongs to the fixture and outlives
    // them, so both connections end here.
    QObject::disconnect(locks);
    QObject::disconnect(announcements);

    // Pushing a command runs it at once, so four requests, four undos and four redos make 12
    // locks.
    EXPECT_EQ(kinds, std::vector<int>(12, SceneModificationCalloutStyles));
    EXPECT_EQ(lockCounts, std::vector<int>(12, 1));
    EXPECT_EQ(GetScene().GetLockCount(), 0);
}

// A style belongs either to the list or to the command that took it out. Dropping the command
// deletes the style only in the second case, which is after an undone addition or a done removal.
TEST_F(CalloutStyleManagerTest, ACommandDroppedWhileHoldingItsStyleDeletesIt)
{
    struct Row
    {
        const char* name;
        bool remove;
        bool undo;
        bool deleted;
    };
    const Row rows[] = {
        {"undone add", false, true, true},
        {"done add", false, false, false},
        {"done removal", true, false, true},
        {"undone removal", true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Manager().Clear();
        // AddNamed empties the history, so a removal row drops only the removal. An addition row
        // has to keep its own command.
        ICalloutStyle* style = row.remove ? AddNamed("R").front() : Manager().AddStyle();
        if (row.remove)
            Manager().RemoveStyle(style);
        if (row.undo)
            UndoStack().undo();
        // The style's destruction is observed through its name parameter, which is destroyed with
        // it.
        QSignalSpy destroyed(style->GetNameParameter(), &QObject::destroyed);
        UndoStack().clear();
        EXPECT_EQ(destroyed.count(), row.deleted ? 1 : 0);
        EXPECT_EQ(Manager().GetStyleCount(), row.deleted ? 0u : 1u);
    }
}

TEST_F(CalloutStyleManagerTest, ClearingTheSceneEmptiesTheListAndAnnouncesItOnce)
{
    AddNamed("AB");
    // AddNamed left the history empty. This addition puts a command on it, so the check for an
    // empty stack has something to prove.
    Manager().AddStyle();
    ICalloutStyle* fallback = Manager().GetDefaultStyle();
    QSignalSpy listChanged(&Manager(), &ICalloutStyleManager::listChanged);
    GetScene().Clear();
    EXPECT_EQ(Manager().GetStyleCount(), 0u);
    EXPECT_EQ(UndoStack().count(), 0);
    ASSERT_EQ(listChanged.count(), 1);
    EXPECT_EQ(StyleOf(listChanged[0]), nullptr);
    // The Default style survives clearing as the same object.
    EXPECT_EQ(Manager().GetStyle(0), fallback);
    // The list is already empty, so a second clear changes nothing and stays silent.
    GetScene().Clear();
    EXPECT_EQ(listChanged.count(), 1);
}
