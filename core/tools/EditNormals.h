#pragma once

#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/EnumParameterImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"
#include "tools/CornerNormals.h"
#include "tools/GeometryUpdate.h"
#include "tools/SceneTool.h"

#include "IEditNormals.h"

#include <vector>

class Geometry;
class Scene;

// Recomputes the normals of its geometries (hard, soft or by the angle between faces) and flips normals or
// winding. Every edit recomputes all geometries from their untouched copies under the geometry lock and shows the
// result at once. With calculating on, each corner keeps its UV sets and skin. Made, driven and destroyed on the
// document's thread; it has no task.
class EditNormals final : public IEditNormals, public SceneTool
{
public:
    // The geometries must be the scene's mesh geometries, each once (ListedToolGeometries). Computes and shows the
    // first result before returning.
    EditNormals(Scene* scene, const std::vector<Geometry*>& geometries);
    ~EditNormals() override;

    IBooleanParameter* GetCalculateNormalsParameter() override;
    IEnumParameter* GetMakeEdgesParameter() override;
    IScalarParameter* GetMaxSoftAngleParameter() override;
    IBooleanParameter* GetFlipNormalsParameter() override;
    IBooleanParameter* GetFlipFacingParameter() override;
    void Accept() override;

    void OnParameterChanged(int id) override;

protected:
    void ForgetRecords() override;

private:
    void UpdateEnabling();
    void Compute();

    std::vector<sGeometryUpdate> m_records;
    BooleanParameterImpl m_calculateNormals;
    EnumParameterImpl m_makeEdges;
    ScalarParameterImpl m_maxSoftAngle;
    BooleanParameterImpl m_flipNormals;
    BooleanParameterImpl m_flipFacing;
    bool m_bAccepted = false;
};
