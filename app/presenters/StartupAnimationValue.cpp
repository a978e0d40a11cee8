/*
 * Holds the settings of one named start-up animation. Each setter hands its own member by
 * reference to a Store overload, which compares, writes and then emits changed(), so repeating a
 * value stays silent and a listener reads the new one.
 */
#include "StartupAnimationValue.h"

#include <utility>

StartupAnimationValue::StartupAnimationValue(QString name) : m_sName(std::move(name)) {}

void StartupAnimationValue::SetPlay(bool play)
{
    Store(m_bPlay, play);
}

void StartupAnimationValue::SetLoop(bool loop)
{
    Store(m_bLoop, loop);
}

void StartupAnimationValue::SetInvert(bool invert)
{
    Store(m_bInvert, invert);
}

void StartupAnimationValue::SetDelay(float delay)
{
    Store(m_fDelay, delay);
}

void StartupAnimationValue::SetFadeInTime(float fadeInTime)
{
    Store(m_fFadeInTime, fadeInTime);
}

void StartupAnimationValue::SetStop(bool stop)
{
    Store(m_bStop, stop);
}

void StartupAnimationValue::SetFadeOutTime(float fadeOutTime)
{
    Store(m_fFadeOutTime, fadeOutTime);
}

void StartupAnimationValue::Store(bool& stored, bool value)
{
    if (stored == value)
        return;
    stored = value;
    emit changed();
}

// NaN equals nothing, itself included, so a write that involves one always stores.
void StartupAnimationValue::Store(float& stored, float value)
{
    // An exact comparison without tolerance: 0.5 after 0.25 is stored and announced, a second 0.5
    // is not.
    if (stored == value)
        return;
    stored = value;
    emit changed();
}
