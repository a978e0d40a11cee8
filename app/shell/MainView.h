#pragma once

#include <QString>

class QWidget;

// What the main window asks of the document view that fills it. The window owns the view and deletes it before
// itself; widget() becomes the window's central widget.
class MainView
{
public:
    virtual ~MainView() = default;

    // Opens the file as a new document; asynchronous loads in the background, otherwise waits for the load.
    // False when it could not be started or, waited for, failed.
    virtual bool openFile(const QString& path, bool asynchronous) = 0;
    // Imports the file into the current document.
    virtual bool importFile(const QString& fileName) = 0;
    // Closes every document, asking about each changed one; false when the user kept one open.
    virtual bool CloseAllDocuments() = 0;
    virtual QWidget* widget() = 0;
};
