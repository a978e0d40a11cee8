#include "materials/ImageResampling.h"

#include "materials/ImageConversion.h"
#include "materials/ImageImpl.h"

#include "Exceptions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

const QString ResizeMethod = QStringLiteral("ImageManager::ResizeImage()");

bool IsEmpty(const IImage* image)
{
    return !image || image->GetWidth() < 1 || image->GetHeight() < 1;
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

// The rows pass widens and walks the source in blocks of this many target pixels, so that the widened components
// stay in the first level cache while every window over them is summed.
constexpr int BlockColumns = 64;

// The source components [begin, end) that the windows of target pixels [first, last) reach.
struct sSpan
{
    int begin;
    int end;
};

sSpan SpanOf(const sContributionTable& table, int first, int last, int channelCount)
{
    sSpan span{std::numeric_limits<int>::max(), 0};
    for (int column = first; column < last; ++column) {
        const int count = table.tapCounts[size_t(column)];
        if (count > 0) {
            const sContribution* taps = table.taps.data() + size_t(column) * size_t(table.tapCapacity);
            span.begin = std::min(span.begin, taps[0].offset);
            span.end = std::max(span.end, taps[count - 1].offset + channelCount);
        }
    }
    return span.begin < span.end ? span : sSpan{0, 0};
}

// What the rows pass reads per block of target pixels, computed once: the source components each block's windows
// reach, and the line two pairs of rows are widened into, each pair's components interleaved.
struct sRowBlocks
{
    std::vector<sSpan> spans;
    size_t lineStride = 0;
    std::vector<double> line;
};

sRowBlocks RowBlocksOf(const sContributionTable& table, int targetWidth, int channelCount)
{
    sRowBlocks blocks;
    for (int first = 0; first < targetWidth; first += BlockColumns) {
        blocks.spans.push_back(SpanOf(table, first, std::min(targetWidth, first + BlockColumns), channelCount));
        blocks.lineStride =
            std::max(blocks.lineStride, 2 * size_t(blocks.spans.back().end - blocks.spans.back().begin));
    }
    blocks.line.resize(2 * blocks.lineStride);
    return blocks;
}

// The components of two rows interleaved in line, as the rows pass reads them. Without aliasing the compiler turns
// the conversion into packed instructions, sixteen components at a time.
template <typename Component>
void WidenRowPair(const Component* __restrict in0, const Component* __restrict in1, double* __restrict line,
                  size_t count)
{
    size_t component = 0;
    for (; component + 16 <= count; component += 16) {
        for (size_t index = component; index < component + 16; ++index) {
            line[2 * index] = double(in0[index]);
            line[2 * index + 1] = double(in1[index]);
        }
    }
    for (; component < count; ++component) {
        line[2 * component] = double(in0[component]);
        line[2 * component + 1] = double(in1[component]);
    }
}

// PairCount pairs of rows of the rows pass (ins[2p] and ins[2p + 1] widened into line + p * lineStride). Each window
// sums every row and channel in its own register, tap after tap, so that each pixel's sum is the plain one; the
// independent sums keep the arithmetic units busy. The sums of a block are rounded and stored together.
template <typename Component, int ChannelCount, int PairCount>
void ResampleRowGroup(const Component* const* ins, Component* const* outs, int targetWidth, sRowBlocks& blocks,
                      const sContributionTable& table)
{
    double* line = blocks.line.data();
    const size_t lineStride = blocks.lineStride;
    constexpr int RowCount = 2 * PairCount;
    constexpr int BlockComponents = BlockColumns * ChannelCount;
    double blockSums[RowCount][BlockComponents];
    for (int firstColumn = 0; firstColumn < targetWidth; firstColumn += BlockColumns) {
        const int lastColumn = std::min(targetWidth, firstColumn + BlockColumns);
        const sSpan span = blocks.spans[size_t(firstColumn / BlockColumns)];
        for (int pair = 0; pair < PairCount; ++pair) {
            WidenRowPair(ins[2 * pair] + span.begin, ins[2 * pair + 1] + span.begin, line + size_t(pair) * lineStride,
                         size_t(span.end - span.begin));
        }
        for (int column = firstColumn; column < lastColumn; ++column) {
            const sContribution* taps = table.taps.data() + size_t(column) * size_t(table.tapCapacity);
            const int count = table.tapCounts[size_t(column)];
            DoublePair sums[PairCount][ChannelCount] = {};
            // The taps of a window are consecutive pixels.
            const double* pixel = line + (count > 0 ? 2 * size_t(taps[0].offset - span.begin) : 0);
            for (int tap = 0; tap < count; ++tap, pixel += 2 * ChannelCount) {
                const double weight = taps[tap].weight;
#pragma GCC unroll 4
                for (int pair = 0; pair < PairCount; ++pair) {
#pragma GCC unroll 4
                    for (int channel = 0; channel < ChannelCount; ++channel) {
                        DoublePair components;
                        std::memcpy(&components, pixel + size_t(pair) * lineStride + 2 * channel, sizeof(components));
                        sums[pair][channel] += weight * components;
                    }
                }
            }
            const int first = (column - firstColumn) * ChannelCount;
#pragma GCC unroll 4
            for (int pair = 0; pair < PairCount; ++pair) {
#pragma GCC unroll 4
                for (int channel = 0; channel < ChannelCount; ++channel) {
                    blockSums[2 * pair][first + channel] = sums[pair][channel][0];
                    blockSums[2 * pair + 1][first + channel] = sums[pair][channel][1];
                }
            }
        }
        const size_t firstComponent = size_t(firstColumn) * ChannelCount;
        for (int row = 0; row < RowCount; ++row) {
            Component* out = outs[row] + firstComponent;
            if (lastColumn - firstColumn == BlockColumns) {
                for (int component = 0; component < BlockComponents; ++component)
                    StoreResampled(blockSums[row][component], out[component]);
            } else {
                for (int component = 0; component < (lastColumn - firstColumn) * ChannelCount; ++component)
                    StoreResampled(blockSums[row][component], out[component]);
            }
        }
    }
}

// Rows [first, last) of the rows pass, four at a time, then two (the last row twice for an odd count).
// sourceRowAt and targetRowAt map a row number to its components.
template <typename Component, int ChannelCount, typename SourceRowAt, typename TargetRowAt>
void ResampleRowRange(SourceRowAt sourceRowAt, TargetRowAt targetRowAt, int first, int last, int targetWidth,
                      sRowBlocks& blocks, const sContributionTable& table)
{
    int row = first;
    for (; row + 4 <= last; row += 4) {
        const Component* ins[4] = {sourceRowAt(row), sourceRowAt(row + 1), sourceRowAt(row + 2), sourceRowAt(row + 3)};
        Component* outs[4] = {targetRowAt(row), targetRowAt(row + 1), targetRowAt(row + 2), targetRowAt(row + 3)};
        ResampleRowGroup<Component, ChannelCount, 2>(ins, outs, targetWidth, blocks, table);
    }
    for (; row < last; row += 2) {
        const int second = row + 1 < last ? row + 1 : row;
        const Component* ins[2] = {sourceRowAt(row), sourceRowAt(second)};
        Component* outs[2] = {targetRowAt(row), targetRowAt(second)};
        ResampleRowGroup<Component, ChannelCount, 1>(ins, outs, targetWidth, blocks, table);
    }
}

// The taps of one window of the columns pass: the source row each reads, and its weight.
template <typename Component>
struct sColumnTaps
{
    std::vector<const Component*> rows;
    std::vector<double> weights;
};

// One row of the columns pass, in strips of components: each strip's sums stay in registers while every source row
// of the window is added, row after row, and each source row is read where it lies.
template <typename Component>
void ResampleColumnsRow(const sColumnTaps<Component>& window, int count, size_t rowComponents, Component* out)
{
    constexpr size_t StripComponents = 16;
    const Component* const* rows = window.rows.data();
    const double* weights = window.weights.data();
    size_t component = 0;
    for (; component + StripComponents <= rowComponents; component += StripComponents) {
        double sums[StripComponents] = {};
        for (int tap = 0; tap < count; ++tap) {
            const Component* in = rows[tap] + component;
            const double weight = weights[tap];
            for (size_t index = 0; index < StripComponents; ++index)
                sums[index] += weight * double(in[index]);
        }
        for (size_t index = 0; index < StripComponents; ++index)
            StoreResampled(sums[index], out[component + index]);
    }
    for (; component < rowComponents; ++component) {
        double sum = 0.0;
        for (int tap = 0; tap < count; ++tap)
            sum += weights[tap] * double(rows[tap][component]);
        StoreResampled(sum, out[component]);
    }
}

// Fills window with the taps of one target row; rowAt maps a tap's offset to its source row.
template <typename Component, typename RowAt>
int GatherColumnTaps(const sContributionTable& table, int row, RowAt rowAt, sColumnTaps<Component>& window)
{
    const sContribution* taps = table.taps.data() + size_t(row) * size_t(table.tapCapacity);
    const int count = table.tapCounts[size_t(row)];
    window.rows.resize(size_t(table.tapCapacity));
    window.weights.resize(size_t(table.tapCapacity));
    for (int tap = 0; tap < count; ++tap) {
        window.rows[size_t(tap)] = rowAt(taps[tap].offset);
        window.weights[size_t(tap)] = taps[tap].weight;
    }
    return count;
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
           source->GetDataType() == target->GetDataType() && scale > 0.0 && filter >= 0 && filter < ResizeFilterCount;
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
    if (filter < 0 || filter >= ResizeFilterCount)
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
    // The passes below write every component of it.
    std::shared_ptr<IImage> resized = images.CreateImageForOverwrite(width, height, sourceFormat, sourceType);
    const double scaleX = double(width) / double(sourceWidth);
    const double scaleY = double(height) / double(sourceHeight);
    const int channelCount = ImageImpl::GetNumChannels(sourceFormat);

    // Both passes run target row by target row, so that the intermediate picture is only ever a few rows: a whole
    // one (a quarter of the source when both sides shrink 4x) costs more in fresh pages than the filtering itself.
    // Every intermediate row is still computed once and stored in the source's type, as a whole picture holds it.
    sContributionTable rowWindows;
    sContributionTable columnWindows;
    MakeResamplingWindows(sourceWidth, width, scaleX, filter, channelCount, rowWindows);
    sRowBlocks rowBlocks = RowBlocksOf(rowWindows, width, channelCount);
    const size_t sourceRowComponents = size_t(sourceWidth) * size_t(channelCount);
    const size_t targetRowComponents = size_t(width) * size_t(channelCount);
    // The pass with the larger scale first (rows when equal): shrinking last keeps the intermediate small.
    if (scaleX >= scaleY) {
        // Row indices: the intermediate rows live in a ring as long as the windows that need them, and three rows
        // more, as rows are made four at a time.
        MakeResamplingWindows(sourceHeight, height, scaleY, filter, 1, columnWindows);
        const int ringRows = std::min(columnWindows.tapCapacity + 3, sourceHeight);
        const std::shared_ptr<IImage> ring = images.CreateImage(width, ringRows, sourceFormat, sourceType);
        VisitLayout(sourceType, channelCount, [&](auto component, auto channels) {
            using Component = decltype(component);
            constexpr int ChannelCount = decltype(channels)::value;
            const Component* in = ComponentsOf<Component>(source.get());
            Component* between = ComponentsOf<Component>(ring.get());
            Component* out = ComponentsOf<Component>(resized.get());
            const auto sourceRowAt = [in, sourceRowComponents](int row) {
                return in + size_t(row) * sourceRowComponents;
            };
            const auto ringRowAt = [between, ringRows, targetRowComponents](int row) {
                return between + size_t(row % ringRows) * targetRowComponents;
            };
            sColumnTaps<Component> window;
            int madeRows = 0;
            for (int row = 0; row < height; ++row) {
                const int count = GatherColumnTaps(columnWindows, row, ringRowAt, window);
                // Windows only move down, so each intermediate row is made once, when a window first reaches it.
                const sContribution* taps = columnWindows.taps.data() + size_t(row) * size_t(columnWindows.tapCapacity);
                const int windowEnd = count > 0 ? taps[count - 1].offset + 1 : madeRows;
                if (windowEnd > madeRows) {
                    const int made = std::min(sourceHeight, madeRows + (windowEnd - madeRows + 3) / 4 * 4);
                    ResampleRowRange<Component, ChannelCount>(sourceRowAt, ringRowAt, madeRows, made, width, rowBlocks,
                                                              rowWindows);
                    madeRows = made;
                }
                ResampleColumnsRow(window, count, targetRowComponents, out + size_t(row) * targetRowComponents);
            }
        });
    } else {
        // Each intermediate row serves one target row only; four are made at a time for the rows pass.
        MakeResamplingWindows(sourceHeight, height, scaleY, filter, int(sourceRowComponents), columnWindows);
        const std::shared_ptr<IImage> group = images.CreateImage(sourceWidth, 4, sourceFormat, sourceType);
        VisitLayout(sourceType, channelCount, [&](auto component, auto channels) {
            using Component = decltype(component);
            constexpr int ChannelCount = decltype(channels)::value;
            const Component* in = ComponentsOf<Component>(source.get());
            Component* between = ComponentsOf<Component>(group.get());
            Component* out = ComponentsOf<Component>(resized.get());
            const auto sourceRowAt = [in](int offset) { return in + offset; };
            const auto targetRowAt = [out, targetRowComponents](int row) {
                return out + size_t(row) * targetRowComponents;
            };
            sColumnTaps<Component> window;
            for (int row = 0; row < height; row += 4) {
                const int last = std::min(height, row + 4);
                for (int target = row; target < last; ++target) {
                    const int count = GatherColumnTaps(columnWindows, target, sourceRowAt, window);
                    ResampleColumnsRow(window, count, sourceRowComponents,
                                       between + size_t(target - row) * sourceRowComponents);
                }
                const auto groupRowAt = [between, row, sourceRowComponents](int target) {
                    return static_cast<const Component*>(between + size_t(target - row) * sourceRowComponents);
                };
                ResampleRowRange<Component, ChannelCount>(groupRowAt, targetRowAt, row, last, width, rowBlocks,
                                                          rowWindows);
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
    MakeResamplingWindows(sourceWidth, targetWidth, scale, filter, channelCount, contributions);
    sRowBlocks rowBlocks = RowBlocksOf(contributions, targetWidth, channelCount);
    VisitLayout(source->GetDataType(), channelCount, [&](auto component, auto channels) {
        using Component = decltype(component);
        constexpr int ChannelCount = decltype(channels)::value;
        const Component* in = ComponentsOf<Component>(source);
        Component* out = ComponentsOf<Component>(target);
        const auto sourceRowAt = [in, sourceWidth](int row) {
            return in + size_t(row) * size_t(sourceWidth) * ChannelCount;
        };
        const auto targetRowAt = [out, targetWidth](int row) {
            return out + size_t(row) * size_t(targetWidth) * ChannelCount;
        };
        ResampleRowRange<Component, ChannelCount>(sourceRowAt, targetRowAt, 0, source->GetHeight(), targetWidth,
                                                  rowBlocks, contributions);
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
    MakeResamplingWindows(source->GetHeight(), targetHeight, scale, filter, int(rowComponents), contributions);
    VisitLayout(source->GetDataType(), channelCount, [&](auto component, auto) {
        using Component = decltype(component);
        const Component* in = ComponentsOf<Component>(source);
        Component* out = ComponentsOf<Component>(target);
        const auto rowAt = [in](int offset) { return in + offset; };
        sColumnTaps<Component> window;
        for (int row = 0; row < targetHeight; ++row) {
            const int count = GatherColumnTaps(contributions, row, rowAt, window);
            ResampleColumnsRow(window, count, rowComponents, out + size_t(row) * rowComponents);
        }
    });
}
