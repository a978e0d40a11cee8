/*
 * Builds the program's error and save questions on ShowMessageBox and translates its Qt button
 * into the program's own Result. The calls are synchronous: the answer is known when
 * ShowMessageBox returns, and Error passes it on through its callback before returning itself.
 */
#include "MsgBox.h"

namespace {

ui::MsgBox::Result ToResult(QMessageBox::StandardButton button)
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
    // Any other button becomes None, so a caller of AskSaveChanges has to handle None besides Yes,
    // No and Cancel.
    default:
        return ui::MsgBox::None;
    }
}

} // namespace

namespace ui {

MsgBox::MsgBox(const QString& caption, const QString& title, const QString& text, QWidget* parent)
    : m_sCaption(caption), m_sTitle(title), m_sText(text), m_pParent(parent)
{
}

void MsgBox::Error(const std::function<void(Result)>& callback)
{
    // The parent is held by a QPointer, so one deleted since construction is passed as null and
    // not as a dangling pointer.
    const Result result = ToResult(ShowMessageBox(QMessageBox::Critical, m_sCaption, JoinMessage(m_sTitle, m_sText),
                                                  QMessageBox::Ok, m_pParent, QMessageBox::Ok));
    if (callback)
        callback(result);
}

} // namespace ui

void ShowErrorMessage(const QString& title, const QString& text, QWidget* parent)
{
    // OK is the one button offered, so the answer is dropped.
    ShowMessageBox(QMessageBox::Critical, BoxCaption(), JoinMessage(title, text), QMessageBox::Ok, parent,
                   QMessageBox::Ok);
}

ui::MsgBox::Result AskSaveChanges(const QString& projectName, QWidget* parent)
{
    const QString question =
        QStringLiteral("Project '%1' has been changed.\nWould you like to save the changes?").arg(projectName);
    return ToResult(ShowMessageBox(QMessageBox::Question, BoxCaption(), question,
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent,
                                   QMessageBox::Cancel));
}
