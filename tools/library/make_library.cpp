// Writes the library's generated files into the resources folder beside the program, after the build has copied the
// library materials there:
//   Library/Textures/<folder>/<name>.png|.jpg       procedural textures (ProceduralTextures.h); the library makes
//                                                   their thumbnails from the pictures themselves
//   Library/Shapes/Basic/<Shape>.mivoScene          one mesh node each on the material "Material" (ShapeMeshes.h),
//   Library/Shapes/Basic/<Shape>.mivoScene.thumbnail  and its flat-shaded picture (Thumbnails.h)
//   Library/Materials/**/<name>.mivoMaterial.thumbnail  a shaded sphere of each material's first enabled layer
// Every file is the same byte for byte on every run: the pictures come from constants, and the scenes' randomly
// drawn element ids and material GUIDs are replaced by numbered ones.
//
// Usage: make_library <resources folder>
#include "ProceduralTextures.h"
#include "ShapeMeshes.h"
#include "Thumbnails.h"

#include "app/Application.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "ICoreInstance.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IMeshNode.h"
#include "IModelLoader.h"
#include "INode.h"
#include "IScalarParameter.h"
#include "IScene.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString MaterialName = QStringLiteral("Material");

// Every failure ends the tool with its message.
class ToolError
{
public:
    explicit ToolError(QString message) : m_sMessage(std::move(message)) {}
    const QString& Message() const { return m_sMessage; }

private:
    QString m_sMessage;
};

void WriteFile(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        throw ToolError(QStringLiteral("cannot make the folder of %1").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ToolError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

QByteArray Encode(const QImage& picture, const QByteArray& format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (format == "jpg")
        writer.setQuality(TextureJpegQuality);
    if (!writer.write(picture))
        throw ToolError(
            QStringLiteral("cannot encode a %1 picture: %2").arg(QString::fromLatin1(format), writer.errorString()));
    return bytes;
}

// Replaces every occurrence of the drawn text with its fixed stand-in of the same length, so that no size in the
// file changes; a text the file does not hold means the file's form is not what this tool knows.
void ReplaceDrawn(QByteArray& bytes, const QByteArray& drawn, const QByteArray& fixed)
{
    Q_ASSERT(drawn.size() == fixed.size());
    if (!bytes.contains(drawn))
        throw ToolError(QStringLiteral("the saved scene does not hold %1").arg(QString::fromLatin1(drawn)));
    bytes.replace(drawn, fixed);
}

void CollectIds(ISceneElement* element, std::vector<QString>& ids)
{
    ids.push_back(element->GetId());
    for (size_t index = 0; index < element->GetChildCount(SceneElementAll); ++index)
        CollectIds(element->GetChild(index, SceneElementAll), ids);
}

// The scene file's bytes with numbered element ids and material GUIDs in place of the drawn ones.
QByteArray FixDrawnTexts(QByteArray bytes, IScene& scene)
{
    std::vector<QString> ids;
    CollectIds(scene.GetRootNode(), ids);
    for (size_t number = 0; number < ids.size(); ++number) {
        // Element ids are stored as strings: a 16-bit length, then the eight digits.
        const QByteArray length("\x08\x00", 2);
        ReplaceDrawn(bytes, length + ids[number].toLatin1(),
                     length + QByteArray::number(qulonglong(number + 1), 16).rightJustified(8, '0'));
    }
    IMaterialManager& materials = *scene.GetMaterialManager();
    for (size_t number = 0; number < materials.GetMaterialCount(); ++number) {
        const QByteArray fixed =
            "{00000000-0000-4000-8000-" + QByteArray::number(qulonglong(number + 1), 16).rightJustified(12, '0') + "}";
        ReplaceDrawn(bytes, materials.GetMaterial(int(number))->GetGuid().toLatin1(), fixed);
    }
    return bytes;
}

void WriteTextures(const QDir& resources)
{
    for (const sProceduralTexture& texture : MakeProceduralTextures()) {
        const QByteArray format = QFileInfo(texture.path).suffix().toLatin1();
        WriteFile(resources.filePath(QStringLiteral("Library/Textures/") + texture.path),
                  Encode(texture.picture, format));
    }
}

void WriteShapes(Application& application, const QDir& resources)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw ToolError(QStringLiteral("no temporary folder"));
    for (const sShapeMesh& mesh : MakeShapeMeshes()) {
        const std::unique_ptr<ICoreInstance> document(application.CreateCoreInstance());
        IScene& scene = *document->GetScene();
        IMaterial* material = scene.GetMaterialManager()->CreateMaterial(MaterialName);
        auto* node = qobject_cast<IMeshNode*>(scene.GetRootNode()->CreateChildNode(QString::fromLatin1(mesh.name),
                                                                                   SceneElementMeshNode, true));
        node->AddGeometryFromVertices(material, mesh.vertices, mesh.indices);
        const QString saved = scratch.filePath(QString::fromLatin1(mesh.name) + QStringLiteral(".mivoScene"));
        document->SaveScene(saved, {true, false, false});

        const QString path = resources.filePath(QStringLiteral("Library/Shapes/Basic/%1.mivoScene").arg(mesh.name));
        WriteFile(path, FixDrawnTexts(ReadAllFile(saved), scene));
        WriteFile(path + QStringLiteral(".thumbnail"), Encode(DrawShapeThumbnail(mesh), "png"));
    }
}

glm::vec3 Rgb(IColorParameter* color)
{
    return glm::vec3(color->GetValue());
}

// What the thumbnail shows of the material's first enabled layer; black when none is enabled.
sMaterialLook Look(IMaterial& material)
{
    sMaterialLook look;
    for (size_t index = 0; index < material.GetLayerCount(); ++index) {
        IMaterialLayer& layer = *material.GetLayer(index);
        if (!layer.GetEnabledParameter()->GetValue())
            continue;
        if (layer.GetDiffuseEnabledParameter()->GetValue())
            look.diffuse = Rgb(layer.GetDiffuseColorParameter());
        if (layer.GetSpecularEnabledParameter()->GetValue())
            look.reflection = Rgb(layer.GetReflectionParameter());
        IScalarParameter& roughness = *layer.GetRoughnessParameter();
        look.roughness = roughness.GetMax() > 0.0f ? roughness.GetValue() / roughness.GetMax() : 0.0f;
        break;
    }
    return look;
}

void WriteMaterialThumbnails(Application& application, const QDir& resources)
{
    const QString folder = resources.filePath(QStringLiteral("Library/Materials"));
    QStringList paths;
    QDirIterator files(folder, {QStringLiteral("*.mivoMaterial")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        paths.append(files.next());
    std::sort(paths.begin(), paths.end());
    if (paths.isEmpty())
        throw ToolError(QStringLiteral("no library materials in %1").arg(folder));

    const std::unique_ptr<ICoreInstance> document(application.CreateCoreInstance());
    IMaterialManager& materials = *document->GetScene()->GetMaterialManager();
    for (const QString& path : paths) {
        sModelLoadingContext context;
        context.fileName = path;
        context.folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        context.replaceScene = false;
        IMaterial* material = materials.ImportMaterial(ReadAllFile(path), context, materials.GetMaterialCount());
        WriteFile(path + QStringLiteral(".thumbnail"), Encode(DrawMaterialThumbnail(Look(*material)), "png"));
    }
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
        std::fprintf(stderr, "usage: make_library <resources folder>\n");
        return 2;
    }
    const QDir resources(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "make_library: no temporary folder\n");
        return 1;
    }
    IsolateUserFolders(home.path());
    Application application(argc, argv);
    application.Init(LoggingModeNowhere);
    application.StartPlugins();
    try {
        WriteTextures(resources);
        WriteShapes(application, resources);
        WriteMaterialThumbnails(application, resources);
    } catch (const ToolError& error) {
        std::fprintf(stderr, "make_library: %s\n", qPrintable(error.Message()));
        return 1;
    } catch (const Exception& error) {
        std::fprintf(stderr, "make_library: %s\n", qPrintable(error.GetErrorText()));
        return 1;
    }
    return 0;
}
