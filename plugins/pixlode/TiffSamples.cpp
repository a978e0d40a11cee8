#include "TiffSamples.h"

#include <QtEndian>

#include <algorithm>

namespace {

constexpr qint64 HeaderBytes = 8;
constexpr quint32 ClassicMagic = 42;
constexpr qint64 EntryBytes = 12;
constexpr quint16 BitsPerSampleTag = 258;
constexpr quint16 SamplesPerPixelTag = 277;
constexpr quint16 ExtraSamplesTag = 338;

// The integer types libtiff reads for the tags asked of it here, signed ones as their bits.
qint64 ValueBytes(quint32 type)
{
    switch (type) {
    case 1: // BYTE
    case 6: // SBYTE
        return 1;
    case 3: // SHORT
    case 8: // SSHORT
        return 2;
    case 4: // LONG
    case 9: // SLONG
        return 4;
    default:
        return 0;
    }
}

} // namespace

TiffDirectory::TiffDirectory(const QByteArray& data) : m_data(data)
{
    if (data.size() < HeaderBytes || (!data.startsWith("II") && !data.startsWith("MM")))
        return;
    m_bLittleEndian = data.startsWith("II");
    const qint64 directory = Read(4, 4);
    if (Read(2, 2) != ClassicMagic || directory > data.size() - 2)
        return;
    m_directory = directory;
    m_entryCount = Read(directory, 2);
}

quint32 TiffDirectory::Read(qint64 offset, qint64 byteCount) const
{
    const char* at = m_data.constData() + offset;
    if (byteCount == 1)
        return quint8(*at);
    if (byteCount == 2)
        return m_bLittleEndian ? qFromLittleEndian<quint16>(at) : qFromBigEndian<quint16>(at);
    return m_bLittleEndian ? qFromLittleEndian<quint32>(at) : qFromBigEndian<quint32>(at);
}

std::vector<quint32> TiffDirectory::Values(quint16 tag, qint64 maxCount) const
{
    const qint64 size = m_data.size();
    for (qint64 index = 0; IsValid() && index < m_entryCount; ++index) {
        const qint64 entry = m_directory + 2 + index * EntryBytes;
        if (entry + EntryBytes > size)
            break;
        if (Read(entry, 2) != tag)
            continue;
        const quint32 type = Read(entry + 2, 2);
        const qint64 count = Read(entry + 4, 4);
        const qint64 valueBytes = ValueBytes(type);
        if (valueBytes == 0 || count < 1)
            return {};
        const qint64 at = count * valueBytes <= 4 ? entry + 8 : qint64(Read(entry + 8, 4));
        const qint64 readCount = std::min(count, maxCount);
        if (at > size || readCount > (size - at) / valueBytes)
            return {};
        std::vector<quint32> values(static_cast<size_t>(readCount));
        for (qint64 value = 0; value < readCount; ++value)
            values[size_t(value)] = Read(at + value * valueBytes, valueBytes);
        return values;
    }
    return {};
}

quint32 TiffDirectory::FirstValue(quint16 tag, quint32 fallback) const
{
    const std::vector<quint32> values = Values(tag);
    return values.empty() ? fallback : values.front();
}

bool sTiffSamples::HasAlphaAfterOneColourSample() const
{
    return samplesPerPixel >= 2 && (firstExtraSample == 1 || firstExtraSample == 2);
}

sTiffSamples ReadTiffSamples(const QByteArray& data)
{
    const TiffDirectory directory(data);
    sTiffSamples samples;
    samples.samplesPerPixel = directory.FirstValue(SamplesPerPixelTag, samples.samplesPerPixel);
    samples.bitsPerSample = directory.FirstValue(BitsPerSampleTag, samples.bitsPerSample);
    samples.firstExtraSample = directory.FirstValue(ExtraSamplesTag, samples.firstExtraSample);
    return samples;
}
