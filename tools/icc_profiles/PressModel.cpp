#include "PressModel.h"

#include <cmath>

namespace {
const sXYZ kD50 = {0.9642, 1.0, 0.8249};

// n = 2 fits halftones on coated stock well; 1 would be the plain Neugebauer model, with no light scattering.
const double kYuleNielsenN = 2.0;

// What a coated web-offset press prints (D50, 2 degree observer, measured on white backing), rounded to whole
// units: the solids and two-colour overprints are those of the usual North American publication print aims;
// the overprints with black are our estimates from black's density on top of the colour beneath.
// Indexed as the model's primaries: bit 0 cyan, 1 magenta, 2 yellow, 3 black.
const sLab kOverprints[16] = {
    {93.0, 0.0, 1.0},     // paper, a slightly warm white
    {57.0, -37.0, -45.0}, // cyan
    {48.0, 72.0, -3.0},   // magenta
    {26.0, 18.0, -44.0},  // cyan + magenta: blue
    {88.0, -5.0, 88.0},   // yellow
    {51.0, -64.0, 25.0},  // cyan + yellow: green
    {47.0, 66.0, 45.0},   // magenta + yellow: red
    {24.0, 1.0, 1.0},     // cyan + magenta + yellow: the three-colour black, slightly warm
    {18.0, 0.0, 0.0},     // black
    {13.0, -5.0, -8.0},   // cyan + black
    {13.0, 7.0, -1.0},    // magenta + black
    {10.0, 3.0, -5.0},    // cyan + magenta + black
    {15.0, -1.0, 5.0},    // yellow + black
    {12.0, -6.0, 2.0},    // cyan + yellow + black
    {12.0, 7.0, 3.0},     // magenta + yellow + black
    {9.0, 0.0, 0.0},      // all four inks
};

double LabF(double t)
{
    const double epsilon = 216.0 / 24389.0;
    const double kappa = 24389.0 / 27.0;
    return t > epsilon ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

double LabFInverse(double f)
{
    const double kappa = 24389.0 / 27.0;
    const double cube = f * f * f;
    return cube > 216.0 / 24389.0 ? cube : (116.0 * f - 16.0) / kappa;
}

double Mix(double from, double to, double amount)
{
    return from + (to - from) * amount;
}
} // namespace

sXYZ LabToXYZ(const sLab& lab)
{
    const double fy = (lab.L + 16.0) / 116.0;
    return {kD50.X * LabFInverse(fy + lab.a / 500.0), kD50.Y * LabFInverse(fy),
            kD50.Z * LabFInverse(fy - lab.b / 200.0)};
}

sLab XYZToLab(const sXYZ& xyz)
{
    const double fx = LabF(xyz.X / kD50.X);
    const double fy = LabF(xyz.Y / kD50.Y);
    const double fz = LabF(xyz.Z / kD50.Z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double DeltaE(const sLab& first, const sLab& second)
{
    return std::sqrt((first.L - second.L) * (first.L - second.L) + (first.a - second.a) * (first.a - second.a) +
                     (first.b - second.b) * (first.b - second.b));
}

PressModel::PressModel()
{
    const sXYZ paper = PaperXYZ();
    for (int i = 0; i < 16; ++i) {
        // Scaling before the root is the same as scaling the mix after raising it back.
        const sXYZ xyz = LabToXYZ(kOverprints[i]);
        m_aRoots[i] = {std::pow(xyz.X * kD50.X / paper.X, 1.0 / kYuleNielsenN),
                       std::pow(xyz.Y * kD50.Y / paper.Y, 1.0 / kYuleNielsenN),
                       std::pow(xyz.Z * kD50.Z / paper.Z, 1.0 / kYuleNielsenN)};
    }
}

sLab PressModel::RelativeLab(const Inks& inks) const
{
    // The Demichel weights are those of multilinear interpolation over the ink hypercube, so mixing one ink
    // at a time gives the same sum with fewer products.
    std::array<sXYZ, 16> mixed = m_aRoots;
    int count = 16;
    for (int ink = 0; ink < 4; ++ink) {
        count /= 2;
        for (int i = 0; i < count; ++i) {
            const sXYZ& without = mixed[2 * i];
            const sXYZ& with = mixed[2 * i + 1];
            mixed[i] = {Mix(without.X, with.X, inks[ink]), Mix(without.Y, with.Y, inks[ink]),
                        Mix(without.Z, with.Z, inks[ink])};
        }
    }
    const sXYZ root = mixed[0];
    return XYZToLab({std::pow(root.X, kYuleNielsenN), std::pow(root.Y, kYuleNielsenN),
                     std::pow(root.Z, kYuleNielsenN)});
}

sXYZ PressModel::PaperXYZ() const
{
    return LabToXYZ(kOverprints[0]);
}
