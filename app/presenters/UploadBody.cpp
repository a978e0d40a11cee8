/*
 * Assembles an upload's form data in memory. The small helpers build the text parts and file
 * headers, and BuildUploadBody() adds up the exact size, refuses one that is too large and only
 * then appends the pieces.
 */
#include "UploadBody.h"

#include "Exceptions.h"

#include <QCryptographicHash>

#include <limits>

namespace {

const QByteArray LineEnd = QByteArrayLiteral("\r\n");

// The header line of a part, without its line end.
QByteArray Disposition(const char* name)
{
    return QByteArrayLiteral("Content-Disposition: form-data; name=\"") + name + '"';
}

QByteArray TextPart(const char* name, const QString& value)
{
    // The doubled line end leaves the empty line that separates a part's headers from its content.
    return UploadBoundary() + LineEnd + Disposition(name) + LineEnd + LineEnd + value.toUtf8() + LineEnd;
}

// A file part up to its content, which the caller appends with the line end after it.
QByteArray FileHeader(const char* name, const char* fileName, const char* contentType)
{
    return UploadBoundary() + LineEnd + Disposition(name) + "; filename=\"" + fileName + '"' + LineEnd +
           "Content-Type: " + contentType + LineEnd + LineEnd;
}

} // namespace

const QByteArray& UploadBoundary()
{
    // Ten characters and the 40 hexadecimal digits of a SHA-1 digest make 50 bytes, built once on
    // the first call.
    static const QByteArray boundary =
        QByteArrayLiteral("------Mivo") + QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha1).toHex();
    return boundary;
}

QByteArray BuildUploadBody(const sUploadFields& fields, const QByteArray& data, const QByteArray& preview)
{
    const QByteArray head = TextPart("action", fields.action) + TextPart("title", fields.title) +
                            TextPart("public", QLatin1String(fields.isPublic ? "true" : "false")) +
                            TextPart("version", fields.version);
    const QByteArray dataHeader = FileHeader("data", "scene.mivoDat", "application/octet-stream");
    const QByteArray previewHeader = FileHeader("preview", "preview.jpg", "image/jpeg");
    const QByteArray closing = UploadBoundary() + "--" + LineEnd;

    // Starting with qint64 keeps the whole sum in 64 bits; two contents of 1.5 GB each would
    // overflow an int. The terms must match the appends below.
    const qint64 size = qint64(head.size()) + dataHeader.size() + data.size() + LineEnd.size() + previewHeader.size() +
                        preview.size() + LineEnd.size() + closing.size();
    // QByteArray keeps a few bytes of its own beyond its size.
    if (size > std::numeric_limits<int>::max() - 64)
        throw Exception(QStringLiteral("The scene is too large to upload (%1 bytes).").arg(size));

    QByteArray body;
    // The size was checked above, so it fits an int, and the appends need no further allocation.
    body.reserve(int(size));
    body += head;
    body += dataHeader;
    body += data;
    body += LineEnd;
    body += previewHeader;
    body += preview;
    body += LineEnd;
    body += closing;
    return body;
}
