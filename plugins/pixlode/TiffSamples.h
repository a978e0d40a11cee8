#pragma once

#include <QByteArray>
#include <QtGlobal>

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
