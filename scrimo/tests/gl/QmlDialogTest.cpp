/*
 * Checks QmlDialog with small QML roots: title, size and window buttons from root properties,
 * geometry loaded and saved through a presenter, and the end of a modal run. KeepingPresenter
 * writes the calls it gets into a list in order, so a case can compare the whole exchange. Loading
 * happens one event loop turn after construction and saving when the dialog is destroyed, so cases
 * run processEvents for the first and leave the dialog's scope for the second. ReadRootProperty's
 * fallback rules are checked on a plain object without a dialog.
 */
#include "IQmlDialogSerialization.h"
#include "QmlDialog.h"
#include "QmlRootProperty.h"
#include "QmlWidget.h"

#include "ModalAnswer.h"
#include "QmlGlTest.h"
#include "QtPrinters.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>

namespace {

// A presenter that keeps its dialog's geometry and says when to close; it records the calls.
class KeepingPresenter : public QObject, public IQmlDialogSerialization
{
    Q_OBJECT
    Q_INTERFACES(IQmlDialogSerialization)

public:
    // Answers with the stored value whatever the key is. The default is not returned, just
    // recorded: an empty rectangle shows as "load place 0,0,0,0".
    QVariant LoadValue(const QString& key, const QVariant& defaultValue) override
    {
        calls.append(QString("load %1 %2").arg(key, Text(defaultValue)));
        return stored;
    }
    void SaveValue(const QString& key, const QVariant& value) override
    {
        calls.append(QString("save %1 %2").arg(key, Text(value)));
    }
    void RestoreDone() override { calls.append("done"); }

    // A value that is not a rectangle converts to a null one and so reads "0,0,0,0" as well.
    static QString Text(const QVariant& value)
    {
        const QRect rect = value.toRect();
        return QString("%1,%2,%3,%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    }

    // What LoadValue answers. It has to be set before the event loop turn in which the dialog
    // loads; SaveValue does not change it.
    QVariant stored;
    QStringList calls;

signals:
    void closed();
};

} // namespace

using QmlDialogTest = QmlGlTest;

TEST_F(QmlDialogTest, RootPropertiesGiveTitleSizeAndDecorations)
{
    // The mask for the comparison below. Other window flags, such as the window type, are left out
    // of the check.
    constexpr Qt::WindowFlags buttons =
        Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint;
    struct sCase
    {
        const char* name;
        QString root;
        QString title;
        QSize fixedSize;   // empty: not fixed
        QSize minimumSize; // of a resizable dialog
        Qt::WindowFlags shownButtons;
    };
    // The rows also pin the defaults: a root without a title gives "Untitled", and a resizable one
    // without minimumSize gets 400 x 300. A number such as 1 counts as true for resizable. The
    // last root is a syntax error, which leaves the title empty.
    const sCase cases[] = {
        {"fixed from the root",
         "Item { property string title: 'A'; width: 300; height: 200 }",
         "A",
         {300, 200},
         {},
         {}},
        {"resizable",
         "Item { property bool resizable: true; width: 500; height: 400 }",
         "Untitled",
         {},
         {400, 300},
         Qt::WindowMaximizeButtonHint},
        {"resizable with a minimum",
         "Item { property var resizable: 1; property size minimumSize: Qt.size(500, 350) }",
         "Untitled",
         {},
         {500, 350},
         Qt::WindowMaximizeButtonHint},
        {"failed load", "Item { width: }", "", {}, {}, {}},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        auto presenter = QSharedPointer<KeepingPresenter>::create();

        QmlDialog dialog(Qml("import QtQuick 2.15\n" + row.root), presenter, nullptr);

        EXPECT_EQ(dialog.windowTitle(), row.title);
        // A fixed dialog has equal minimum and maximum sizes. One that is not fixed keeps Qt's
        // default maximum.
        if (row.fixedSize.isEmpty()) {
            EXPECT_EQ(dialog.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        } else {
            EXPECT_EQ(dialog.minimumSize(), row.fixedSize);
            EXPECT_EQ(dialog.maximumSize(), row.fixedSize);
        }
        if (!row.minimumSize.isEmpty()) {
            EXPECT_EQ(dialog.minimumSize(), row.minimumSize);
        }
        // An empty title marks the failed load, whose window buttons are not checked.
        if (!row.title.isEmpty()) {
            EXPECT_EQ(dialog.windowFlags() & buttons, row.shownButtons);
        }
        // None of these roots has serializeTo. The turn gives a geometry load the chance to run,
        // so that the empty call list proves there was none.
        QCoreApplication::processEvents();
        EXPECT_TRUE(presenter->calls.isEmpty()) << presenter->calls.join(", ").toStdString();
    }
}

TEST_F(QmlDialogTest, ATitleChangedAtRunTimeIsFollowed)
{
    QmlDialog dialog(Qml("import QtQuick 2.15\nItem { property string title: 'A' }"), nullptr, nullptr);

    dialog.widget().rootObject()->setProperty("title", "B");

    // Read without running the event loop, so the title has to follow within the property change
    // itself.
    EXPECT_EQ(dialog.windowTitle(), "B");
}

TEST_F(QmlDialogTest, RootPropertiesFallBackToTheDefaultOnlyWhenMissingOrNull)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\nQtObject { property var text: 'abc'; property var none: null;"
                      " property var size: Qt.size(500, 350) }",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr);

    // A missing property and a null one both give the default. One that is present but does not
    // convert gives the type's empty value instead: 'abc' read as a number is 0, not 800, and read
    // as a size is the invalid QSizeF().
    EXPECT_EQ(ReadRootProperty(root.get(), "missing", 800), 800);
    EXPECT_EQ(ReadRootProperty(root.get(), "none", 800), 800);
    EXPECT_EQ(ReadRootProperty(root.get(), "text", 800), 0);
    EXPECT_EQ(ReadRootProperty(root.get(), "text", QSizeF(400, 300)), QSizeF());
    EXPECT_EQ(ReadRootProperty(root.get(), "size", QSizeF(400, 300)), QSizeF(500, 350));
    EXPECT_EQ(ReadRootProperty(root.get(), "text", QString("Untitled")), "abc");
}

TEST_F(QmlDialogTest, GeometryIsRestoredOneTurnAfterLoadOnAScreenAndStoredAtTheEnd)
{
    // The expected positions are worked out for this one screen size, so on another the case is
    // skipped.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (screen != QRect(0, 0, 1280, 1024))
        GTEST_SKIP() << "needs test.sh's 1280 x 1024 screen";
    struct sCase
    {
        const char* name;
        QString key;
        QVariant stored;
        QRect restored; // empty: where Qt placed it
        QStringList calls;
    };
    // The centre for a 50 x 50 dialog is (1280 - 50) / 2 = 615 and (1024 - 50) / 2 = 487. The
    // second row lies just over the limit: of its 100 x 100 pixels, 1280 - 1239 = 41 columns and
    // 1024 - 963 = 61 rows are on the screen, 2,501 pixels in all, so it stays where it was
    // stored.
    const sCase cases[] = {
        // 50 x 50 on the screen is not more than 2,500 pixels: the centre of the screen.
        {"off screen",
         "place",
         QRect(1550, 850, 50, 50),
         QRect(615, 487, 50, 50),
         {"load place 0,0,0,0", "done", "save place 615,487,50,50"}},
        {"on screen",
         "place",
         QRect(1239, 963, 100, 100),
         QRect(1239, 963, 100, 100),
         {"load place 0,0,0,0", "done", "save place 1239,963,100,100"}},
        {"empty", "place", QRect(0, 0, 0, 0), {}, {"load place 0,0,0,0", "done", "save place %1"}},
        {"no key", "", QRect(1239, 963, 100, 100), {}, {}},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        auto presenter = QSharedPointer<KeepingPresenter>::create();
        presenter->stored = row.stored;
        QString placed;
        {
            // The small minimum is needed: the default of 400 x 300 would keep the dialog from
            // taking the stored 50 x 50 or 100 x 100.
            QmlDialog dialog(Qml(QString("import QtQuick 2.15\nItem { property string serializeTo: '%1';"
                                         " property bool resizable: true; property size minimumSize: Qt.size(10, 10) }")
                                     .arg(row.key)),
                             presenter, nullptr);
            // Taken before the turn that restores, for the rows that expect the dialog to stay
            // where it is.
            const QRect before = dialog.geometry();
            EXPECT_TRUE(presenter->calls.isEmpty());

            QCoreApplication::processEvents();

            EXPECT_EQ(dialog.geometry(), row.restored.isEmpty() ? before : row.restored);
            // Noted while the dialog still exists; the end of this block destroys it, and that
            // makes it save.
            placed = KeepingPresenter::Text(dialog.geometry());
        }
        QStringList expected = row.calls;
        // Puts the real position into the "save place %1" entry, as it is not known beforehand.
        // The row without a key expects no calls at all, and last() must not be used on its empty
        // list.
        if (row.restored.isEmpty() && !expected.isEmpty())
            expected.last() = expected.last().arg(placed);
        EXPECT_EQ(presenter->calls, expected);
    }
}

TEST_F(QmlDialogTest, ANullPresenterIsNotPublished)
{
    // The root names a key, so the turn below also takes the dialog past the point of loading
    // without a presenter.
    QmlDialog dialog(Qml("import QtQuick 2.15\nItem { property string serializeTo: 'place' }"), nullptr, nullptr);
    QCoreApplication::processEvents();

    EXPECT_FALSE(dialog.widget().rootContext()->contextProperty("presenter").isValid());
}

TEST_F(QmlDialogTest, ThePresentersClosedEndsTheModalRunOnTheNextTurnWithoutRejecting)
{
    auto presenter = QSharedPointer<KeepingPresenter>::create();
    // qobject_cast finds the interface by this id string, so the string must not change. The
    // presenter has two bases, and the result has to be the address of the interface part, not of
    // the QObject.
    ASSERT_EQ(presenter->qt_metacast("com.mivo3.scrimo.IQmlDialogSerialization"),
              static_cast<IQmlDialogSerialization*>(presenter.data()));
    QmlDialog dialog(Qml("import QtQuick 2.15\nItem { width: 200; height: 100 }"), presenter, nullptr);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QSignalSpy finished(&dialog, &QDialog::finished);
    bool visibleAfterEmit = false;
    bool hiddenNextTurn = false;

    // Runs inside exec(). A failed ASSERT leaves just this function, but the two flags then stay
    // false and the checks after exec() fail too.
    const ModalAnswer answer([&](QWidget* modal) {
        ASSERT_EQ(modal, &dialog);
        emit presenter->closed();
        // Still visible here, as the close is put off to the next turn; the processEvents call
        // below is that turn.
        visibleAfterEmit = dialog.isVisible();
        QCoreApplication::processEvents();
        hiddenNextTurn = !dialog.isVisible();
    });
    dialog.exec();

    EXPECT_TRUE(answer.WasAnswered());
    EXPECT_TRUE(visibleAfterEmit);
    EXPECT_TRUE(hiddenNextTurn);
    // QDialog's reject() and done() would emit these signals, so the counts show that the run
    // ended without either.
    EXPECT_EQ(rejected.count(), 0);
    EXPECT_EQ(finished.count(), 0);
}

#include "QmlDialogTest.moc"
