#pragma once

class IBooleanParameter;
class IEnumParameter;
class IScalarParameter;

// The normals tool for a list of geometries, made by IScene for its caller, who owns it and deletes it when the tool
// window closes. Its parameters are owned by the tool; changing one updates the preview on the scene at once.
// Deleted without Accept, the tool gives the scene back the state it had when the tool was made. GUI thread.
class IEditNormals
{
public:
    virtual ~IEditNormals() = default;

    // Recompute the normals; default true.
    virtual IBooleanParameter* GetCalculateNormalsParameter() = 0;
    // How hard edges are made.
    virtual IEnumParameter* GetMakeEdgesParameter() = 0;
    // The largest angle between faces, in degrees, that is still smoothed; default 30, range 0 to 180.
    virtual IScalarParameter* GetMaxSoftAngleParameter() = 0;
    virtual IBooleanParameter* GetFlipNormalsParameter() = 0;
    // Reverse the triangles' winding.
    virtual IBooleanParameter* GetFlipFacingParameter() = 0;
    // Applies the edited geometries as one undoable step and marks the tool accepted.
    virtual void Accept() = 0;
};
