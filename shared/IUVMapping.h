#pragma once

class IBooleanParameter;
class IEnumParameter;
class IVec2Parameter;
class IVec3Parameter;

// Automatic UV unwrapping of a list of geometries, made by IScene for its caller, who owns it and deletes it when the
// tool window closes. Its parameters are owned by the tool; changing one updates the preview on the scene at once.
// Deleted without Accept, the tool gives the scene back the state it had when the tool was made. GUI thread.
class IUVMapping
{
public:
    virtual ~IUVMapping() = default;

    // The projection that generates the coordinates.
    virtual IEnumParameter* GetMappingParameter() = 0;
    // What the projection is fitted to.
    virtual IEnumParameter* GetFitToParameter() = 0;
    // Which of the geometry's coordinate sets receives the result.
    virtual IEnumParameter* GetUVSetParameter() = 0;
    virtual IBooleanParameter* GetFlipUParameter() = 0;
    virtual IBooleanParameter* GetFlipVParameter() = 0;
    virtual IBooleanParameter* GetNormalizeParameter() = 0;
    // Scale of the projection, default (1, 1, 1).
    virtual IVec3Parameter* GetScaleParameter() = 0;
    // Texture repeat in u and v, default (1, 1).
    virtual IVec2Parameter* GetRepeatParameter() = 0;
    // Applies the new coordinates as one undoable step and marks the tool accepted.
    virtual void Accept() = 0;
};
