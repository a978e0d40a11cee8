#pragma once

class IBooleanParameter;
class IScalarParameter;

// The framing of the camera on the document's meshes, made by ICamera::CreateFitToView; the caller owns
// it. While it lives, each change of its parameters frames the camera anew, without undo.
class IFitToView
{
public:
    // Unless Accept was called, puts the camera back into the state it had when the tool was made.
    virtual ~IFitToView() = default;

    virtual IBooleanParameter* GetJustSelectedObjectsParameter() = 0;      // 224
    virtual IBooleanParameter* GetIncludingChildrenObjectsParameter() = 0; // 225
    virtual IBooleanParameter* GetKeepAspectParameter() = 0;               // 226
    virtual IScalarParameter* GetPaddingParameter() = 0;                   // 227, percent
    // Marks the tool accepted and pushes one undo command from the camera state at creation to the framed
    // one.
    virtual void Accept() = 0;
};
