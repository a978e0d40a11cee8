#pragma once

#include <QByteArray>
#include <QVariantMap>

// Reads a QVariantMap in Qt's QDataStream form at version Qt_4_6 (big-endian), as older scene files store
// metadata, from bytes of a file. Only the plain value types are read: invalid, bool, the 32- and 64-bit
// integers, double, map, list, string, string list and byte array, nested at most 32 deep. False, with an
// empty map, for bytes that end early, a count past them or any other type; bytes after the map are ignored.
bool ReadLegacyVariantMap(const QByteArray& bytes, QVariantMap& map);
