/*
 * Checks the Sampler base class: it must be abstract and deletable through a base pointer, and its
 * own SetResolution and StartPixelSample must not disturb a derived sampler's sequence of draws.
 */
#include "geometry/Sampler.h"

#include "GlmTestHelpers.h"
#include "ScriptedSampler.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

static_assert(std::is_abstract<Sampler>::value, "the draws are left to each sampler");
static_assert(std::has_virtual_destructor<Sampler>::value, "samplers are owned through the base");

namespace {

// Reports its destruction through a flag owned by the test, which must outlive it. The draws
// return zeros only to make the class concrete.
class DestructionWitness final : public Sampler
{
public:
    explicit DestructionWitness(bool& destroyed) : m_bDestroyed(destroyed) {}
    ~DestructionWitness() override { m_bDestroyed = true; }

    float Next1D() override { return 0.0f; }
    glm::vec2 Next2D() override { return glm::vec2(0.0f); }
    glm::vec3 Next3D() override { return glm::vec3(0.0f); }

private:
    bool& m_bDestroyed;
};

} // namespace

TEST(Sampler, BaseResolutionAndPixelStartLeaveTheDrawsAlone)
{
    ScriptedSampler scripted({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
    Sampler& sampler = scripted;

    sampler.SetResolution(640, 480);
    sampler.StartPixelSample(3, 7, 11);
    EXPECT_EQ(sampler.Next1D(), 0.1f);
    // Moving to another pixel must not rewind the script, so the next draw continues at 0.2.
    sampler.StartPixelSample(4, 7, 0);
    EXPECT_EQ(sampler.Next2D(), glm::vec2(0.2f, 0.3f));
    sampler.SetResolution(1, 1);
    EXPECT_EQ(sampler.Next3D(), glm::vec3(0.4f, 0.5f, 0.6f));
}

TEST(Sampler, DeletingThroughTheBaseDestroysTheWholeSampler)
{
    bool destroyed = false;
    std::unique_ptr<Sampler> sampler = std::make_unique<DestructionWitness>(destroyed);
    // The pointer's static type is Sampler, so the flag is set only if the virtual destructor
    // dispatches to the derived class.
    sampler.reset();
    EXPECT_TRUE(destroyed);
}
