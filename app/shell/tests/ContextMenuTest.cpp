/*
 * Checks how menu entries written in JavaScript become a tree of QMenu objects, and how long a
 * shown menu lives. Items evaluates script text in the fixture's engine, then buildMenu or
 * ShowContextMenu turns the result into menus, which are examined as text or through their
 * actions. Actions in the script report back by adding to the global property "chosen", which
 * Chosen reads. A shown menu is deleted through the event loop after it is hidden, so a test hides
 * it, runs the deferred deletions and then expects its QPointer to be null.
 */
#include "host/ContextMenu.h"
#include "MenuDescription.h"
#include "PopupMenu.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QJSEngine>
#include <QMenu>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// QML's side: entries evaluated in a JavaScript engine whose actions count their calls in "chosen".
class ContextMenuTest : public ::testing::Test
{
protected:
    // The property has to exist as a number, because "chosen += 1" on an undeclared name would
    // throw instead of counting.
    void SetUp() override { m_engine.globalObject().setProperty("chosen", 0); }

    QJSValue Items(const QString& script)
    {
        QJSValue items = m_engine.evaluate(script);
        // A script error fails the test but does not stop it, and the error value is still handed
        // on as the items.
        EXPECT_FALSE(items.isError()) << items.toString().toStdString();
        return items;
    }

    int Chosen() { return m_engine.globalObject().property("chosen").toInt(); }

    // Lets the event loop's deferred deletions run, as they would once the menu has closed.
    static void RunDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The functions inside the entries belong to this engine, so a menu's actions can be run only
    // while it exists.
    QJSEngine m_engine;
};

} // namespace

TEST_F(ContextMenuTest, AnEmptyArrayPopsUpAnEmptyMenuThatGoesWhenHidden)
{
    // QPointer becomes null when the menu is deleted, so the deletion can be checked without
    // touching a dangling pointer.
    QPointer<QMenu> menu = ShowContextMenu(QPoint(40, 30), Items("[]"));

    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->actions().isEmpty());
    // No modal widget is active in this test, so there is nothing to serve as the parent.
    EXPECT_EQ(menu->parentWidget(), nullptr);
    menu->hide();
    RunDeferredDeletes();
    EXPECT_EQ(menu, nullptr);
}

TEST_F(ContextMenuTest, ItemsThatAreNoArrayMakeNoMenu)
{
    // The last script has a length and an element 0 like an array, yet it is refused: the items
    // have to be a real array.
    for (const char* script : {"undefined", "null", "5", "'items'", "({length: 1, 0: {name: 'A'}})"}) {
        SCOPED_TRACE(script);
        EXPECT_EQ(ShowContextMenu(QPoint(0, 0), Items(script)), nullptr);
    }
}

TEST_F(ContextMenuTest, EntriesBecomeActionsByTheirKeys)
{
    struct sCase
    {
        const char* name;
        QString entries;
        // The text DescribeMenu gives: "on" or "off" for enabled, "checked" or "unchecked" just
        // for checkable entries, "---" for a separator, and a submenu's entries in square
        // brackets.
        QString expected;
    };
    // The text of the standard copy shortcut depends on the platform, so it is taken from Qt
    // instead of being written out.
    const QString copy = QKeySequence(QKeySequence::Copy).toString(QKeySequence::PortableText);
    // An entry whose action is not a function is off, even with enabled set to true. With a
    // function it is on unless enabled is given and falsy: '' turns it off, while 'no' is truthy
    // and undefined counts as not given. The key checked has no effect without checkable. Entries
    // that can't be used are left out, and those after them are still added.
    const sCase cases[] = {
        {"defaults", "[{action: f}]", "Untitled on"},
        {"action not a function", "[{name: 'A', action: 'f', enabled: true}, {name: 'B', enabled: true}]",
         "A off, B off"},
        {"enabled only disables, by truthiness",
         "[{name: 'A', action: f, enabled: false}, {name: 'B', action: f, enabled: ''},"
         " {name: 'C', action: f, enabled: 'no'}, {name: 'D', action: f, enabled: undefined}]",
         "A off, B off, C on, D on"},
        {"checkable and checked by truthiness",
         "[{name: 'A', action: f, checkable: 1, checked: 'x'}, {name: 'B', action: f, checkable: true, checked: 0},"
         " {name: 'C', action: f, checked: true}]",
         "A on checked, B on unchecked, C on"},
        {"number shortcut is a standard key", QString("[{name: 'A', action: f, shortcut: %1}]").arg(QKeySequence::Copy),
         "A on " + copy},
        {"string shortcut is native text, others none",
         "[{name: 'A', action: f, shortcut: 'Ctrl+Shift+K'}, {name: 'B', action: f, shortcut: {}}]",
         "A on Ctrl+Shift+K, B on"},
        {"separators, unknown types and non-objects",
         "[{name: 'A', action: f}, {type: 'separator'}, {type: 'button', name: 'X', action: f}, 5, 'B', null,"
         " {type: 'item', name: 'C', action: f}]",
         "A on, ---, C on"},
        {"submenus need an array of items",
         "[{type: 'submenu', name: 'S'}, {type: 'submenu', name: 'T', items: 'x'},"
         " {type: 'submenu', name: 'U', items: [{name: 'A', action: f}, {type: 'submenu', items: []}]}]",
         "U on [A on, Untitled on []]"},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The wrapping function defines f, the empty action that the rows refer to. The menu is
        // built without a parent, so the test has to own and delete it.
        std::unique_ptr<QMenu> menu(buildMenu(
            Items(QString("(function() { var f = function() {}; return %1; })()").arg(row.entries)), nullptr));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(DescribeMenu(menu.get()), row.expected);
    }
}

TEST_F(ContextMenuTest, SubmenusThatHoldThemselvesEndAtTheDepthBound)
{
    // The array holds a submenu whose items are that same array, so without a bound the building
    // would not end.
    std::unique_ptr<QMenu> menu(
        buildMenu(Items("(function() { var items = []; items.push({type: 'submenu', items: items}); "
                        "return items; })()"),
                  nullptr));

    ASSERT_NE(menu, nullptr);
    int depth = 0;
    // Follows the first action downwards and counts the menus that have an entry. The sixteenth
    // still has a submenu, but that one is empty and ends the loop.
    for (const QMenu* level = menu.get(); !level->actions().isEmpty(); level = level->actions().at(0)->menu())
        ++depth;
    EXPECT_EQ(depth, 16);
}

TEST_F(ContextMenuTest, ChoosingAnEntryRunsItsActionOnceAndDismissingRunsNothing)
{
    // The amounts 1, 10 and 100 tell the actions apart in one number: 10 means that B ran once,
    // and 2 would mean that A ran twice. C adds its amount before it throws, so 100 shows that it
    // ran in spite of the error.
    const QString entries = "[{name: 'A', action: function() { chosen += 1 }},"
                            " {type: 'submenu', name: 'S', items: [{name: 'B', action: function() { chosen += 10 }}]},"
                            " {name: 'C', action: function() { chosen += 100; throw new Error('failed') }}]";
    struct sCase
    {
        const char* name;
        std::function<void(QMenu*)> choose;
        int chosen;
    };
    const sCase cases[] = {
        {"dismissed", [](QMenu*) {}, 0},
        {"item", [](QMenu* menu) { menu->actions().at(0)->trigger(); }, 1},
        {"submenu item", [](QMenu* menu) { menu->actions().at(1)->menu()->actions().at(0)->trigger(); }, 10},
        {"throwing item", [](QMenu* menu) { menu->actions().at(2)->trigger(); }, 100},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The rows share one engine, so the count of the row before has to be cleared.
        m_engine.globalObject().setProperty("chosen", 0);
        QPointer<QMenu> menu = ShowContextMenu(QPoint(10, 10), Items(entries));
        ASSERT_NE(menu, nullptr);
        // Taken while the menu still exists, to show later that the submenu is deleted together
        // with it.
        QPointer<QMenu> submenu = menu->actions().at(1)->menu();

        row.choose(menu);
        // Triggering an action from code does not close the menu, so it is hidden here as a user's
        // click would do.
        menu->hide();
        RunDeferredDeletes();

        EXPECT_EQ(Chosen(), row.chosen);
        EXPECT_EQ(menu, nullptr);
        EXPECT_EQ(submenu, nullptr);
    }
}

TEST_F(ContextMenuTest, TheRunningModalDialogIsTheMenusParent)
{
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    // Without an active modal dialog the menu would get no parent, and the check below would test
    // nothing.
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);

    QPointer<QMenu> menu = ShowContextMenu(QPoint(10, 10), Items("[{name: 'A', action: function() {}}]"));

    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->parentWidget(), &dialog);
    menu->hide();
    RunDeferredDeletes();
    EXPECT_EQ(menu, nullptr);
    // Hidden so that later tests start without an active modal widget, as the test that expects no
    // parent needs.
    dialog.hide();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
