#include "materials/ImageResampling.h"

#include "materials/ImageConversion.h"
#include "materials/ImageImpl.h"

#include "Exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

const QString ResizeMethod = QStringLiteral("ImageManager::ResizeImage()");

bool IsEmpty(const IImage* image)
{
    return !image || image->GetWidth() < 1 || image->GetHeight() < 1;
}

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

constexpr int FilterCount = int(sizeof(Kernels) / sizeof(Kernels[0]));
static_assert(FilterCount == IImageManager::Sinc + 1, "one kernel per filter");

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

// Every window of one pass, each computed once. The start mirrors the stop bound: one sample further left would get
// the weight of the pixel itself from the cosine kernels at scale 1, shifting the picture.
void MakeWindows(int sourceLength, int targetLength, double scale, const sKernel& kernel, int offsetStep,
                 sContributionTable& table)
{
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

void StoreResampled(double sum, uint8_t& component)
{
    component = uint8_t(int(std::min(std::max(sum + 0.5, 0.0), 255.0)));
}

void StoreResampled(double sum, float& component)
{
    component = float(sum);
}

// The same component of two rows. GCC and Clang compile its arithmetic to packed instructions that round lane by
// lane exactly as the scalar code would, so two rows filter at once with each pixel's sum unchanged.
typedef double DoublePair __attribute__((vector_size(16)));

// Two rows of the rows pass (the same row twice for one). Each source row is read once and widened into line, the
// two rows' components interleaved; written as plain doubles, the widening vectorises. Then every window is walked
// along line.
template <typename Component, int ChannelCount>
void ResampleRowPair(const Component* in0, const Component* in1, Component* out0, Component* out1, int sourceWidth,
                     int targetWidth, double* line, const sContributionTable& table)
{
    for (size_t component = 0; component < size_t(sourceWidth) * ChannelCount; ++component) {
        line[2 * component] = double(in0[component]);
        line[2 * component + 1] = double(in1[component]);
    }
    for (int column = 0; column < targetWidth; ++column) {
        const sContribution* taps = table.taps.data() + size_t(column) * size_t(table.tapCapacity);
        const int count = table.tapCounts[size_t(column)];
        DoublePair sums[ChannelCount] = {};
        for (int tap = 0; tap < count; ++tap) {
            const double* pixel = line + 2 * size_t(taps[tap].offset);
            const double weight = taps[tap].weight;
            for (int channel = 0; channel < ChannelCount; ++channel) {
                DoublePair components;
                std::memcpy(&components, pixel + 2 * channel, sizeof(components));
                sums[channel] += weight * components;
            }
        }
        for (int channel = 0; channel < ChannelCount; ++channel) {
            const size_t index = size_t(column) * ChannelCount + size_t(channel);
            StoreResampled(sums[channel][0], out0[index]);
            StoreResampled(sums[channel][1], out1[index]);
        }
    }
}

// Rows [first, last) of the rows pass, two at a time.
template <typename Component, int ChannelCount, typename RowAt>
void ResampleRowRange(const Component* in, RowAt targetRowAt, int first, int last, int sourceWidth, int targetWidth,
                      double* line, const sContributionTable& table)
{
    const size_t sourceRowComponents = size_t(sourceWidth) * ChannelCount;
    for (int row = first; row < last; row += 2) {
        const int second = row + 1 < last ? row + 1 : row;
        ResampleRowPair<Component, ChannelCount>(in + size_t(row) * sourceRowComponents,
                                                 in + size_t(second) * sourceRowComponents, targetRowAt(row),
                                                 targetRowAt(second), sourceWidth, targetWidth, line, table);
    }
}

// One row of the columns pass, from the source rows of one window (rowAt maps a tap's offset to its row): one row of
// accumulators fed row by row, so that memory is walked line by line.
template <typename Component, typename RowAt>
void ResampleColumnsRow(RowAt rowAt, const sContribution* taps, int count, double* sums, size_t rowComponents,
                        Component* out)
{
    std::fill(sums, sums + rowComponents, 0.0);
    for (int tap = 0; tap < count; ++tap) {
        const Component* in = rowAt(taps[tap].offset);
        const double weight = taps[tap].weight;
        for (size_t component = 0; component < rowComponents; ++component)
            sums[component] += weight * double(in[component]);
    }
    for (size_t component = 0; component < rowComponents; ++component)
        StoreResampled(sums[component], out[component]);
}

// Calls visit(Component(), std::integral_constant<int, channels>()) for the stored layout.
template <typename Component, typename Visit>
void VisitChannels(int channelCount, Visit visit)
{
    switch (channelCount) {
    case 1:
        visit(Component(), std::integral_constant<int, 1>());
        break;
    case 3:
        visit(Component(), std::integral_constant<int, 3>());
        break;
    default:
        visit(Component(), std::integral_constant<int, 4>());
        break;
    }
}

template <typename Visit>
void VisitLayout(IImage::eDataType type, int channelCount, Visit visit)
{
    if (type == IImage::Float)
        VisitChannels<float>(channelCount, visit);
    else
        VisitChannels<uint8_t>(channelCount, visit);
}

template <typename Component>
Component* ComponentsOf(IImage* image)
{
    return static_cast<Component*>(image->GetData());
}

// Both passes take the kernel of a filter already checked.
bool PassArgumentsAreSound(IImage* source, IImage* target, double scale, IImageManager::eResizeFilter filter)
{
    return !IsEmpty(source) && !IsEmpty(target) && source->GetFormat() == target->GetFormat() &&
           source->GetDataType() == target->GetDataType() && scale > 0.0 && filter >= 0 && filter < FilterCount;
}

} // namespace

std::shared_ptr<IImage> ResizeImageWithFilter(IImageManager& images, std::shared_ptr<IImage> source, int width,
                                              int height, IImage::eFormat format, IImage::eDataType type,
                                              IImageManager::eResizeFilter filter)
{
    // Everything is checked before any work: sizes below 1 would divide by zero in the scale factors.
    if (IsEmpty(source.get()))
        throw InvalidParameterException(ResizeMethod, QStringLiteral("src"), QStringLiteral("Source image is empty"));
    if (width < 1 || height < 1)
        throw InvalidParameterException(ResizeMethod, width < 1 ? QStringLiteral("width") : QStringLiteral("height"),
                                        QStringLiteral("Invalid size: %1x%2").arg(width).arg(height));
    if (filter < 0 || filter >= FilterCount)
        throw InvalidParameterException(ResizeMethod, QStringLiteral("filter"),
                                        QStringLiteral("Unsupported filter: %1").arg(int(filter)));
    CheckConvertibleType(type);
    // Throws for an unknown format.
    ImageImpl::GetNumChannels(format);

    if (width == source->GetWidth() && height == source->GetHeight())
        return images.ConvertImage(source, format, type);

    const IImage::eFormat sourceFormat = source->GetFormat();
    const IImage::eDataType sourceType = source->GetDataType();
    const int sourceWidth = source->GetWidth();
    const int sourceHeight = source->GetHeight();
    std::shared_ptr<IImage> resized = images.CreateImage(width, height, sourceFormat, sourceType);
    const double scaleX = double(width) / double(sourceWidth);
    const double scaleY = double(height) / double(sourceHeight);
    const int channelCount = ImageImpl::GetNumChannels(sourceFormat);
    const sKernel& kernel = Kernels[filter];

    // Both passes run target row by target row, so that the intermediate picture is only ever a few rows: a whole
    // one (a quarter of the source when both sides shrink 4x) costs more in fresh pages than the filtering itself.
    // Every intermediate row is still computed once and stored in the source's type, as a whole picture holds it.
    sContributionTable rowWindows;
    sContributionTable columnWindows;
    MakeWindows(sourceWidth, width, scaleX, kernel, channelCount, rowWindows);
    // Two rows' components interleaved.
    std::vector<double> line(2 * size_t(sourceWidth) * size_t(channelCount));
    const size_t targetRowComponents = size_t(width) * size_t(channelCount);
    // The pass with the larger scale first (rows when equal): shrinking last keeps the intermediate small.
    if (scaleX >= scaleY) {
        // Row indices: the intermediate rows live in a ring as long as the windows that need them.
        MakeWindows(sourceHeight, height, scaleY, kernel, 1, columnWindows);
        const int ringRows = std::min(columnWindows.tapCapacity, sourceHeight);
        const std::shared_ptr<IImage> ring = images.CreateImage(width, ringRows, sourceFormat, sourceType);
        std::vector<double> sums(targetRowComponents);
        VisitLayout(sourceType, channelCount, [&](auto component, auto channels) {
            using Component = decltype(component);
            constexpr int ChannelCount = decltype(channels)::value;
            const Component* in = ComponentsOf<Component>(source.get());
            Component* between = ComponentsOf<Component>(ring.get());
            Component* out = ComponentsOf<Component>(resized.get());
            const auto ringRowAt = [between, ringRows, targetRowComponents](int row) {
                return between + size_t(row % ringRows) * targetRowComponents;
            };
            int madeRows = 0;
            for (int row = 0; row < height; ++row) {
                const sContribution* taps = columnWindows.taps.data() + size_t(row) * size_t(columnWindows.tapCapacity);
                const int count = columnWindows.tapCounts[size_t(row)];
                // Windows only move down, so each intermediate row is made once, when a window first reaches it.
                const int windowEnd = count > 0 ? taps[count - 1].offset + 1 : madeRows;
                if (windowEnd > madeRows) {
                    ResampleRowRange<Component, ChannelCount>(in, ringRowAt, madeRows, windowEnd, sourceWidth, width,
                                                              line.data(), rowWindows);
                    madeRows = windowEnd;
                }
                ResampleColumnsRow(ringRowAt, taps, count, sums.data(), targetRowComponents,
                                   out + size_t(row) * targetRowComponents);
            }
        });
    } else {
        // Each intermediate row serves one target row only; two are made at a time for the rows pass.
        const size_t sourceRowComponents = size_t(sourceWidth) * size_t(channelCount);
        MakeWindows(sourceHeight, height, scaleY, kernel, int(sourceRowComponents), columnWindows);
        const std::shared_ptr<IImage> pair = images.CreateImage(sourceWidth, 2, sourceFormat, sourceType);
        std::vector<double> sums(sourceRowComponents);
        VisitLayout(sourceType, channelCount, [&](auto component, auto channels) {
            using Component = decltype(component);
            constexpr int ChannelCount = decltype(channels)::value;
            const Component* in = ComponentsOf<Component>(source.get());
            Component* between = ComponentsOf<Component>(pair.get());
            Component* out = ComponentsOf<Component>(resized.get());
            const auto sourceRowAt = [in](int offset) { return in + offset; };
            for (int row = 0; row < height; row += 2) {
                const int second = row + 1 < height ? row + 1 : row;
                for (int made = 0; made < 2; ++made) {
                    const int target = made == 0 ? row : second;
                    ResampleColumnsRow(sourceRowAt,
                                       columnWindows.taps.data() + size_t(target) * size_t(columnWindows.tapCapacity),
                                       columnWindows.tapCounts[size_t(target)], sums.data(), sourceRowComponents,
                                       between + size_t(made) * sourceRowComponents);
                }
                ResampleRowPair<Component, ChannelCount>(between, between + sourceRowComponents,
                                                         out + size_t(row) * targetRowComponents,
                                                         out + size_t(second) * targetRowComponents, sourceWidth, width,
                                                         line.data(), rowWindows);
            }
        });
    }
    return images.ConvertImage(resized, format, type);
}

void ResampleImageRows(IImage* source, IImage* target, double scale, IImageManager::eResizeFilter filter,
                       sContributionTable& contributions)
{
    Q_ASSERT(PassArgumentsAreSound(source, target, scale, filter) && source->GetHeight() == target->GetHeight());
    const int channelCount = ImageImpl::GetNumChannels(source->GetFormat());
    const int sourceWidth = source->GetWidth();
    const int targetWidth = target->GetWidth();
    MakeWindows(sourceWidth, targetWidth, scale, Kernels[filter], channelCount, contributions);
    // Two rows' components interleaved.
    std::vector<double> line(2 * size_t(sourceWidth) * size_t(channelCount));
    VisitLayout(source->GetDataType(), channelCount, [&](auto component, auto channels) {
        using Component = decltype(component);
        constexpr int ChannelCount = decltype(channels)::value;
        Component* out = ComponentsOf<Component>(target);
        const auto targetRowAt = [out, targetWidth](int row) {
            return out + size_t(row) * size_t(targetWidth) * ChannelCount;
        };
        ResampleRowRange<Component, ChannelCount>(ComponentsOf<Component>(source), targetRowAt, 0, source->GetHeight(),
                                                  sourceWidth, targetWidth, line.data(), contributions);
    });
}

void ResampleImageColumns(IImage* source, IImage* target, double scale, IImageManager::eResizeFilter filter,
                          sContributionTable& contributions)
{
    Q_ASSERT(PassArgumentsAreSound(source, target, scale, filter) && source->GetWidth() == target->GetWidth());
    const int channelCount = ImageImpl::GetNumChannels(source->GetFormat());
    const size_t rowComponents = size_t(source->GetWidth()) * size_t(channelCount);
    const int targetHeight = target->GetHeight();
    // Offsets stay inside int: the picture caps keep width x height x 4 below 2^31.
    MakeWindows(source->GetHeight(), targetHeight, scale, Kernels[filter], int(rowComponents), contributions);
    std::vector<double> sums(rowComponents);
    VisitLayout(source->GetDataType(), channelCount, [&](auto component, auto) {
        using Component = decltype(component);
        const Component* in = ComponentsOf<Component>(source);
        Component* out = ComponentsOf<Component>(target);
        const auto rowAt = [in](int offset) { return in + offset; };
        for (int row = 0; row < targetHeight; ++row) {
            ResampleColumnsRow(rowAt, contributions.taps.data() + size_t(row) * size_t(contributions.tapCapacity),
                               contributions.tapCounts[size_t(row)], sums.data(), rowComponents,
                               out + size_t(row) * rowComponents);
        }
    });
}
