/*
 * Triggers the main widget's About action and checks the modal QML dialog it raises. The dialog
 * runs its event loop inside trigger(), so a ModalAnswer callback looks at it while it is up,
 * copies what it finds into a plain struct and closes it through its presenter. The expectations
 * then run on that copy after trigger() has returned.
 */
#include "MainWidgetFixture.h"

#include "QmlDialog.h"
#include "QmlWidget.h"

#include <QQmlContext>
#include <QQuickItem>

namespace {

// The defaults fail the expectations if the callback never met a QML dialog. The owner is only
// compared, never dereferenced.
struct sShownAbout
{
    bool qmlDialog = false;
    QUrl source;
    QString texts;
    QWidget* owner = nullptr;
    bool modal = false;
    bool closedByPresenter = false;
};

// Every text the QML shows, one a line.
QString Texts(const QQuickItem* root)
{
    QStringList texts;
    for (const QObject* item : root->findChildren<QObject*>()) {
        // An object without this property gives an invalid QVariant and is left out.
        const QVariant text = item->property("text");
        if (text.isValid())
            texts.append(text.toString());
    }
    return texts.join('\n');
}

} // namespace

using AboutDialogTest = MainWidgetTest;

TEST_F(AboutDialogTest, HelpAboutShowsVersionAndYearInAQmlDialogThatThePresentersCloseEnds)
{
    QAction* about = Action("About...");
    ASSERT_NE(about, nullptr);
    sShownAbout shown;

    const ModalAnswer answer([&shown](QWidget* modal) {
        auto* dialog = qobject_cast<QmlDialog*>(modal);
        // Closing any other modal, or a dialog without a loaded root, lets trigger() return.
        if (!dialog || !dialog->widget().rootObject()) {
            modal->close();
            return;
        }
        QmlWidget& view = dialog->widget();
        shown = {true, view.source(), Texts(view.rootObject()), dialog->parentWidget(), dialog->isModal()};
        auto* presenter = qvariant_cast<QObject*>(view.rootContext()->contextProperty(QStringLiteral("presenter")));
        // A failed ASSERT leaves only this lambda; the test body goes on.
        ASSERT_NE(presenter, nullptr);
        QMetaObject::invokeMethod(presenter, "close");
        // The close is queued; once it ran the modal run ends, long before the answer's own close of leftovers.
        QCoreApplication::processEvents();
        shown.closedByPresenter = !dialog->isVisible();
    });
    about->trigger();

    ASSERT_TRUE(answer.WasAnswered());
    EXPECT_TRUE(shown.qmlDialog);
    EXPECT_EQ(shown.source, QUrl(QStringLiteral("qrc:/qml/AboutDialog.qml")));
    EXPECT_TRUE(shown.texts.contains("3.0.0")) << shown.texts.toStdString();
    EXPECT_TRUE(shown.texts.contains("2026")) << shown.texts.toStdString();
    EXPECT_EQ(shown.owner, m_pWidget);
    EXPECT_TRUE(shown.modal);
    EXPECT_TRUE(shown.closedByPresenter);
}
