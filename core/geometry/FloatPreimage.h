#pragma once

#include <cmath>
#include <limits>

// A float that forward maps exactly to target: guess rounded to the decimals when that one does (the value as
// an edit would have given it), else the first found up to four ulps either side of guess; guess itself when
// none of them does. A value that is stored through such a mapping (percent as a factor, a position in percent
// as a view coordinate) and read back through its inverse can land an ulp off, and the next save would then
// write other bytes than were read.
template <typename TForward>
float FindFloatPreimage(float target, float guess, int decimals, TForward forward)
{
    const float unit = std::pow(10.0f, float(decimals));
    const float rounded = std::round(guess * unit) / unit;
    if (forward(rounded) == target)
        return rounded;
    float below = guess;
    float above = guess;
    for (int step = 0; step < 4; ++step) {
        if (forward(below) == target)
            return below;
        if (forward(above) == target)
            return above;
        below = std::nextafter(below, -std::numeric_limits<float>::infinity());
        above = std::nextafter(above, std::numeric_limits<float>::infinity());
    }
    return guess;
}
