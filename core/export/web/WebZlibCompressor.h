#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>

struct z_stream_s;

// Compresses payloads one after another into zlib streams (RFC 1950) at zlib's default level, the bytes compress2
// gives, through one deflate state reset between payloads. A state of its own per payload allocates and clears
// about 270 KiB each time, which the allocator may hand back to the system after every small block.
// Not thread-safe: one export owns one.
class WebZlibCompressor
{
public:
    WebZlibCompressor();
    ~WebZlibCompressor();
    WebZlibCompressor(const WebZlibCompressor&) = delete;
    WebZlibCompressor& operator=(const WebZlibCompressor&) = delete;

    // payload as one zlib stream; an empty payload still gives a stream that inflates to nothing. Throws Exception
    // "Web export could not compress its data (zlib error %1)." when zlib fails.
    QByteArray Compress(const QByteArray& payload);

    // How many deflate states this compressor set up: at most one, whatever it compressed (for tests).
    int64_t GetStatesMade() const { return m_statesMade; }

private:
    std::unique_ptr<z_stream_s> m_stream;
    bool m_ready = false; // m_stream holds a deflate state
    int64_t m_statesMade = 0;
};
