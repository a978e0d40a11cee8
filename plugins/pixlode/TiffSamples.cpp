/*
 * Walks the first directory of a TIFF file and picks out three tags, without decoding pixels. The
 * first two bytes settle the byte order, which both read lambdas then follow. Whatever fails a
 * check is skipped or ends the walk, and the result keeps its defaults or what was read so far.
 */
#include "TiffSamples.h"

#include <QtEndian>

namespace {

constexpr int HeaderBytes = 8;
constexpr quint32 ClassicMagic = 42;
constexpr int EntryBytes = 12;
constexpr quint16 BitsPerSampleTag = 258;
constexpr quint16 SamplesPerPixelTag = 277;
constexpr quint16 ExtraSamplesTag = 338;
constexpr quint16 ShortType = 3;
constexpr quint16 LongType = 4;

} // namespace

bool sTiffSamples::HasAlphaAfterOneColourSample() const
{
    // Without an ExtraSamples tag the value stays 0, so two samples alone are not taken for alpha.
    return samplesPerPixel >= 2 && (firstExtraSample == 1 || firstExtraSample == 2);
}

sTiffSamples ReadTiffSamples(const QByteArray& data)
{
    sTiffSamples samples;
    if (data.size() < HeaderBytes || (!data.startsWith("II") && !data.startsWith("MM")))
        return samples;
    const bool little = data.startsWith("II");
    const qint64 size = data.size();
    // Every read is checked against the data first, in 64 bits.
    const auto read16 = [&](qint64 offset) -> quint32 {
        return little ? qFromLittleEndian<quint16>(data.constData() + offset)
                      : qFromBigEndian<quint16>(data.constData() + offset);
    };
    const auto read32 = [&](qint64 offset) -> quint32 {
        return little ? qFromLittleEndian<quint32>(data.constData() + offset)
                      : qFromBigEndian<quint32>(data.constData() + offset);
    };
    // Kept in 64 bits, since a 32-bit offset near its maximum would wrap once the entry positions
    // are added.
    const qint64 directory = read32(4);
    // The second test leaves room for the two-byte entry count.
    if (read16(2) != ClassicMagic || directory > size - 2)
        return samples;
    const qint64 entryCount = read16(directory);
    for (qint64 index = 0; index < entryCount; ++index) {
        const qint64 entry = directory + 2 + index * EntryBytes;
        // The entry count is only the file's claim. With the directory at 8, entry 2 starts at 8 +
        // 2 + 24 = 34 and needs 46 bytes of data.
        if (entry + EntryBytes > size)
            break;
        const quint32 tag = read16(entry);
        if (tag != SamplesPerPixelTag && tag != BitsPerSampleTag && tag != ExtraSamplesTag)
            continue;
        const quint32 type = read16(entry + 2);
        const qint64 count = read32(entry + 4);
        if ((type != ShortType && type != LongType) || count < 1)
            continue;
        const qint64 valueBytes = type == ShortType ? 2 : 4;
        // Values of up to four bytes sit in the entry itself, longer ones at the offset it gives; the first counts.
        const qint64 at = count * valueBytes <= 4 ? entry + 8 : qint64(read32(entry + 8));
        // Three SHORT values take 6 bytes, so their position comes from the file and may lie
        // anywhere; two take 4 and sit in the entry.
        if (at > size - valueBytes)
            continue;
        const quint32 value = type == ShortType ? read16(at) : read32(at);
        // If a tag occurs twice, the last readable entry wins.
        if (tag == SamplesPerPixelTag)
            samples.samplesPerPixel = value;
        else if (tag == BitsPerSampleTag)
            samples.bitsPerSample = value;
        else
            samples.firstExtraSample = value;
    }
    return samples;
}
