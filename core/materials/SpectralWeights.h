#pragma once

// The two fixed tables that reduce a quantity over the visible spectrum to linear sRGB: 95 wavelengths from
// 360 to 830 nm every 5 nm, each with red, green and blue weights, each channel scaled so that its weights sum
// to 95. The RGB value of a spectrum q is the mean over the entries of (red q, green q, blue q), so a flat
// spectrum of 1 gives (1, 1, 1) with either table.
//
// InitSpectralTables fills both once, on the GUI thread while the application starts and before any worker
// runs; afterwards they are read-only and any thread may read them.

struct sSpectralWeight
{
    float wavelengthNm;
    float red;
    float green;
    float blue;
};

constexpr int SpectralWeightCount = 95;
constexpr float FirstSpectralWavelengthNm = 360.0f;
constexpr float LastSpectralWavelengthNm = 830.0f;

// Read access to one table; valid after InitSpectralTables.
class SpectralWeightTable
{
public:
    const sSpectralWeight* begin() const { return m_entries; }
    const sSpectralWeight* end() const { return m_entries + SpectralWeightCount; }
    int size() const { return SpectralWeightCount; }
    const sSpectralWeight& operator[](int index) const { return m_entries[index]; }

private:
    friend void InitSpectralTables();

    sSpectralWeight m_entries[SpectralWeightCount] = {};
};

// Builds both tables from the CIE 1931 2-degree colour-matching functions. Calling it again rebuilds the same.
void InitSpectralTables();

// Signed weights (the XYZ to sRGB matrix gives negative red between 465 and 550 nm); the Fresnel and thin-film
// reflectances use them.
const SpectralWeightTable& SpectralRgbWeights();
// The same with every negative weight raised to 0 before scaling; the absorption colour uses them.
const SpectralWeightTable& PositiveSpectralRgbWeights();
