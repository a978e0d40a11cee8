#pragma once

#include "SharedGlobal.h"

#include <QString>

// Path forms the system stores. Paths are plain strings: nothing here needs a file to exist unless it says so,
// and nothing throws. On Linux the results use "/" separators, and references stored with backslashes
// (documents made on Windows) have them turned into "/" before they are joined or looked up.
// A path starting with ":" is a Qt resource and is never joined with a folder.

// Every "/" replaced by a backslash, whatever the platform; nothing else changes.
SHARED_EXPORT QString ForceNativeSeparators(const QString& path);

// The path made absolute against baseFolder. An empty path gives ""; an empty baseFolder, a resource path
// or an absolute path give the path itself. "." and ".." are kept and nothing is checked for existence.
SHARED_EXPORT QString BuildFullPath(const QString& baseFolder, const QString& path);

// The path as a document in baseFolder stores it: relative when it lies inside baseFolder, else the path
// itself (made absolute with backslashes when baseFolder looks like a Windows path, as the Windows version
// stores it). An empty baseFolder gives the path as passed, an empty path gives "", a resource path (":/...")
// comes back unchanged.
SHARED_EXPORT QString GetRelativePath(const QString& baseFolder, const QString& path);

// The canonical path (absolute, links resolved) of an existing file or folder, else the path as passed.
SHARED_EXPORT QString SimplifyFilename(const QString& path);

// Finds a file a document refers to after the document has moved: BuildFullPath(baseFolder, path) if that
// exists, else the path's bare file name directly in baseFolder. Gives the canonical path of what was found,
// or "" when neither exists or the path is empty. Mind the order: path first, then the folder.
SHARED_EXPORT QString TryToFindFilePessimistic(const QString& path, const QString& baseFolder);

// TryToFindFilePessimistic, else BuildFullPath(baseFolder, path), so a missing file keeps its joined form
// for the caller to report. Empty only for an empty path.
SHARED_EXPORT QString TryToFindFileOptimistic(const QString& path, const QString& baseFolder);
