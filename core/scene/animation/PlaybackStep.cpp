/*
 * Computes one playback step from plain numbers and keeps no state, with a mirrored branch for
 * each direction.
 */
#include "scene/animation/PlaybackStep.h"

#include <cmath>

bool StepPlaybackFrame(float frame, float start, float end, float frames, bool looped, sPlaybackStep& step)
{
    if (start == end)
        return false;
    step.stop = false;
    if (start < end) {
        const float from = start <= frame && frame < end ? frame : start;
        step.frame = from + frames;
        if (looped) {
            // Start 10, end 20, frame 18 and 5 frames: 23 wraps to fmod(13, 10) + 10 = 13.
            step.frame = std::fmod(step.frame - start, end - start) + start;
        } else if (step.frame >= end) {
            step.frame = end;
            step.stop = true;
        }
    } else {
        const float from = end < frame && frame <= start ? frame : start;
        step.frame = from - frames;
        if (looped) {
            // Start 20, end 10, frame 12 and 5 frames: 7 wraps to 20 - fmod(13, 10) = 17.
            step.frame = start - std::fmod(start - step.frame, start - end);
        } else if (step.frame <= end) {
            step.frame = end;
            step.stop = true;
        }
    }
    return true;
}
