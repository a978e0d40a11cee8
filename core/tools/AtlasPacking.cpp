/*
 * Packs chart rectangles into an atlas by tracking only the upper outline of what is already
 * placed. FindAtlasScale sorts the charts and calls PackCharts at one scale after another; each
 * call starts from a flat skyline and asks PlaceOnSkyline for a position per chart, which in turn
 * lets RaiseColumns lift the outline under the new cell. The charts' x and y are overwritten by
 * every attempt, so they are meaningful only after a successful one.
 */
#include "tools/AtlasPacking.h"

#include "Loggers.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t PackCancelStride = 1024;
constexpr int ScaleTries = 16;
constexpr int BisectionSteps = 10;

// Sets columns [x, x + width) to height, keeping neighbouring runs apart in height. x starts a run.
void RaiseColumns(sSkyline& skyline, size_t firstRun, int width, int height)
{
    std::vector<sSkyline::sRun>& runs = skyline.runs;
    const int end = runs[firstRun].x + width;
    // Finds the last run that starts under the cell. For runs (x, height) (0, 0), (4, 2), (7, 1)
    // and a cell of width 5 at x = 0, that is the run at 4, which ends at 7.
    size_t lastRun = firstRun;
    while (lastRun + 1 < runs.size() && runs[lastRun + 1].x < end)
        ++lastRun;
    const int lastEnd = lastRun + 1 < runs.size() ? runs[lastRun + 1].x : skyline.width;
    // The raised run, then what is left of the last covered run beyond the cell. Raising the
    // example to 3 gives (0, 3), (5, 2), (7, 1). The old height is copied here, before the erase
    // below can remove it.
    sSkyline::sRun replacement[2] = {{runs[firstRun].x, height}, {end, runs[lastRun].height}};
    const size_t replacementCount = lastEnd > end ? 2 : 1;
    const size_t replacedCount = lastRun - firstRun + 1;
    if (replacedCount > replacementCount)
        runs.erase(runs.begin() + std::ptrdiff_t(firstRun + replacementCount),
                   runs.begin() + std::ptrdiff_t(firstRun + replacedCount));
    else if (replacedCount < replacementCount)
        runs.insert(runs.begin() + std::ptrdiff_t(firstRun + 1), replacementCount - replacedCount, {0, 0});
    std::copy(replacement, replacement + replacementCount, runs.begin() + std::ptrdiff_t(firstRun));

    // The run after the replaced ones is checked too, since the raised height may equal its
    // height. Going backwards keeps an erase from shifting runs still to be compared, and stopping
    // at 1 keeps run - 1 valid.
    const size_t lastChanged = std::min(firstRun + replacementCount, runs.size() - 1);
    for (size_t run = lastChanged; run >= std::max<size_t>(firstRun, 1); --run) {
        if (runs[run].height == runs[run - 1].height)
            runs.erase(runs.begin() + std::ptrdiff_t(run));
    }
}

} // namespace

sSkyline MakeSkyline(int width)
{
    // A negative width counts as 0 and gives a skyline without runs, on which no cell can be
    // placed.
    return MakeSkyline(std::vector<int>(size_t(std::max(0, width)), 0));
}

sSkyline MakeSkyline(const std::vector<int>& columnHeights)
{
    sSkyline skyline;
    skyline.width = int(columnHeights.size());
    for (size_t x = 0; x < columnHeights.size(); ++x) {
        // Only a change of height starts a run: heights 2, 2, 5 become (0, 2), (2, 5).
        if (x == 0 || columnHeights[x] != columnHeights[x - 1])
            skyline.runs.push_back({int(x), columnHeights[x]});
    }
    return skyline;
}

std::vector<int> ColumnHeights(const sSkyline& skyline)
{
    std::vector<int> heights(size_t(skyline.width));
    for (size_t run = 0; run < skyline.runs.size(); ++run) {
        const int end = run + 1 < skyline.runs.size() ? skyline.runs[run + 1].x : skyline.width;
        std::fill(heights.begin() + skyline.runs[run].x, heights.begin() + end, skyline.runs[run].height);
    }
    return heights;
}

bool PlaceOnSkyline(int cellWidth, int cellHeight, int atlasHeight, sSkyline& skyline, glm::ivec2& position)
{
    if (cellWidth > skyline.width || cellWidth < 1)
        return false;
    // The lowest window starts where the skyline's height changes (moving it left within a run never raises its
    // top), so only run starts are tried; the window's top is kept by a queue of runs of falling height.
    const std::vector<sSkyline::sRun>& runs = skyline.runs;
    std::vector<uint32_t>& falling = skyline.falling;
    // Holds indices of runs whose heights strictly fall, so the front is the highest run under the
    // window. Each run enters once and leaves at most once, which keeps the search linear in the
    // number of runs.
    falling.clear();
    size_t head = 0; // falling's front
    size_t next = 0;
    int best = atlasHeight;
    size_t bestRun = runs.size();
    for (size_t run = 0; run < runs.size() && runs[run].x <= skyline.width - cellWidth; ++run) {
        const int windowEnd = runs[run].x + cellWidth;
        while (next < runs.size() && runs[next].x < windowEnd) {
            // A run no higher than a later one can never be the top again, as the window leaves it
            // first.
            while (falling.size() > head && runs[falling.back()].height <= runs[next].height)
                falling.pop_back();
            falling.push_back(uint32_t(next++));
        }
        // Drops runs left of the window. The queue cannot run out here, because a cell at least 1
        // wide always covers the run it starts on.
        while (falling[head] < run)
            ++head;
        const int top = runs[falling[head]].height;
        // Strictly lower, so the leftmost of equal tops wins. With runs (0, 4), (3, 1), (5, 2) in
        // width 8, a cell 3 wide sees tops 4, 2, 2 and goes to x = 3, y = 2.
        if (top < best) {
            best = top;
            bestRun = run;
        }
    }
    // If the cell is too tall above the lowest top, it is too tall everywhere, so no other run
    // needs trying.
    if (bestRun == runs.size() || best + cellHeight > atlasHeight)
        return false;
    position = glm::ivec2(runs[bestRun].x, best);
    RaiseColumns(skyline, bestRun, cellWidth, best + cellHeight);
    return true;
}

bool PackCharts(std::vector<sChart>& charts, int width, int height, int margin, float scale,
                const sBakeOptions& options)
{
    sSkyline skyline = MakeSkyline(width);
    for (size_t index = 0; index < charts.size(); ++index) {
        // First tested at index 1023, so shorter lists are packed without asking.
        if (index % PackCancelStride == PackCancelStride - 1 && options.IsCancelled())
            return false;
        sChart& chart = charts[index];
        // Kept as floats until compared with the atlas, since converting an out-of-range float to
        // int is undefined; the negated tests refuse NaN as well.
        const float texelWidth = std::ceil(scale * chart.size.x);
        const float texelHeight = std::ceil(scale * chart.size.y);
        // Also refuses what would not fit an int.
        if (!(texelWidth <= float(width)) || !(texelHeight <= float(height)))
            return false;
        // The margin lies on both sides: size 7 at scale 0.5 with margin 2 takes 2 * 2 + 4 = 8
        // texels. The minimum of 1 lets a chart without extent pass PlaceOnSkyline, which refuses
        // narrower cells.
        const int cellWidth = std::max(1, 2 * margin + int(texelWidth));
        const int cellHeight = std::max(1, 2 * margin + int(texelHeight));
        glm::ivec2 position;
        if (!PlaceOnSkyline(cellWidth, cellHeight, height, skyline, position))
            return false;
        // The corner of the whole cell, margin included.
        chart.x = position.x;
        chart.y = position.y;
    }
    return true;
}

float FindAtlasScale(std::vector<sChart>& charts, int width, int height, int margin, const sBakeOptions& options)
{
    const auto tryScale = [&](float scale) {
        const bool fits = PackCharts(charts, width, height, margin, scale, options);
        if (options.packingTried)
            options.packingTried(scale, fits);
        return fits;
    };
    if (charts.empty())
        return 1.0f;
    // Reorders the caller's list, and the order stays even when 0 is returned.
    std::stable_sort(charts.begin(), charts.end(),
                     [](const sChart& a, const sChart& b) { return a.size.y > b.size.y; });
    float maxWidth = 0.0f;
    float maxHeight = 0.0f;
    for (const sChart& chart : charts) {
        maxWidth = std::max(maxWidth, chart.size.x);
        maxHeight = std::max(maxHeight, chart.size.y);
    }
    // Upper bound from the tallest and the widest chart alone, ignoring margins; a zero extent
    // divides to infinity.
    float scale = std::min(float(height) / maxHeight, float(width) / maxWidth);
    // Charts without extent fit at any scale.
    if (!std::isfinite(scale))
        scale = 1.0f;

    float low = 0.0f;
    // Halves the scale until a packing fits; the smallest one tried is the start divided by 32768.
    for (int tryIndex = 0; tryIndex < ScaleTries && low == 0.0f; ++tryIndex, scale /= 2.0f) {
        if (options.IsCancelled())
            return 0.0f;
        if (tryScale(scale))
            low = scale;
    }
    if (low == 0.0f)
        return 0.0f;

    // For charts with extent, twice the fitting scale was refused just before or, after a
    // first-try success, makes the largest chart outgrow the atlas. Ten bisections narrow the gap
    // to low / 1024.
    float high = 2.0f * low;
    bool lastFitted = true;
    for (int step = 0; step < BisectionSteps; ++step) {
        if (options.IsCancelled())
            return 0.0f;
        const float middle = (low + high) / 2.0f;
        lastFitted = tryScale(middle);
        if (lastFitted)
            low = middle;
        else
            high = middle;
    }
    // A refused last try has overwritten positions, so the charts are packed again at the best
    // scale found.
    if (!lastFitted && !tryScale(low))
        return 0.0f;
    LogInformation() << QString::asprintf("\n<<< Lightmap scale: %f >>>\n", double(low));
    return low;
}
