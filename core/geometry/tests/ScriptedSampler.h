#pragma once

#include "geometry/Sampler.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

// Hands out the given numbers in order, one per dimension, as a real sampler hands out consecutive
// dimensions; it overrides only what the base leaves pure.
class ScriptedSampler final : public Sampler
{
public:
    explicit ScriptedSampler(std::vector<float> numbers) : m_aNumbers(std::move(numbers)) {}

    float Next1D() override
    {
        if (m_iDrawnCount >= m_aNumbers.size()) {
            ADD_FAILURE() << "the sampler's script of " << m_aNumbers.size() << " numbers ran out";
            return 0.0f;
        }
        return m_aNumbers[m_iDrawnCount++];
    }

    glm::vec2 Next2D() override
    {
        const float x = Next1D();
        const float y = Next1D();
        return glm::vec2(x, y);
    }

    glm::vec3 Next3D() override
    {
        const float x = Next1D();
        const float y = Next1D();
        const float z = Next1D();
        return glm::vec3(x, y, z);
    }

    std::size_t DrawnCount() const { return m_iDrawnCount; }

private:
    std::vector<float> m_aNumbers;
    std::size_t m_iDrawnCount = 0;
};
