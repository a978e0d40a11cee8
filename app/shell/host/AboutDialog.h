#pragma once

class QWidget;

// Shows "qrc:/qml/AboutDialog.qml" in a modal dialog of the parent's window, with an AboutPresenter as the QML
// context property "presenter", and returns once the presenter's close() or the window's close button ended it.
// The dialog takes its title, width and height from the QML root object. GUI thread.
void ShowAboutDialog(QWidget* parent);
