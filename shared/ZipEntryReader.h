#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Internal to ReadAllFile, which documents the contract: the uncompressed bytes of the entry stored under
// exactly entryName in the zip archive, or an empty array when the archive or entry is missing (silently) or
// the archive or entry cannot be read (with one warning in the log); nullopt when the entry declares more than
// maxBytes. Never throws; thread-safe.
std::optional<QByteArray> ReadZipEntry(const QString& archivePath, const QString& entryName, qint64 maxBytes);
