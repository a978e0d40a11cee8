#include "scene/GroundShadowState.h"

#include "geometry/SobolGrid.h"
#include "scene/CancellableHold.h"
#include "scene/raycast/RayBatch.h"
#include "scene/Scene.h"
#include "scene/parameters/ScalarParameterImpl.h"

#include "Exceptions.h"
#include "IImage.h"
#include "IImageManager.h"
#include "Loggers.h"
#include "PoolTasks.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>

namespace {

constexpr int TimerMs = 500;
// Cells nearer the picture's edge than this are not traced: the blur would spread the edge's own darkness.
constexpr int UntracedBorder = 2;
constexpr int SamplesPerCell = 256;
constexpr float SampleWeight = 0.00390625f; // 1 / SamplesPerCell
// A direction and a jitter in the cell.
constexpr int DrawsPerSample = 4;
constexpr float TwoPi = 6.2831855f;
// Rays start just below the ground, so that geometry lying on it still shadows.
constexpr float OriginDepth = -0.001f;
constexpr float MarginFactor = 1.03125f;

const char* const FailureText = "Unable to compute the ground shadow: %1";

// The 3 x 3 blur of the traced values (1/16 at the corners, 1/8 at the edges, 1/4 in the centre), the edge
// cells standing in for their missing neighbours. False when cancel was raised before a row.
bool BlurShadow(const std::vector<float>& values, int width, int height, std::vector<float>& blurred,
                const std::atomic<bool>& cancel)
{
    static const float Weights[3] = {0.0625f, 0.125f, 0.0625f};
    blurred.assign(values.size(), 0.0f);
    for (int y = 0; y < height; ++y) {
        if (cancel.load())
            return false;
        for (int x = 0; x < width; ++x) {
            float sum = 0.0f;
            for (int dy = -1; dy <= 1; ++dy) {
                const int row = std::clamp(y + dy, 0, height - 1);
                for (int dx = -1; dx <= 1; ++dx) {
                    const int column = std::clamp(x + dx, 0, width - 1);
                    const float weight = dy == 0 ? 2.0f * Weights[dx + 1] : Weights[dx + 1];
                    sum += weight * values[size_t(column) + size_t(width) * size_t(row)];
                }
            }
            blurred[size_t(x) + size_t(width) * size_t(y)] = sum;
        }
    }
    return true;
}

} // namespace

// What one computation's workers share.
struct GroundShadowState::sTrace
{
    sBoundingBox box; // widened by the margin
    float rayLength = 1.0f;
    int width = 0;
    int height = 0;
    std::vector<float> values; // width x height, row by row
    // The sampler's draws of every cell: the same for every trace, cheaper than the sampler's own walk per ray.
    std::optional<SobolGrid> draws;
};

GroundShadowState::GroundShadowState(Scene& scene, const ScalarParameterImpl& level, IImageManager* images)
    : m_scene(scene), m_level(level), m_pImages(images)
{
    if (images) {
        m_pComputed = images->CreateImage(256, 256, IImage::Gray, IImage::Byte);
        m_pDisplayed = images->CreateImage(256, 256, IImage::Gray, IImage::Byte);
    }
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &scene, [this] { StartTask(); });
}

GroundShadowState::~GroundShadowState()
{
    Stop();
}

bool GroundShadowState::HasPictures() const
{
    return m_pDisplayed != nullptr;
}

void GroundShadowState::SetTraceHook(std::function<void(bool traced)> hook)
{
    m_traceHook = std::move(hook);
}

void GroundShadowState::StartTimer()
{
    m_timer.start(TimerMs);
}

bool GroundShadowState::IsTimerActive() const
{
    return m_timer.isActive();
}

void GroundShadowState::Cancel()
{
    m_bCancel.store(true);
}

void GroundShadowState::Stop()
{
    m_timer.stop();
    m_bCancel.store(true);
    const std::shared_future<void> task = CurrentTask();
    if (task.valid())
        task.wait();
}

bool GroundShadowState::WaitForTask()
{
    if (!m_bCancel.load()) {
        const std::shared_future<void> task = CurrentTask();
        if (task.valid())
            task.wait();
    }
    return m_bCancel.load();
}

std::shared_future<void> GroundShadowState::CurrentTask()
{
    std::lock_guard<std::mutex> lock(m_taskMutex);
    return m_task;
}

void GroundShadowState::StartTask()
{
    if (!m_pDisplayed)
        return;
    const std::shared_future<void> previous = CurrentTask();
    if (previous.valid()) {
        m_bCancel.store(true);
        previous.wait();
    }
    m_bValid.store(false);
    m_bCancel.store(false);
    // Stop waits for the task before this goes, so the task may point at it.
    const auto finished = std::make_shared<std::promise<void>>();
    {
        std::lock_guard<std::mutex> lock(m_taskMutex);
        m_task = finished->get_future().share();
    }
    StartPoolTask([this, finished] {
        // Nothing may leave a thread's top level.
        try {
            Compute(m_bCancel, true);
        } catch (...) {
            LogError() << QString::fromLatin1(FailureText).arg(ExceptionText(std::current_exception()));
        }
        finished->set_value();
    });
}

void GroundShadowState::ComputeOnThisThread()
{
    if (!m_pDisplayed)
        return;
    m_bValid.store(false);
    std::atomic<bool> cancel{false};
    try {
        Compute(cancel, false);
    } catch (...) {
        LogError() << QString::fromLatin1(FailureText).arg(ExceptionText(std::current_exception()));
    }
}

void GroundShadowState::Compute(std::atomic<bool>& cancel, bool takeHolds)
{
    if (!m_pDisplayed)
        return;
    const auto start = std::chrono::steady_clock::now();
    sTrace trace;
    trace.width = m_pDisplayed->GetWidth();
    trace.height = m_pDisplayed->GetHeight();
    {
        // Until every worker has returned, whatever the end.
        CancellableHold shared(m_scene.GetSceneMutex(), CancellableHold::Shared, cancel, takeHolds);
        // Clear replaces the ray-casting scene under its exclusive hold.
        if (!shared.IsHeld() || !m_scene.GetRayScene())
            return;
        m_scene.GetRoot().ExpandWorldBoundingBox(trace.box, true);
        if (!IsEmpty(trace.box)) {
            const glm::vec2 diagonal = glm::vec2(trace.box.max) - glm::vec2(trace.box.min);
            trace.rayLength = std::max(1.0f, 0.2f * glm::length(diagonal));
            const float margin = trace.rayLength * MarginFactor;
            trace.box.min -= glm::vec3(margin, margin, 0.0f);
            trace.box.max += glm::vec3(margin, margin, 0.0f);
            trace.values.assign(size_t(trace.width) * size_t(trace.height), 0.0f);
            trace.draws.emplace(trace.width, trace.height, SamplesPerCell, DrawsPerSample);
            if (m_traceHook)
                m_traceHook(false);
            const QString failure = TraceRows(trace, cancel);
            if (m_traceHook)
                m_traceHook(true);
            if (!failure.isEmpty()) {
                LogError() << QString::fromLatin1(FailureText).arg(failure);
                return;
            }
        }
    }
    if (cancel.load())
        return;

    // The renderer never reads a picture being written: blurring and storing need the mutex to themselves.
    CancellableHold exclusive(m_scene.GetSceneMutex(), CancellableHold::Exclusive, cancel, takeHolds);
    if (!exclusive.IsHeld())
        return;
    if (IsEmpty(trace.box)) {
        Clear();
    } else {
        std::vector<float> blurred;
        if (!BlurShadow(trace.values, trace.width, trace.height, blurred, cancel))
            return;
        Store(trace.box, blurred);
        const double elapsedMs =
            double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                       .count()) /
            1e9 * 1000.0;
        LogInformation() << QString::asprintf("Update shadow %dx%d: %.1f ms", trace.width, trace.height, elapsedMs);
    }
    exclusive.Release();
    emit m_scene.shadowChanged();
}

QString GroundShadowState::TraceRows(sTrace& trace, std::atomic<bool>& cancel)
{
    try {
        BlockingPoolMap(size_t(trace.height),
                        [this, &trace, &cancel](size_t row) { TraceRow(trace, int(row), cancel); });
        return QString();
    } catch (...) {
        return ExceptionText(std::current_exception());
    }
}

void GroundShadowState::TraceRow(sTrace& trace, int row, const std::atomic<bool>& cancel)
{
    // The mode is set once a row: switching it around every cast slowed casting by about a sixth.
    const RayBatch batch;
    const int width = trace.width;
    const int height = trace.height;
    const float cellWidth = (trace.box.max.x - trace.box.min.x) / float(width);
    const float cellHeight = (trace.box.max.y - trace.box.min.y) / float(height);
    const SobolGrid& draws = *trace.draws;
    sRayHit ray;
    RTCRay& geometry = ray.rayHit.ray;
    geometry.org_z = OriginDepth * trace.rayLength;
    geometry.time = 0.0f;
    geometry.mask = ~0u;
    geometry.id = 0;
    geometry.flags = 0;
    // Meshes that cast no shadow let the ray pass.
    ray.occlusion = 1;
    const bool tracedRow = row >= UntracedBorder && row < height - UntracedBorder;
    for (int column = 0; column < width; ++column) {
        float value = 1.0f;
        if (tracedRow && column >= UntracedBorder && column < width - UntracedBorder) {
            float sum = 0.0f;
            for (int sample = 0; sample < SamplesPerCell; ++sample) {
                if (cancel.load(std::memory_order_relaxed))
                    return;
                float drawn[DrawsPerSample];
                draws.Draw(column, row, sample, drawn);
                const glm::vec2 direction(drawn[0], drawn[1]);
                const glm::vec2 jitter(drawn[2], drawn[3]);
                // Cosine-distributed over the upper hemisphere.
                const float angle = TwoPi * direction.x;
                const float radius = std::sqrt(1.0f - direction.y);
                geometry.dir_x = std::cos(angle) * radius;
                geometry.dir_y = std::sin(angle) * radius;
                geometry.dir_z = std::sqrt(direction.y);
                geometry.org_x = trace.box.min.x + (float(column) + jitter.x) * cellWidth;
                geometry.org_y = trace.box.min.y + (float(row) + jitter.y) * cellHeight;
                sum += m_scene.TraceTransmission(ray, trace.rayLength, batch);
            }
            value = sum * SampleWeight;
        }
        trace.values[size_t(column) + size_t(width) * size_t(row)] = value;
    }
}

void GroundShadowState::Store(const sBoundingBox& box, const std::vector<float>& blurred)
{
    const int width = m_pComputed->GetWidth();
    const int height = m_pComputed->GetHeight();
    const float level = m_level.GetInternalValue();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float value = blurred[size_t(x) + size_t(width) * size_t(y)];
            m_pComputed->SetPixel(x, y, glm::vec4(value));
            m_pDisplayed->SetPixel(x, y, glm::vec4((value - 1.0f) * level + 1.0f));
        }
    }
    m_box = box;
    m_bValid.store(true);
}

void GroundShadowState::Clear()
{
    if (!m_pComputed || !m_pDisplayed)
        return;
    std::lock_guard<SceneMutex> hold(m_scene.GetSceneMutex());
    m_box = sBoundingBox();
    // Every load and new document clears them: one pixel goes through the picture's conversion and its bytes
    // are copied to the rest, since a write per pixel cost more than reading a small file.
    for (IImage* picture : {m_pComputed.get(), m_pDisplayed.get()}) {
        picture->SetPixel(0, 0, glm::vec4(1.0f));
        const int channels = picture->GetFormat() == IImage::Gray ? 1 : picture->GetFormat() == IImage::RGB ? 3 : 4;
        const size_t pixelBytes = size_t(channels) * (picture->GetDataType() == IImage::Byte ? 1 : sizeof(float));
        const size_t total = pixelBytes * size_t(picture->GetWidth()) * size_t(picture->GetHeight());
        auto* bytes = static_cast<char*>(picture->GetData());
        // Doubling the filled part takes a handful of copies.
        for (size_t filled = pixelBytes; filled < total; filled *= 2)
            std::memcpy(bytes + filled, bytes, std::min(filled, total - filled));
    }
    m_bValid.store(true);
}

void GroundShadowState::UpdateDisplayedPicture()
{
    DarkenByShadowLevel(m_pImages, m_level.GetInternalValue(), m_pDisplayed, m_pComputed);
}

bool GroundShadowState::IsValid() const
{
    return m_bValid.load();
}

void GroundShadowState::SetValid(bool valid)
{
    m_bValid.store(valid);
}

std::shared_ptr<IImage> GroundShadowState::GetComputedPicture() const
{
    return m_pComputed;
}

std::shared_ptr<IImage> GroundShadowState::GetDisplayedPicture() const
{
    return m_pDisplayed;
}

sBoundingBox GroundShadowState::GetBox() const
{
    return m_box;
}

void DarkenByShadowLevel(IImageManager* images, float level, std::shared_ptr<IImage>& displayed,
                         const std::shared_ptr<IImage>& source)
{
    if (!source || !images)
        return;
    const int width = source->GetWidth();
    const int height = source->GetHeight();
    if (!displayed || displayed->GetWidth() != width || displayed->GetHeight() != height)
        displayed = images->CreateImage(width, height, IImage::Gray, IImage::Byte);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float value = source->GetPixel(x, y).r;
            displayed->SetPixel(x, y, glm::vec4((value - 1.0f) * level + 1.0f));
        }
    }
}
