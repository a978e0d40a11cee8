#include "materials/ResamplingWindows.h"

#include <algorithm>
#include <cmath>

namespace {

// Resampling kernels, all in double precision; |x| is the distance in source pixels.

constexpr double Pi = 3.14159265358979323846;

double Sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    return std::sin(Pi * x) / (Pi * x);
}

double PointKernel(double x)
{
    return x >= -0.5 && x < 0.5 ? 1.0 : 0.0;
}

double TriangleKernel(double x)
{
    const double t = std::fabs(x);
    return t < 1.0 ? 1.0 - t : 0.0;
}

double CubicKernel(double x)
{
    const double t = std::fabs(x);
    return t < 1.0 ? 2.0 * t * t * t - 3.0 * t * t + 1.0 : 0.0;
}

double HannKernel(double x)
{
    return 0.5 + 0.5 * std::cos(Pi * x);
}

double HammingKernel(double x)
{
    return 0.54 + 0.46 * std::cos(Pi * x);
}

double BlackmanKernel(double x)
{
    return 0.42 + 0.5 * std::cos(Pi * x) + 0.08 * std::cos(2.0 * Pi * x);
}

double GaussianKernel(double x)
{
    return 0.7978845608028654 * std::exp(-2.0 * x * x);
}

double QuadraticKernel(double x)
{
    const double t = std::fabs(x);
    if (t < 0.5)
        return 0.75 - t * t;
    if (t < 1.5)
        return 0.5 * (t - 1.5) * (t - 1.5);
    return 0.0;
}

double BSplineKernel(double x)
{
    const double t = std::fabs(x);
    if (t < 1.0)
        return 0.5 * t * t * t - t * t + 2.0 / 3.0;
    if (t < 2.0)
        return (2.0 - t) * (2.0 - t) * (2.0 - t) / 6.0;
    return 0.0;
}

double CatmullRomKernel(double x)
{
    const double t = std::fabs(x);
    if (t < 1.0)
        return 1.5 * t * t * t - 2.5 * t * t + 1.0;
    if (t < 2.0)
        return -0.5 * t * t * t + 2.5 * t * t - 4.0 * t + 2.0;
    return 0.0;
}

// B = C = 1/3.
double MitchellKernel(double x)
{
    const double t = std::fabs(x);
    if (t < 1.0)
        return (7.0 * t * t * t - 12.0 * t * t + 16.0 / 3.0) / 6.0;
    if (t < 2.0)
        return (-(7.0 / 3.0) * t * t * t + 12.0 * t * t - 20.0 * t + 32.0 / 3.0) / 6.0;
    return 0.0;
}

double Lanczos3Kernel(double x)
{
    return std::fabs(x) < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}

struct sKernel
{
    double (*function)(double x);
    double support;
};

// Indexed by eResizeFilter. Hann, Hamming, Blackman, Gaussian and Sinc are not cut off at their support: they are
// evaluated wherever the window reaches.
const sKernel Kernels[] = {
    {&PointKernel, 0.0},      // Point
    {&PointKernel, 0.5},      // Box
    {&TriangleKernel, 1.0},   // Triangle
    {&CubicKernel, 1.0},      // Cubic
    {&HannKernel, 1.0},       // Hann
    {&HammingKernel, 1.0},    // Hamming
    {&BlackmanKernel, 1.0},   // Blackman
    {&GaussianKernel, 1.25},  // Gaussian
    {&QuadraticKernel, 1.5},  // Quadratic
    {&BSplineKernel, 2.0},    // BSpline
    {&CatmullRomKernel, 2.0}, // CatmullRom
    {&MitchellKernel, 2.0},   // Mitchell
    {&Lanczos3Kernel, 3.0},   // Lanczos3
    {&Sinc, 4.0},             // Sinc
};

static_assert(int(sizeof(Kernels) / sizeof(Kernels[0])) == ResizeFilterCount, "one kernel per filter");

// The reach of the kernel along one pass: the stretch e (the kernel widens where the picture shrinks) and the
// window radius r in source pixels.
struct sReach
{
    double stretch;
    double radius;
};

sReach ReachOf(const sKernel& kernel, double scale)
{
    double stretch = std::max(1.0, 1.0 / scale);
    double radius = std::max(0.5, stretch * kernel.support);
    if (radius <= 0.5) {
        radius = 0.5;
        stretch = 1.0;
    }
    // Keeps a sample that sits exactly on the edge of the window inside it.
    return {stretch, radius + 0.0000001};
}

// A window [int(c - r + 0.5), int(c + r + 0.5)) holds at most int(2r) + 1 samples; one more spares the bound any
// doubt about rounding.
int TapCapacity(const sKernel& kernel, double scale)
{
    return int(2.0 * ReachOf(kernel, scale).radius) + 2;
}

} // namespace

// Every window of one pass, each computed once. The start mirrors the stop bound: one sample further left would get
// the weight of the pixel itself from the cosine kernels at scale 1, shifting the picture.
void MakeResamplingWindows(int sourceLength, int targetLength, double scale, IImageManager::eResizeFilter filter,
                           int offsetStep, sContributionTable& table)
{
    const sKernel& kernel = Kernels[filter];
    const sReach reach = ReachOf(kernel, scale);
    const int capacity = TapCapacity(kernel, scale);
    table.tapCapacity = capacity;
    table.taps.resize(size_t(targetLength) * size_t(capacity));
    table.tapCounts.resize(size_t(targetLength));
    for (int target = 0; target < targetLength; ++target) {
        const double centre = (target + 0.5) / scale;
        const int start = std::max(0, int(centre - reach.radius + 0.5));
        const int stop = std::min(sourceLength, int(centre + reach.radius + 0.5));
        sContribution* taps = table.taps.data() + size_t(target) * size_t(capacity);
        int count = 0;
        double sum = 0.0;
        for (int index = start; index < stop && count < capacity; ++index) {
            const double weight = kernel.function((index - centre + 0.5) / reach.stretch) / reach.stretch;
            taps[count++] = {index * offsetStep, weight};
            sum += weight;
        }
        if (sum != 0.0 && sum != 1.0) {
            for (int tap = 0; tap < count; ++tap)
                taps[tap].weight /= sum;
        }
        table.tapCounts[size_t(target)] = count;
    }
}
