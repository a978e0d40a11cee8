// Posing 100,000 nodes, each with translate, orient and scale tracks of 100 keys, through Node::ApplyAnimation
// on the root, against a flat loop that evaluates the same keys from contiguous arrays into the same local
// matrices (interval search, lerp, slerp and T x R x S).

#include "RatioReporter.h"

#include "scene/animation/AnimationManager.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Set at start-up rather than constexpr, because SmokeOr reads the environment. Both benchmarks
// also report their items by this count, so it has to stay the number of nodes the document holds.
const int NodeCount = SmokeOr(100000, 1000);
constexpr int KeyCount = 100;

struct sKeys
{
    std::vector<float> times;       // shared by the three tracks
    std::vector<float> translation; // 3 per key
    std::vector<float> orientation; // 4 per key, x y z w
    std::vector<float> scale;       // 3 per key
};

// The engine is passed in and keeps advancing, so nodes get different keys while a fixed seed
// repeats the sequence.
sKeys MakeKeys(std::mt19937& engine)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    sKeys keys;
    for (int key = 0; key < KeyCount; ++key) {
        // Keys lie one unit apart from 0 to 99; NextTime wraps by that same span.
        keys.times.push_back(float(key));
        for (int i = 0; i < 3; ++i) {
            keys.translation.push_back(10.0f * unit(engine));
            keys.scale.push_back(1.0f + 0.5f * unit(engine));
        }
        const glm::quat q = glm::normalize(glm::quat(unit(engine), unit(engine), unit(engine), unit(engine)));
        keys.orientation.insert(keys.orientation.end(), {q.x, q.y, q.z, q.w});
    }
    return keys;
}

// Holds each key set twice, as tracks on the nodes and as plain arrays in node order, so both
// benchmarks evaluate the same values.
struct sAnimatedDocument
{
    Scene scene{nullptr, nullptr};
    IAnimation* animation = nullptr;
    std::vector<sKeys> keys;

    sAnimatedDocument()
    {
        std::mt19937 engine(11);
        animation = scene.GetAnimationManagerImpl().CreateAnimation(0, KeyCount);
        keys.reserve(NodeCount);
        for (int index = 0; index < NodeCount; ++index) {
            auto* node = new Node(QStringLiteral("node"), &scene);
            scene.GetRoot().AddChild(node, false);
            keys.push_back(MakeKeys(engine));
            const sKeys& k = keys.back();
            node->InsertAnimationTrack(animation, AnimationTrackTranslate, false, k.times, k.translation);
            node->InsertAnimationTrack(animation, AnimationTrackOrient, false, k.times, k.orientation);
            node->InsertAnimationTrack(animation, AnimationTrackScale, false, k.times, k.scale);
        }
    }
};

// Built on the first call and then shared. Both benchmarks call it ahead of their timed loops,
// which keeps the construction out of the measurement.
sAnimatedDocument& Document()
{
    static sAnimatedDocument document;
    return document;
}

// Steps the time and wraps it into (0, 99]: about 98.79 goes to 99.16, then to 0.16. FlatLoop
// indexes its keys without a bounds check and relies on this range.
float NextTime(float& time)
{
    time += 0.37f;
    if (time > KeyCount - 1)
        time -= KeyCount - 1;
    return time;
}

void ApplyAnimation(benchmark::State& state)
{
    sAnimatedDocument& document = Document();
    float time = 0.0f;
    for (auto _ : state)
        document.scene.GetRoot().ApplyAnimation(document.animation, NextTime(time));
    state.SetItemsProcessed(state.iterations() * NodeCount);
}
BENCHMARK(ApplyAnimation)->Unit(benchmark::kMillisecond);

glm::quat Slerp(glm::quat a, glm::quat b, float f)
{
    float cosine = glm::dot(a, b);
    // q and -q are the same rotation, so flipping one side makes the blend take the shorter arc.
    if (cosine < 0.0f) {
        b = -b;
        cosine = -cosine;
    }
    // Nearly equal rotations blend linearly, since sin(angle) would approach zero as the divisor
    // below and rounding can push the cosine past 1, outside the domain of acos.
    if (cosine > 1.0f - 1.1920929e-7f)
        return glm::quat((1 - f) * a.w + f * b.w, (1 - f) * a.x + f * b.x, (1 - f) * a.y + f * b.y,
                         (1 - f) * a.z + f * b.z);
    const float angle = std::acos(cosine);
    return (std::sin((1 - f) * angle) * a + std::sin(f * angle) * b) / std::sin(angle);
}

void FlatLoop(benchmark::State& state)
{
    const std::vector<sKeys>& keys = Document().keys;
    std::vector<glm::mat4> matrices(keys.size());
    // Starts at 0 as in ApplyAnimation, so both sides step through the same times.
    float time = 0.0f;
    for (auto _ : state) {
        const float t = NextTime(time);
        for (size_t index = 0; index < keys.size(); ++index) {
            const sKeys& k = keys[index];
            // Finds the first key at or after t, the upper end of the interval. For t = 3.25, i is
            // 4, key is 3 and f is 0.25; exactly on key 3, key is 2 and f is 1.
            const auto bound = std::lower_bound(k.times.begin(), k.times.end(), t);
            const size_t i = size_t(bound - k.times.begin());
            const size_t key = i == 0 ? 0 : i - 1;
            const float f = i == 0 ? 0.0f : (t - k.times[key]) / (k.times[i] - k.times[key]);
            const float* tr = &k.translation[key * 3];
            const float* sc = &k.scale[key * 3];
            const float* q = &k.orientation[key * 4];
            const glm::vec3 translation = glm::mix(glm::vec3(tr[0], tr[1], tr[2]), glm::vec3(tr[3], tr[4], tr[5]), f);
            const glm::vec3 scale = glm::mix(glm::vec3(sc[0], sc[1], sc[2]), glm::vec3(sc[3], sc[4], sc[5]), f);
            // The arrays store x y z w, but the glm::quat constructor takes w first.
            const glm::quat rotation = Slerp(glm::quat(q[3], q[0], q[1], q[2]), glm::quat(q[7], q[4], q[5], q[6]), f);
            glm::mat4 m = glm::mat4_cast(rotation);
            // Scaling the rotation's columns and then setting the fourth gives T x R x S without
            // any matrix multiplication.
            m[0] *= scale.x;
            m[1] *= scale.y;
            m[2] *= scale.z;
            m[3] = glm::vec4(translation, 1.0f);
            matrices[index] = m;
        }
        // Together with the clobber, this keeps the compiler from discarding matrices that nothing
        // reads.
        benchmark::DoNotOptimize(matrices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * NodeCount);
}
BENCHMARK(FlatLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The names must match the benchmark functions: PrintRatios skips a pair it cannot find.
    // Missing the target ratio does not change the exit code.
    return RunBenchmarksWithRatios(argc, argv, "ApplyAnimation", {{"ApplyAnimation", "FlatLoop", 2.0}});
}
