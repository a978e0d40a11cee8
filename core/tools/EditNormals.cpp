/*
 * Holds a before and an after state for each edited geometry and recomputes the results when a
 * parameter changes. The constructor computes once with the defaults, and each later pass starts
 * again from the before data, so changes do not pile up. Accept pushes the updates; a tool
 * destroyed without a successful push restores the geometries.
 */
#include "tools/EditNormals.h"

#include "scene/Geometry.h"
#include "scene/Scene.h"
#include "scene/SceneToolLink.h"
#include "tools/ToolSelection.h"

#include "ParameterIds.h"

namespace {

// The order must match eMakeEdges, since the parameter's value is compared with and passed on as
// that enum.
const char* const MakeEdgesOptions[] = {"Hard", "Soft", "Auto", nullptr};

} // namespace

std::unique_ptr<IEditNormals> CreateEditNormalsTool(Scene* scene, const std::vector<IGeometry*>& geometries)
{
    return std::make_unique<EditNormals>(scene, ListedToolGeometries(*scene, geometries));
}

EditNormals::EditNormals(Scene* scene, const std::vector<Geometry*>& geometries)
    : SceneTool(scene, SceneModificationGeometry),
      m_records(MakeGeometryUpdates({geometries.begin(), geometries.end()})),
      m_calculateNormals(true, ParameterIds::EditNormalsCalculate, this),
      m_makeEdges(MakeEdgesAuto, MakeEdgesOptions, ParameterIds::EditNormalsMakeEdges, this),
      m_maxSoftAngle(30.0f, 0.0f, 180.0f, 1, ParameterIds::EditNormalsMaxSoftAngle, this),
      m_flipNormals(false, ParameterIds::EditNormalsFlipNormals, this),
      m_flipFacing(false, ParameterIds::EditNormalsFlipFacing, this)
{
    // Calculation starts on and the mode starts at Auto, the combination for which UpdateEnabling
    // enables the angle.
    m_maxSoftAngle.SetEnabled(true);
    for (const sGeometryUpdate& record : m_records) {
        // Such a geometry stays in the records, and ComputeEditedNormals hands it back unchanged,
        // flips included.
        if (!record.before.IndicesInRange())
            WarnOfUnusableIndices(record.id);
    }
    Compute();
}

EditNormals::~EditNormals()
{
    if (!m_bAccepted)
        RestoreGeometries(*this, m_records);
}

IBooleanParameter* EditNormals::GetCalculateNormalsParameter()
{
    return &m_calculateNormals;
}

IEnumParameter* EditNormals::GetMakeEdgesParameter()
{
    return &m_makeEdges;
}

IScalarParameter* EditNormals::GetMaxSoftAngleParameter()
{
    return &m_maxSoftAngle;
}

IBooleanParameter* EditNormals::GetFlipNormalsParameter()
{
    return &m_flipNormals;
}

IBooleanParameter* EditNormals::GetFlipFacingParameter()
{
    return &m_flipFacing;
}

void EditNormals::Accept()
{
    // If the push returns false, a later Accept can try again and the destructor still restores.
    if (!m_bAccepted)
        m_bAccepted = PushGeometryUpdates(*this, m_records);
}

void EditNormals::OnParameterChanged(int id)
{
    switch (id) {
    case ParameterIds::EditNormalsCalculate:
    case ParameterIds::EditNormalsMakeEdges:
        // These two parameters decide which others are enabled; the remaining ones only need a new
        // result.
        UpdateEnabling();
        Compute();
        break;
    case ParameterIds::EditNormalsMaxSoftAngle:
    case ParameterIds::EditNormalsFlipNormals:
    case ParameterIds::EditNormalsFlipFacing:
        Compute();
        break;
    default:
        break;
    }
}

void EditNormals::ForgetRecords()
{
    // Later calls to Compute, Accept or the destructor then pass on an empty list.
    m_records.clear();
}

void EditNormals::UpdateEnabling()
{
    const bool calculate = m_calculateNormals.GetValue();
    m_makeEdges.SetEnabled(calculate);
    // Auto compares face normals against the angle, while Soft joins a position's corners without
    // comparing them.
    m_maxSoftAngle.SetEnabled(calculate && m_makeEdges.GetValue() == MakeEdgesAuto);
}

void EditNormals::Compute()
{
    sNormalsOptions options;
    options.calculate = m_calculateNormals.GetValue();
    options.makeEdges = m_makeEdges.GetValue();
    // SmoothCornerNormals reads this as degrees: 30 becomes a cosine threshold of about 0.866.
    options.maxSoftAngle = m_maxSoftAngle.GetInternalValue();
    options.flipNormals = m_flipNormals.GetValue();
    options.flipFacing = m_flipFacing.GetValue();
    // Working lists live for one computation only: between edits the tool holds its copies and results alone.
    sCornerScratch scratch;
    // Options are read once beforehand, so one pass treats its geometries alike. They can share
    // the scratch because its lists are filled anew for each geometry.
    WriteGeometryResults(*this, m_records, [&](const sGeometryData& before, sGeometryData& after) {
        ComputeEditedNormals(before, after, options, scratch);
    });
}
