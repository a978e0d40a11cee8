#pragma once

// One entry of a list of animations that start by themselves: with the published scene
// (ISceneProperties) or when a snapshot is applied (ISnapshot). Lists pass as std::vector<sStartupAnimation>;
// the getters leave out entries whose animation no longer exists.
struct sStartupAnimation
{
    int animation = -1; // index in IAnimationManager's order; -1 names none
    bool play = false;  // the animation starts; the next four fields apply only then
    bool loop = false;
    bool invert = false;      // runs backwards
    float delay = 0.0f;       // seconds before it starts
    float fadeInTime = 0.0f;  // seconds
    bool stop = false;        // the animation stops (snapshot lists only)
    float fadeOutTime = 0.0f; // seconds of fading out when it stops
};
