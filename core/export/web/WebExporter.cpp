/*
 * Runs a web export from start to end: it checks the request, gathers the scene into a session
 * under a lock, then draws the preview and puts the data into a page or a set of files. Two
 * descriptions come out of the locked part, one for a data file and one for an inline page. The
 * steps there share the session and its growing buffers, so their order matters for offsets,
 * material lists and progress.
 */
#include "export/web/WebExporter.h"

#include "export/web/WebExportSession.h"
#include "export/web/WebMaterials.h"
#include "export/web/WebNodeTree.h"
#include "export/web/WebPage.h"
#include "export/web/WebPlayerScript.h"
#include "export/web/WebSceneDescription.h"
#include "export/web/WebSnapshots.h"
#include "materials/MaterialRenderState.h"
#include "scene/Scene.h"
#include "scene/parameters/SceneLockGuard.h"
#include "scene/snapshots/SnapshotManager.h"

#include "Exceptions.h"
#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "ICoreRenderer.h"
#include "IImageManager.h"
#include "IImageSaver.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "IScalarParameter.h"
#include "Loggers.h"
#include "ProductVersion.h"

namespace {

// The progress at the end of each stage: node tree, scene keys, snapshots, textures, the rest.
constexpr float StageEnds[] = {0.0f, 0.1f, 0.15f, 0.7f, 0.95f, 1.0f};

// Used for both the description's version and the script's file name, so the two agree.
QString VersionText()
{
    return QStringLiteral("%1.%2.%3").arg(ProductVersionMajor).arg(ProductVersionMinor).arg(ProductVersionBuild);
}

IImageManager& ImageManagerOf(Scene& scene)
{
    IApplicationContext* context = scene.GetApplicationContext();
    IImageManager* images = context ? context->GetImageManager() : nullptr;
    if (!images)
        throw Exception(QStringLiteral("Web export needs the application's image manager"));
    return *images;
}

// Materials written whether used or not: the floor's when it is shown, and every force-exported one.
void AddAlwaysExportedMaterials(WebExportSession& session)
{
    IMaterialManager* manager = session.scene.GetMaterialManager();
    if (!manager)
        return;
    // The floor's material is defined but not listed, while a forced one enters both sets. The
    // sets drop repeats, so a floor material that is also forced is still defined once.
    if (session.scene.GetFloorEnabledParameter()->GetValue())
        session.materials.AddDefined(GetFloorMaterial(manager));
    const int count = int(manager->GetMaterialCount());
    for (int index = 0; index < count; ++index) {
        IMaterial* material = manager->GetMaterial(index);
        if (material->GetForceExportParameter()->GetValue())
            session.materials.AddBoth(material);
    }
}

} // namespace

WebExporter::WebExporter() : m_playerScript(LoadCoreJS(-1)) {}

WebExporter::~WebExporter() = default;

void WebExporter::EmitStageProgress(int stage, float x)
{
    // Interpolates between the ends of the previous stage and this one: stage 3 at x = 0.5 gives
    // 0.5 * 0.15 + 0.5 * 0.7 = 0.425. The stage must be 1 to 5, or the table is read out of
    // bounds, and stages must be reported in order for the value never to fall.
    emit progress((1.0f - x) * StageEnds[stage - 1] + x * StageEnds[stage]);
}

QVariantMap WebExporter::Export(Scene* scene, ICoreRenderer* renderer, const QByteArray& htmlTemplate,
                                const sExportOptions& options)
{
    emit progress(0.0f);
    // The name becomes part of the result's file names, so it is checked before any work is done.
    CheckWebExportName(options.name);
    if (!scene)
        throw Exception(QStringLiteral("Web export needs a scene"));
    IImageManager& images = ImageManagerOf(*scene);
    // Without either saver the export ends here: CreateImageSaver logs and throws.
    const std::shared_ptr<IImageSaver> jpeg = images.CreateImageSaver(QStringLiteral("image/jpeg"));
    const std::shared_ptr<IImageSaver> png = images.CreateImageSaver(QStringLiteral("image/png"));

    // PNG goes before JPEG; both savers have the same type, so the compiler would not notice a
    // swap.
    WebExportSession session(*scene, images, options, {png, jpeg});
    // Must be settled before the node tree is written and the render context set, since both
    // depend on it. A shadow level of 0 turns the lightmap off even when it is enabled.
    session.exportLightmap =
        scene->GetLightmapEnabledParameter()->GetValue() && scene->GetShadowLevelParameter()->GetValue() * 0.01f > 0;
    session.stageProgress = [this](int stage, float x) { EmitStageProgress(stage, x); };

    // Declared outside the locked block because both are still needed after the unlock.
    QVariantMap fileDocument;
    QVariantMap inlineDocument;
    {
        // The guard's destructor ends the lock at the closing brace, and also when a step in
        // between throws.
        SceneLockGuard hold(scene, SceneModificationReadOnly);
        scene->SetRenderContext(nullptr, session.exportLightmap);
        // Runs before the tree is written, so these materials come first in the sets, which keep
        // the order of addition.
        AddAlwaysExportedMaterials(session);

        fileDocument.insert(QStringLiteral("version"), VersionText());
        fileDocument.insert(QStringLiteral("root"), ExportWebNodeTree(session));
        fileDocument.insert(QStringLiteral("rId"), session.rootId);
        LogInformation() << FormatWebGeometryInfo(session.geometry.GetCounters());
        LogInformation() << QStringLiteral("HTML geometry data size: %1").arg(session.blob.GetGeometryData().size());
        EmitStageProgress(1, 1.0f);

        WriteWebSceneKeys(session, fileDocument);
        EmitStageProgress(2, 1.0f);

        WriteWebSnapshots(session, fileDocument);
        fileDocument.insert(QStringLiteral("animations"), ExportWebAnimations(*scene));
        // The lists are built after the tree, the scene keys and the snapshots, so that any
        // materials those steps add to the session are included.
        fileDocument.insert(QStringLiteral("materials"), WebMaterialsList(session));
        fileDocument.insert(QStringLiteral("materialsDict"), WebMaterialsDict(session));
        fileDocument.insert(QStringLiteral("shaders"), session.blob.AddShaderBlocks());
        // Copied before any texture is described: from here on the two documents differ only in
        // their "textures" entry.
        inlineDocument = fileDocument;

        // Writing textures can add blocks to the geometry data too, so its size is kept to count
        // that growth in the log below.
        const qint64 geometryBefore = session.blob.GetGeometryData().size();
        sWebTextureOptions textureOptions;
        textureOptions.maxTextureSize = options.maxTextureSize;
        textureOptions.jpegQuality = options.jpegQuality;
        textureOptions.textureWhiteList = options.textureWhiteList;
        const std::vector<sWebTexture> textures = session.textures.WriteTextures(
            textureOptions, [this](int done, int total) { EmitStageProgress(4, float(done) / float(total)); });
        session.blob.AppendTextureFile(session.textures.GetTextureData());
        session.blob.AppendImageText(session.textures.GetImageText());
        // In the data part the picture files start where the geometry data ends, so this must be
        // its final size. A block appended after this point would shift every picture and make the
        // file form's offsets wrong.
        const qint64 geometrySize = session.blob.GetGeometryData().size();
        fileDocument.insert(QStringLiteral("textures"),
                            WebTextureObjects(textures, eWebTextureForm::File, geometrySize));
        inlineDocument.insert(QStringLiteral("textures"),
                              WebTextureObjects(textures, eWebTextureForm::Inline, geometrySize));
        // If the geometry data grew from 1000 to 1200 bytes and the picture files take 5000, this
        // logs 5200.
        LogInformation() << QStringLiteral("HTML textures data size: %1")
                                .arg(geometrySize - geometryBefore + session.blob.GetTextureData().size());

        // Done under the lock and ahead of the preview, and skipped for a scene without snapshots.
        if (scene->GetSnapshotManagerImpl().GetSnapshotCount() > 0)
            scene->calcShadow();
    }

    // After the unlock: the renderer draws only an unlocked scene, and RenderImage waits for its thread.
    const std::shared_ptr<IImage> preview = renderer ? renderer->RenderImage(800, 600) : nullptr;
    const WebDataBlob& blob = session.blob;
    LogInformation() << QStringLiteral("HTML total scene data size: %1")
                            .arg(qint64(blob.GetGeometryData().size()) + blob.GetTextureData().size());
    // Packed for the inline form as well, because ":share-with-us" carries it in both.
    const QByteArray packed = blob.PackData(fileDocument);
    // A copy, so the member keeps its placeholder for another call.
    QByteArray script = m_playerScript;
    script.replace("$SUPPORT_HI_DPI", options.supportHiDpi ? QByteArray("true") : QByteArray("false"));

    QVariantMap result;
    QByteArray attribute;
    QByteArray scriptElement;
    // For the name "scene" the server form returns the page, the script and the data file. The
    // inline form returns scene.html alone and leaves the attribute slot empty.
    if (options.exportForServer) {
        const QString scriptName = QStringLiteral("mivo-%1.js").arg(VersionText());
        const QString dataName = options.name + QStringLiteral(".mivoDat");
        attribute = WebDataSceneAttribute(dataName);
        scriptElement = WebScriptFileElement(scriptName);
        result.insert(scriptName, script);
        result.insert(dataName, packed);
    } else {
        scriptElement = WebInlineScriptElement(CompressWebDocument(inlineDocument), blob.GetGeometryData(),
                                               blob.GetImageText(), script);
    }
    result.insert(options.name + QStringLiteral(".html"), FillWebPage(htmlTemplate, attribute, scriptElement));
    // The archive replaces its entries, so the map then holds one file. The keys that begin with a
    // colon are added afterwards and stay out of the archive.
    if (options.createZip)
        result = QVariantMap{{options.name + QStringLiteral(".zip"), ZipWebEntries(result)}};
    // Without a preview the key is absent, not empty.
    if (preview)
        result.insert(QStringLiteral(":preview"), jpeg ? jpeg->Save(preview, &images, 90) : QByteArray());
    result.insert(QStringLiteral(":share-with-us"), packed);
    EmitStageProgress(5, 1.0f);
    return result;
}
