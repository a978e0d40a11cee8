#pragma once

class IEnumParameter;

// Triangle ordering for a list of geometries, made by IScene for its caller, who owns it and deletes it when the tool
// window closes. Changing its parameter updates the preview on the scene at once. Deleted without Accept, the tool
// gives the scene back the state it had when the tool was made. GUI thread.
class IOrderTriangles
{
public:
    virtual ~IOrderTriangles() = default;

    // The ordering rule; a single option: inside first, outside last.
    virtual IEnumParameter* GetOrderParameter() = 0;
    // Applies the reordered index buffers as one undoable step and marks the tool accepted.
    virtual void Accept() = 0;
};
