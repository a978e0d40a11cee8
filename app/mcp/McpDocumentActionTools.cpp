/*
 * Carries out the tool calls that go beyond setting parameters: reading a file, listing the
 * library, importing a model and running the view, floor and animation actions. The functions
 * don't call each other and keep no state between calls; failures they detect come back as text in
 * the normal content array. Reading and importing resolve a path through the application context
 * and let CheckReadablePath judge the result before a byte is read or a document is opened. The
 * scene actions start from ActiveScene, and only creating an animation opens a McpEditStep here.
 */
#include "McpDocumentActionTools.h"

#include "McpArguments.h"
#include "McpEditStep.h"
#include "McpEditorAccess.h"
#include "McpLookups.h"
#include "McpParameterArguments.h"
#include "McpPathPolicy.h"
#include "McpToolCall.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "IAnimation.h"
#include "IAnimationManager.h"
#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "ICamera.h"
#include "IFitToView.h"
#include "INode.h"
#include "IScalarParameter.h"
#include "IScene.h"
#include "Loggers.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStringList>
#include <QUndoStack>

#include <memory>
#include <vector>

namespace {

// One row ties a category name to the resource folder that is walked and the file patterns kept.
// The pointers refer to string literals, so a row owns nothing.
struct LibraryCategory
{
    const char* name; // lower-cased
    const char* root;
    const char* filters; // separated by spaces
};

// "models" and "shapes" share folder and filter, so a call that names both gets the same list
// under two keys. Names must stay unique, because the lookup runs through the whole table and a
// later match would win.
const LibraryCategory LibraryCategories[] = {
    {"materials", "mivo:///Library/Materials", "*.mivoMaterial"},
    {"environments", "mivo:///Library/Environments", "*.exr *.hdr"},
    {"textures", "mivo:///Library/Textures", "*.jpg *.png"},
    {"models", "mivo:///Library/Shapes", "*.mivoScene"},
    {"shapes", "mivo:///Library/Shapes", "*.mivoScene"},
};

// The media type of an image suffix (lower-cased); empty for any other.
QString ImageMimeType(const QString& suffix)
{
    // These three suffixes differ from the subtype of their media type, so they can't go through
    // the loop below.
    if (suffix == QLatin1String("jpg"))
        return QStringLiteral("image/jpeg");
    if (suffix == QLatin1String("tif"))
        return QStringLiteral("image/tiff");
    if (suffix == QLatin1String("ico"))
        return QStringLiteral("image/x-icon");
    // Here the suffix is itself the subtype: "png" gives "image/png". The comparison is exact, so
    // the caller lower-cases first.
    for (const char* image : {"png", "jpeg", "gif", "webp", "bmp", "tiff"}) {
        if (suffix == QLatin1String(image))
            return QStringLiteral("image/") + suffix;
    }
    return QString();
}

} // namespace

QJsonArray ReadFileTool(McpEditorAccess* editor, const QString& filePath)
{
    try {
        const IApplicationContext* context = McpApplicationContext(editor);
        // The resource path is resolved before the check, so the policy judges the real location,
        // and the read below uses the path the check returned rather than the caller's text.
        const QString path = CheckReadablePath(editor, context ? context->GetFullResourcePath(filePath) : filePath);
        const QByteArray data = ReadAllFile(path, McpMaxReadBytes);
        LogInformation() << QStringLiteral("readFile") << path << QString::number(data.size())
                         << QStringLiteral("bytes");
        // An archive entry goes by the entry's own suffix, not by "png]".
        QString archivePath;
        QString entryName;
        const bool isEntry = SplitArchiveEntryPath(path, archivePath, entryName);
        // suffix() takes what follows the last dot, so "photo.v2.PNG" is looked up as "png".
        const QString mimeType = ImageMimeType(QFileInfo(isEntry ? entryName : path).suffix().toLower());
        // Base64 turns every 3 bytes into 4 characters, so the answer is about a third longer than
        // the file; a full 3000 bytes become 4000 characters.
        const QString base64 = QString::fromLatin1(data.toBase64());
        if (mimeType.isEmpty())
            return MakeTextContent(base64);
        return QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("image")},
                                      {QStringLiteral("mimeType"), mimeType},
                                      {QStringLiteral("data"), base64}}};
    } catch (const Exception& exception) {
        // A refused path and a failed read both end here as an ordinary text answer, so the caller
        // of this function sees no Exception from them.
        return MakeTextContent(QStringLiteral("Error: ") + exception.GetErrorText());
    }
}

QJsonArray ListLibraryFilesTool(McpEditorAccess* editor, const QJsonArray& categories)
{
    const IApplicationContext* context = McpApplicationContext(editor);
    QJsonObject answer;
    for (const QJsonValue& value : categories) {
        // The lower-cased name is also the key of the answer: "Materials" is answered under
        // "materials", and naming a category twice still gives one key.
        const QString category = ReadText(value).toLower();
        const LibraryCategory* found = nullptr;
        for (const LibraryCategory& entry : LibraryCategories) {
            if (category == QLatin1String(entry.name))
                found = &entry;
        }
        // An unknown category gets no key at all, while a known one without matching files gets an
        // empty array.
        if (!found)
            continue;
        const QString root = QLatin1String(found->root);
        QString folder = context ? context->GetFullResourcePath(root) : root;
        // QDirIterator returns paths with forward slashes, so the folder must have them too or the
        // prefix test below would fail for every file.
        folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
        QJsonArray files;
        QDirIterator walk(folder, QString(QLatin1String(found->filters)).split(QLatin1Char(' ')), QDir::Files,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString file = walk.next();
            // A path outside the expected prefix can't be rewritten to a library path and is
            // listed as found.
            if (!file.startsWith(folder)) {
                files.append(file);
                continue;
            }
            QString rest = file.mid(folder.size());
            if (rest.startsWith(QLatin1Char('/')))
                rest.remove(0, 1);
            files.append(root + QLatin1Char('/') + rest);
        }
        answer.insert(category, files);
    }
    return MakeTextContent(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
}

QJsonArray ImportModelTool(McpEditorAccess* editor, const QJsonObject& arguments)
{
    const QString path = ReadText(arguments.value(QLatin1String("file_path")));
    if (path.isEmpty())
        return MakeTextContent(QStringLiteral("Error: file_path is required."));
    if (!editor)
        return MakeTextContent(QStringLiteral("Error: Application is not ready."));
    // Checked before a new document is opened: a refused path changes nothing.
    QString checked;
    try {
        const IApplicationContext* context = McpApplicationContext(editor);
        checked = CheckReadablePath(editor, context ? context->GetFullResourcePath(path) : path);
    } catch (const Exception& exception) {
        return MakeTextContent(QStringLiteral("Error: ") + exception.GetErrorText());
    }
    // The import needs a document to go into, so one is opened only if none is current; otherwise
    // the model joins the current one.
    if (!editor->GetCurrentDocument())
        editor->OpenNewDocument();
    // The file is read by its checked path, but the answer quotes the path as the caller wrote it.
    return MakeTextContent(editor->ImportFile(checked) ? QStringLiteral("Successfully imported model: ") + path
                                                       : QStringLiteral("Error: Failed to import model from: ") + path);
}

QJsonArray FitToViewTool(McpEditorAccess* editor, const QJsonObject& arguments)
{
    IScene* scene = ActiveScene(editor);
    if (!scene)
        return SceneNotFoundContent();
    ICamera* camera = scene->GetCamera();
    // A missing camera and a failed creation both leave this null and share one error. The object
    // is owned here and goes when the function returns.
    const std::unique_ptr<IFitToView> fit = camera ? camera->CreateFitToView() : nullptr;
    if (!fit)
        return MakeTextContent(QStringLiteral("Error: Failed to begin fit to view."));
    // An absent key keeps the tool's own start value, which depends on whether anything is selected.
    const auto applyBoolean = [&arguments](IBooleanParameter* parameter, const char* key) {
        const QJsonValue value = arguments.value(QLatin1String(key));
        // Only a missing key counts as absent; an explicit JSON null is not undefined and goes
        // through ReadBoolean.
        if (!value.isUndefined() && parameter)
            parameter->SetValue(ReadBoolean(value));
    };
    applyBoolean(fit->GetJustSelectedObjectsParameter(), "just_selected_objects");
    applyBoolean(fit->GetIncludingChildrenObjectsParameter(), "including_children_objects");
    applyBoolean(fit->GetKeepAspectParameter(), "keep_aspect");
    const QJsonValue padding = arguments.value(QLatin1String("padding"));
    if (!padding.isUndefined() && fit->GetPaddingParameter())
        fit->GetPaddingParameter()->SetValue(float(ReadNumber(padding)));
    // Accept comes last so that it works with the settings made above.
    fit->Accept();
    return MakeTextContent(QStringLiteral("Successfully adjusted view."));
}

QJsonArray PutOnFloorTool(McpEditorAccess* editor, const QJsonObject& arguments)
{
    IScene* scene = ActiveScene(editor);
    if (!scene)
        return SceneNotFoundContent();
    std::vector<INode*> nodes;
    if (arguments.contains(QLatin1String("nodes"))) {
        // A given list never falls back to the selection, also when none of its ids names a node.
        for (const QString& id : ReadTextList(ReadArray(arguments.value(QLatin1String("nodes"))))) {
            ISceneElement* element = FindElementById(scene->GetRootNode(), id);
            // The type is tested as a bit mask that covers the node kinds, so the id of a geometry
            // or other element is passed over without an error.
            if (element && (element->GetType() & SceneElementAllNodes))
                if (auto* node = qobject_cast<INode*>(element))
                    nodes.push_back(node);
        }
    } else {
        nodes = scene->GetSelectedNodes();
    }
    if (nodes.empty())
        return MakeTextContent(QStringLiteral("Error: No nodes specified or selected to put on the floor."));
    scene->PutOnFloor(nodes);
    return MakeTextContent(QStringLiteral("Successfully put nodes on the floor."));
}

QJsonArray CreateAnimationTool(McpEditorAccess* editor, const QJsonObject& arguments)
{
    IScene* scene = ActiveScene(editor);
    if (!scene)
        return SceneNotFoundContent();
    IAnimationManager* animations = scene->GetAnimationManager();
    if (!animations)
        return MakeTextContent(QStringLiteral("Error: Failed to create animation."));
    const auto frame = [&arguments](const char* key, double absent) {
        const QJsonValue value = arguments.value(QLatin1String(key));
        // Unlike the settings applied through the step below, a missing frame gets a fixed value:
        // without arguments the animation runs from 0 to 240.
        return float(value.isUndefined() ? absent : ReadNumber(value));
    };
    const float startFrame = frame("start_frame", 0.0);
    const float endFrame = frame("end_frame", 240.0);

    // Added through the list's undo command, so one undo removes the animation with its settings.
    McpEditStep step(*scene->GetUndoStack(), QStringLiteral("Create animation"));
    // AddAnimation doesn't know the step, so the macro is opened by hand first; otherwise its
    // command would land on the stack as a separate undo step. If no animation comes back, the
    // step's destructor drops the empty macro.
    step.Applying();
    IAnimation* animation = animations->AddAnimation();
    if (!animation)
        return MakeTextContent(QStringLiteral("Error: Failed to create animation."));
    // The start first, as CreateAnimation sets them: each is clamped to the range the other leaves it.
    animation->GetStartFrameParameter()->SetValue(startFrame);
    animation->GetEndFrameParameter()->SetValue(endFrame);
    ApplyStringArgument(animation->GetNameParameter(), arguments, QStringLiteral("name"), step);
    ApplyScalarArgument(animation->GetFpsParameter(), arguments, QStringLiteral("fps"), step);
    ApplyBooleanArgument(animation->GetControlsCameraParameter(), arguments, QStringLiteral("controls_camera"), step);
    // The answer is built before the step is destroyed, so the macro closes after the last
    // setting, on the way out.
    const QJsonObject answer{{QLatin1String("id"), animation->GetId()}};
    return MakeTextContent(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
}
