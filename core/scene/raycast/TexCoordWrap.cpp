/*
 * Folds a texture coordinate into [0, 1] in place: -0.25 becomes 0.25 when mirrored and 0.75 when
 * repeated.
 */
#include "scene/raycast/TexCoordWrap.h"

#include <cmath>

void WrapTexCoordMirror(float& t)
{
    if (t >= 0.0f && t <= 1.0f)
        return;
    float m = std::fmod(t, 2.0f);
    // std::fmod keeps the sign of t.
    if (m < 0.0f)
        m += 2.0f;
    t = m <= 1.0f ? m : 2.0f - m;
}

void WrapTexCoordRepeat(float& t)
{
    if (t > 1.0f)
        t = std::fmod(t, 1.0f);
    else if (t < 0.0f)
        t = std::fmod(t, 1.0f) + 1.0f;
}
