/*
 * Tests the function that advances a playback frame by a number of frames. The direction comes
 * from whether start lies below or above end, so the step itself is positive in both directions.
 * Looping carries the overshoot on from the start: 230 + 24 = 254 becomes 14 in a range of 240,
 * and backwards 10 - 24 = -14 becomes 86 in a range of 100.
 */
#include "scene/animation/PlaybackStep.h"

#include <gtest/gtest.h>

TEST(PlaybackStep, StepsForwardsAndBackwardsWrappingOrStoppingAtTheEnd)
{
    const struct
    {
        const char* name;
        float frame, start, end, frames;
        bool looped;
        bool stepped;
        float expectedFrame;
        bool stop;
    } rows[] = {
        {"ForwardLoopedWraps", 230.0f, 0.0f, 240.0f, 24.0f, true, true, 14.0f, false},
        {"ForwardStopsAtTheEnd", 230.0f, 0.0f, 240.0f, 24.0f, false, true, 240.0f, true},
        {"ForwardWithinTheRange", 100.0f, 0.0f, 240.0f, 24.0f, false, true, 124.0f, false},
        // The end frame itself lies outside [start, end): playback starts over.
        {"ForwardFromTheEndRestarts", 240.0f, 0.0f, 240.0f, 12.0f, true, true, 12.0f, false},
        {"ForwardFromBeforeTheStartRestarts", 5.0f, 10.0f, 20.0f, 2.0f, false, true, 12.0f, false},
        {"BackwardStopsAtTheEnd", 10.0f, 100.0f, 0.0f, 24.0f, false, true, 0.0f, true},
        {"BackwardLoopedWraps", 10.0f, 100.0f, 0.0f, 24.0f, true, true, 86.0f, false},
        {"BackwardFromTheEndRestarts", 0.0f, 100.0f, 0.0f, 24.0f, false, true, 76.0f, false},
        {"StartEqualToEndDoesNothing", 7.0f, 50.0f, 50.0f, 24.0f, true, false, -1.0f, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        sPlaybackStep step;
        // Values no successful row expects together, so a refused step can be seen to leave the
        // result untouched.
        step.frame = -1.0f;
        step.stop = true;
        EXPECT_EQ(StepPlaybackFrame(row.frame, row.start, row.end, row.frames, row.looped, step), row.stepped);
        EXPECT_FLOAT_EQ(step.frame, row.expectedFrame);
        EXPECT_EQ(step.stop, row.stop);
    }
}
