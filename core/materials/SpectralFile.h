#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class ILog;

// Measured indices of refraction over the spectrum, read from text files: the column tables of a refractive-index
// database and of a thin-film vendor ("txt"), and stepped tables ("ior", "nk").

struct sSpectralRow
{
    float wavelengthNm;
    float n;
    float k;
};

using SpectralTable = std::vector<sSpectralRow>;

// Data lines of a column table that were skipped because a field is not a finite number.
struct sMalformedLines
{
    int count = 0;
    int firstLine = 0; // 1-based; 0 while count is 0
};

// Files above this size are refused before they are read.
constexpr qint64 MaxSpectralFileBytes = 64 * 1024 * 1024;

// The rows of the file, in the reader's order: by suffix, without regard to case, "txt" through
// ReadColumnIorTable, "ior" and "nk" through ReadSteppedIorTable, any other suffix gives no rows. A missing file
// gives no rows and no log line. A file over MaxSpectralFileBytes, one that cannot be read and a stepped table
// that does not parse give no rows and the error "Error loading '%1': %2" (path, reason) in the log; skipped
// malformed lines of a column table give one warning "Error loading '%1': skipped %2 malformed lines, the first is
// line #%3" and the rows that did parse. The log may be null. Never throws.
SpectralTable ReadSpectralFile(const QString& path, ILog* log);

// Commas count as tabs; each line is trimmed and split on white space, and lines with fewer than two fields are
// skipped. The first other line decides the layout: "Wavelength(nm)" "n" (rows of nm, n and an optional k) or
// "wl" "n" (rows of micrometres and n, then after a "wl" "k" line rows of micrometres and k); any other layout
// gives no rows. Values of n and k at wavelengths within 0.01 nm merge into one row; a value missing from a row
// is interpolated linearly between the nearest rows that have one, n defaulting to 1 and k to 0 when none does.
// Rows come sorted by wavelength. A data line with a field that is not a finite number, or micrometres too large to
// be a finite number of nanometres, is skipped and counted in malformed (may be null). Never throws.
SpectralTable ReadColumnIorTable(const QByteArray& data, sMalformedLines* malformed = nullptr);

// Commas count as white space. A header of unit (1 eV, 2 micrometres, 3 wavenumbers in 1/cm, 4 nm), start, end
// and steps, then steps + 1 pairs of n and k at start + (end - start) i / steps, in the file's order. Throws
// UnsupportedFormatException: "Can't read header" (also for a start or end that is not finite, or a range where a
// row's wavelength is not finite and positive), "Negative steps number in header" (also for 0), "The number
// of steps is a way too large to be true" (above 10000), "Invalid spectral unit in header: %1", "Error reading
// line #%1" (the 1-based row of a missing, malformed or non-finite pair).
SpectralTable ReadSteppedIorTable(QByteArray data);

// Whether a dropped or chosen file is offered as measured data: the suffix is "txt" or "ior", in any case.
bool IsMeasuredDataFile(const QString& path);
