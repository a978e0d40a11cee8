/*
 * Reads measured refractive indices, n and k by wavelength, from text files into rows in
 * nanometres. ReadSpectralFile picks the reader by file suffix and turns its exceptions into a log
 * entry and an empty table. The column reader collects n and k in two maps sorted by wavelength,
 * which are then merged into rows whose gaps are filled by interpolation; it skips and counts bad
 * lines. The stepped reader works out each wavelength from a header and throws at the first bad
 * value, so it never returns part of a table.
 */
#include "materials/SpectralFile.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "ILog.h"

#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <cmath>

namespace {

// Bounds the memory reserved on the word of a file's header; a table has one row more than its
// steps.
constexpr int MaxSteps = 10000;
// Database and vendor wavelengths closer than this are one sample.
constexpr float MergeDistanceNm = 0.01f;

// What the data rows mean, settled by the header row: vendor rows hold nanometres, n and an
// optional k, while database rows hold micrometres and one value, first the n block, then the k
// block.
enum eColumnLayout
{
    LayoutUndecided,
    LayoutVendor,
    LayoutDatabaseN,
    LayoutDatabaseK,
};

// Wavelength, n and k.
constexpr int MaxUsedFields = 3;

// False unless every field is a finite float; the first MaxUsedFields go to values.
bool ParseFields(const QStringList& fields, float (&values)[MaxUsedFields])
{
    // Fields past the third are checked too, so a word in a fourth column rejects the whole row.
    // On failure some values may already be overwritten, so the caller must not use them.
    for (int i = 0; i < fields.size(); ++i) {
        bool ok = false;
        const float value = fields[i].toFloat(&ok);
        if (!ok || !std::isfinite(value))
            return false;
        if (i < MaxUsedFields)
            values[i] = value;
    }
    return true;
}

// Rows whose value is negative take it from the nearest earlier and later rows that have one, as the rows were
// before any filling; fallback when neither has one.
void FillHoles(SpectralTable& rows, float sSpectralRow::*value, float fallback)
{
    // Two sweeps note, for each row, the nearest earlier and later row with a value, -1 for none.
    // This keeps the work linear in the rows even when long runs are empty.
    const int count = int(rows.size());
    std::vector<int> previous(count, -1);
    std::vector<int> next(count, -1);
    for (int i = 0, last = -1; i < count; ++i) {
        previous[i] = last;
        if (rows[i].*value >= 0.0f)
            last = i;
    }
    for (int i = count - 1, last = -1; i >= 0; --i) {
        next[i] = last;
        if (rows[i].*value >= 0.0f)
            last = i;
    }
    // Reading only rows that were never holes keeps the copy the fill must use.
    for (int i = 0; i < count; ++i) {
        if (rows[i].*value >= 0.0f)
            continue;
        const int before = previous[i];
        const int after = next[i];
        if (before >= 0 && after >= 0) {
            const sSpectralRow& a = rows[before];
            const sSpectralRow& b = rows[after];
            // Linear in wavelength, not in row number: with n 1.5 at 400 nm and 1.7 at 600 nm, a
            // hole at 450 nm gets t = 0.25 and n = 1.55.
            const float t = (rows[i].wavelengthNm - a.wavelengthNm) / (b.wavelengthNm - a.wavelengthNm);
            rows[i].*value = a.*value + (b.*value - a.*value) * t;
        } else if (before >= 0) {
            // Outside the measured range the nearest value is held, not extrapolated.
            rows[i].*value = rows[before].*value;
        } else if (after >= 0) {
            rows[i].*value = rows[after].*value;
        } else {
            rows[i].*value = fallback;
        }
    }
}

// Walks both sorted maps side by side. With n at 400 and 500 and k at 500.005 and 600, the rows
// are 400 (k missing), 500 (both) and 600 (n missing); filling then copies k back to 400 and n on
// to 600.
SpectralTable MergeColumns(const QMap<float, float>& nByWavelength, const QMap<float, float>& kByWavelength)
{
    // -1 marks a value to interpolate, only where the other column has values to interpolate from.
    const float missingK = kByWavelength.isEmpty() ? 0.0f : -1.0f;
    const float missingN = nByWavelength.isEmpty() ? 1.0f : -1.0f;
    SpectralTable rows;
    rows.reserve(size_t(nByWavelength.size() + kByWavelength.size()));
    auto n = nByWavelength.constBegin();
    auto k = kByWavelength.constBegin();
    while (n != nByWavelength.constEnd() || k != kByWavelength.constEnd()) {
        const bool haveN = n != nByWavelength.constEnd();
        const bool haveK = k != kByWavelength.constEnd();
        // The merged row keeps the wavelength of n, and both iterators move on so that neither
        // sample appears twice.
        if (haveN && haveK && std::fabs(n.key() - k.key()) < MergeDistanceNm) {
            rows.push_back({n.key(), n.value(), k.value()});
            ++n;
            ++k;
        } else if (haveN && (!haveK || n.key() < k.key())) {
            rows.push_back({n.key(), n.value(), missingK});
            ++n;
        } else {
            // Reached only with a k left: either n has run out, or k has the smaller wavelength.
            rows.push_back({k.key(), missingN, k.value()});
            ++k;
        }
    }
    FillHoles(rows, &sSpectralRow::n, 1.0f);
    FillHoles(rows, &sSpectralRow::k, 0.0f);
    return rows;
}

// For example 2 eV gives 620 nm, 0.55 micrometres 550 nm and 20000 1/cm 500 nm. A zero x in units
// 1 and 3 gives infinity, which the caller has to reject.
float WavelengthFromUnit(int unit, float x)
{
    switch (unit) {
    case 1: // electron-volts
        return 1240.0f / x;
    case 2: // micrometres
        return x * 1000.0f;
    case 3: // wavenumbers in 1/cm
        return 1e7f / x;
    default: // nanometres
        return x;
    }
}

} // namespace

SpectralTable ReadSpectralFile(const QString& path, ILog* log)
{
    const QFileInfo info(path);
    // A file that does not exist gives an empty table without a log entry, unlike one that fails
    // to read.
    if (!info.exists())
        return {};
    const QString suffix = info.suffix().toLower();
    try {
        // Checked before the file is read into memory, and inside the try so that it is logged
        // like any other failure.
        if (info.size() > MaxSpectralFileBytes)
            throw UnsupportedFormatException(QStringLiteral("File is too large"));
        if (suffix == QLatin1String("txt")) {
            sMalformedLines malformed;
            SpectralTable rows = ReadColumnIorTable(ReadAllFile(path), &malformed);
            // Malformed lines only cause a warning; the rows that could be read are still
            // returned.
            if (malformed.count > 0 && log) {
                log->WriteWarning(
                    QStringLiteral("Error loading '%1': skipped %2 malformed lines, the first is line #%3")
                        .arg(path)
                        .arg(malformed.count)
                        .arg(malformed.firstLine));
            }
            return rows;
        }
        if (suffix == QLatin1String("ior") || suffix == QLatin1String("nk"))
            return ReadSteppedIorTable(ReadAllFile(path));
    } catch (const Exception& exception) {
        if (log)
            log->WriteError(QStringLiteral("Error loading '%1': %2").arg(path).arg(exception.GetErrorText()));
    }
    // Reached after a logged error and for any other suffix, which is not reported.
    return {};
}

SpectralTable ReadColumnIorTable(const QByteArray& data, sMalformedLines* malformed)
{
    QByteArray tabbed = data;
    // Commas become white space, so "500,1.5,0.01" and the same row with tabs split alike.
    tabbed.replace(',', '\t');
    const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QTextStream stream(tabbed);
    QMap<float, float> nByWavelength;
    QMap<float, float> kByWavelength;
    eColumnLayout layout = LayoutUndecided;
    float values[MaxUsedFields] = {};
    for (int lineNumber = 1; !stream.atEnd(); ++lineNumber) {
        const QStringList fields = stream.readLine().trimmed().split(whitespace);
        // Blank lines and single words are passed over without counting as malformed, but still
        // advance lineNumber, so the reported line matches the file.
        if (fields.size() < 2)
            continue;
        // The first line with two or more fields must be a known header, matched with exact case;
        // anything else ends the reading with an empty table.
        if (layout == LayoutUndecided) {
            if (fields[0] == QLatin1String("Wavelength(nm)") && fields[1] == QLatin1String("n"))
                layout = LayoutVendor;
            else if (fields[0] == QLatin1String("wl") && fields[1] == QLatin1String("n"))
                layout = LayoutDatabaseN;
            else
                return {};
            continue;
        }
        // Has to come before the fields are parsed, or the second header would be counted as a
        // malformed line.
        if (layout == LayoutDatabaseN && fields[0] == QLatin1String("wl") && fields[1] == QLatin1String("k")) {
            layout = LayoutDatabaseK;
            continue;
        }
        // Micrometres beyond float's range once in nanometres count as malformed too.
        if (!ParseFields(fields, values) || (layout != LayoutVendor && !std::isfinite(values[0] * 1000.0f))) {
            // The old count is compared, so only the first malformed line sets firstLine.
            if (malformed && malformed->count++ == 0)
                malformed->firstLine = lineNumber;
            continue;
        }
        if (layout == LayoutVendor) {
            // A wavelength that occurs again replaces the earlier value.
            nByWavelength[values[0]] = values[1];
            // A vendor row without k adds only its n; MergeColumns fills in the k.
            if (fields.size() > 2)
                kByWavelength[values[0]] = values[2];
        } else if (layout == LayoutDatabaseN) {
            nByWavelength[values[0] * 1000.0f] = values[1];
        } else {
            kByWavelength[values[0] * 1000.0f] = values[1];
        }
    }
    return MergeColumns(nByWavelength, kByWavelength);
}

SpectralTable ReadSteppedIorTable(QByteArray data)
{
    data.replace(',', '\t');
    QTextStream stream(data);
    int unit = 0;
    float start = 0.0f;
    float end = 0.0f;
    int steps = 0;
    // The stream stays in a failed state once a value cannot be read, so one status check after
    // the chain covers all four.
    stream >> unit >> start >> end >> steps;
    if (stream.status() != QTextStream::Ok || !std::isfinite(start) || !std::isfinite(end))
        throw UnsupportedFormatException(QStringLiteral("Can't read header"));
    if (steps <= 0)
        throw UnsupportedFormatException(QStringLiteral("Negative steps number in header"));
    if (steps > MaxSteps)
        throw UnsupportedFormatException(QStringLiteral("The number of steps is a way too large to be true"));
    if (unit < 1 || unit > 4)
        throw UnsupportedFormatException(QStringLiteral("Invalid spectral unit in header: %1").arg(unit));
    SpectralTable rows;
    rows.reserve(size_t(steps) + 1);
    // Steps counts the intervals, so both ends are included: "4 400 700 3" gives the four rows
    // 400, 500, 600 and 700.
    for (int i = 0; i <= steps; ++i) {
        const float f = float(i) / float(steps);
        // Samples are evenly spaced in the file's own unit. From 1 to 2 eV in two steps the
        // wavelengths are 1240, about 827 and 620 nm, and the rows stay in that falling order.
        const float x = start + (end - start) * f;
        // A range through zero eV or wavenumbers, or beyond float, has no wavelength there.
        const float wavelength = WavelengthFromUnit(unit, x);
        if (!std::isfinite(wavelength) || wavelength <= 0.0f)
            throw UnsupportedFormatException(QStringLiteral("Can't read header"));
        float n = 0.0f;
        float k = 0.0f;
        stream >> n >> k;
        // The number in the message counts samples after the header, from 1; the stream reads
        // across line breaks, so it need not be a line of the file.
        if (stream.status() != QTextStream::Ok || !std::isfinite(n) || !std::isfinite(k))
            throw UnsupportedFormatException(QStringLiteral("Error reading line #%1").arg(i + 1));
        rows.push_back({wavelength, n, k});
    }
    return rows;
}

// Judges by the suffix alone, in any case; the file is not opened and need not exist.
bool IsMeasuredDataFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("ior"), Qt::CaseInsensitive) == 0;
}
