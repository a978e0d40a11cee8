#pragma once

#include "SharedGlobal.h"

#include <QString>

// File names derived from paths and from user text. None of these touches the disk.

// The last component of the path (either separator) without its last extension: "model.tar.gz" gives
// "model.tar". A name without a dot, or whose only dot is its first character (".hidden"), is returned whole.
SHARED_EXPORT QString BaseFileNameFromFilePath(const QString& path);

// Replaces each of  \ / : * ? " < > |  by replacement (which may be empty or longer than one character), one
// character after the other in that order.
SHARED_EXPORT QString SanitizeFilename(const QString& name, const QString& replacement);

// As SanitizeFilename for names that travel further (web exports): first every ".." (as a unit, left to right,
// without overlap), then each of  / \ " ' ` ~ | , ? < > : ; * ^ $ # @  and the space, in that order.
// A single "." stays.
SHARED_EXPORT QString SanitizeFilenameStrict(const QString& name, const QString& replacement);
