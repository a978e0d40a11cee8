#pragma once

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

// Settings of one lightmap bake that its free functions share. Every field has a usable default.
struct sBakeOptions
{
    // Raised by another thread to end the bake early, and by the texel render when one of its workers fails or
    // cannot start; null means never cancelled.
    std::atomic<bool>* cancel = nullptr;
    // Threads the texel render may use; chart building and packing run on the calling thread, so their results
    // do not depend on it.
    int workerCount = std::max(1, QThread::idealThreadCount() - 1);
    // Called on the calling thread after every 8,192nd triangle chart building visits, with the running count
    // and the bake's total (sBakeCounters); may be empty.
    std::function<void(uint64_t processed, uint64_t total)> progress;
    // Called on the texel render's workers as each starts a row, with the row and the grid's height; may be empty.
    std::function<void(int row, int height)> rowStarted;
    // Called on the texel render's workers inside each block's shared hold, before its rays (false) and after
    // them (true); a test seam for meeting a worker while it holds the scene. May be empty.
    std::function<void(bool traced)> blockHeld;
    // Called after each packing try of the atlas scale search, with the scale and whether every chart fitted;
    // may be empty.
    std::function<void(float scale, bool fits)> packingTried;

    bool IsCancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

// What a bake counts across its geometries while it builds charts, with the time each stage took, summed over
// the geometries (milliseconds).
struct sBakeCounters
{
    uint64_t processed = 0; // triangles chart growth has visited
    uint64_t total = 0;     // triangles to bake: the baker sets it before the first geometry
    double recordsMs = 0.0;
    double edgesMs = 0.0;
    double growthMs = 0.0;
    double rotationsMs = 0.0;
};

// Milliseconds from start until now, for the bake's log lines.
inline double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The most triangles one bake takes (index counts / 3 over its geometries); checked before anything is allocated.
constexpr uint64_t MaxBakedTriangles = 4194304;

// True, with the warning "Lightmap: N triangles exceed the limit of 4194304", when triangleCount is above
// MaxBakedTriangles.
bool ExceedsBakedTriangleLimit(uint64_t triangleCount);
