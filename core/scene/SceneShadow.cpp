#include "scene/Scene.h"

#include "geometry/BoundingBox.h"
#include "geometry/SobolSampler.h"
#include "scene/RayBatch.h"
#include "scene/parameters/SceneLockGuard.h"

#include "Exceptions.h"
#include "IApplicationContext.h"
#include "IImage.h"
#include "IImageManager.h"
#include "Loggers.h"
#include "PoolTasks.h"
#include "ThreadCalls.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <future>
#include <memory>

namespace {

constexpr int ShadowTimerMs = 500;
// Cells nearer the picture's edge than this are not traced: the blur would spread the edge's own darkness.
constexpr int UntracedBorder = 2;
constexpr int SamplesPerCell = 256;
constexpr float SampleWeight = 0.00390625f; // 1 / SamplesPerCell
constexpr float TwoPi = 6.2831855f;
// Rays start just below the ground, so that geometry lying on it still shadows.
constexpr float OriginDepth = -0.001f;
constexpr float MarginFactor = 1.03125f;
constexpr auto HoldTry = std::chrono::milliseconds(10);

const char* const FailureText = "Unable to compute the ground shadow: %1";

// A hold of the scene mutex for the shadow task, asked for in short tries that each test the cancel flag
// first, so that a waiting task never delays an edit by more than one try. Without take the caller holds the
// mutex already and nothing is asked for.
class CancellableHold
{
public:
    enum eMode
    {
        Shared,
        Exclusive,
    };

    CancellableHold(SceneMutex& mutex, eMode mode, const std::atomic<bool>& cancel, bool take)
        : m_mutex(mutex), m_eMode(mode)
    {
        if (!take) {
            m_bHeld = true;
            return;
        }
        while (!m_bTaken && !cancel.load()) {
            m_bTaken = mode == Shared ? mutex.try_lock_shared_for(HoldTry) : mutex.try_lock_for(HoldTry);
        }
        m_bHeld = m_bTaken;
    }
    ~CancellableHold() { Release(); }
    CancellableHold(const CancellableHold&) = delete;
    CancellableHold& operator=(const CancellableHold&) = delete;

    bool IsHeld() const { return m_bHeld; }
    void Release()
    {
        if (m_bTaken) {
            if (m_eMode == Shared)
                m_mutex.unlock_shared();
            else
                m_mutex.unlock();
        }
        m_bTaken = false;
        m_bHeld = false;
    }

private:
    SceneMutex& m_mutex;
    eMode m_eMode;
    bool m_bTaken = false;
    bool m_bHeld = false;
};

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
struct Scene::sShadowTrace
{
    sBoundingBox box; // widened by the margin
    float rayLength = 1.0f;
    int width = 0;
    int height = 0;
    std::vector<float> values; // width x height, row by row
};

void Scene::onUpdateShadow()
{
    if (!m_pShadowDisplayImage)
        return;
    // The timer and the parameters belong to the scene's thread.
    if (QThread::currentThread() != thread()) {
        PostToThreadOf(this, [this] { onUpdateShadow(); });
        return;
    }
    if (m_floorEnabled.GetValue() && m_shadowLevel.GetInternalValue() > 0.0f && !m_animationEnabled.GetValue())
        m_shadowTimer.start(ShadowTimerMs);
}

bool Scene::IsShadowTimerActive() const
{
    return m_shadowTimer.isActive();
}

void Scene::StartShadowTask()
{
    if (!m_pShadowDisplayImage)
        return;
    if (m_shadowTask.valid()) {
        m_bShadowCancel.store(true);
        m_shadowTask.wait();
    }
    m_bShadowValid.store(false);
    m_bShadowCancel.store(false);
    // The scene waits for the task before it starts another and in its destructor, so this outlives it.
    const auto finished = std::make_shared<std::promise<void>>();
    m_shadowTask = finished->get_future();
    StartPoolTask([this, finished] {
        ShadowTask();
        finished->set_value();
    });
}

void Scene::ShadowTask()
{
    // Nothing may leave a thread's top level.
    try {
        ComputeShadow(m_bShadowCancel, true);
    } catch (...) {
        LogError() << QString::fromLatin1(FailureText).arg(ExceptionText(std::current_exception()));
    }
}

void Scene::calcShadow()
{
    if (GetLockCount() <= 0 || !m_mutex.IsHeldByCurrentThread()) {
        LogError() << QStringLiteral(
            "Scene::calcShadow should be called only when the scene is locked for modification");
        return;
    }
    if (!m_pShadowDisplayImage || !m_floorEnabled.GetValue() || !(m_shadowLevel.GetInternalValue() > 0.0f))
        return;
    m_bShadowValid.store(false);
    // Its own flag: a timer's task or another thread's edit must not stop an export's shadow half-way.
    std::atomic<bool> cancel{false};
    try {
        ComputeShadow(cancel, false);
    } catch (...) {
        LogError() << QString::fromLatin1(FailureText).arg(ExceptionText(std::current_exception()));
    }
}

void Scene::ComputeShadow(std::atomic<bool>& cancel, bool takeHolds)
{
    if (!m_pShadowDisplayImage)
        return;
    const auto start = std::chrono::steady_clock::now();
    sShadowTrace trace;
    trace.width = m_pShadowDisplayImage->GetWidth();
    trace.height = m_pShadowDisplayImage->GetHeight();
    {
        // Until every worker has returned, whatever the end.
        CancellableHold shared(m_mutex, CancellableHold::Shared, cancel, takeHolds);
        // Clear replaces the ray-casting scene under its exclusive hold.
        if (!shared.IsHeld() || !m_rayScene)
            return;
        m_root.ExpandWorldBoundingBox(trace.box, true);
        if (!IsEmpty(trace.box)) {
            const glm::vec2 diagonal = glm::vec2(trace.box.max) - glm::vec2(trace.box.min);
            trace.rayLength = std::max(1.0f, 0.2f * glm::length(diagonal));
            const float margin = trace.rayLength * MarginFactor;
            trace.box.min -= glm::vec3(margin, margin, 0.0f);
            trace.box.max += glm::vec3(margin, margin, 0.0f);
            trace.values.assign(size_t(trace.width) * size_t(trace.height), 0.0f);
            const QString failure = TraceShadowRows(trace, cancel);
            if (!failure.isEmpty()) {
                LogError() << QString::fromLatin1(FailureText).arg(failure);
                return;
            }
        }
    }
    if (cancel.load())
        return;

    // The renderer never reads a picture being written: blurring and storing need the mutex to themselves.
    CancellableHold exclusive(m_mutex, CancellableHold::Exclusive, cancel, takeHolds);
    if (!exclusive.IsHeld())
        return;
    if (IsEmpty(trace.box)) {
        ClearShadow();
    } else {
        std::vector<float> blurred;
        if (!BlurShadow(trace.values, trace.width, trace.height, blurred, cancel))
            return;
        StoreShadow(trace.box, blurred);
        const double elapsedMs =
            double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                       .count()) /
            1e9 * 1000.0;
        LogInformation() << QString::asprintf("Update shadow %dx%d: %.1f ms", trace.width, trace.height, elapsedMs);
    }
    exclusive.Release();
    emit shadowChanged();
}

QString Scene::TraceShadowRows(sShadowTrace& trace, std::atomic<bool>& cancel)
{
    try {
        BlockingPoolMap(size_t(trace.height),
                        [this, &trace, &cancel](size_t row) { TraceShadowRow(trace, int(row), cancel); });
        return QString();
    } catch (...) {
        return ExceptionText(std::current_exception());
    }
}

void Scene::TraceShadowRow(sShadowTrace& trace, int row, const std::atomic<bool>& cancel)
{
    // The mode is set once a row: switching it around every cast slowed casting by about a sixth.
    const RayBatch batch;
    const int width = trace.width;
    const int height = trace.height;
    const float cellWidth = (trace.box.max.x - trace.box.min.x) / float(width);
    const float cellHeight = (trace.box.max.y - trace.box.min.y) / float(height);
    SobolSampler sampler;
    sampler.SetResolution(width, height);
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
                sampler.StartPixelSample(column, row, uint64_t(sample));
                const glm::vec2 direction = sampler.Next2D();
                const glm::vec2 jitter = sampler.Next2D();
                // Cosine-distributed over the upper hemisphere.
                const float angle = TwoPi * direction.x;
                const float radius = std::sqrt(1.0f - direction.y);
                geometry.dir_x = std::cos(angle) * radius;
                geometry.dir_y = std::sin(angle) * radius;
                geometry.dir_z = std::sqrt(direction.y);
                geometry.org_x = trace.box.min.x + (float(column) + jitter.x) * cellWidth;
                geometry.org_y = trace.box.min.y + (float(row) + jitter.y) * cellHeight;
                sum += TraceTransmission(ray, trace.rayLength, batch);
            }
            value = sum * SampleWeight;
        }
        trace.values[size_t(column) + size_t(width) * size_t(row)] = value;
    }
}

void Scene::StoreShadow(const sBoundingBox& box, const std::vector<float>& blurred)
{
    const int width = m_pShadowImage->GetWidth();
    const int height = m_pShadowImage->GetHeight();
    const float level = m_shadowLevel.GetInternalValue();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float value = blurred[size_t(x) + size_t(width) * size_t(y)];
            m_pShadowImage->SetPixel(x, y, glm::vec4(value));
            m_pShadowDisplayImage->SetPixel(x, y, glm::vec4((value - 1.0f) * level + 1.0f));
        }
    }
    m_shadowBox = box;
    m_bShadowValid.store(true);
}

void Scene::ClearShadow()
{
    if (!m_pShadowImage || !m_pShadowDisplayImage)
        return;
    std::lock_guard<SceneMutex> hold(m_mutex);
    m_shadowBox = sBoundingBox();
    // Every load and new document clears them: one pixel goes through the picture's conversion and its bytes
    // are copied to the rest, since a write per pixel cost more than reading a small file.
    for (IImage* picture : {m_pShadowImage.get(), m_pShadowDisplayImage.get()}) {
        picture->SetPixel(0, 0, glm::vec4(1.0f));
        const int channels = picture->GetFormat() == IImage::Gray ? 1 : picture->GetFormat() == IImage::RGB ? 3 : 4;
        const size_t pixelBytes = size_t(channels) * (picture->GetDataType() == IImage::Byte ? 1 : sizeof(float));
        const size_t total = pixelBytes * size_t(picture->GetWidth()) * size_t(picture->GetHeight());
        auto* bytes = static_cast<char*>(picture->GetData());
        // Doubling the filled part takes a handful of copies.
        for (size_t filled = pixelBytes; filled < total; filled *= 2)
            std::memcpy(bytes + filled, bytes, std::min(filled, total - filled));
    }
    m_bShadowValid.store(true);
}

void Scene::UpdateLightmapImage(std::shared_ptr<IImage>& displayed, const std::shared_ptr<IImage>& source)
{
    IImageManager* images = m_pApplicationContext ? m_pApplicationContext->GetImageManager() : nullptr;
    if (!source || !images)
        return;
    const int width = source->GetWidth();
    const int height = source->GetHeight();
    if (!displayed || displayed->GetWidth() != width || displayed->GetHeight() != height)
        displayed = images->CreateImage(width, height, IImage::Gray, IImage::Byte);
    const float level = m_shadowLevel.GetInternalValue();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float value = source->GetPixel(x, y).r;
            displayed->SetPixel(x, y, glm::vec4((value - 1.0f) * level + 1.0f));
        }
    }
}

void Scene::UpdateShadowAndLightmapImages()
{
    const bool shadow = m_pShadowDisplayImage && m_bShadowValid.load();
    const bool lightmap = m_pBakedLightmap != nullptr;
    if (!shadow && !lightmap)
        return;
    {
        const SceneLockGuard lock(this, SceneModificationImages);
        if (shadow)
            UpdateLightmapImage(m_pShadowDisplayImage, m_pShadowImage);
        if (lightmap)
            UpdateLightmapImage(m_pDisplayedLightmap, m_pBakedLightmap);
    }
    if (shadow)
        emit shadowChanged();
    if (lightmap)
        emit lightmapChanged();
}

void Scene::SetLightmap(std::shared_ptr<IImage> lightmap)
{
    if (!lightmap || lightmap == m_pBakedLightmap)
        return;
    {
        const SceneLockGuard lock(this, SceneModificationImages);
        m_pBakedLightmap = std::move(lightmap);
        UpdateLightmapImage(m_pDisplayedLightmap, m_pBakedLightmap);
    }
    emit lightmapChanged();
}

std::shared_ptr<IImage> Scene::GetBakedLightmap() const
{
    return m_pBakedLightmap;
}

std::shared_ptr<IImage> Scene::GetComputedShadowImage() const
{
    return m_pShadowImage;
}

std::shared_ptr<IImage> Scene::GetDisplayedShadowImage() const
{
    return m_pShadowDisplayImage;
}

std::shared_ptr<IImage> Scene::GetDisplayedLightmap() const
{
    return m_pDisplayedLightmap;
}

sBoundingBox Scene::GetShadowBox() const
{
    return m_shadowBox;
}
