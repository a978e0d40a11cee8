/*
 * Turns the scene's node tree and its camera into glTF JSON objects, appended to m_nodes and
 * m_cameras and referred to by index. AddNode walks the tree depth first, calling AddTransform for
 * a node other than the root and AddMesh for one with geometry. The root's matrix turns the Z-up
 * scene to Y up, so what lies below it keeps scene coordinates. A camera passed in becomes an
 * extra child through AddCamera.
 */
#include "export/gltf/GLBExporter.h"

#include "geometry/EulerAngles.h"
#include "scene/MeshNode.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/camera/Camera.h"

#include "IBooleanParameter.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"
#include "IVec3Parameter.h"

#include <glm/gtc/quaternion.hpp>

namespace {

// Multiplied in double, then narrowed to float: a field of view of 45 degrees becomes about
// 0.785398.
constexpr double DegreesToRadians = 0.017453292;

// Column by column: a scene point (x, y, z) becomes glTF's (x, z, -y), Z up becoming Y up.
const QVariantList ZUpToYUp = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};

} // namespace

// Writes only what differs from glTF's defaults, so an unmoved, unrotated node of scale 1 gets no
// transform key.
void GLBExporter::AddTransform(Node& node, QVariantMap& entry)
{
    const glm::vec3 angles = node.GetRotationParameter()->GetValue();
    const glm::vec3 scale = node.GetScaleParameter()->GetValue();
    const glm::vec3 position = node.GetPositionParameter()->GetValue();

    glm::quat rotation = glm::quat_cast(EulerToMatrix(angles));
    const float length = glm::length(rotation);
    // A zero or NaN length fails the test and gives the identity, which is then not written. The
    // constructor takes w first, while glTF's array below ends with it.
    rotation = length > 0.0f ? rotation / length : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // q and -q are one rotation; the one with w >= 0 reads best.
    if (rotation.w < 0.0f)
        rotation = -rotation;
    // A NaN compares unequal, so a broken value is written (as 0).
    if (!(rotation.x == 0.0f && rotation.y == 0.0f && rotation.z == 0.0f && rotation.w == 1.0f))
        entry.insert(QStringLiteral("rotation"), QVariantList{double(Finite(rotation.x)), double(Finite(rotation.y)),
                                                              double(Finite(rotation.z)), double(Finite(rotation.w))});
    if (!(scale.x == 1.0f && scale.y == 1.0f && scale.z == 1.0f))
        entry.insert(QStringLiteral("scale"),
                     QVariantList{double(Finite(scale.x)), double(Finite(scale.y)), double(Finite(scale.z))});
    if (!(position.x == 0.0f && position.y == 0.0f && position.z == 0.0f))
        entry.insert(QStringLiteral("translation"),
                     QVariantList{double(Finite(position.x)), double(Finite(position.y)), double(Finite(position.z))});
}

// Returns the node's index in m_nodes, or -1 for a hidden node other than the root.
int GLBExporter::AddNode(Node* node, Camera* camera)
{
    const bool isRoot = node == &m_pScene->GetRoot();
    const bool shown = node->GetVisibilityParameter()->GetValue();
    // A hidden root still gives the scene its node, holding only the camera: the viewport shows nothing either.
    if (!shown && !isRoot)
        return -1;
    // The slot is taken before the children are visited, so a parent precedes its subtree: with A
    // (holding B) and C under the root, the root is 0, A 1, B 2, C 3 and the camera 4, and the
    // root's children are 1, 3, 4.
    const int index = m_nodes.size();
    m_nodes.append(QVariant());

    QVariantMap entry;
    entry.insert(QStringLiteral("name"), node->GetNameParameter()->GetValue());
    if (isRoot)
        entry.insert(QStringLiteral("matrix"), ZUpToYUp);
    else
        AddTransform(*node, entry);

    QVariantList children;
    if (shown) {
        const QVariantMap metadata = node->GetMetadata();
        if (!metadata.isEmpty())
            entry.insert(QStringLiteral("extras"), metadata);
        if (auto* mesh = node->IsMeshNode() ? dynamic_cast<MeshNode*>(node) : nullptr) {
            if (mesh->GetGeometryCount() > 0) {
                const int meshIndex = AddMesh(mesh);
                // A negative index leaves the node in place without a mesh, so its children keep
                // their parent's transform.
                if (meshIndex >= 0)
                    entry.insert(QStringLiteral("mesh"), meshIndex);
            }
        }
        for (Node* child : node->GetChildren()) {
            if (!child || !child->GetVisibilityParameter()->GetValue())
                continue;
            const int childIndex = AddNode(child, nullptr);
            if (childIndex >= 0)
                children.append(childIndex);
        }
    }
    if (camera) {
        QVariantList matrix;
        // Both glm and glTF go column by column, so the values are copied in order.
        const glm::mat4& world = camera->GetWorldMatrix();
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                matrix.append(double(Finite(world[column][row])));
        // Still right at the append below, because AddCamera touches m_cameras and not m_nodes.
        const int cameraNode = m_nodes.size();
        m_nodes.append(QVariantMap{{QStringLiteral("matrix"), matrix}, {QStringLiteral("camera"), AddCamera(camera)}});
        children.append(cameraNode);
    }
    // glTF does not allow an empty children array.
    if (!children.isEmpty())
        entry.insert(QStringLiteral("children"), children);
    // Stored by index: the recursion has appended to m_nodes, so a reference taken earlier could
    // dangle.
    m_nodes[index] = entry;
    return index;
}

// Returns the index in m_cameras. With near and far both 1, zfar is left out and the projection is
// infinite.
int GLBExporter::AddCamera(Camera* camera)
{
    const float nearZ = Finite(camera->GetNearZParameter()->GetValue());
    const float farZ = Finite(camera->GetFarZParameter()->GetValue());
    QVariantMap perspective;
    perspective.insert(QStringLiteral("aspectRatio"), double(Finite(camera->GetAspectParameter()->GetValue())));
    perspective.insert(QStringLiteral("yfov"),
                       double(float(Finite(camera->GetFieldOfViewParameter()->GetValue()) * DegreesToRadians)));
    perspective.insert(QStringLiteral("znear"), double(nearZ));
    // A far plane not beyond the near one is no projection glTF knows; an infinite one is.
    if (farZ > nearZ)
        perspective.insert(QStringLiteral("zfar"), double(farZ));
    const int index = m_cameras.size();
    m_cameras.append(QVariantMap{{QStringLiteral("type"), QStringLiteral("perspective")},
                                 {QStringLiteral("perspective"), perspective}});
    return index;
}
