// The edit commands: clipboard, delete, visibility, grouping, meshes, the floor, undo and keyframes.
#include "MainWidget.h"

#include "IGeometry.h"
#include "INode.h"
#include "IOrderTriangles.h"
#include "Loggers.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QUndoStack>

namespace {

const QString CopiedNodesFormat = QStringLiteral("com.mivo3/copied-nodes");
// Clipboard data may come from any process; beyond this no scene holds what it claims to.
constexpr qint64 MaxPastedBytes = qint64(1) << 30;

const QMimeData* ClipboardData()
{
    return QApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

} // namespace

void MainWidget::onClipboardChanged()
{
    const QMimeData* clipboard = GetCurrentScene() ? ClipboardData() : nullptr;
    m_bHasCopiedNodes = clipboard && clipboard->hasFormat(CopiedNodesFormat);
    if (m_pPasteAction)
        m_pPasteAction->setEnabled(m_bHasCopiedNodes);
    emit clipboardChanged();
}

void MainWidget::CopySelectedNodes()
{
    if (!GetCurrentScene())
        return;
    const std::vector<INode*> nodes = GetCurrentScene()->GetSelectedNodes();
    if (nodes.empty())
        return;
    auto* copied = new QMimeData;
    copied->setData(CopiedNodesFormat, GetCurrentScene()->CopyNodes(nodes));
    QApplication::clipboard()->setMimeData(copied, QClipboard::Clipboard);
}

void MainWidget::editCopy()
{
    Guarded([this] { CopySelectedNodes(); });
}

void MainWidget::editCut()
{
    // What could not be copied stays in the document.
    if (Guarded([this] { CopySelectedNodes(); }))
        editDelete();
}

void MainWidget::editPaste()
{
    Guarded([this] {
        const QMimeData* clipboard = GetCurrentScene() ? ClipboardData() : nullptr;
        if (!clipboard || !clipboard->hasFormat(CopiedNodesFormat))
            return;
        const QByteArray bytes = clipboard->data(CopiedNodesFormat);
        if (bytes.size() > MaxPastedBytes) {
            LogWarning() << QStringLiteral("Clipboard data too large to paste: %1 bytes").arg(bytes.size());
            return;
        }
        const std::vector<INode*> nodes = GetCurrentScene()->GetSelectedNodes();
        INode* target = nodes.size() == 1 ? nodes.front() : GetCurrentScene()->GetRootNode();
        if (target)
            target->PasteNodes(bytes);
    });
}

void MainWidget::editDelete()
{
    Guarded([this] {
        if (!GetCurrentScene() || GetCurrentScene()->GetSelection().empty())
            return;
        const std::set<ISceneElement*> selection = GetCurrentScene()->GetSelection();
        GetCurrentScene()->DeleteElements(selection);
    });
}

void MainWidget::editShowHide()
{
    Guarded([this] {
        if (!GetCurrentScene())
            return;
        const std::vector<INode*> nodes = GetCurrentScene()->GetSelectedNodes();
        if (nodes.empty())
            return;
        // One visible node is enough to hide them all; only when every one is hidden are they shown.
        GetCurrentScene()->SetNodesVisibility(nodes, !AnySelectedNodeVisible());
    });
}

void MainWidget::extractMeshes()
{
    Guarded([this] {
        if (!GetCurrentScene())
            return;
        const std::vector<IGeometry*> geometries = GetCurrentScene()->GetSelectedGeometries();
        if (!geometries.empty())
            GetCurrentScene()->ExtractMeshes(geometries, false, GetCurrentScene()->GetRootNode());
    });
}

void MainWidget::combineMeshes()
{
    Guarded([this] {
        if (!GetCurrentScene())
            return;
        const std::vector<IGeometry*> geometries = GetCurrentScene()->GetSelectedGeometries();
        if (geometries.empty())
            return;
        if (IGeometry* merged = GetCurrentScene()->MergeMeshes(geometries))
            GetCurrentScene()->SetSelection({merged}, 0);
    });
}

void MainWidget::putOnTheFloor()
{
    Guarded([this] {
        const std::vector<INode*> nodes = CommonSelectedNodes();
        if (!nodes.empty())
            GetCurrentScene()->PutOnFloor(nodes);
    });
}

void MainWidget::groupSelected()
{
    Guarded([this] {
        const std::vector<INode*> nodes = CommonSelectedNodes();
        if (!nodes.empty())
            GetCurrentScene()->MoveNodes(nodes, nullptr, size_t(-1), QStringLiteral("Group"));
    });
}

void MainWidget::undo()
{
    Guarded([this] {
        QUndoStack* stack = GetCurrentScene() ? GetCurrentScene()->GetUndoStack() : nullptr;
        if (!stack)
            return;
        const int index = stack->index() - 1;
        LogInformation() << "Undo" << QString::number(index) << stack->text(index);
        stack->undo();
    });
}

void MainWidget::redo()
{
    Guarded([this] {
        QUndoStack* stack = GetCurrentScene() ? GetCurrentScene()->GetUndoStack() : nullptr;
        if (!stack)
            return;
        const int index = stack->index();
        LogInformation() << "Redo" << QString::number(index) << stack->text(index);
        stack->redo();
    });
}

void MainWidget::OnCurrentScene(const std::function<void(IScene*)>& command)
{
    Guarded([&] {
        if (GetCurrentScene())
            command(GetCurrentScene());
    });
}

void MainWidget::setAnimationKeyframe()
{
    OnCurrentScene(&IScene::SetAnimationKeyframe);
}

void MainWidget::deleteAnimationKeyframe()
{
    OnCurrentScene(&IScene::DeleteAnimationKeyframe);
}

void MainWidget::copyAnimationKeyframe()
{
    OnCurrentScene(&IScene::CopyAnimationKeyframe);
}

void MainWidget::pasteAnimationKeyframe()
{
    OnCurrentScene(&IScene::PasteAnimationKeyframe);
}

bool MainWidget::canPasteAnimationKeyframe()
{
    bool result = false;
    Guarded([&] { result = GetCurrentScene() && GetCurrentScene()->CanPasteAnimationKeyframe(); });
    return result;
}

void MainWidget::fixTransparency()
{
    Guarded([this] {
        IScene* scene = m_toolRuns.GetScene();
        const std::vector<IGeometry*> geometries = scene ? scene->GetSelectedGeometries() : std::vector<IGeometry*>();
        // Without a geometry the step would change nothing.
        if (geometries.empty())
            return;
        if (std::unique_ptr<IOrderTriangles> tool = scene->CreateOrderTriangles(geometries))
            tool->Accept();
    });
}
