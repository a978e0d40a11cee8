#include "MsgBox.h"

#include "HeadlessPlatform.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdio>

namespace {

const char ProductCaption[] = "Mivo";

ui::MsgBox::Result ToResult(int button)
{
    switch (button) {
    case QMessageBox::Ok:
        return ui::MsgBox::OK;
    case QMessageBox::Cancel:
        return ui::MsgBox::Cancel;
    case QMessageBox::Yes:
        return ui::MsgBox::Yes;
    case QMessageBox::No:
        return ui::MsgBox::No;
    default:
        return ui::MsgBox::None;
    }
}

// headlessAnswer: what the box answers when there is no screen to show it on.
ui::MsgBox::Result ShowBox(QMessageBox::Icon icon, const QString& caption, const QString& body,
                           QMessageBox::StandardButtons buttons, QWidget* parent, ui::MsgBox::Result headlessAnswer)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(application) || QThread::currentThread() != application->thread())
        return ui::MsgBox::None;
    if (IsHeadlessPlatform()) {
        // A batch run or a test on the console still tells its user what went wrong.
        std::fputs(QString(caption + QStringLiteral(": ") + body + QLatin1Char('\n')).toUtf8().constData(), stderr);
        std::fflush(stderr);
        return headlessAnswer;
    }
    QMessageBox box(icon, caption, body, buttons, parent ? parent->window() : nullptr);
    box.setWindowModality(Qt::ApplicationModal);
    return ToResult(box.exec());
}

} // namespace

namespace ui {

MsgBox::MsgBox(const QString& caption, const QString& title, const QString& text, QWidget* parent)
    : m_sCaption(caption), m_sTitle(title), m_sText(text), m_pParent(parent)
{
}

void MsgBox::Error(const std::function<void(Result)>& callback)
{
    const Result result =
        ShowBox(QMessageBox::Critical, m_sCaption, JoinMessage(m_sTitle, m_sText), QMessageBox::Ok, m_pParent, OK);
    if (callback)
        callback(result);
}

} // namespace ui

QString JoinMessage(const QString& title, const QString& text)
{
    if (title.isEmpty())
        return text;
    if (text.isEmpty())
        return title;
    return title + QStringLiteral("\n\n") + text;
}

void ShowErrorMessage(const QString& title, const QString& text, QWidget* parent)
{
    ShowBox(QMessageBox::Critical, QLatin1String(ProductCaption), JoinMessage(title, text), QMessageBox::Ok, parent,
            ui::MsgBox::OK);
}

ui::MsgBox::Result AskSaveChanges(const QString& projectName, QWidget* parent)
{
    const QString question =
        QStringLiteral("Project '%1' has been changed.\nWould you like to save the changes?").arg(projectName);
    return ShowBox(QMessageBox::Question, QLatin1String(ProductCaption), question,
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent, ui::MsgBox::Cancel);
}
