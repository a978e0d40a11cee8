/*
 * Checks the Scrimo QML module through the fixture: what the module lists, which names load, the
 * theme values the controls take, and how the button, text area and progress bar behave. Cases
 * build QML from text with Create, then read properties, evaluate expressions in the object's
 * scope, or send mouse events to m_view. A text area's menu request ends up in the recording Ui,
 * and DescribeMenu turns it into the same strings MenuEntry builds, so that a whole menu is
 * compared as one list. The table cases reuse one view, so they hide an item before making the
 * next.
 */
#include "ControlsFixture.h"
#include "QtPrinters.h"
#include "RecordingUi.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeySequence>
#include <QQuickItem>
#include <QtTest>

namespace {

// A file that cannot be opened gives an empty list, so a missing resource shows up as a list
// mismatch. Skipping empty parts drops the one that a final newline would leave.
QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A menu entry as "name enabled shortcut", a separator as "-".
QStringList DescribeMenu(const QJSValue& items)
{
    QStringList entries;
    const int length = items.property(QStringLiteral("length")).toInt();
    // The entries are a script array, so the size comes from its "length" property. A property an
    // entry lacks reads as undefined, which becomes false or 0 below: an entry without a shortcut
    // ends in "0".
    for (int i = 0; i < length; ++i) {
        const QJSValue entry = items.property(i);
        if (entry.property(QStringLiteral("type")).toString() == QLatin1String("separator")) {
            entries.append(QStringLiteral("-"));
            continue;
        }
        // An enabled entry named Copy with shortcut 9 becomes "Copy on 9".
        entries.append(QStringLiteral("%1 %2 %3")
                           .arg(entry.property(QStringLiteral("name")).toString(),
                                entry.property(QStringLiteral("enabled")).toBool() ? "on" : "off")
                           .arg(entry.property(QStringLiteral("shortcut")).toInt()));
    }
    return entries;
}

// Builds the expected side in DescribeMenu's format. The standard key goes in as its enum number,
// not as key text, so the expected strings do not depend on the platform's key bindings.
QString MenuEntry(const char* name, bool enabled, QKeySequence::StandardKey shortcut)
{
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(name), enabled ? "on" : "off").arg(shortcut);
}

} // namespace

// Adds nothing to the fixture; it gives the cases below a suite name of their own.
class ControlsTest : public ControlsFixture
{
};

TEST_F(ControlsTest, TheModuleListsItsSingletonAndFiveControls)
{
    // The whole listing is compared in order, so a control that is added, moved or given another
    // version has to be changed here too.
    EXPECT_EQ(ReadLines(QStringLiteral(":/qml-shared/Scrimo/qmldir")),
              QStringList({"module Scrimo", "singleton Theme 1.0 ver.1/Theme.qml", "Button 1.0 ver.1/Button.qml",
                           "Label 1.0 ver.1/Label.qml", "ProgressBar 1.0 ver.1/ProgressBar.qml",
                           "TextArea 1.0 ver.1/TextArea.qml", "Title 1.0 ver.1/Title.qml"}));
}

TEST_F(ControlsTest, EveryControlLoadsAndTheContextMenuStaysInside)
{
    // The empty braces matter: a control has to load without its user setting any property.
    for (const char* control : {"Button", "Label", "ProgressBar", "TextArea", "Title"}) {
        SCOPED_TRACE(control);
        QString error;
        EXPECT_TRUE(Create(QByteArray("import Scrimo 1.0\n") + control + " {}", &error)) << error.toStdString();
    }
    QString error;
    // The listing above has no TextContextMenu, so the import must not offer the name. Checking
    // the message tells this refusal from another load failure, such as a syntax error.
    EXPECT_FALSE(Create("import Scrimo 1.0\nTextContextMenu {}", &error));
    EXPECT_TRUE(error.contains("TextContextMenu is not a type")) << error.toStdString();
}

TEST_F(ControlsTest, TheControlsTakeTheThemesValues)
{
    QObject* root = Create("import QtQuick 2.9\n"
                           "import Scrimo 1.0\n"
                           "Item {\n"
                           "    property Item button: Button {}\n"
                           "    property Item bar: ProgressBar {}\n"
                           "    property Item title: Title {}\n"
                           "    property Item area: TextArea {}\n"
                           "}");
    ASSERT_TRUE(root);
    // Both sides are compared as text, so one table can hold colours, numbers and booleans; the
    // four paddings are joined into one string for the same reason. In the first font row the
    // second installed family stands before the first, so the result must follow the order of the
    // list passed in, not the system's order.
    const struct
    {
        const char* expression;
        QVariant expected;
    } cases[] = {
        {"Theme.gWindowBackgroundColor", "#2f3037"},
        {"button.implicitHeight", 30},
        {"button.leftPadding", 25},
        {"button.rightPadding", 25},
        {"bar.implicitHeight", 12},
        {"title.bottomPadding", 15},
        {"title.font.weight === Font.Light", true},
        {"[area.leftPadding, area.topPadding, area.rightPadding, area.bottomPadding].join()", "10,10,10,10"},
        // The names come from the system's own list, so the cases hold on any machine with two families.
        {"Theme.availableFontName(['No Such Family', Qt.fontFamilies()[1], Qt.fontFamilies()[0]])"
         " === Qt.fontFamilies()[1]",
         true},
        {"Theme.availableFontName(['No Such Family', 'Nor This One'])", ""},
        {"Theme.availableFontName([])", ""},
        // A theme font none of whose families exists draws in the application's family, never the matcher's own.
        {"Theme.controlFont(Qt.font({family: ''})).family === Qt.application.font.family", true},
        {"title.font.family !== ''", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Evaluate(root, c.expression).toString(), c.expected.toString());
    }
}

TEST_F(ControlsTest, ADisabledButtonLooksDisabledWhateverItsFocusOrHover)
{
    for (const bool focused : {false, true}) {
        for (const bool hovered : {false, true}) {
            SCOPED_TRACE(testing::Message() << "focused " << focused << ", hovered " << hovered);
            // Takes the pointer off the top left corner first, where the last round may have left
            // it. Otherwise the new button could start out hovered in a round that wants it not
            // hovered.
            QTest::mouseMove(&m_view, QPoint(390, 290));
            auto* button = qobject_cast<QQuickItem*>(Create("import Scrimo 1.0\nButton { hoverEnabled: true }"));
            ASSERT_TRUE(button);
            if (focused)
                button->forceActiveFocus();
            if (hovered)
                QTest::mouseMove(&m_view, QPoint(10, 10));
            // Makes sure the wanted state was really reached before the button is disabled.
            // Without this the colour check could pass without having tried focus or hover.
            ASSERT_EQ(button->hasActiveFocus(), focused);
            ASSERT_EQ(button->property("hovered").toBool(), hovered);

            button->setEnabled(false);
            EXPECT_EQ(Evaluate(button, "[background.color, background.border.color].join()").toString(),
                      "#333333,#333333");
            // The button stays in the view after its round, so it is hidden to keep it from taking
            // the pointer meant for the next one.
            button->setVisible(false);
        }
    }
}

TEST_F(ControlsTest, ATextAreasRightClickOffersWhatItsSelectionAndTheClipboardAllow)
{
    // An empty clipboard text means that the clipboard is cleared. Cut and Copy depend on the
    // selection, Paste on the clipboard, and Select All is on in both rows.
    const struct
    {
        const char* name;
        bool selected;
        const char* clipboard;
        QStringList menu;
    } cases[] = {
        {"nothing selected, text to paste",
         false,
         "pasted",
         {MenuEntry("Cut", false, QKeySequence::Cut), MenuEntry("Copy", false, QKeySequence::Copy),
          MenuEntry("Paste", true, QKeySequence::Paste), "-", MenuEntry("Select All", true, QKeySequence::SelectAll)}},
        {"all selected, nothing to paste",
         true,
         "",
         {MenuEntry("Cut", true, QKeySequence::Cut), MenuEntry("Copy", true, QKeySequence::Copy),
          MenuEntry("Paste", false, QKeySequence::Paste), "-", MenuEntry("Select All", true, QKeySequence::SelectAll)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.clipboard)
            QGuiApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
        else
            QGuiApplication::clipboard()->clear();
        auto* area = qobject_cast<QQuickItem*>(Create("import Scrimo 1.0\nTextArea { text: 'some text' }"));
        ASSERT_TRUE(area);
        // The clipboard change may reach the text area through the event loop, so this waits,
        // handling events, until canPaste agrees with the row. A click before that could open a
        // menu with the old Paste state.
        ASSERT_TRUE(QTest::qWaitFor([&] { return area->property("canPaste").toBool() == (*c.clipboard != 0); }));
        if (c.selected)
            QMetaObject::invokeMethod(area, "selectAll");
        // The counter keeps growing, so the check below compares with its value before the click.
        const int menus = Ui()->m_menuCount;

        const QPoint click(30, 20);
        QTest::mouseClick(&m_view, Qt::RightButton, Qt::NoModifier, click);

        // Stops here when no new menu came; the recorder would still hold the previous row's
        // entries and point.
        ASSERT_EQ(Ui()->m_menuCount, menus + 1);
        EXPECT_EQ(DescribeMenu(Ui()->m_menuItems), c.menu);
        // The click is in view coordinates, while the menu has to be asked for in screen
        // coordinates.
        EXPECT_EQ(Ui()->m_menuPoint, m_view.mapToGlobal(click));
        // The focus the click gave, within the window: another test program's window on the shared display may
        // have taken the activation meanwhile.
        EXPECT_TRUE(area->hasFocus());
        // Out of the way, so that the next row's click at the same point reaches the new text
        // area.
        area->setVisible(false);
    }
}

TEST_F(ControlsTest, TheProgressBarsSweepStepsTake500MsAndPause300Ms)
{
    QObject* bar = Create("import Scrimo 1.0\nProgressBar { indeterminate: true }");
    ASSERT_TRUE(bar);
    // Found by objectName, so these two names in the control's QML must stay as they are.
    QObject* step = bar->findChild<QObject*>(QStringLiteral("sweepStep"));
    QObject* pause = bar->findChild<QObject*>(QStringLiteral("sweepPause"));
    ASSERT_TRUE(step && pause);
    EXPECT_EQ(step->property("duration").toInt(), 500);
    EXPECT_EQ(pause->property("interval").toInt(), 300);
    // A single shot: the pause must not fire again by itself.
    EXPECT_FALSE(pause->property("repeat").toBool());
    EXPECT_TRUE(step->property("running").toBool());

    // Both parts are checked after switching off, as neither the step nor the pause may go on once
    // the bar is determinate.
    bar->setProperty("indeterminate", false);
    EXPECT_FALSE(step->property("running").toBool());
    EXPECT_FALSE(pause->property("running").toBool());
}
