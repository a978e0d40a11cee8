#include "QuickWidgetTest.h"

#include "GuiApplication.h"
#include "host/AboutDialog.h"

#include "ModalAnswer.h"

#include <QDialog>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWidget>

namespace {

struct sShownAbout
{
    QUrl source;
    QString version;
    int year = 0;
    QString versionText;
    QString copyrightText;
    QString caption;
    QSize size;
    QWidget* owner = nullptr;
    bool modal = false;
    bool accepted = false;
};

QString LabelText(const QQuickItem* root, const char* name)
{
    const QObject* label = root->findChild<QObject*>(QLatin1String(name));
    return label ? label->property("text").toString() : QString();
}

} // namespace

class AboutDialogTest : public QuickWidgetTest
{
protected:
    void SetUp() override
    {
        QuickWidgetTest::SetUp();
        if (IsSkipped())
            return;
        // The program's version is set when its application starts.
        auto* application = qobject_cast<GuiApplication*>(QCoreApplication::instance());
        ASSERT_TRUE(application);
        application->Init(LoggingModeNowhere);
    }
};

TEST_F(AboutDialogTest, ShowsVersionAndYearAndClosesOnThePresentersClose)
{
    QWidget window;
    window.show();
    sShownAbout shown;

    const ModalAnswer answer([&shown](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        auto* view = modal->findChild<QQuickWidget*>();
        if (!dialog || !view || !view->rootObject()) {
            modal->close();
            return;
        }
        auto* presenter = qvariant_cast<QObject*>(view->rootContext()->contextProperty(QStringLiteral("presenter")));
        shown = {view->source(),
                 presenter->property("version").toString(),
                 presenter->property("year").toInt(),
                 LabelText(view->rootObject(), "versionLabel"),
                 LabelText(view->rootObject(), "copyrightLabel"),
                 dialog->windowTitle(),
                 dialog->size(),
                 dialog->parentWidget(),
                 dialog->isModal()};
        QObject::connect(dialog, &QDialog::accepted, [&shown] { shown.accepted = true; });
        QMetaObject::invokeMethod(presenter, "close");
    });
    ShowAboutDialog(&window);

    ASSERT_TRUE(answer.WasAnswered());
    EXPECT_EQ(shown.source, QUrl(QStringLiteral("qrc:/qml/AboutDialog.qml")));
    EXPECT_EQ(shown.version, "3.0.0");
    EXPECT_EQ(shown.year, 2026);
    EXPECT_TRUE(shown.versionText.contains("3.0.0")) << shown.versionText.toStdString();
    EXPECT_TRUE(shown.copyrightText.contains("2026")) << shown.copyrightText.toStdString();
    EXPECT_EQ(shown.caption, "About Mivo");
    EXPECT_EQ(shown.size, QSize(400, 220));
    EXPECT_EQ(shown.owner, &window);
    EXPECT_TRUE(shown.modal);
    // Closed by the presenter, not by the answer's leftover close, which rejects.
    EXPECT_TRUE(shown.accepted);
}
