#pragma once

#include <QByteArray>
#include <QString>

// Internal to ReadAllFile, which documents the contract: the uncompressed bytes of the entry stored under
// exactly entryName in the zip archive, or an empty array when the archive or entry is missing (silently) or
// the archive or entry cannot be read (with one warning in the log). Never throws; thread-safe.
QByteArray ReadZipEntry(const QString& archivePath, const QString& entryName);
