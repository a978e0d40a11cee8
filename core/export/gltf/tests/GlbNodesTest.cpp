/*
 * Checks the node tree of the binary glTF export: order, visibility, transforms, metadata, mesh
 * references and the camera. Nodes are added under the scene root and the exported JSON is
 * compared by position in the nodes array. The expected indices rest on one layout: the root is
 * node 0, visible nodes follow in pre-order, and a camera node comes at the end, so node counts
 * include two entries the tests don't add themselves.
 */
#include "GlbTestSupport.h"

#include "scene/camera/Camera.h"

#include "IBooleanParameter.h"
#include "IMetadata.h"
#include "IScalarParameter.h"
#include "IVec3Parameter.h"

namespace {

class GlbNodesTest : public GlbExportTest
{
protected:
    // Without a parent the node goes directly under the scene root. The reference cast throws
    // std::bad_cast if the created node is not a Node.
    Node& AddNode(const QString& name, INode* parent = nullptr, eSceneElementType type = SceneElementNode)
    {
        INode* holder = parent ? parent : &GetScene().GetRoot();
        return dynamic_cast<Node&>(*holder->CreateChildNode(name, type, true));
    }
};

TEST_F(GlbNodesTest, NodesComeInPreOrderWithTheCameraLast)
{
    Node& first = AddNode("First");
    AddNode("Inner", &first);
    Node& hidden = AddNode("Hidden");
    AddNode("Under hidden", &hidden);
    hidden.GetVisibilityParameter()->SetValue(false);
    AddNode("Second");
    const QVariantMap root = ExportJson();
    const QVariantList nodes = root.value("nodes").toList();
    ASSERT_EQ(nodes.size(), 5);
    QStringList names;
    for (const QVariant& node : nodes)
        names.append(node.toMap().value("name").toString());
    // Hidden drops out together with its child, although that child was not hidden itself. The
    // empty last entry is the camera node, which has no name.
    EXPECT_EQ(names, (QStringList{GetScene().GetRoot().GetName(), "First", "Inner", "Second", QString()}));

    const QVariantMap top = nodes[0].toMap();
    // Children are indices into the nodes array: First is 1, Second is 3 because Inner takes 2,
    // and the camera is 4.
    EXPECT_EQ(top.value("children").toList(), (QVariantList{1, 3, 4}));
    // Listed column by column, this matrix takes (x, y, z) to (x, z, -y), turning a scene with z
    // up into glTF's y up. The format allows a node either a matrix or separate transform
    // properties, hence the check on the keys below.
    EXPECT_EQ(top.value("matrix").toList(), (QVariantList{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
    for (const char* key : {"translation", "rotation", "scale"})
        EXPECT_FALSE(top.contains(QLatin1String(key))) << key;
    EXPECT_EQ(nodes[1].toMap().value("children").toList(), QVariantList{2});
    // A node at the origin without rotation or scale has only its name.
    EXPECT_EQ(nodes[2].toMap().keys(), QStringList{"name"});
}

TEST_F(GlbNodesTest, TransformsAndMetadataAreWrittenOnlyWhereTheyDifferFromTheDefaults)
{
    struct sCase
    {
        const char* name;
        glm::vec3 position, rotation, scale;
        std::vector<double> translation, quaternion, scaling; // empty: not written
    };
    // The sine and cosine of 45 degrees, half of the 90 degree turns below. Quaternions are
    // written x, y, z, w; a positive turn about z gives a positive z part, but one about x gives a
    // negative x part.
    const double h = 0.70710678;
    const sCase cases[] = {
        {"about z", glm::vec3(0), glm::vec3(0, 0, 90), glm::vec3(1), {}, {0, 0, h, h}, {}},
        {"about x", glm::vec3(0), glm::vec3(90, 0, 0), glm::vec3(1), {}, {-h, 0, 0, h}, {}},
        {"moved and scaled", glm::vec3(1, 2, 3), glm::vec3(0), glm::vec3(2, 1, 1), {1, 2, 3}, {}, {2, 1, 1}},
    };
    for (const sCase& c : cases) {
        Node& node = AddNode(QLatin1String(c.name));
        node.GetPositionParameter()->SetValue(c.position);
        node.GetRotationParameter()->SetValue(c.rotation);
        node.GetScaleParameter()->SetValue(c.scale);
    }
    dynamic_cast<IMetadata&>(AddNode("tagged")).SetMetadata(QVariantMap{{"id", 7}});
    const QVariantList nodes = ExportJson().value("nodes").toList();
    for (int index = 0; index < 3; ++index) {
        const sCase& c = cases[index];
        SCOPED_TRACE(c.name);
        // The root takes index 0, so case 0 is node 1, and the tagged node after the three cases
        // is node 4.
        const QVariantMap node = nodes[index + 1].toMap();
        EXPECT_EQ(node.contains("translation"), !c.translation.empty());
        EXPECT_EQ(node.contains("rotation"), !c.quaternion.empty());
        EXPECT_EQ(node.contains("scale"), !c.scaling.empty());
        if (!c.translation.empty())
            ExpectNumbers(node.value("translation"), c.translation);
        if (!c.quaternion.empty())
            ExpectNumbers(node.value("rotation"), c.quaternion);
        if (!c.scaling.empty())
            ExpectNumbers(node.value("scale"), c.scaling);
    }
    EXPECT_EQ(nodes[4].toMap().value("extras").toMap(), (QVariantMap{{"id", 7}}));
}

TEST_F(GlbNodesTest, MeshesOnlyForMeshNodesWithGeometry)
{
    AddMesh("Box", MakeTestCube());
    AddNode("Empty mesh", nullptr, SceneElementMeshNode);
    AddNode("Note", nullptr, SceneElementNoteNode);
    const QVariantMap root = ExportJson();
    const QVariantList nodes = root.value("nodes").toList();
    // The five are the root, the three nodes added here and the camera. The mesh node without
    // geometry is still written, just without a mesh reference.
    ASSERT_EQ(nodes.size(), 5);
    EXPECT_EQ(nodes[1].toMap().value("mesh").toInt(), 0);
    EXPECT_FALSE(nodes[2].toMap().contains("mesh"));
    EXPECT_FALSE(nodes[3].toMap().contains("mesh"));
    EXPECT_EQ(root.value("meshes").toList().size(), 1);
    EXPECT_EQ(At(root, "meshes", 0).value("name").toString(), "Box");
}

TEST_F(GlbNodesTest, TheCameraNodeIsTheCamerasPlacementAndAPerspectiveCamera)
{
    Camera& camera = GetScene().GetCameraImpl();
    const QVariantMap root = ExportJson();
    const QVariantMap cameraNode = At(root, "nodes", 1);
    EXPECT_FALSE(cameraNode.contains("name"));
    EXPECT_EQ(cameraNode.value("camera").toInt(), 0);
    // The view matrix takes world to camera space, so its inverse is the camera's placement.
    const glm::mat4 world = glm::inverse(camera.GetViewMatrix());
    std::vector<double> expected;
    // glm indexes the column first, and glTF stores matrices by column, so this order gives the
    // sixteen numbers as they are written.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            expected.push_back(world[column][row]);
    ExpectNumbers(cameraNode.value("matrix"), expected, 1e-4);

    const QVariantList cameras = root.value("cameras").toList();
    ASSERT_EQ(cameras.size(), 1);
    EXPECT_EQ(cameras[0].toMap().value("type").toString(), "perspective");
    const QVariantMap perspective = cameras[0].toMap().value("perspective").toMap();
    // The factor is pi / 180: the scene keeps the angle in degrees, while glTF wants radians.
    EXPECT_NEAR(perspective.value("yfov").toDouble(), camera.GetFieldOfViewParameter()->GetValue() * 0.017453292, 1e-6);
    EXPECT_FLOAT_EQ(float(perspective.value("aspectRatio").toDouble()), camera.GetAspectParameter()->GetValue());
    EXPECT_FLOAT_EQ(float(perspective.value("znear").toDouble()), camera.GetNearZParameter()->GetValue());
    EXPECT_FLOAT_EQ(float(perspective.value("zfar").toDouble()), camera.GetFarZParameter()->GetValue());
}

// Mended: a hidden root still gives the scene its node, with nothing under it but the camera.
TEST_F(GlbNodesTest, AHiddenRootKeepsItsMatrixAndTheCameraOnly)
{
    AddMesh("Box", MakeTestCube());
    GetScene().GetRoot().GetVisibilityParameter()->SetValue(false);
    const QVariantMap root = ExportJson();
    const QVariantList nodes = root.value("nodes").toList();
    // These are the root and the camera, so child index 1 below is the camera, and the box is gone
    // along with its mesh.
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_EQ(nodes[0].toMap().value("children").toList(), QVariantList{1});
    EXPECT_TRUE(nodes[0].toMap().contains("matrix"));
    // With no mesh to write the key is left out altogether, since glTF doesn't allow empty arrays
    // there.
    EXPECT_FALSE(root.contains("meshes"));
    EXPECT_EQ(root.value("scenes").toList(), (QVariantList{QVariantMap{{"nodes", QVariantList{0}}}}));
}

} // namespace
