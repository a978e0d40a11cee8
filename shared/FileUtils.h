#pragma once

#include "SharedGlobal.h"

#include <QByteArray>
#include <QString>

// Whole-file input and output. Paths are used as given (no separator conversion). Every failure is a
// FileException with the path as file name; its text is the error, a line feed, "File: " and the path.

// All bytes of a plain file, or of one entry of a zip archive. Safe to call from several threads at once.
//
// "<archive>[<entry>]" names an entry when the path ends with "]" and holds its only "[" past the first
// character; backslashes in the entry become "/", and the entry's stored name must match exactly (case-sensitive).
// A missing archive, a missing entry, a damaged archive and an entry that cannot be read give an empty array
// and never throw. Entries are taken from untrusted documents: an encrypted entry, one that declares more than
// 1 GiB, or one whose stream does not give exactly its declared bytes and checksum counts as unreadable and
// adds one warning to the log.
//
// Any other path (including one with a second "[") is a plain file. Throws "Can't open the file" when it is
// missing, is not a regular file (a folder, FIFO or device is refused at once, never opened) or cannot be
// opened; "File is too large" when it cannot fit a QByteArray (about 2 GiB); "Can't read the data" when
// reading fails part-way.
//
// With maxBytes of 0 or more, a plain file or an entry (by its declared size, before inflating) holding more bytes
// throws "File is too large"; this is the one entry refusal that throws.
SHARED_EXPORT QByteArray ReadAllFile(const QString& path, qint64 maxBytes = -1);

// Splits "<archive>[<entry>]" as ReadAllFile does (the entry as written); false for a plain file's path.
SHARED_EXPORT bool SplitArchiveEntryPath(const QString& path, QString& archivePath, QString& entryName);

// Replaces the file's content with data, all or nothing: the data goes to a temporary file beside it that
// takes the file's place only once everything is written, so on failure the old file stays intact.
// Throws "Can't open the file" (missing folder, no permission, a folder at the path) or "Can't write the data"
// (short write, full disk, failed replacement). The folder is not created; see TrySaveDataToFile.
SHARED_EXPORT void SaveDataToFile(const QString& path, const QByteArray& data);

// Creates the file's folder with any missing parents, then SaveDataToFile, whose exceptions pass through.
// A folder that cannot be created shows as SaveDataToFile's "Can't open the file".
SHARED_EXPORT void TrySaveDataToFile(const QString& path, const QByteArray& data);
