#pragma once

#include <QMetaType>
#include <QString>

class IBooleanParameter;
class IScalarParameter;
class IStringParameter;

// One named animation: a frame range played at a rate. Owned by the animation manager, which deletes it;
// a removed animation lives on in its undo command while that command is on the stack. Parameter getters
// never return null.
class IAnimation
{
public:
    virtual ~IAnimation() = default;

    // Given by the scene when the animation was made. Lists that must survive the animation's deletion
    // (startup animations) refer to it by this id, never by pointer.
    virtual const QString& GetId() = 0;
    virtual IStringParameter* GetNameParameter() = 0;            // 61
    virtual IScalarParameter* GetFrameParameter() = 0;           // 65, the current frame
    virtual IScalarParameter* GetStartFrameParameter() = 0;      // 63
    virtual IScalarParameter* GetEndFrameParameter() = 0;        // 64
    virtual IScalarParameter* GetFpsParameter() = 0;             // 66, frames per second
    virtual IBooleanParameter* GetControlsCameraParameter() = 0; // 67, also drives the camera
};

// IAnimationManager's signals carry it; Shared registers it at start-up.
Q_DECLARE_METATYPE(IAnimation*)
