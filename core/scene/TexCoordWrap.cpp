/*
 * Brings a texture coordinate outside [0, 1] back into range in place: 1.25 mirrors to 0.75 and
 * repeats to 0.25.
 */
#include "scene/TexCoordWrap.h"

#include <cmath>

void WrapTexCoordMirror(float& t)
{
    if (t > 1.0f)
        t = 1.0f - std::fmod(t, 1.0f);
    else if (t < 0.0f)
        t = std::fmod(-t, 1.0f);
}

void WrapTexCoordRepeat(float& t)
{
    if (t > 1.0f)
        t = std::fmod(t, 1.0f);
    else if (t < 0.0f)
        t = std::fmod(t, 1.0f) + 1.0f;
}
