#pragma once

#include "MessageBoxes.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// The program's boxes over Scrimo's (ShowMessageBox). The body of every box is JoinMessage(title, text); a title
// never becomes the window caption.
//
// On a platform without a screen (offscreen, minimal) no box is shown: "<caption>: <body>" and a line break go
// to standard error and the box answers at once, OK for error boxes and Cancel for the save question. Called
// off the GUI thread or without a QApplication, no box can be shown and the answer is None. GUI thread.

namespace ui {

class MsgBox
{
public:
    enum Result
    {
        None = -1,
        OK = 0,
        Cancel = 1,
        Yes = 2,
        No = 3,
    };

    // The box belongs to the parent's top-level window, or to no window when the parent is null.
    MsgBox(const QString& caption, const QString& title, const QString& text, QWidget* parent);

    // Shows an error box with one OK button and hands the answer to the callback; an empty callback is not called.
    void Error(const std::function<void(Result)>& callback);

private:
    QString m_sCaption;
    QString m_sTitle;
    QString m_sText;
    QPointer<QWidget> m_pParent;
};

} // namespace ui

// The error box captioned "Mivo"; returns once it is closed.
void ShowErrorMessage(const QString& title, const QString& text, QWidget* parent);

// Asks whether to save a changed project: Yes, No or Cancel (also for Escape and the close button).
ui::MsgBox::Result AskSaveChanges(const QString& projectName, QWidget* parent);
