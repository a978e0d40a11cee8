#include "MessageBoxes.h"

#include "HeadlessPlatform.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

#include <cstdio>

QString BoxCaption()
{
    return QStringLiteral("Mivo");
}

QString JoinMessage(const QString& title, const QString& text)
{
    if (title.isEmpty())
        return text;
    if (text.isEmpty())
        return title;
    return title + QStringLiteral("\n\n") + text;
}

QMessageBox::StandardButton ShowMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& body,
                                           QMessageBox::StandardButtons buttons, QWidget* parent,
                                           QMessageBox::StandardButton headlessAnswer)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(application) || QThread::currentThread() != application->thread())
        return QMessageBox::NoButton;
    if (IsHeadlessPlatform()) {
        // A batch run or a test on the console still tells its user what went wrong.
        std::fputs(QString(caption + QStringLiteral(": ") + body + QLatin1Char('\n')).toUtf8().constData(), stderr);
        std::fflush(stderr);
        return headlessAnswer;
    }
    QMessageBox box(icon, caption, body, buttons, parent ? parent->window() : nullptr);
    // Bodies quote titles, paths and error texts from files: never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
