#include "McpDocumentActionTools.h"

#include "McpArguments.h"
#include "McpEditStep.h"
#include "McpEditorAccess.h"
#include "McpLookups.h"
#include "McpParameterArguments.h"
#include "McpToolCall.h"

#include "IAnimation.h"
#include "IAnimationManager.h"
#include "IBooleanParameter.h"
#include "ICamera.h"
#include "IFitToView.h"
#include "INode.h"
#include "IScalarParameter.h"
#include "IScene.h"

#include <QJsonDocument>
#include <QUndoStack>

#include <memory>
#include <vector>

QJsonArray ReadFileTool(const QString&)
{
    return ToolNotAvailableContent(QStringLiteral("read_file"));
}

QJsonArray ListLibraryFilesTool(const QJsonArray&)
{
    return ToolNotAvailableContent(QStringLiteral("list_library_files"));
}

QJsonArray ImportModelTool(McpEditorAccess* editor, const QJsonObject& arguments)
{
    const QString path = ReadText(arguments.value(QLatin1String("file_path")));
    if (path.isEmpty())
        return MakeTextContent(QStringLiteral("Error: file_path is required."));
    if (!editor)
        return MakeTextContent(QStringLiteral("Error: Application is not ready."));
    // The path policy's check of the path goes here, before a new document is opened.
    if (!editor->GetCurrentDocument())
        editor->OpenNewDocument();
    return MakeTextContent(editor->ImportFile(path) ? QStringLiteral("Successfully imported model: ") + path
                                                    : QStringLiteral("Error: Failed to import model from: ") + path);
}

QJsonArray FitToViewTool(McpEditorAccess* editor, const QJsonObject& arguments)
{
    IScene* scene = ActiveScene(editor);
    if (!scene)
        return SceneNotFoundContent();
    ICamera* camera = scene->GetCamera();
    const std::unique_ptr<IFitToView> fit = camera ? camera->CreateFitToView() : nullptr;
    if (!fit)
        return MakeTextContent(QStringLiteral("Error: Failed to begin fit to view."));
    // An absent key keeps the tool's own start value, which depends on whether anything is selected.
    const auto applyBoolean = [&arguments](IBooleanParameter* parameter, const char* key) {
        const QJsonValue value = arguments.value(QLatin1String(key));
        if (!value.isUndefined() && parameter)
            parameter->SetValue(ReadBoolean(value));
    };
    applyBoolean(fit->GetJustSelectedObjectsParameter(), "just_selected_objects");
    applyBoolean(fit->GetIncludingChildrenObjectsParameter(), "including_children_objects");
    applyBoolean(fit->GetKeepAspectParameter(), "keep_aspect");
    const QJsonValue padding = arguments.value(QLatin1String("padding"));
    if (!padding.isUndefined() && fit->GetPaddingParameter())
        fit->GetPaddingParameter()->SetValue(float(ReadNumber(padding)));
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
        return float(value.isUndefined() ? absent : ReadNumber(value));
    };
    const float startFrame = frame("start_frame", 0.0);
    const float endFrame = frame("end_frame", 240.0);

    // Added through the list's undo command, so one undo removes the animation with its settings.
    McpEditStep step(*scene->GetUndoStack(), QStringLiteral("Create animation"));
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
    const QJsonObject answer{{QLatin1String("id"), animation->GetId()}};
    return MakeTextContent(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
}
