/*
 * Binds the parameters of one animation to proxies when constructed, and afterwards only hands out
 * the resulting map.
 */
#include "AnimationProxy.h"

#include "BooleanParamProxy.h"
#include "ScalarParamProxy.h"
#include "StringParamProxy.h"

#include "IAnimation.h"

AnimationProxy::AnimationProxy(IAnimation* animation) : m_pAnimation(animation)
{
    using A = IAnimation;
    // Each entry gives the key that QML looks up, then the title to show. The two can differ, as
    // with "fps" and "Speed", so a title can change without touching QML lookups.
    ParamProxyMap& map = m_proxies;
    map.Add<StringParamProxy>("name", "Name", ParameterOf(animation, &A::GetNameParameter));
    map.Add<ScalarParamProxy>("frame", "Frame", ParameterOf(animation, &A::GetFrameParameter));
    map.Add<ScalarParamProxy>("startFrame", "Start", ParameterOf(animation, &A::GetStartFrameParameter));
    map.Add<ScalarParamProxy>("endFrame", "End", ParameterOf(animation, &A::GetEndFrameParameter));
    map.Add<ScalarParamProxy>("fps", "Speed", ParameterOf(animation, &A::GetFpsParameter));
    map.Add<BooleanParamProxy>("controlsCamera", "Controls camera",
                               ParameterOf(animation, &A::GetControlsCameraParameter));
}
