/*
 * Compares the first bytes of the data with fixed prefixes through one template, which checks the
 * length before it touches a byte, so empty or short data simply gives false.
 */
#include "Signatures.h"

#include <cstring>

namespace {
// The data holds more than minimumSize - 1 bytes and starts with the prefix.
template <size_t N>
bool StartsWith(const QByteArray& data, int minimumSize, const char (&prefix)[N])
{
    // N counts the literal's closing zero: "BM" has N = 3 and compares 2 bytes. A zero inside a
    // prefix, as in TIFF's, is compared too.
    constexpr int prefixSize = int(N) - 1;
    return data.size() >= minimumSize && data.size() >= prefixSize &&
           std::memcmp(data.constData(), prefix, prefixSize) == 0;
}
} // namespace

namespace Signatures {
bool IsBmp(const QByteArray& data)
{
    return StartsWith(data, 16, "BM");
}

bool IsPng(const QByteArray& data)
{
    return StartsWith(data, 16, "\x89PNG");
}

bool IsJpeg(const QByteArray& data)
{
    return StartsWith(data, 16, "\xFF\xD8");
}

bool IsTiff(const QByteArray& data)
{
    return StartsWith(data, 16, "II\x2A\x00") || StartsWith(data, 16, "MM\x00\x2A");
}

bool IsHdr(const QByteArray& data)
{
    return StartsWith(data, 10, "#?RADIANCE");
}

bool IsExr(const QByteArray& data)
{
    return StartsWith(data, 4, "\x76\x2F\x31\x01");
}

bool IsPsd(const QByteArray& data)
{
    return StartsWith(data, 26, "8BPS");
}

bool IsPdf(const QByteArray& data)
{
    return StartsWith(data, 4, "%PDF");
}
} // namespace Signatures
