// Writes the scenes the program shows in its previews, built through Core's scene interfaces and saved by the native
// scene writer, into the resources folder beside the program:
//   Preview/Ball.mivoScene  the material preview: the mesh node "Ball", a sphere on the floor, using the material
//                           "Material" (one default layer), with the camera on it.
//
// Usage: make_preview_scenes <resources folder>
#include "app/Application.h"

#include "Exceptions.h"
#include "IBooleanParameter.h"
#include "ICamera.h"
#include "ICoreInstance.h"
#include "IMaterialManager.h"
#include "IMeshNode.h"
#include "INode.h"
#include "IScalarParameter.h"
#include "IScene.h"
#include "ISceneProperties.h"
#include "IVec3Parameter.h"

#include <QDir>
#include <QTemporaryDir>

#include <glm/gtc/constants.hpp>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The ball: a UV sphere standing on the floor (z up).
const glm::vec3 BallCentre(0.0f, 0.0f, 1.0f);
constexpr float BallRadius = 1.0f;
constexpr int BallSegments = 64; // around z
constexpr int BallRings = 32;    // from pole to pole

// The camera looks at the ball's centre from slightly above.
constexpr float CameraDistance = 4.0f;
constexpr float CameraPitch = 15.0f; // degrees above the horizon

// A UV sphere: a vertex per ring edge and segment edge (the seam and the poles repeated, so the texture
// coordinates run 0 to 1, v = 1 at the top as pictures are), triangles clockwise seen from outside as the renderer's
// front faces are; the poles' degenerate halves are left out.
void MakeSphere(std::vector<sImportVertex>& vertices, std::vector<uint32_t>& indices)
{
    for (int ring = 0; ring <= BallRings; ++ring) {
        const float theta = glm::pi<float>() * float(ring) / float(BallRings);
        for (int segment = 0; segment <= BallSegments; ++segment) {
            const float phi = 2.0f * glm::pi<float>() * float(segment) / float(BallSegments);
            sImportVertex vertex;
            vertex.normal =
                glm::vec3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
            vertex.position = BallCentre + BallRadius * vertex.normal;
            vertex.texCoord = glm::vec2(float(segment) / float(BallSegments), 1.0f - float(ring) / float(BallRings));
            vertices.push_back(vertex);
        }
    }
    for (int ring = 0; ring < BallRings; ++ring) {
        for (int segment = 0; segment < BallSegments; ++segment) {
            const uint32_t upper = uint32_t(ring * (BallSegments + 1) + segment);
            const uint32_t lower = upper + BallSegments + 1;
            if (ring != BallRings - 1)
                indices.insert(indices.end(), {upper, lower + 1, lower});
            if (ring != 0)
                indices.insert(indices.end(), {upper, upper + 1, lower + 1});
        }
    }
}

void BuildBall(IScene& scene)
{
    IMaterial* material = scene.GetMaterialManager()->CreateMaterial(QStringLiteral("Material"));
    auto* ball = qobject_cast<IMeshNode*>(scene.GetRootNode()->CreateChildNode(QStringLiteral("Ball"),
                                                                               SceneElementMeshNode, true));
    std::vector<sImportVertex> vertices;
    std::vector<uint32_t> indices;
    MakeSphere(vertices, indices);
    ball->AddGeometryFromVertices(material, vertices, indices);
    scene.GetProperties()->GetFloorEnabledParameter()->SetValueNoUndo(true);
    ICamera* camera = scene.GetCamera();
    camera->GetTargetParameter()->SetValueNoUndo(BallCentre);
    camera->GetDistanceParameter()->SetValueNoUndo(CameraDistance);
    camera->GetPitchParameter()->SetValueNoUndo(CameraPitch);
}

// Points HOME and the XDG folders into folder (private to this user), so the application's settings and log never
// touch the user's.
void IsolateUserFolders(const QString& folder)
{
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        qputenv(variable, folder.toUtf8());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_preview_scenes <resources folder>\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Preview/Ball.mivoScene");
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "make_preview_scenes: no temporary folder\n");
        return 1;
    }
    IsolateUserFolders(home.path());
    Application application(argc, argv);
    application.Init(LoggingModeNowhere);
    application.StartPlugins();
    try {
        const std::unique_ptr<ICoreInstance> document(application.CreateCoreInstance());
        BuildBall(*document->GetScene());
        if (!QDir().mkpath(QFileInfo(output).path())) {
            std::fprintf(stderr, "make_preview_scenes: cannot make the folder of %s\n", qPrintable(output));
            return 1;
        }
        document->SaveScene(output, {true, false, false});
    } catch (const Exception& error) {
        std::fprintf(stderr, "make_preview_scenes: %s: %s\n", qPrintable(output), qPrintable(error.GetErrorText()));
        return 1;
    }
    return 0;
}
