/*
 * Checks the message boxes, colour dialog and popup menus that QML opens through Ui. The fixture
 * loads UiRoot into a QmlWidget inside a shown window, and the cases call its script functions by
 * name. Boxes and the colour dialog block until they are closed, so a ModalAnswer has to be set up
 * before the call to inspect and close them. A menu call returns with the menu still open, so
 * those cases look at it afterwards, hide it and send the deferred deletion themselves.
 */
#include "QmlWidget.h"

#include "MenuDescription.h"
#include "ModalAnswer.h"
#include "QmlGlTest.h"
#include "QtPrinters.h"

#include <QAbstractButton>
#include <QAction>
#include <QColorDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QQuickItem>

namespace {

// What QML asks of Ui: boxes with a callback of each kind, the colour dialog and menus written as script text,
// whose actions count in "chosen".
const char UiRoot[] = R"(import QtQuick 2.15
import KestrumUI 1.0
Item {
    property bool thenRan: false
    property bool after: false
    property int chosen: 0
    function box(kind, title, text, thenKind) {
        thenRan = false
        after = false
        var then = thenKind === "function" ? function() { thenRan = true }
                 : thenKind === "throwing" ? function() { thenRan = true; throw new Error("failed") }
                 : "thenRan = true"
        if (thenKind === "none")
            kind === "info" ? Ui.showInfoMessage(title, text) : Ui.showErrorMessage(title, text)
        else
            kind === "info" ? Ui.showInfoMessage(title, text, then) : Ui.showErrorMessage(title, text, then)
        after = true
    }
    function color(current) {
        var chosenColor = Ui.openColorDialog(current)
        return chosenColor === undefined ? "undefined" : String(chosenColor)
    }
    function menu(text) {
        Ui.showPopupMenu(10, 10, new Function("f", "return " + text)(function() { chosen += 1 }))
    }
})";

// A copy of what a box showed, taken while it was open and compared after it has closed. It is
// filled by position in the answer below, so the order of the fields must match there.
struct sShownBox
{
    QString caption;
    QString body;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* owner = nullptr;
    bool thenRanWhileOpen = false;
};

class UserInterfaceTest : public QmlGlTest
{
protected:
    void SetUp() override
    {
        QmlGlTest::SetUp();
        // A skip in the base SetUp returns from that function alone. Without this check the widget
        // would be made even where there is no display.
        if (IsSkipped())
            return;
        // The window is the parent and deletes the widget, so the fixture keeps a plain pointer.
        m_pWidget = new QmlWidget(Qml(UiRoot), nullptr, &m_window);
        ASSERT_NE(m_pWidget->rootObject(), nullptr);
        m_window.show();
    }

    QQuickItem* Root() const { return m_pWidget->rootObject(); }

    // The menus the widget holds now.
    QList<QMenu*> Menus() const { return m_pWidget->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly); }

    QWidget m_window;
    // Owned by m_window; stays null in a skipped case.
    QmlWidget* m_pWidget = nullptr;
};

} // namespace

TEST_F(UserInterfaceTest, BoxesJoinTitleAndTextUnderTheCaptionAndCallThenOnceClosed)
{
    struct sCase
    {
        const char* name;
        const char* kind;
        const char* title;
        const char* text;
        const char* thenKind;
        QString body;
        QMessageBox::Icon icon;
        bool thenRan;
    };
    // Title and text are joined by an empty line when both are given; otherwise the one given
    // stands alone. In the fourth row "then" is the string "thenRan = true", which must not be run
    // as code. The throwing callback sets thenRan before it throws, so that row expects true.
    const sCase cases[] = {
        {"title only", "info", "Title", "", "none", "Title", QMessageBox::Information, false},
        {"text only", "error", "", "Text", "function", "Text", QMessageBox::Critical, true},
        {"both", "info", "Title", "Text", "function", "Title\n\nText", QMessageBox::Information, true},
        {"then not a function", "error", "Title", "Text", "text", "Title\n\nText", QMessageBox::Critical, false},
        {"throwing then", "error", "Title", "", "throwing", "Title", QMessageBox::Critical, true},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        sShownBox shown;
        // Set up before the call below, which does not return while the box is open. If the ASSERT
        // fails, the box stays open until ModalAnswer closes it.
        const ModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shown = {box->windowTitle(),     box->text(),         box->icon(),
                     box->standardButtons(), box->parentWidget(), Root()->property("thenRan").toBool()};
            // The click closes the box and so lets the blocked script call go on.
            box->button(QMessageBox::Ok)->click();
        });

        QMetaObject::invokeMethod(Root(), "box", Q_ARG(QVariant, row.kind), Q_ARG(QVariant, row.title),
                                  Q_ARG(QVariant, row.text), Q_ARG(QVariant, row.thenKind));

        ASSERT_TRUE(answer.WasAnswered());
        EXPECT_EQ(shown.caption, "Mivo");
        EXPECT_EQ(shown.body, row.body);
        EXPECT_EQ(shown.icon, row.icon);
        EXPECT_EQ(shown.buttons, QMessageBox::Ok);
        EXPECT_EQ(shown.owner, &m_window);
        // The callback has to wait until the box has closed.
        EXPECT_FALSE(shown.thenRanWhileOpen);
        EXPECT_EQ(Root()->property("thenRan").toBool(), row.thenRan);
        // Set by the script's last line, so it also shows that an exception in the callback did
        // not break off the calling function.
        EXPECT_TRUE(Root()->property("after").toBool());
    }
}

TEST_F(UserInterfaceTest, TheColourDialogGivesTheColourOrUndefined)
{
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted);
        QColor shown;
        const ModalAnswer answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QColorDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            shown = dialog->currentColor();
            // Changed in both rounds: after a rejection the result must be undefined even though
            // another colour was picked.
            dialog->setCurrentColor(QColor("#405060"));
            QMetaObject::invokeMethod(dialog, accepted ? "accept" : "reject");
        });
        QVariant result;

        // Blocks until the dialog is answered. The script turns the result into text, so an
        // undefined result arrives as "undefined".
        QMetaObject::invokeMethod(Root(), "color", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, QColor("#102030")));

        EXPECT_EQ(shown, QColor("#102030"));
        EXPECT_EQ(result.toString(), accepted ? "#405060" : "undefined");
    }
}

TEST_F(UserInterfaceTest, MenusFollowTheirEntriesAndGoOnceHidden)
{
    struct sCase
    {
        const char* name;
        const char* items;
        QString expected; // "none": no menu
    };
    // An object that merely looks like an array gives no menu. In the second row the entry without
    // a name becomes "Untitled"; the unknown type, the number and null are skipped; and A is off
    // because its action is a string, whatever its enabled says. 'no' is a non-empty string and so
    // counts as true. Shortcut 9 is the number of the standard Copy key, hence Ctrl+C, while an
    // empty object gives no shortcut. Submenu S has no items and is left out.
    const sCase cases[] = {
        {"not an array", "({length: 1, 0: {name: 'A', action: f}})", "none"},
        {"items and what is skipped",
         "[{action: f}, {type: 'button', name: 'X', action: f}, 5, null, {name: 'A', action: 'f', enabled: true}]",
         "Untitled on, A off"},
        {"enabled can only disable, by truthiness",
         "[{name: 'A', action: f, enabled: false}, {name: 'B', action: f, enabled: 0},"
         " {name: 'C', action: f, enabled: ''}, {name: 'D', action: f, enabled: 'no'}]",
         "A off, B off, C off, D on"},
        {"checkable and checked by truthiness",
         "[{name: 'A', action: f, checkable: 1, checked: 'x'}, {name: 'B', action: f, checkable: 'y', checked: 0}]",
         "A on checked, B on unchecked"},
        {"shortcuts",
         "[{name: 'A', action: f, shortcut: 9}, {name: 'B', action: f, shortcut: 'Ctrl+K'},"
         " {name: 'C', action: f, shortcut: {}}]",
         "A on Ctrl+C, B on Ctrl+K, C on"},
        {"separators and submenus three deep",
         "[{type: 'submenu', name: 'S'}, {type: 'separator'}, {type: 'submenu', name: 'T', items: [{type: 'submenu',"
         " name: 'U', items: [{type: 'submenu', name: 'V', items: [{name: 'W', action: f}]}]}]}]",
         "---, T on [U on [V on [W on]]]"},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);

        // The script compiles the row's text as an expression in which f is a function that counts
        // up "chosen".
        QMetaObject::invokeMethod(Root(), "menu", Q_ARG(QVariant, row.items));

        const QList<QMenu*> menus = Menus();
        if (row.expected == "none") {
            EXPECT_TRUE(menus.isEmpty());
            continue;
        }
        // Menus() finds direct children alone, so the row with nested submenus also has to give
        // one menu.
        ASSERT_EQ(menus.size(), 1);
        // Becomes null when the menu is deleted, which the last check of the row relies on.
        QPointer<QMenu> menu = menus.first();
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(DescribeMenu(menu), row.expected);
        menu->hide();
        // No event loop runs here to carry out a deferred deletion, so it is delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(menu, nullptr);
    }
}

TEST_F(UserInterfaceTest, ChoosingAMenuItemRunsItsActionOnceAndDismissingNothing)
{
    for (const bool choose : {true, false}) {
        SCOPED_TRACE(choose);
        // Both rounds use the same root, so the count of the first must not carry over.
        Root()->setProperty("chosen", 0);
        QMetaObject::invokeMethod(Root(), "menu", Q_ARG(QVariant, "[{name: 'A', action: f}]"));
        ASSERT_EQ(Menus().size(), 1);
        QMenu* menu = Menus().first();

        if (choose)
            menu->actions().first()->trigger();
        // Triggering the action from code does not close the menu, so it is hidden in both rounds.
        // In the second round this is the dismissal itself.
        menu->hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Read after the menu has been hidden and deleted, so an action run late or twice would
        // show in the count.
        EXPECT_EQ(Root()->property("chosen").toInt(), choose ? 1 : 0);
        EXPECT_TRUE(Menus().isEmpty());
    }
}
