#pragma once

class IBooleanParameter;
class IEnumParameter;

// Pivot placement for a list of nodes, made by IScene for its caller, who owns it and deletes it when the tool
// window closes. Its parameters are owned by the tool; changing one updates the preview on the scene at once.
// Deleted without Accept, the tool gives the scene back the state it had when the tool was made. GUI thread.
class IPivotParameters
{
public:
    virtual ~IPivotParameters() = default;

    // The box the pivot is computed from: each node by itself, all the selected nodes together, or the whole scene.
    virtual IEnumParameter* GetCalculatePivotParameter() = 0;
    // Whether child nodes count for the box.
    virtual IBooleanParameter* GetIncludingChildrenNodesParameter() = 0;
    // Minimum, centre or maximum of the box along x.
    virtual IEnumParameter* GetPivotXParameter() = 0;
    virtual IEnumParameter* GetPivotYParameter() = 0;
    virtual IEnumParameter* GetPivotZParameter() = 0;
    // Applies the new pivots as one undoable step and marks the tool accepted.
    virtual void Accept() = 0;
};
