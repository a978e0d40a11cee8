/*
 * Checks the generated library in two ways. One test runs the library tool as a separate process,
 * twice, in fresh temporary folders and compares the results byte for byte; the others inspect the
 * files the build has put beside the test program, reading the pictures and loading the shapes
 * through the application's own scene loader. The suite initialises the already existing
 * application object once, and the tests reach it through the fixture.
 */
#include "app/Application.h"

#include "MeshWinding.h"

#include "ICoreInstance.h"
#include "IGeometry.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "IMeshNode.h"
#include "INode.h"
#include "IScene.h"
#include "ISceneElement.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A path of the clone, which the build writes (mivo_path_definitions).
extern const char MAKE_LIBRARY[];

namespace {

QString Resources()
{
    return QCoreApplication::applicationDirPath();
}

// Keys are paths relative to the folder, so results from two different temporary folders can be
// compared. QMap keeps them sorted, so the order in which the directory is walked does not matter.
QMap<QString, QByteArray> FilesBelow(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator entries(folder, QDir::Files, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        QFile file(entries.next());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        files.insert(QDir(folder).relativeFilePath(file.fileName()), file.readAll());
    }
    return files;
}

// Every file the tool writes into a new resources folder that holds copies of the build's library materials.
QMap<QString, QByteArray> RunTool()
{
    QTemporaryDir folder;
    EXPECT_TRUE(folder.isValid());
    const QMap<QString, QByteArray> materials = FilesBelow(Resources() + "/Library/Materials");
    for (auto material = materials.cbegin(); material != materials.cend(); ++material) {
        // The build's folder already holds thumbnails beside the materials. They are left behind,
        // so that a thumbnail in the result can only come from this run.
        if (!material.key().endsWith(".mivoMaterial"))
            continue;
        const QString path = folder.filePath("Library/Materials/" + material.key());
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(material.value()) == material.value().size());
    }
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A leak reported at exit would turn the exit code non-zero under AddressSanitizer and fail
    // the check below.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    tool.setProcessEnvironment(environment);
    tool.start(QString::fromUtf8(MAKE_LIBRARY), {folder.path()});
    // -1 waits without a time limit; the result is also false when the tool could not be started.
    EXPECT_TRUE(tool.waitForFinished(-1));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // Read into memory before the temporary folder is deleted on return. The copied materials are
    // part of the result.
    return FilesBelow(folder.path());
}

// Each name is both the scene's file name and the name of the mesh node in it.
const char* const Shapes[] = {"Cube", "Sphere", "Cylinder", "Cone", "Torus", "Plane"};

class LibraryContentTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        auto& application = *qobject_cast<Application*>(QCoreApplication::instance());
        application.Init(LoggingModeNowhere);
        application.StartPlugins();
    }
    static Application& App() { return *qobject_cast<Application*>(QCoreApplication::instance()); }
};

// The program ships what the build writes, so a second build must write the same bytes.
TEST_F(LibraryContentTest, TwoRunsWriteTheSameBytes)
{
    const QMap<QString, QByteArray> first = RunTool();
    const QMap<QString, QByteArray> second = RunTool();
    // The $ keeps "x.mivoMaterial.thumbnail" out of the count. With 5 materials the total below is
    // 10 + 6 + 12 = 28 files.
    const int materials = int(first.keys().filter(QRegularExpression("\\.mivoMaterial$")).size());
    EXPECT_GT(materials, 0);
    // Each material with its thumbnail, six textures, six shapes with theirs.
    EXPECT_EQ(first.size(), 2 * materials + 6 + 2 * 6);
    // The loop below walks only the first run's files, so a file that only the second run wrote
    // shows up here.
    EXPECT_EQ(first.keys(), second.keys());
    for (auto file = first.cbegin(); file != first.cend(); ++file)
        EXPECT_TRUE(file.value() == second.value(file.key())) << file.key().toStdString();
}

TEST_F(LibraryContentTest, PicturesHaveTheirSizes)
{
    for (const char* texture : {"Patterns/Checker.png", "Patterns/Stripes.png", "Noise/Value Noise.png",
                                "Wood/Planks.jpg", "Stone/Tiles.jpg", "Fabric/Weave.jpg"}) {
        SCOPED_TRACE(texture);
        const QImage picture(Resources() + "/Library/Textures/" + texture);
        EXPECT_EQ(picture.size(), QSize(1024, 1024));
        EXPECT_FALSE(QFileInfo::exists(Resources() + "/Library/Textures/" + texture + ".thumbnail"));
    }
    QDirIterator materials(Resources() + "/Library/Materials", {"*.mivoMaterial"}, QDir::Files,
                           QDirIterator::Subdirectories);
    int count = 0;
    while (materials.hasNext()) {
        const QString path = materials.next() + ".thumbnail";
        SCOPED_TRACE(path.toStdString());
        // The format is named because the suffix .thumbnail does not tell it.
        EXPECT_EQ(QImage(path, "png").size(), QSize(160, 160));
        ++count;
    }
    // Without this a missing or empty folder would pass, as the loop would check nothing.
    EXPECT_GE(count, 5);
    for (const char* shape : Shapes) {
        SCOPED_TRACE(shape);
        const QImage thumbnail(Resources() + "/Library/Shapes/Basic/" + shape + ".mivoScene.thumbnail", "png");
        // Stops the test here, since the pixel reads below need a picture of this size.
        ASSERT_EQ(thumbnail.size(), QSize(160, 160));
        // The shape over transparency: clear corners, an opaque middle.
        EXPECT_EQ(qAlpha(thumbnail.pixel(0, 0)), 0);
        // This holds for the torus too: its hole must not fall on this pixel.
        EXPECT_EQ(qAlpha(thumbnail.pixel(80, 80)), 255);
    }
}

// Whether every front faces away from the torus's tube: from the nearest point of the circle the tube winds around.
::testing::AssertionResult FacesPointAwayFromRing(const std::vector<sVertex>& vertices,
                                                  const std::vector<uint32_t>& indices, float ringRadius, float height)
{
    for (size_t first = 0; first + 2 < indices.size(); first += 3) {
        const glm::vec3& p0 = vertices.at(indices[first]).position;
        const glm::vec3& p1 = vertices.at(indices[first + 1]).position;
        const glm::vec3& p2 = vertices.at(indices[first + 2]).position;
        const glm::vec3 centre = (p0 + p1 + p2) / 3.0f;
        // No single centre works for a torus, whose inner faces look towards the axis. With radius
        // 0.35 and height 0.15, a triangle centred at (0.2, 0, 0.15) gets the ring point (0.35, 0,
        // 0.15), so its outward direction is -x. A centre on the z axis would have no direction to
        // normalise.
        const glm::vec3 ring = glm::vec3(ringRadius * glm::normalize(glm::vec2(centre)), height);
        // Front faces are clockwise seen from outside, hence p2 before p1 in the cross product:
        // (0,0,0), (0,1,0), (1,0,0) gives +z. A triangle without area gives zero and fails as
        // well.
        if (glm::dot(glm::cross(p2 - p0, p1 - p0), centre - ring) <= 0.0f)
            return ::testing::AssertionFailure() << "triangle " << first / 3 << " faces the tube's centre";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(LibraryContentTest, ShapesLoadStandingOnTheFloorWithTheirMaterialFacingOutwards)
{
    for (const char* shape : Shapes) {
        SCOPED_TRACE(shape);
        // A new document for each shape, so the node and material found below can only come from
        // this file.
        const std::unique_ptr<ICoreInstance> document(App().CreateCoreInstance());
        ASSERT_TRUE(document->LoadScene(Resources() + "/Library/Shapes/Basic/" + shape + ".mivoScene", {true, true}));
        IScene& scene = *document->GetScene();
        IMaterial* material = scene.GetMaterialManager()->FindMaterial(QStringLiteral("Material"));
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetLayerCount(), 1u);

        INode* root = scene.GetRootNode();
        ASSERT_EQ(root->GetChildCount(SceneElementAllNodes), 1u);
        auto* node = qobject_cast<IMeshNode*>(root->GetChild(0, SceneElementAllNodes));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(root->GetChild(0, SceneElementAllNodes)->GetName(), shape);
        ASSERT_EQ(node->GetGeometryCount(), 1u);
        IGeometry* geometry = node->GetGeometry(0);
        // Compares pointers: the mesh must use this very material, not another of the same name.
        EXPECT_EQ(geometry->GetMaterial(), material);

        const sBoundingBox& box = geometry->GetBoundingBox();
        // Lowest point on the floor, footprint 1 x 1; the height is not checked. For the torus, a
        // ring of 0.35 and a tube of 0.15 give 2 x 0.5 = 1.
        EXPECT_NEAR(box.min.z, 0.0f, 1e-5f);
        EXPECT_NEAR(box.max.x - box.min.x, 1.0f, 1e-5f);
        EXPECT_NEAR(box.max.y - box.min.y, 1.0f, 1e-5f);
        const std::vector<sVertex>& vertices = geometry->GetVertices();
        const std::vector<uint32_t>& indices = geometry->GetIndices();
        // The reference point depends on the shape. The box centre lies inside the closed convex
        // shapes, but within a flat sheet it could not tell the two sides apart, so the plane is
        // tested from a point below and must face up.
        if (std::string(shape) == "Torus")
            EXPECT_TRUE(FacesPointAwayFromRing(vertices, indices, 0.35f, 0.15f));
        else if (std::string(shape) == "Plane")
            EXPECT_TRUE(FacesPointAwayFrom(vertices, indices, glm::vec3(0.0f, 0.0f, -1.0f)));
        else
            EXPECT_TRUE(FacesPointAwayFrom(vertices, indices, (box.min + box.max) / 2.0f));
    }
}

} // namespace
