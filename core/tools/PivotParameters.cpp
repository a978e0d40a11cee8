/*
 * Moves the origins of a set of nodes and can take every move back while the tool is open. The
 * constructor makes one record per node, and Compute then runs once there and again on each
 * parameter change: it restores all records, measures all pivots and applies them, in three
 * separate rounds. m_written stands beside m_records, index for index, and keeps what Compute left
 * in the scene. Closing ends in one of two ways: Accept hands copies of the records to the undo
 * stack, or the destructor calls Restore, which uses m_written to tell the tool's own values from
 * later changes. Scene work runs inside RunWritePass, with FindPresent called first in each pass.
 */
#include "tools/PivotParameters.h"

#include "geometry/BoundingBox.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"
#include "tools/ToolSelection.h"

#include "Loggers.h"
#include "ParameterIds.h"

#include <QSet>
#include <QUndoStack>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <set>

namespace {

// The texts stand in the order of eCalculate, because the parameter's value is compared with those
// enumerators; reorder both or neither.
const char* const CalculateOptions[] = {"Individually for each node", "By all the selected nodes", "By the whole scene",
                                        nullptr};
// In the order of eAxisChoice; one table serves all three axes.
const char* const AxisOptions[] = {"Minimum", "Center", "Maximum", nullptr};

static_assert(ParameterIds::PivotParameters.Contains(ParameterIds::PivotCalculate) &&
                  ParameterIds::PivotParameters.Contains(ParameterIds::PivotZ),
              "the tool's ids lie in its block");

// An empty box counts as the zero box, so that no pivot coordinate comes from an empty box.
sBoundingBox OrZeroBox(const sBoundingBox& box)
{
    // On the zero box each choice gives 0, the centre as (0 + 0) / 2, so an empty box yields the
    // pivot (0, 0, 0).
    return IsEmpty(box) ? sBoundingBox{glm::vec3(0.0f), glm::vec3(0.0f)} : box;
}

// The node's world matrix from the local matrices as they stand: the cached one shows the last placement until the
// lock ends.
glm::mat4 CurrentWorldMatrix(INode* node)
{
    glm::mat4 world = node->GetLocalMatrix();
    // Each step up multiplies from the left: for a node below A below the root, the result is root
    // * A * node.
    for (INode* parent = node->GetParent(SceneElementAll); parent; parent = parent->GetParent(SceneElementAll))
        world = parent->GetLocalMatrix() * world;
    return world;
}

// True while the geometry still shows the recorded positions moved by the pivot: a vertex recorded
// at x = 5 with a pivot at x = 2 must now lie at 3. The comparison is exact, so the smallest move
// made elsewhere, or another vertex count, makes it false.
bool HoldsPositions(const Geometry* geometry, const std::vector<glm::vec3>& positions, const glm::vec3& pivot)
{
    const std::vector<sVertex>& vertices = geometry->Vertices();
    if (vertices.size() != positions.size())
        return false;
    for (size_t index = 0; index < vertices.size(); ++index) {
        if (vertices[index].position != positions[index] - pivot)
            return false;
    }
    return true;
}

} // namespace

std::unique_ptr<IPivotParameters> CreatePivotTool(Scene* scene, const std::vector<INode*>& nodes)
{
    return std::make_unique<PivotParameters>(scene, ListedToolNodes(*scene, nodes));
}

PivotParameters::PivotParameters(Scene* scene, const std::vector<Node*>& nodes)
    : SceneTool(scene, SceneModificationPivot),
      m_calculate(EachNode, CalculateOptions, ParameterIds::PivotCalculate, this),
      m_includingChildren(false, ParameterIds::PivotIncludingChildren, this),
      m_pivotX(Center, AxisOptions, ParameterIds::PivotX, this),
      m_pivotY(Center, AxisOptions, ParameterIds::PivotY, this),
      m_pivotZ(Center, AxisOptions, ParameterIds::PivotZ, this)
{
    m_records.reserve(nodes.size());
    for (Node* node : nodes)
        m_records.push_back(MakePivotUpdate(node));
    // One entry per record. Its written flag stays false until Compute has placed that node, and
    // Restore skips it until then.
    m_written.resize(m_records.size());
    Compute();
}

PivotParameters::~PivotParameters()
{
    // An accepted placement belongs to the undo step and stays in the scene.
    if (!m_bAccepted)
        Restore();
}

IEnumParameter* PivotParameters::GetCalculatePivotParameter()
{
    return &m_calculate;
}

IBooleanParameter* PivotParameters::GetIncludingChildrenNodesParameter()
{
    return &m_includingChildren;
}

IEnumParameter* PivotParameters::GetPivotXParameter()
{
    return &m_pivotX;
}

IEnumParameter* PivotParameters::GetPivotYParameter()
{
    return &m_pivotY;
}

IEnumParameter* PivotParameters::GetPivotZParameter()
{
    return &m_pivotZ;
}

// Builds the undo step from copies that name only elements now in the scene, makes the placement
// again inside the same pass, and pushes the step after the pass has ended.
void PivotParameters::Accept()
{
    if (m_bAccepted)
        return;
    std::vector<sPivotUpdate> copies;
    const bool attached = RunWritePass([&] {
        const PivotElementFilter present = FindPresent();
        for (const sPivotUpdate& record : m_records) {
            if (!present(record.node))
                continue;
            sPivotUpdate copy = record;
            // Only the copy is thinned. The record keeps all its children, since Restore pairs
            // them with the written matrices by index.
            copy.children.erase(std::remove_if(copy.children.begin(), copy.children.end(),
                                               [&](const sPivotChild& entry) { return !present(entry.child); }),
                                copy.children.end());
            copy.geometries.erase(std::remove_if(copy.geometries.begin(), copy.geometries.end(),
                                                 [&](const sPivotGeometry& entry) { return !present(entry.geometry); }),
                                  copy.geometries.end());
            copies.push_back(std::move(copy));
        }
        // An undo or redo since the last placement may have replaced it: the step's skipped first redo must find it
        // in the scene, so the placement is made again as the step's redo makes it (which changes nothing where it
        // still shows).
        for (const sPivotUpdate& copy : copies)
            RestorePivot(copy, false);
        // A second loop, because a node can have its own record and also be listed as a child in
        // its parent's. Restoring and applying record by record could let one record's restore
        // overwrite what another had just placed.
        for (const sPivotUpdate& copy : copies)
            ApplyPivot(copy, copy.pivot);
    });
    // Without a pass nothing is pushed, and the tool does not count as accepted.
    if (!attached)
        return;
    m_bAccepted = true;
    Scene* scene = GetScene();
    // The stack takes ownership of the command and calls its redo during the push, so the
    // placement must already be in the scene here.
    scene->GetUndoStack()->push(new UpdatePivotCommand(scene, std::move(copies)));
}

void PivotParameters::OnParameterChanged(int id)
{
    if (!ParameterIds::PivotParameters.Contains(id))
        return;
    // The whole-scene mode takes the root's box and never calls NodeBox, the one reader of this
    // option.
    m_includingChildren.SetEnabled(m_calculate.GetValue() != WholeScene);
    Compute();
}

// Both lists go together, as they share their index; a later loop over the records then finds
// nothing to touch.
void PivotParameters::ForgetRecords()
{
    m_records.clear();
    m_written.clear();
}

PivotElementFilter PivotParameters::FindPresent()
{
    // The ids of all records are gathered first, so that the scene is searched once per pass and
    // not once per element.
    QSet<QString> ids;
    for (const sPivotUpdate& record : m_records) {
        ids.insert(record.id);
        for (const sPivotChild& entry : record.children)
            ids.insert(entry.id);
        for (const sPivotGeometry& entry : record.geometries)
            ids.insert(entry.id);
    }
    // The pointers are only compared: they may point at elements freed with discarded history.
    auto present = std::make_shared<const std::set<ISceneElement*>>(CollectElementsInScene(ids));
    const auto warnMissing = [&](const ISceneElement* element, const char* kind, const QString& id) {
        if (!present->count(const_cast<ISceneElement*>(element)))
            LogWarning() << QStringLiteral("Tool: %1 %2 is no longer in the scene").arg(QLatin1String(kind), id);
    };
    for (const sPivotUpdate& record : m_records) {
        warnMissing(record.node, "node", record.id);
        // A missing node is reported alone: its record is skipped as a whole, so warnings for its
        // children and geometries would add nothing.
        if (!present->count(record.node))
            continue;
        for (const sPivotChild& entry : record.children)
            warnMissing(entry.child, "node", entry.id);
        for (const sPivotGeometry& entry : record.geometries)
            warnMissing(entry.geometry, "geometry", entry.id);
    }
    // The filter holds the set through a shared pointer, so it and its copies stay valid after
    // this method returns.
    return [present](const ISceneElement* element) { return present->count(const_cast<ISceneElement*>(element)) != 0; };
}

// Picks the point axis by axis, so the three choices are independent. For a box from 2 to 6 on an
// axis, Minimum gives 2, Center (2 + 6) / 2 = 4 and Maximum 6.
glm::vec3 PivotParameters::Choose(const sBoundingBox& box) const
{
    const EnumParameterImpl* axes[] = {&m_pivotX, &m_pivotY, &m_pivotZ};
    glm::vec3 point;
    for (int axis = 0; axis < 3; ++axis) {
        switch (axes[axis]->GetValue()) {
        case Minimum:
            point[axis] = box.min[axis];
            break;
        case Maximum:
            point[axis] = box.max[axis];
            break;
        default:
            point[axis] = (box.min[axis] + box.max[axis]) / 2.0f;
            break;
        }
    }
    return point;
}

// The box is in the node's own space: Compute uses it directly for a pivot of its own and carries
// it by the world matrix when boxes are united.
sBoundingBox PivotParameters::NodeBox(const sPivotUpdate& record, const PivotElementFilter& present) const
{
    if (m_includingChildren.GetValue()) {
        // Compute has just restored the matrices and positions, so the cached boxes have to be
        // made again before one is read.
        record.node->UpdateBoundingBoxes();
        return OrZeroBox(record.node->GetBoundingBox());
    }
    sBoundingBox box;
    if (record.node->IsMeshNode()) {
        // Each geometry's own box, which its vertex setter made; the node's cached one shows the last placement.
        for (const sPivotGeometry& entry : record.geometries) {
            if (present(entry.geometry))
                Include(box, entry.geometry->GetBoundingBox());
        }
    }
    return OrZeroBox(box);
}

// Starts from the restored state each time, so repeated parameter changes do not add up: a pivot
// moved to the minimum and then to the maximum ends where a direct choice of the maximum would put
// it.
void PivotParameters::Compute()
{
    RunWritePass([&] {
        const PivotElementFilter present = FindPresent();
        for (const sPivotUpdate& record : m_records) {
            if (present(record.node))
                RestorePivot(record, false, present);
        }
        const int mode = m_calculate.GetValue();
        // A point in world space, shared by all nodes; the per-node mode does not read it.
        glm::vec3 chosen(0.0f);
        if (mode == SelectedNodes) {
            // Starts inverted, so that the first box included sets both ends. With no node present
            // it stays empty, and OrZeroBox replaces it.
            sBoundingBox united{glm::vec3(FLT_MAX), glm::vec3(-FLT_MAX)};
            for (const sPivotUpdate& record : m_records) {
                if (present(record.node))
                    Include(united, Carry(NodeBox(record, present), CurrentWorldMatrix(record.node)));
            }
            chosen = Choose(OrZeroBox(united));
        } else if (mode == WholeScene) {
            Node& root = GetScene()->GetRoot();
            root.UpdateBoundingBoxes();
            chosen = Choose(OrZeroBox(root.GetBoundingBox()));
        }
        // Every pivot is measured on the restored state before the first node moves.
        for (sPivotUpdate& record : m_records) {
            if (!present(record.node))
                continue;
            // The shared point is brought into each node's space by the inverse world matrix. For
            // a node that is only shifted by 10 along x, a chosen x of 12 becomes a pivot x of 2.
            // The fourth component is 1 so that the shift counts.
            record.pivot = mode == EachNode
                               ? Choose(NodeBox(record, present))
                               : glm::vec3(glm::inverse(CurrentWorldMatrix(record.node)) * glm::vec4(chosen, 1.0f));
        }
        for (size_t index = 0; index < m_records.size(); ++index) {
            const sPivotUpdate& record = m_records[index];
            if (!present(record.node))
                continue;
            ApplyPivot(record, record.pivot, present);
            sWritten& written = m_written[index];
            written.written = true;
            // The matrix the node reports right after the write, kept as the mark that Restore
            // compares for equality.
            written.node = record.node->GetLocalMatrix();
            written.children.clear();
            for (const sPivotChild& entry : record.children)
                written.children.push_back(entry.child->GetLocalMatrix());
        }
    });
}

// Judges the node, each child and each geometry of a record separately, then restores those that
// pass, so one foreign change does not keep the rest from going back.
void PivotParameters::Restore()
{
    RunWritePass([&] {
        const PivotElementFilter present = FindPresent();
        for (size_t index = 0; index < m_records.size(); ++index) {
            const sPivotUpdate& record = m_records[index];
            const sWritten& written = m_written[index];
            if (!written.written || !present(record.node))
                continue;
            // Only what still holds the tool's last write goes back; a change made elsewhere stays.
            std::set<const ISceneElement*> kept;
            // An element absent from the scene is passed over silently here, as FindPresent has
            // already warned about it.
            const auto check = [&](const ISceneElement* element, bool holds, const char* kind, const QString& id) {
                if (!present(element))
                    return;
                if (holds)
                    kept.insert(element);
                else
                    LogWarning() << QStringLiteral("Tool: %1 %2 was changed elsewhere and is not restored")
                                        .arg(QLatin1String(kind), id);
            };
            for (size_t child = 0; child < record.children.size(); ++child) {
                const sPivotChild& entry = record.children[child];
                check(entry.child, present(entry.child) && entry.child->GetLocalMatrix() == written.children[child],
                      "node", entry.id);
            }
            for (const sPivotGeometry& entry : record.geometries) {
                // The record's pivot is still the one Compute applied last, so the recorded
                // positions minus that pivot are what the tool wrote.
                check(entry.geometry,
                      present(entry.geometry) && HoldsPositions(entry.geometry, entry.positions, record.pivot),
                      "geometry", entry.id);
            }
            const bool nodeHolds = record.node->GetLocalMatrix() == written.node;
            check(record.node, nodeHolds, "node", record.id);
            // The set of passed elements serves as the filter, which leaves out whatever failed
            // its check.
            RestorePivot(record, true, [&](const ISceneElement* element) { return kept.count(element) != 0; });
        }
    });
}
