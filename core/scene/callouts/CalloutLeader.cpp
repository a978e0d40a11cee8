#include "scene/callouts/CalloutLeader.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this the tip lies on the label's edge and the band has no direction.
constexpr float MinLeaderLength = 1e-4f;

} // namespace

void BuildCalloutLeader(const glm::vec2& contentSize, const glm::vec2& offset, float lineWidth, float scale,
                        std::vector<sVertex>& positions, std::vector<glm::vec2>& texCoords)
{
    const float a = contentSize.x;
    const float b = contentSize.y;
    // The label centre as seen from the tip.
    const glm::vec2 d = 2.0f * offset;
    if (std::abs(d.x) < a && std::abs(d.y) < b)
        return;
    const float gapX = std::max(0.0f, std::abs(d.x) - a);
    const float gapY = std::max(0.0f, std::abs(d.y) - b);
    // Elbow candidates relative to the tip: halfway across the horizontal gap level with the label's centre, or
    // halfway across the vertical gap.
    const glm::vec2 h(d.x - std::copysign(a + gapX / 2.0f, d.x), d.y);
    const glm::vec2 v(d.x, d.y - std::copysign(b + gapY / 2.0f, d.y));
    const bool horizontal = std::abs(d.x) >= a && (std::abs(d.y) < b || std::abs(h.x * d.x) > std::abs(v.y * d.y));
    const glm::vec2 e = horizontal ? h : v;
    const float length = glm::length(e);
    if (length < MinLeaderLength)
        return;
    const float w = (lineWidth + 2.0f) * scale;
    const glm::vec2 n = w * glm::vec2(e.y, -e.x) / length;

    // k1 and k2 put the first and fourth vertex on the edges of the straight band.
    float k1 = 0.5f;
    float k2 = 0.5f;
    glm::vec2 end;
    glm::vec2 side;
    glm::vec2 shift(0.0f);
    if (horizontal) {
        const float s = std::copysign(w, d.x);
        if (e.y != 0.0f) {
            k1 = (s + e.y + n.y) / e.y;
            k2 = (e.y - s - n.y) / e.y;
        }
        end = glm::vec2(e.x + std::copysign(2.0f * scale + gapX / 2.0f, d.x), e.y);
        side = glm::vec2(0.0f, s);
        // Keeps the band's edges on the same pixel rows as the label's.
        shift.y = std::fmod(w + b, 2.0f);
    } else {
        const float s = std::copysign(w, d.y);
        if (e.x != 0.0f) {
            k1 = (e.x - s + n.x) / e.x;
            k2 = (s + e.x - n.x) / e.x;
        }
        end = glm::vec2(e.x, e.y + std::copysign(2.0f * scale + gapY / 2.0f, d.y));
        side = glm::vec2(-s, 0.0f);
        shift.x = std::fmod(w + a, 2.0f);
    }
    const glm::vec2 corners[6] = {k1 * e - n, end + side, end - side, k2 * e + n, n, -n};
    const float across[6] = {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    const glm::vec2 moved = shift - d;
    for (int index = 0; index < 6; ++index) {
        positions.push_back({glm::vec3(corners[index] + moved, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)});
        texCoords.emplace_back(0.5f, across[index]);
    }
}
