#pragma once

#include <QByteArray>
#include <QString>

// The multipart/form-data body of a cloud upload (RFC 7578).

// "------Mivo" and the SHA-1 digest of no bytes in lower-case hexadecimal, the same in every run. The request's
// Content-Type names it without its first two hyphens, so that the body's delimiter lines are two hyphens and the
// header's boundary.
const QByteArray& UploadBoundary();

// The text fields of an upload, in the order the body carries them.
struct sUploadFields
{
    // The upload address's path, fully decoded.
    QString action;
    QString title;
    bool isPublic = true;
    // "major.minor.build".
    QString version;
};

// The body: the fields action, title, public ("true" or "false") and version as UTF-8, then data as the file
// "scene.mivoDat" (application/octet-stream) and preview as "preview.jpg" (image/jpeg), as they are, each part opened
// by the boundary line and the closing line last. The bytes are reserved once and each part appended once. Throws
// Exception when the body would pass what one byte array holds. Any thread.
QByteArray BuildUploadBody(const sUploadFields& fields, const QByteArray& data, const QByteArray& preview);
