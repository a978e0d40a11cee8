#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <limits>
#include <vector>

// The first directory of a classic TIFF file, its entries read as libtiff reads the integer tags: values of 8, 16 or
// 32 bits, up to four bytes of them in the entry itself, longer ones at the offset it gives. Every read is checked
// against the data. The data must outlive the reader.
class TiffDirectory
{
public:
    explicit TiffDirectory(const QByteArray& data);

    // False for data that is no classic TIFF or whose first directory lies outside it.
    bool IsValid() const { return m_directory >= 0; }
    // The values of the tag's first entry, the first maxCount of them at most (libtiff reads no more strip offsets
    // than the picture has strips); empty when there is none, or when its values are of another type or those asked
    // for do not lie within the data.
    std::vector<quint32> Values(quint16 tag, qint64 maxCount = std::numeric_limits<quint32>::max()) const;
    // Its first value, or the fallback when Values is empty.
    quint32 FirstValue(quint16 tag, quint32 fallback) const;

private:
    quint32 Read(qint64 offset, qint64 byteCount) const;

    const QByteArray& m_data;
    bool m_bLittleEndian = true;
    qint64 m_directory = -1;
    qint64 m_entryCount = 0;
};

// What the first directory of a classic TIFF file says about the samples of its pixels. A tag the file leaves out, or
// one that cannot be read, keeps the value the format gives it by default. Never throws.
struct sTiffSamples
{
    quint32 samplesPerPixel = 1;
    quint32 bitsPerSample = 1; // of the first sample
    // The ExtraSamples tag's first value, the meaning of the first sample beyond the colour ones: 0 none given,
    // 1 associated (premultiplied) alpha, 2 unassociated alpha.
    quint32 firstExtraSample = 0;

    // A grey or palette pixel with a second sample that the file marks as alpha.
    bool HasAlphaAfterOneColourSample() const;
};

sTiffSamples ReadTiffSamples(const QByteArray& data);
