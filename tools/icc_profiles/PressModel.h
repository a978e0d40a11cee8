#pragma once

#include <array>

// A colour in CIELAB against the D50 white.
struct sLab
{
    double L = 0.0;
    double a = 0.0;
    double b = 0.0;
};

// A colour in CIEXYZ, Y = 1 for the perfect white.
struct sXYZ
{
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
};

// Ink coverages from 0 (none) to 1 (solid), in the order cyan, magenta, yellow, black.
using Inks = std::array<double, 4>;

sXYZ LabToXYZ(const sLab& lab);
sLab XYZToLab(const sXYZ& xyz);
double DeltaE(const sLab& first, const sLab& second);

// Coated web-offset print as a Yule-Nielsen modified Neugebauer model: the colour of an ink mix is the
// Demichel-weighted mean of the sixteen overprints' colours taken in XYZ to the power 1/n, raised back to n. The
// n-th root stands for the light the halftone dots scatter into the paper around them.
class PressModel
{
public:
    PressModel();

    // The colour a mix prints, relative to the paper: the paper gives L* 100, a* = b* = 0, and every colour is
    // scaled in XYZ as the paper is, which is how a media-relative profile reads.
    sLab RelativeLab(const Inks& inks) const;
    // The paper as measured under D50, for the media white.
    sXYZ PaperXYZ() const;

private:
    // The overprints' relative XYZ to the power 1/n, indexed by bit 0 cyan, 1 magenta, 2 yellow, 3 black.
    std::array<sXYZ, 16> m_aRoots;
};
