#pragma once

#include "ScrimoGlobal.h"

#include <QList>
#include <QString>
#include <QVariant>

class QWidget;

// Qt's file and folder dialogs for QML, with the last file chosen remembered per list of formats in the
// application's settings (the store the main window's FolderHistory reads, under the same keys).
//
// Lists of formats come as QML arrays of entries: for opening [name, extension, ...], every extension a pattern; for
// saving [name, extension], only the first extension counting. Extensions are given without dot or star. An open
// entry that is not a list starting with a name, or a save entry without a name and an extension, is skipped.
//
// Every function returns "" when cancelled, else the path with native separators. GUI thread.
class SCRIMO_EXPORT QmlFileDialogs
{
public:
    QmlFileDialogs() = delete;

    // Starts at current when it is not empty, else at the list's remembered file, else on the desktop. The choice
    // is remembered unless it is on a network share ("//" or two backslashes).
    static QString openFileDialog(const QString& title, const QString& current, const QList<QVariant>& filters,
                                  QWidget* parent);
    // As openFileDialog; a remembered file gives its folder, and the format pre-selected is the start's suffix, else
    // PNG, else Collada, else the first.
    static QString saveFileDialog(const QString& title, const QString& current, const QList<QVariant>& filters,
                                  QWidget* parent);
    // Folders only, symbolic links unresolved; nothing is remembered.
    static QString openFolderDialog(const QString& title, const QString& current, QWidget* parent);

private:
    static QString loadLastPath(const QString& filters, const QString& current);
    static void saveLastPath(const QString& filters, const QString& path);
    static QString makePathKey(const QString& filters);
};
