/*
 * Fills two weight tables in one pass over the colour-matching rows, turning each row's XYZ values
 * into linear sRGB and scaling the channels afterwards. The two accessors hand out references to
 * the file-level tables and assert the flag that the fill sets last, so the fill has to come
 * first. Nothing here locks, so a refill must not overlap with reading.
 */
#include "materials/SpectralWeights.h"

#include "materials/CieColorMatching.h"

#include <QtGlobal>

#include <algorithm>

static_assert(CieColorMatchingCount == SpectralWeightCount, "one weight per colour-matching row");

namespace {

SpectralWeightTable g_signedWeights;
SpectralWeightTable g_positiveWeights;
bool g_bInitialised = false;

// Each channel times 95 / its sum, so that a flat spectrum maps to 1.
void Normalise(sSpectralWeight* entries)
{
    // The sums are taken in double and must not be zero, since each scale divides by one: a
    // channel summing to 19 is scaled by 95 / 19 = 5.
    double red = 0.0, green = 0.0, blue = 0.0;
    for (int i = 0; i < SpectralWeightCount; ++i) {
        red += entries[i].red;
        green += entries[i].green;
        blue += entries[i].blue;
    }
    const float redScale = float(SpectralWeightCount / red);
    const float greenScale = float(SpectralWeightCount / green);
    const float blueScale = float(SpectralWeightCount / blue);
    for (int i = 0; i < SpectralWeightCount; ++i) {
        entries[i].red *= redScale;
        entries[i].green *= greenScale;
        entries[i].blue *= blueScale;
    }
}

} // namespace

void InitSpectralTables()
{
    sSpectralWeight* signedEntries = g_signedWeights.m_entries;
    sSpectralWeight* positiveEntries = g_positiveWeights.m_entries;
    for (int i = 0; i < SpectralWeightCount; ++i) {
        const float* row = CieColorMatching[i];
        const float x = row[1], y = row[2], z = row[3];
        // XYZ to linear sRGB (Rec. 709 primaries, D65 white).
        const float red = 3.240479f * x - 1.53715f * y - 0.498535f * z;
        const float green = -0.969256f * x + 1.875991f * y + 0.041556f * z;
        const float blue = 0.055648f * x - 0.204043f * y + 1.057311f * z;
        signedEntries[i] = {row[0], red, green, blue};
        // Clamping comes before Normalise, so this table is scaled by the sums of its clamped
        // values.
        positiveEntries[i] = {row[0], std::max(0.0f, red), std::max(0.0f, green), std::max(0.0f, blue)};
    }
    Normalise(signedEntries);
    Normalise(positiveEntries);
    g_bInitialised = true;
}

const SpectralWeightTable& SpectralRgbWeights()
{
    Q_ASSERT(g_bInitialised);
    return g_signedWeights;
}

const SpectralWeightTable& PositiveSpectralRgbWeights()
{
    Q_ASSERT(g_bInitialised);
    return g_positiveWeights;
}
