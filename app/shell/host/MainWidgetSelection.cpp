// What the selection and the undo stack of the current document allow.
#include "MainWidget.h"

#include "CalloutStyleInfo.h"
#include "ContextPublication.h"
#include "DocumentTab.h"
#include "ICalloutNode.h"
#include "ICalloutStyleManager.h"
#include "IEnumParameter.h"
#include "IGeometry.h"
#include "INode.h"
#include "MaterialInfo.h"
#include "NodeInfo.h"
#include "SelectedNodes.h"

#include <QQmlContext>
#include <QUndoStack>

namespace {

// The style of the selected callouts, walked in selection order: the one they name, none when they name none, and
// a conflict as soon as two differ.
struct sCalloutStyleChoice
{
    ICalloutStyle* style = nullptr;
    bool conflict = false;

    void Add(ISceneElement* element, ICalloutStyleManager* styles)
    {
        if (conflict || !styles || element->GetType() != SceneElementCalloutNode)
            return;
        auto* callout = static_cast<ICalloutNode*>(element->qt_metacast("com.mivo3.ICalloutNode"));
        if (!callout)
            return;
        const int value = callout->GetStyleParameter()->GetValue();
        ICalloutStyle* named = value > 0 ? styles->GetStyle(value - 1) : nullptr;
        if (!named)
            return;
        if (style && named != style)
            conflict = true;
        else
            style = named;
    }

    // A conflict changes nothing; no style named shows the first listed one.
    void Apply(ICalloutStyleManager* styles, CalloutStyleInfo* presenter) const
    {
        if (conflict || !styles || !presenter)
            return;
        presenter->SetCurrentStyle(!style && styles->GetStyleCount() >= 1 ? styles->GetStyle(0) : style);
    }
};

// What the selection refresh needs of the selection.
struct sSelectionSummary
{
    size_t elementCount = 0;
    size_t nodeCount = 0;
    size_t commonNodeCount = 0;
    size_t geometryCount = 0;
    ISceneElement* firstNode = nullptr;
    bool anyNodeVisible = false;
    // Shared by every counted geometry; null when they differ.
    INode* geometryParent = nullptr;
    IMaterial* geometryMaterial = nullptr;
    sCalloutStyleChoice calloutStyle;
};

// A geometry counts when its parent is a mesh or decal node, as IScene::GetSelectedGeometries has it.
void AddGeometry(sSelectionSummary& summary, ISceneElement* element)
{
    INode* parent = element->GetParent(SceneElementAll);
    const eSceneElementType parentType = parent ? parent->GetType() : SceneElementAll;
    auto* geometry = qobject_cast<IGeometry*>(element);
    if (!geometry || (parentType != SceneElementMeshNode && parentType != SceneElementDecalNode))
        return;
    IMaterial* material = geometry->GetMaterial();
    if (summary.geometryCount++ == 0) {
        summary.geometryParent = parent;
        summary.geometryMaterial = material;
        return;
    }
    if (parent != summary.geometryParent)
        summary.geometryParent = nullptr;
    if (material != summary.geometryMaterial)
        summary.geometryMaterial = nullptr;
}

// One pass over the selection; empty without a scene. Nodes and geometries are told apart as
// IScene::GetSelectedNodes and GetSelectedGeometries do, but without their lists: they cast every element through
// its interface id, which on a large selection cost several times the rest of the refresh.
sSelectionSummary SummariseSelection(IScene* scene)
{
    sSelectionSummary summary;
    if (!scene)
        return summary;
    ICalloutStyleManager* styles = scene->GetCalloutStyleManager();
    const std::set<ISceneElement*>& selection = scene->GetSelection();
    summary.elementCount = selection.size();
    for (ISceneElement* element : selection) {
        const eSceneElementType type = element->GetType();
        if (type == SceneElementGeometry) {
            AddGeometry(summary, element);
            continue;
        }
        if (++summary.nodeCount == 1)
            summary.firstNode = element;
        if (IsCommonNodeType(type))
            ++summary.commonNodeCount;
        // One visible node decides: the rest are not looked at.
        if (!summary.anyNodeVisible)
            summary.anyNodeVisible = IsVisibleNode(element);
        summary.calloutStyle.Add(element, styles);
    }
    return summary;
}

} // namespace

void MainWidget::SetFlag(bool& flag, bool value, void (MainWidget::*notify)())
{
    if (flag == value)
        return;
    flag = value;
    emit(this->*notify)();
}

void MainWidget::setHasSelection(bool value)
{
    SetFlag(m_selection.hasSelection, value, &MainWidget::selectionChanged);
}

void MainWidget::setHasNodeSelection(bool value)
{
    SetFlag(m_selection.hasNodeSelection, value, &MainWidget::selectionChanged);
}

void MainWidget::setHasGeomSelection(bool value)
{
    SetFlag(m_selection.hasGeomSelection, value, &MainWidget::selectionChanged);
}

void MainWidget::setHasCommonNodeSelection(bool value)
{
    SetFlag(m_selection.hasCommonNodeSelection, value, &MainWidget::selectionChanged);
}

void MainWidget::setHasCopiedNodes(bool value)
{
    SetFlag(m_bHasCopiedNodes, value, &MainWidget::clipboardChanged);
}

void MainWidget::setCanCombineMeshes(bool value)
{
    SetFlag(m_selection.canCombineMeshes, value, &MainWidget::selectionChanged);
}

void MainWidget::setCanGroupSelected(bool value)
{
    SetFlag(m_selection.canGroupSelected, value, &MainWidget::selectionChanged);
}

void MainWidget::setCanOpenMetadataEditor(bool value)
{
    SetFlag(m_selection.canOpenMetadataEditor, value, &MainWidget::selectionChanged);
}

void MainWidget::onSelectionChanged()
{
    // A document still loading belongs to its worker: nothing of it is read until its presenters exist.
    IScene* scene = GetCurrentTab() && GetCurrentTab()->HasPresenters() ? GetCurrentScene() : nullptr;
    const sSelectionSummary selection = SummariseSelection(scene);
    m_selection.hasSelection = selection.elementCount > 0;
    m_selection.hasNodeSelection = selection.nodeCount > 0;
    m_selection.hasGeomSelection = selection.geometryCount > 0;
    m_selection.hasCommonNodeSelection = selection.commonNodeCount > 0;
    m_selection.canCombineMeshes = selection.geometryCount >= 2;
    m_selection.canGroupSelected = selection.commonNodeCount >= 2;
    m_selection.canOpenMetadataEditor = selection.nodeCount == 1;

    m_menus.OnSelectionChanged(m_selection, selection.anyNodeVisible);

    if (scene) {
        INode* panelNode = nullptr;
        if (selection.nodeCount == 1)
            panelNode = qobject_cast<INode*>(selection.firstNode);
        else if (selection.nodeCount == 0)
            panelNode = selection.geometryParent;
        GetCurrentTab()->SetNodePresenter(panelNode ? NodeInfo::Create(panelNode) : nullptr);
        if (MaterialInfo* presenter = GetCurrentTab()->GetMaterialPresenter())
            presenter->SetCurrentMaterial(selection.geometryMaterial);
        selection.calloutStyle.Apply(scene->GetCalloutStyleManager(), GetCurrentTab()->GetCalloutStylePresenter());
    } else if (GetCurrentTab()) {
        GetCurrentTab()->SetNodePresenter(nullptr);
    }
    PublishNodeModel();
    emit gizmoChanged();
    emit selectionChanged();
}

void MainWidget::PublishNodeModel()
{
    NodeInfo* node = GetCurrentTab() ? GetCurrentTab()->GetNodePresenter() : nullptr;
    rootContext()->setContextProperty(QStringLiteral("nodeModel"), node ? QVariant::fromValue(node->GetParameterMap())
                                                                        : ContextPublication::NullObject());
}

void MainWidget::onNodeChanged(const INode*, eNodeChanged what)
{
    if (GetCurrentScene() && what == NodeChangedVisibility)
        m_menus.OnVisibilityChanged();
}

void MainWidget::updateCurrentCalloutStyle()
{
    if (!GetCurrentScene() || !GetCurrentTab())
        return;
    ICalloutStyleManager* styles = GetCurrentScene()->GetCalloutStyleManager();
    sCalloutStyleChoice choice;
    for (ISceneElement* element : GetCurrentScene()->GetSelection())
        choice.Add(element, styles);
    choice.Apply(styles, GetCurrentTab()->GetCalloutStylePresenter());
}

bool MainWidget::getUndoEnabled() const
{
    QUndoStack* stack = GetCurrentScene() ? GetCurrentScene()->GetUndoStack() : nullptr;
    return stack && stack->canUndo();
}

bool MainWidget::getRedoEnabled() const
{
    QUndoStack* stack = GetCurrentScene() ? GetCurrentScene()->GetUndoStack() : nullptr;
    return stack && stack->canRedo();
}

void MainWidget::onUndoChanged()
{
    QUndoStack* stack = GetCurrentScene() ? GetCurrentScene()->GetUndoStack() : nullptr;
    m_menus.OnUndoChanged(stack && stack->canUndo(), stack && stack->canRedo());
    const bool modified = stack && !stack->isClean();
    if (m_pMainWindow && m_pMainWindow->isWindowModified() != modified)
        m_pMainWindow->setWindowModified(modified);
    emit undoChanged();
}
