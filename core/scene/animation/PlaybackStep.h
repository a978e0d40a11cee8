#pragma once

// Where one playback step leaves an animation's frame.
struct sPlaybackStep
{
    float frame = 0.0f;
    // A non-looped animation reached its end frame: playing switches off there.
    bool stop = false;
};

// The frame after `frames` more frames of playback (elapsed seconds x frames per second) from `frame` through
// an animation from `start` to `end`; an end below the start plays backwards. A frame outside the played range
// ([start, end) forwards, (end, start] backwards) restarts from the start. Looped, the frame wraps within the
// range; otherwise it stops at the end. False, step unchanged, when start equals end.
bool StepPlaybackFrame(float frame, float start, float end, float frames, bool looped, sPlaybackStep& step);
