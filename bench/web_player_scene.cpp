// Writes the scene of the web export benchmark (WebExportScene.h) for the player benchmark, bench/web_player/bench.mjs,
// into a folder: ours/ holds our web export in the file form (bench.html, bench.mivoDat and the versioned script),
// gltf/ the scene's glTF form with its picture files, and scene.glb the binary glTF assimp's command-line tool makes
// of it with the pictures embedded. A smoke run (MIVO_BENCH_SMOKE) writes the small scene.
//   web_player_scene <folder>

#include "BenchApplication.h"
#include "SmokeRun.h"
#include "WebExportScene.h"

#include "app/CoreInstance.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

int WriteScenes(Application& application, const QString& folder)
{
    const sWebExportSceneSize size = SmokeOr(sWebExportSceneSize(), WebExportSmokeSize);
    const QString ours = QDir(folder).filePath(QStringLiteral("ours"));
    const QString gltf = QDir(folder).filePath(QStringLiteral("gltf"));
    // A script of an earlier version left in ours/ would be served in place of this one.
    if (!QDir(ours).removeRecursively() || !QDir().mkpath(ours) || !QDir().mkpath(gltf)) {
        std::fprintf(stderr, "Cannot make the folders in %s\n", qPrintable(folder));
        return 1;
    }
    const QString assimp = QStandardPaths::findExecutable(QStringLiteral("assimp"));
    if (assimp.isEmpty()) {
        std::fprintf(stderr, "No assimp program on the PATH (Debian package assimp-utils): the reference needs it\n");
        return 1;
    }
    const QStringList pictures = WriteWebExportPictures(*application.GetImageManager(), gltf, size.pictureSide);
    const std::unique_ptr<CoreInstance> document(qobject_cast<CoreInstance*>(application.CreateCoreInstance()));
    BuildWebExportScene(document->GetSceneImpl(), size, pictures);
    if (WriteWebExportFiles(*document, ours) == 0) {
        std::fprintf(stderr, "The web export gave no files\n");
        return 1;
    }
    const QString gltfFile = QDir(gltf).filePath(QStringLiteral("scene.gltf"));
    WriteWebExportGltf(gltfFile, size, pictures);
    if (!ConvertWebExportGltf(assimp, gltfFile, QDir(folder).filePath(QStringLiteral("scene.glb")))) {
        std::fprintf(stderr, "assimp did not write the GLB\n");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: web_player_scene <folder>\n");
        return 2;
    }
    // The picture plug-in brings the PNG and JPEG savers the export and the scene's files use.
    application.StartPlugins();
    try {
        return WriteScenes(application, QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
