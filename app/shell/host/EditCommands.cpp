// The edit commands: clipboard, delete, visibility, grouping, meshes, the floor, undo, keyframes and transparency.
#include "EditCommands.h"

#include "IGeometry.h"
#include "INode.h"
#include "IOrderTriangles.h"
#include "IScene.h"
#include "Loggers.h"
#include "SelectedNodes.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QUndoStack>

#include <utility>

namespace {

// Runs the user's edit commands on whichever scene is current when the command is called. No scene
// is kept here: the callbacks given to the constructor are asked again on each call, and a null
// answer makes a command do nothing. The commands on nodes and geometries take the scene's
// selection, stop when it is empty and leave the change itself to the scene. Copy and Paste
// exchange nodes as one byte array under a clipboard format of their own, while Undo and Redo
// drive the scene's undo stack.
const QString CopiedNodesFormat = QStringLiteral("com.mivo3/copied-nodes");
// Clipboard data may come from any process; beyond this no scene holds what it claims to.
constexpr qint64 MaxPastedBytes = qint64(1) << 30;

const QMimeData* ClipboardData()
{
    return QApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

} // namespace

// Both callbacks are called without a check, so neither may be empty, though each may return null.
EditCommands::EditCommands(std::function<IScene*()> currentScene, std::function<IScene*()> toolScene)
    : m_currentScene(std::move(currentScene)), m_toolScene(std::move(toolScene))
{
}

bool EditCommands::HasCopiedNodes() const
{
    const QMimeData* clipboard = m_currentScene() ? ClipboardData() : nullptr;
    return clipboard && clipboard->hasFormat(CopiedNodesFormat);
}

void EditCommands::Copy()
{
    IScene* scene = m_currentScene();
    if (!scene)
        return;
    const std::vector<INode*> nodes = scene->GetSelectedNodes();
    // Copying with nothing selected leaves the clipboard's earlier content in place.
    if (nodes.empty())
        return;
    auto* copied = new QMimeData;
    copied->setData(CopiedNodesFormat, scene->CopyNodes(nodes));
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(copied, QClipboard::Clipboard);
}

void EditCommands::Paste()
{
    IScene* scene = m_currentScene();
    const QMimeData* clipboard = scene ? ClipboardData() : nullptr;
    if (!clipboard || !clipboard->hasFormat(CopiedNodesFormat))
        return;
    const QByteArray bytes = clipboard->data(CopiedNodesFormat);
    // Exactly 1073741824 bytes still pass; one byte more is refused with just a log entry.
    if (bytes.size() > MaxPastedBytes) {
        LogWarning() << QStringLiteral("Clipboard data too large to paste: %1 bytes").arg(bytes.size());
        return;
    }
    const std::vector<INode*> nodes = scene->GetSelectedNodes();
    // A single selected node receives the paste; with none or several selected the root node does.
    INode* target = nodes.size() == 1 ? nodes.front() : scene->GetRootNode();
    if (target)
        target->PasteNodes(bytes);
}

void EditCommands::Delete()
{
    IScene* scene = m_currentScene();
    if (!scene || scene->GetSelection().empty())
        return;
    // A copy, so the set handed over stays intact even if deleting changes the scene's selection.
    const std::set<ISceneElement*> selection = scene->GetSelection();
    scene->DeleteElements(selection);
}

void EditCommands::ShowHide()
{
    IScene* scene = m_currentScene();
    if (!scene)
        return;
    const std::vector<INode*> nodes = scene->GetSelectedNodes();
    if (nodes.empty())
        return;
    // One visible node is enough to hide them all; only when every one is hidden are they shown.
    scene->SetNodesVisibility(nodes, !AnySelectedNodeVisible());
}

void EditCommands::ExtractMeshes()
{
    IScene* scene = m_currentScene();
    if (!scene)
        return;
    const std::vector<IGeometry*> geometries = scene->GetSelectedGeometries();
    if (!geometries.empty())
        scene->ExtractMeshes(geometries, false, scene->GetRootNode());
}

void EditCommands::CombineMeshes()
{
    IScene* scene = m_currentScene();
    if (!scene)
        return;
    const std::vector<IGeometry*> geometries = scene->GetSelectedGeometries();
    if (geometries.empty())
        return;
    // Without a merged geometry the selection is not set here.
    if (IGeometry* merged = scene->MergeMeshes(geometries))
        scene->SetSelection({merged}, 0);
}

void EditCommands::PutOnTheFloor()
{
    const std::vector<INode*> nodes = CommonSelectedNodes();
    // A non-empty list implies there was a scene, so the second lookup relies on the callback
    // still returning one.
    if (!nodes.empty())
        m_currentScene()->PutOnFloor(nodes);
}

void EditCommands::GroupSelected()
{
    const std::vector<INode*> nodes = CommonSelectedNodes();
    if (!nodes.empty())
        m_currentScene()->MoveNodes(nodes, nullptr, size_t(-1), QStringLiteral("Group"));
}

void EditCommands::FixTransparency()
{
    IScene* scene = m_toolScene();
    const std::vector<IGeometry*> geometries = scene ? scene->GetSelectedGeometries() : std::vector<IGeometry*>();
    // Without a geometry the step would change nothing.
    if (geometries.empty())
        return;
    // The tool is freed when this block ends, after Accept.
    if (std::unique_ptr<IOrderTriangles> tool = scene->CreateOrderTriangles(geometries))
        tool->Accept();
}

QUndoStack* EditCommands::CurrentUndoStack() const
{
    IScene* scene = m_currentScene();
    return scene ? scene->GetUndoStack() : nullptr;
}

void EditCommands::Undo()
{
    QUndoStack* stack = CurrentUndoStack();
    if (!stack)
        return;
    // The stack's index is that of the next command to redo, so the one to undo lies just before
    // it: at index 3, command 2 is logged and undone. At index 0 this gives -1, whose text is
    // empty, and undo() does nothing.
    const int index = stack->index() - 1;
    LogInformation() << "Undo" << QString::number(index) << stack->text(index);
    stack->undo();
}

void EditCommands::Redo()
{
    QUndoStack* stack = CurrentUndoStack();
    if (!stack)
        return;
    // Read before redo() moves it. With nothing left to redo it equals the command count, so the
    // logged text is empty.
    const int index = stack->index();
    LogInformation() << "Redo" << QString::number(index) << stack->text(index);
    stack->redo();
}

// Takes a pointer to an IScene method too: std::function calls it on the scene passed, which is
// why null must be kept out here.
void EditCommands::OnCurrentScene(const std::function<void(IScene*)>& command) const
{
    if (IScene* scene = m_currentScene())
        command(scene);
}

void EditCommands::SetAnimationKeyframe()
{
    OnCurrentScene(&IScene::SetAnimationKeyframe);
}

void EditCommands::DeleteAnimationKeyframe()
{
    OnCurrentScene(&IScene::DeleteAnimationKeyframe);
}

void EditCommands::CopyAnimationKeyframe()
{
    OnCurrentScene(&IScene::CopyAnimationKeyframe);
}

void EditCommands::PasteAnimationKeyframe()
{
    OnCurrentScene(&IScene::PasteAnimationKeyframe);
}

bool EditCommands::CanPasteAnimationKeyframe() const
{
    IScene* scene = m_currentScene();
    return scene && scene->CanPasteAnimationKeyframe();
}

bool EditCommands::AnySelectedNodeVisible() const
{
    IScene* scene = m_currentScene();
    // The leading :: picks the free function; without it the name would find this method, which
    // takes no argument.
    return scene && ::AnySelectedNodeVisible(*scene);
}

// Gives an empty list both without a scene and without matching nodes, so callers need one test.
std::vector<INode*> EditCommands::CommonSelectedNodes() const
{
    IScene* scene = m_currentScene();
    return scene ? ::CommonSelectedNodes(*scene) : std::vector<INode*>();
}
