// What the selection and the undo stack of the current document allow.
#include "MainWidget.h"

#include "CalloutStyleInfo.h"
#include "ContextPublication.h"
#include "DocumentTab.h"
#include "IBooleanParameter.h"
#include "ICalloutNode.h"
#include "ICalloutStyleManager.h"
#include "IEnumParameter.h"
#include "IGeometry.h"
#include "INode.h"
#include "MaterialInfo.h"
#include "NodeInfo.h"

#include <QAction>
#include <QQmlContext>
#include <QTimer>
#include <QUndoStack>

namespace {

bool IsCommonNode(INode* node)
{
    const eSceneElementType type = node->GetType();
    return type == SceneElementNode || type == SceneElementMeshNode;
}

bool IsVisible(INode* node)
{
    IBooleanParameter* visibility = node->GetVisibilityParameter();
    return visibility && visibility->GetValue();
}

} // namespace

std::vector<INode*> MainWidget::CommonSelectedNodes() const
{
    std::vector<INode*> common;
    if (!m_pCurrentScene)
        return common;
    for (INode* node : m_pCurrentScene->GetSelectedNodes()) {
        if (IsCommonNode(node))
            common.push_back(node);
    }
    return common;
}

void MainWidget::SetFlag(bool& flag, bool value, void (MainWidget::*notify)())
{
    if (flag == value)
        return;
    flag = value;
    emit(this->*notify)();
}

void MainWidget::setHasSelection(bool value)
{
    SetFlag(m_bHasSelection, value, &MainWidget::selectionChanged);
}

void MainWidget::setHasNodeSelection(bool value)
{
    SetFlag(m_bHasNodeSelection, value, &MainWidget::selectionChanged);
}

void MainWidget::setHasGeomSelection(bool value)
{
    SetFlag(m_bHasGeomSelection, value, &MainWidget::selectionChanged);
}

void MainWidget::setHasCommonNodeSelection(bool value)
{
    SetFlag(m_bHasCommonNodeSelection, value, &MainWidget::selectionChanged);
}

void MainWidget::setHasCopiedNodes(bool value)
{
    SetFlag(m_bHasCopiedNodes, value, &MainWidget::clipboardChanged);
}

void MainWidget::setCanCombineMeshes(bool value)
{
    SetFlag(m_bCanCombineMeshes, value, &MainWidget::selectionChanged);
}

void MainWidget::setCanGroupSelected(bool value)
{
    SetFlag(m_bCanGroupSelected, value, &MainWidget::selectionChanged);
}

void MainWidget::setCanOpenMetadataEditor(bool value)
{
    SetFlag(m_bCanOpenMetadataEditor, value, &MainWidget::selectionChanged);
}

void MainWidget::onSelectionChanged()
{
    // A document still loading belongs to its worker: nothing of it is read until its presenters exist.
    IScene* scene = m_pCurrentTab && m_pCurrentTab->HasPresenters() ? m_pCurrentScene : nullptr;
    size_t selectionSize = 0;
    std::vector<INode*> nodes;
    std::vector<IGeometry*> geometries;
    size_t commonCount = 0;
    if (scene) {
        selectionSize = scene->GetSelection().size();
        nodes = scene->GetSelectedNodes();
        geometries = scene->GetSelectedGeometries();
        for (INode* node : nodes)
            commonCount += IsCommonNode(node) ? 1 : 0;
    }
    m_bHasSelection = selectionSize > 0;
    m_bHasNodeSelection = !nodes.empty();
    m_bHasGeomSelection = !geometries.empty();
    m_bHasCommonNodeSelection = commonCount > 0;
    m_bCanCombineMeshes = geometries.size() >= 2;
    m_bCanGroupSelected = commonCount >= 2;
    m_bCanOpenMetadataEditor = nodes.size() == 1;

    for (QAction* action : {m_pCutAction, m_pCopyAction, m_pDeleteAction, m_pShowHideAction}) {
        if (action)
            action->setEnabled(m_bHasSelection);
    }
    for (QAction* action : {m_pExtractAction, m_pUVMappingAction, m_pEditNormalsAction, m_pFixTransparencyAction,
                            m_pOptimizeGeometryAction}) {
        if (action)
            action->setEnabled(m_bHasGeomSelection);
    }
    if (m_pCombineAction)
        m_pCombineAction->setEnabled(m_bCanCombineMeshes);
    if (m_pGroupAction)
        m_pGroupAction->setEnabled(m_bCanGroupSelected);
    for (QAction* action : {m_pPutOnTheFloorAction, m_pEditPivotAction}) {
        if (action)
            action->setEnabled(m_bHasCommonNodeSelection);
    }
    UpdateShowHideText();

    if (scene) {
        INode* panelNode = nullptr;
        if (nodes.size() == 1) {
            panelNode = nodes.front();
        } else if (nodes.empty() && !geometries.empty()) {
            panelNode = geometries.front()->GetParent(SceneElementAll);
            for (IGeometry* geometry : geometries) {
                if (geometry->GetParent(SceneElementAll) != panelNode) {
                    panelNode = nullptr;
                    break;
                }
            }
        }
        m_pCurrentTab->SetNodePresenter(panelNode ? NodeInfo::Create(panelNode) : nullptr);

        IMaterial* material = geometries.empty() ? nullptr : geometries.front()->GetMaterial();
        for (IGeometry* geometry : geometries) {
            if (geometry->GetMaterial() != material) {
                material = nullptr;
                break;
            }
        }
        if (MaterialInfo* presenter = m_pCurrentTab->GetMaterialPresenter())
            presenter->SetCurrentMaterial(material);
        updateCurrentCalloutStyle();
    } else if (m_pCurrentTab) {
        m_pCurrentTab->SetNodePresenter(nullptr);
    }
    PublishNodeModel();
    emit gizmoChanged();
    emit selectionChanged();
}

void MainWidget::PublishNodeModel()
{
    NodeInfo* node = m_pCurrentTab ? m_pCurrentTab->GetNodePresenter() : nullptr;
    rootContext()->setContextProperty(QStringLiteral("nodeModel"), node ? QVariant::fromValue(node->GetParameterMap())
                                                                        : ContextPublication::NullObject());
}

void MainWidget::UpdateShowHideText()
{
    m_bShowHideTextPending = false;
    if (!m_pShowHideAction)
        return;
    bool allHidden = m_pShowHideAction->isEnabled() && m_pCurrentScene;
    if (allHidden) {
        for (INode* node : m_pCurrentScene->GetSelectedNodes()) {
            if (IsVisible(node)) {
                allHidden = false;
                break;
            }
        }
    }
    m_pShowHideAction->setText(allHidden ? QStringLiteral("Show Selection") : QStringLiteral("Hide Selection"));
}

void MainWidget::ScheduleShowHideText()
{
    // Hiding many nodes sends one change per node: the text is worked out once per turn of the event loop.
    if (m_bShowHideTextPending)
        return;
    m_bShowHideTextPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_bShowHideTextPending)
            UpdateShowHideText();
    });
}

void MainWidget::onNodeChanged(const INode*, eNodeChanged what)
{
    if (m_pCurrentScene && what == NodeChangedVisibility)
        ScheduleShowHideText();
}

void MainWidget::updateCurrentCalloutStyle()
{
    if (!m_pCurrentScene || !m_pCurrentTab)
        return;
    ICalloutStyleManager* styles = m_pCurrentScene->GetCalloutStyleManager();
    CalloutStyleInfo* presenter = m_pCurrentTab->GetCalloutStylePresenter();
    if (!styles || !presenter)
        return;
    ICalloutStyle* found = nullptr;
    for (INode* node : m_pCurrentScene->GetSelectedNodes()) {
        if (node->GetType() != SceneElementCalloutNode)
            continue;
        auto* callout = static_cast<ICalloutNode*>(node->qt_metacast("com.mivo3.ICalloutNode"));
        if (!callout)
            continue;
        const int value = callout->GetStyleParameter()->GetValue();
        ICalloutStyle* style = value > 0 ? styles->GetStyle(value - 1) : nullptr;
        if (!style)
            continue;
        if (found && style != found)
            return;
        found = style;
    }
    if (!found && styles->GetStyleCount() >= 1)
        found = styles->GetStyle(0);
    presenter->SetCurrentStyle(found);
}

bool MainWidget::getUndoEnabled() const
{
    QUndoStack* stack = m_pCurrentScene ? m_pCurrentScene->GetUndoStack() : nullptr;
    return stack && stack->canUndo();
}

bool MainWidget::getRedoEnabled() const
{
    QUndoStack* stack = m_pCurrentScene ? m_pCurrentScene->GetUndoStack() : nullptr;
    return stack && stack->canRedo();
}

void MainWidget::onUndoChanged()
{
    QUndoStack* stack = m_pCurrentScene ? m_pCurrentScene->GetUndoStack() : nullptr;
    if (m_pUndoAction)
        m_pUndoAction->setEnabled(stack && stack->canUndo());
    if (m_pRedoAction)
        m_pRedoAction->setEnabled(stack && stack->canRedo());
    const bool modified = stack && !stack->isClean();
    if (m_pMainWindow && m_pMainWindow->isWindowModified() != modified)
        m_pMainWindow->setWindowModified(modified);
    emit undoChanged();
}
