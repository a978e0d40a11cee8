/*
 * Turns each payload into a complete zlib stream, setting up the deflate state on the first call
 * and resetting it on later ones. m_ready links the calls: it selects reset or set-up and tells
 * the destructor whether there is a state to free.
 */
#include "export/web/WebZlibCompressor.h"

#include "export/web/WebDataBlob.h"

#include "Exceptions.h"

#include <zlib.h>

namespace {

[[noreturn]] void ThrowZlibError(int result)
{
    throw Exception(QStringLiteral("Web export could not compress its data (zlib error %1).").arg(result));
}

} // namespace

WebZlibCompressor::WebZlibCompressor() : m_stream(std::make_unique<z_stream>()) {}

WebZlibCompressor::~WebZlibCompressor()
{
    if (m_ready)
        deflateEnd(m_stream.get());
}

QByteArray WebZlibCompressor::Compress(const QByteArray& payload)
{
    z_stream& stream = *m_stream;
    if (m_ready) {
        // The same state deflateInit leaves, without allocating it again.
        const int reset = deflateReset(&stream);
        if (reset != Z_OK)
            ThrowZlibError(reset);
    } else {
        // deflateInit reads the allocator fields, and null ones select zlib's own allocator.
        stream = z_stream{};
        const int init = deflateInit(&stream, Z_DEFAULT_COMPRESSION);
        if (init != Z_OK)
            ThrowZlibError(init);
        // Set only after success, so a failed set-up is tried afresh next time.
        m_ready = true;
        ++m_statesMade;
    }
    // compress2's output room, so the stream ends in one call.
    const uLong bound = compressBound(uLong(payload.size()));
    CheckWebExportSize(int64_t(bound));
    QByteArray compressed(int(bound), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload.constData()));
    stream.avail_in = uInt(payload.size());
    stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_out = uInt(bound);
    const int result = deflate(&stream, Z_FINISH);
    // Z_OK under Z_FINISH means the output room ran out, so it is reported as Z_BUF_ERROR rather
    // than as error 0.
    if (result != Z_STREAM_END)
        ThrowZlibError(result == Z_OK ? Z_BUF_ERROR : result);
    compressed.resize(int(stream.total_out));
    return compressed;
}
