#pragma once

#include <QMap>
#include <QSet>
#include <QString>

#include <functional>

// The files a save with collected resources copies beside the saved file. The folder may hold files of the
// user's: none is ever removed or replaced, and a name is taken only where nothing or the same bytes are.

// Each used path to the file name it gets in folder (MakeUniqueFileNames): a name is free there only when nothing of
// that name (in any case) is there, or the same bytes are, which then serve as the copy. sourceOf gives the file a
// used path names.
QMap<QString, QString> ChooseResourceNames(const QSet<QString>& paths, const QString& folder,
                                           const std::function<QString(const QString& path)>& sourceOf);
// Both are files, the same one or of the same bytes.
bool IsCopyOf(const QString& target, const QString& source);
// Copies the file source to target: an error text, or "" when copied or already in place; a file already at the
// target is never replaced.
QString CopyResourceFile(const QString& source, const QString& target);
