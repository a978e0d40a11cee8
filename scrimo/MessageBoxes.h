#pragma once

#include "ScrimoGlobal.h"

#include <QMessageBox>
#include <QString>

class QWidget;

// The editor's message boxes, for the program and its QML alike: application-modal Qt boxes, usable before any
// window exists. GUI thread.

// "Mivo": the caption of the editor's boxes.
SCRIMO_EXPORT QString BoxCaption();

// title + "\n\n" + text when both are given, else whichever is not empty.
SCRIMO_EXPORT QString JoinMessage(const QString& title, const QString& text);

// Shows a box with the caption, body (plain text), icon and buttons, owned by the parent's top-level window (none
// without a parent), and returns the button that closed it (Escape and the close button give the escape button Qt
// picks). On a platform without a screen (offscreen, minimal) nothing is shown: "<caption>: <body>" and a line break go
// to standard error and headlessAnswer is returned at once. Off the GUI thread or without a QApplication no box can be
// shown: NoButton.
SCRIMO_EXPORT QMessageBox::StandardButton ShowMessageBox(QMessageBox::Icon icon, const QString& caption,
                                                         const QString& body, QMessageBox::StandardButtons buttons,
                                                         QWidget* parent, QMessageBox::StandardButton headlessAnswer);
