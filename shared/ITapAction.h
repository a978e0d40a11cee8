#pragma once

#include <QObject>

class IEnumParameter;
class IStringParameter;

// The values of the action type parameter (106).
enum eTapActionType
{
    TapActionNone = 0,
    TapActionSnapshot = 1,  // activate the chosen snapshot
    TapActionLink = 2,      // open the URL in the link target
    TapActionLoadImage = 3, // load a picture into the chosen material's texture slot
};

// What a callout, note or picture does when the viewer of the published scene taps it. Answered by
// tap-action nodes and so by callout, image and note nodes. Shares the node's lifetime; never deleted through.
// Parameter getters never return null.
class ITapAction
{
public:
    // "None", "Snapshot", "Link", "Load Image" (0 to 3); the parameters below serve one action each.
    virtual IEnumParameter* GetActionTypeParameter() = 0;   // 106
    virtual IEnumParameter* GetSnapshotParameter() = 0;     // 107, over the scene's snapshots (action 1)
    virtual IStringParameter* GetUrlParameter() = 0;        // 108, link address (action 2)
    virtual IStringParameter* GetLinkTargetParameter() = 0; // 109, target window name (action 2)
    virtual IEnumParameter* GetMaterialParameter() = 0;     // 129, over the scene's materials (action 3)
    virtual IEnumParameter* GetTextureSlotParameter() = 0;  // 130, "Diffuse" or "Emissive" (action 3)

protected:
    ~ITapAction() = default;
};

Q_DECLARE_INTERFACE(ITapAction, "com.mivo3.ITapAction")
