/*
 * Turns the tree panel's calls into changes of the scene and its row model. Rows coming from QML
 * count filtered rows, so GetElementAt maps them to the unfiltered model before an element is
 * used; the row numbers inside drag data are unfiltered already. A drag starts with
 * createDragMimeData, is tested by canDropMimeData and ends in dropMimeData, which tries dragged
 * rows first and a material URL second. Test and drop share GetDropTarget, so both find the same
 * place. Selection goes to the scene and not straight to the rows, which follow the scene's own
 * signal.
 */
#include "SceneTree.h"

#include "DroppedMaterial.h"
#include "NodeFilterProxyModel.h"
#include "NodeItem.h"
#include "PresenterGuard.h"
#include "SceneTreeModel.h"
#include "UndoStep.h"

#include "CatchExceptions.h"
#include "IGeometry.h"
#include "IMaterialManager.h"
#include "INode.h"
#include "IScene.h"
#include "ISceneElement.h"
#include "Loggers.h"
#include "SceneTypes.h"

#include <QDir>
#include <QUndoStack>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// The same key is written by createDragMimeData and read by the test and the drop, so all three
// must use this constant.
const QString DraggedRowsFormat = QStringLiteral("mivo/dragged-rows");
const QString MaterialFileSuffix = QStringLiteral(".mivoMaterial");

// The node kinds a drag carries.
bool IsDraggable(ISceneElement* element)
{
    const eSceneElementType type = element->GetType();
    return type == SceneElementNode || type == SceneElementMeshNode || type == SceneElementImageNode;
}

// The node kinds that take dropped nodes as children.
bool TakesChildren(ISceneElement* element)
{
    const eSceneElementType type = element->GetType();
    return type == SceneElementNode || type == SceneElementMeshNode;
}

// A material link, a material file or a measured table, by the URL's text alone.
bool NamesMaterial(IMaterialManager& manager, const QString& url)
{
    return url.startsWith(MaterialLinkPrefix) || url.endsWith(MaterialFileSuffix) ||
           manager.IsMeasuredMaterialFile(DroppedFileName(url));
}

} // namespace

SceneTree::SceneTree(IScene* scene) : m_pScene(scene), m_pModel(std::make_unique<SceneTreeModel>(scene))
{
    // The proxy takes the model in its constructor, so it is made in the body, when the model
    // exists.
    m_pProxy = new NodeFilterProxyModel(this, m_pModel.get());
}

SceneTree::~SceneTree()
{
    // Left to QObject's destructor, the child proxy would go only after this class's members, and
    // so after its source model. Deleting it here also takes it off the parent's child list, so it
    // is not deleted twice.
    delete m_pProxy;
    m_pModel.reset();
}

void SceneTree::SetContext(QQmlContext* context, QObject*)
{
    // The order must match the names in m_publication: the presenter first, the filtered rows
    // second.
    m_publication.SetContext(context, {QVariant::fromValue<QObject*>(this), QVariant::fromValue<QObject*>(m_pProxy)});
}

void SceneTree::setFilter(const QString& string)
{
    RunGuarded([&] { m_pProxy->SetFilter(string); });
}

QVariantMap SceneTree::createDragMimeData(int)
{
    QStringList rows;
    QStringList names;
    RunGuarded([&] {
        if (!m_pScene)
            return;
        for (INode* node : m_pScene->GetSelectedNodes()) {
            // This is a row of the unfiltered model, so the number stays right for DropRows
            // whatever the filter hides.
            const int row = m_pModel->GetRow(node);
            if (row < 0 || !IsDraggable(node))
                continue;
            rows.append(QString::number(row));
            names.append(node->GetName());
        }
    });
    // Nodes on rows 3 and 5 named Box and Lamp give "3,5" and "Box; Lamp". Both texts are built in
    // one loop and keep the same order.
    return {{QStringLiteral("text/plain"), names.join(QStringLiteral("; "))},
            {DraggedRowsFormat, rows.join(QLatin1Char(','))}};
}

bool SceneTree::canDropMimeData(const QVariantMap& mime, const QUrl& url, int row, int delta)
{
    bool accepted = false;
    RunGuarded([&] {
        if (!m_pScene)
            return;
        // Dragged rows decide alone here: when they are present, the URL is not looked at.
        if (!mime.value(DraggedRowsFormat).toString().isEmpty()) {
            const sDropTarget target = GetDropTarget(row, delta);
            LogInformation() << QStringLiteral("Scene tree drop target: %1 at %2")
                                    .arg(target.parent ? target.parent->GetName() : QStringLiteral("none"))
                                    .arg(target.index);
            // A selected node is refused as the new parent because the drag is made from the
            // selection, so it may be one of the nodes being moved. DropRows repeats this test.
            accepted = target.parent && !m_pScene->IsSelected(target.parent);
            return;
        }
        if (url.isEmpty() || !NamesMaterial(*m_pScene->GetMaterialManager(), url.toString()))
            return;
        ISceneElement* element = GetElementAt(row);
        // Only geometry rows take a material, and delta plays no part: above, onto and below the
        // row count the same.
        accepted = element && element->GetType() == SceneElementGeometry;
        if (accepted)
            LogInformation() << QStringLiteral("Scene tree drop target: material at row %1").arg(row);
    });
    return accepted;
}

bool SceneTree::dropMimeData(const QVariantMap& mime, const QUrl& url, int row, int delta)
{
    bool dropped = false;
    RunGuarded([&] {
        const QStringList uris =
            mime.value(QStringLiteral("text/uri-list")).toString().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        LogInformation()
            << QStringLiteral("Scene tree drop: %1 url %2").arg(uris.join(QStringLiteral(", ")), url.toString());
        if (!m_pScene)
            return;
        const QString rows = mime.value(DraggedRowsFormat).toString();
        // When the rows cannot be dropped, control goes on to the URL, so a drag that carries both
        // can still apply a material.
        if (!rows.isEmpty() && DropRows(rows, row, delta)) {
            dropped = true;
            return;
        }
        if (!url.isEmpty())
            dropped = DropMaterial(url, row);
    });
    return dropped;
}

void SceneTree::select(int row, int modifiers)
{
    RunGuarded([&] {
        if (!m_pScene)
            return;
        ISceneElement* element = GetElementAt(row);
        std::set<ISceneElement*> selection;
        // Ctrl is tested before Shift, so with both held the row is toggled.
        if (element && (modifiers & Qt::ControlModifier)) {
            selection = m_pScene->GetSelection();
            // erase returns 0 when the element was not selected, and only then is it inserted.
            if (!selection.erase(element))
                selection.insert(element);
        } else if (element && (modifiers & Qt::ShiftModifier)) {
            selection = m_pScene->GetSelection();
            const int anchorSourceRow = m_pModel->GetRow(m_pAnchor);
            // The anchor may be deleted, or hidden by the filter. Both cases end as -1, and the
            // click then adds just its own row.
            const int anchorRow =
                anchorSourceRow < 0 ? -1 : m_pProxy->mapFromSource(m_pModel->index(anchorSourceRow)).row();
            if (anchorRow >= 0 && anchorRow < m_pProxy->rowCount()) {
                // The range works in both directions: with the anchor on row 5, a Shift click on
                // row 2 adds rows 2 to 5 to what is selected already.
                for (int between = std::min(row, anchorRow); between <= std::max(row, anchorRow); ++between) {
                    if (ISceneElement* passed = GetElementAt(between))
                        selection.insert(passed);
                }
            } else {
                selection.insert(element);
            }
        } else if (element) {
            selection.insert(element);
        }
        // The anchor moves on each click, Shift clicks included, so the next range starts from
        // this row. Without an element it becomes null, and the empty set below clears the
        // selection.
        m_pAnchor = element;
        m_pScene->SetSelection(selection, SelectionReplace);
    });
}

void SceneTree::expandSelected(bool includeChildren)
{
    RunGuarded([&] { SetSelectedExpanded(true, includeChildren); });
}

void SceneTree::collapseSelected(bool includeChildren)
{
    RunGuarded([&] { SetSelectedExpanded(false, includeChildren); });
}

void SceneTree::SetSelectedExpanded(bool expanded, bool includeChildren)
{
    if (!m_pScene)
        return;
    for (INode* node : m_pScene->GetSelectedNodes())
        m_pModel->SetExpanded(node, expanded, includeChildren);
}

ISceneElement* SceneTree::GetElementAt(int proxyRow) const
{
    if (proxyRow < 0 || proxyRow >= m_pProxy->rowCount())
        return nullptr;
    // Two steps are needed: the proxy index becomes a source row, and the source row gives the
    // item. Using the proxy row on the model directly would hit another element whenever a filter
    // hides rows above it.
    const NodeItem* item = m_pModel->GetItem(m_pProxy->mapToSource(m_pProxy->index(proxyRow, 0)).row());
    return item ? item->GetElement() : nullptr;
}

SceneTree::sDropTarget SceneTree::GetDropTarget(int row, int delta) const
{
    // The space below the last row stands for the end of the root's child nodes. The root has no
    // row of its own, so this is handled before the element is looked up.
    if (row >= m_pProxy->rowCount()) {
        INode* root = m_pScene->GetRootNode();
        return {root, int(root->GetChildCount(SceneElementNode))};
    }
    ISceneElement* element = GetElementAt(row);
    if (!element)
        return {};
    // Beside the element among its parent's child nodes, offset places after it.
    const auto beside = [element](int offset) -> sDropTarget {
        INode* parent = element->GetParent(SceneElementAll);
        if (!parent || !TakesChildren(parent))
            return {};
        // The index counts child nodes only, not geometries, as MoveNodes is given a count of the
        // same kind. For the second child node of a parent, above gives index 1 and below gives 2.
        for (size_t i = 0; i < parent->GetChildCount(SceneElementNode); ++i) {
            if (parent->GetChild(i, SceneElementNode) == element)
                return {parent, int(i) + offset};
        }
        return {};
    };
    if (delta < 0)
        return beside(0);
    if (delta > 0) {
        // Below an expanded row lies its first child, so the drop goes inside at index 0; below a
        // collapsed one it goes beside the element.
        const NodeItem* item = m_pModel->GetItem(m_pModel->GetRow(element));
        if (!item || !item->IsExpanded())
            return beside(1);
        // The cast to INode holds because TakesChildren admits only node kinds.
        return TakesChildren(element) ? sDropTarget{static_cast<INode*>(element), 0} : sDropTarget{};
    }
    return TakesChildren(element) ? sDropTarget{static_cast<INode*>(element), -1} : sDropTarget{};
}

bool SceneTree::DropRows(const QString& rows, int row, int delta)
{
    // The rows may come from another program: only as many parts as there are rows are read, each one naming no
    // row of this tree is skipped, and a node named twice moves once.
    std::vector<INode*> nodes;
    std::set<ISceneElement*> taken;
    // This limit bounds the work on a long text: a drag can name no more distinct rows than the
    // model has.
    const int rowCount = m_pModel->rowCount();
    int partCount = 0;
    // With ten rows, "4,7,4" is cut at the commas into three parts; the second 4 is already in
    // taken, so nodes holds the elements of rows 4 and 7, in the order of the text.
    for (int start = 0; start < rows.size() && partCount < rowCount;) {
        int end = rows.indexOf(QLatin1Char(','), start);
        if (end < 0)
            end = rows.size();
        const QStringRef part = rows.midRef(start, end - start);
        start = end + 1;
        // Empty parts do not count towards the limit, yet start has moved on already, so the loop
        // still ends.
        if (part.isEmpty())
            continue;
        ++partCount;
        // A part that is no number reads as the first row.
        const NodeItem* item = m_pModel->GetItem(part.toInt());
        ISceneElement* element = item ? item->GetElement() : nullptr;
        if (element && IsDraggable(element) && taken.insert(element).second)
            nodes.push_back(static_cast<INode*>(element));
    }
    const sDropTarget target = GetDropTarget(row, delta);
    if (!target.parent || m_pScene->IsSelected(target.parent))
        return false;
    // A target index of -1 becomes the present number of child nodes, which is the place after the
    // last one.
    const size_t index = target.index < 0 ? target.parent->GetChildCount(SceneElementNode) : size_t(target.index);
    m_pScene->MoveNodes(nodes, target.parent, index, QString());
    return true;
}

bool SceneTree::DropMaterial(const QUrl& url, int row)
{
    ISceneElement* element = GetElementAt(row);
    if (!element || element->GetType() != SceneElementGeometry)
        return false;
    auto* geometry = static_cast<IGeometry*>(element);
    IMaterialManager& manager = *m_pScene->GetMaterialManager();
    const QString text = url.toString();
    // The drop is a call of its own, so it tests the element and the URL again instead of relying
    // on an earlier canDropMimeData.
    if (!NamesMaterial(manager, text))
        return false;
    if (!text.startsWith(MaterialLinkPrefix))
        LogInformation()
            << QStringLiteral("Scene tree drop filePath %1").arg(QDir::toNativeSeparators(DroppedFileName(text)));
    bool applied = false;
    // A file that cannot be read assigns nothing; the panel has nobody to tell.
    CatchExceptions(
        [&] {
            // Reading comes before the undo step is opened, so an empty or unreadable material
            // adds no step. If reading throws, applied is still false.
            const sDroppedMaterial dropped = ReadDroppedMaterial(manager, text);
            if (dropped.IsEmpty())
                return;
            // Dropping on a selected geometry means the whole selection; dropping on an unselected
            // one changes that geometry alone and leaves the selection as it is.
            const std::vector<IGeometry*> targets =
                m_pScene->IsSelected(geometry) ? m_pScene->GetSelectedGeometries() : std::vector<IGeometry*>{geometry};
            // Creating the material and assigning it share one step, so a single undo covers both.
            applied = RunAsOneUndoStep(*m_pScene->GetUndoStack(), QStringLiteral("Apply material"), [&] {
                IMaterial* material = CreateDroppedMaterial(manager, dropped);
                if (!material)
                    return false;
                m_pScene->SetMaterial(targets, material);
                return true;
            });
        },
        [](const QString& error) { LogError() << error; });
    return applied;
}
