/*
 * Flattens the scene's tree into a list, depth first, with one NodeItem per element that keeps
 * level, selection, expansion and whether its branch is open. Rebuild fills m_rows and m_rowOf
 * together; the second is sorted by element address so that a row is found by binary search. Scene
 * signals lead to a rebuild, a single row's refresh or MirrorSelection, which applies only the
 * difference to the last selection seen. While the document loads, rebuilds and selection updates
 * are only noted in flags, and onLoadingEnded does them once. Names and visibility are read from
 * the scene at each call, not stored in the rows.
 */
#include "SceneTreeModel.h"

#include "NodeItem.h"
#include "PresenterGuard.h"

#include "IBooleanParameter.h"
#include "ICoreInstance.h"
#include "IGeometry.h"
#include "IMaterial.h"
#include "INode.h"
#include "IParameterOwner.h"
#include "ISceneElement.h"
#include "IStringParameter.h"
#include "SceneTypes.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <utility>

namespace {

bool IsNodeKind(ISceneElement* element)
{
    return element && (element->GetType() & SceneElementAllNodes);
}

} // namespace

SceneTreeModel::SceneTreeModel(IScene* scene) : m_pScene(scene)
{
    if (!scene)
        return;
    // The cast goes by class name through Qt's meta system and gives null when the scene is no
    // such owner. Without a document nothing is postponed, and each signal acts at once.
    if (auto* owner = static_cast<IParameterOwner*>(scene->qt_metacast("IParameterOwner")))
        m_pDocument = owner->GetCoreInstance();
    connect(scene, &IScene::completelyChanged, this, &SceneTreeModel::onSceneCompletelyChanged);
    connect(scene, &IScene::nodeChanged, this, &SceneTreeModel::onNodeChanged);
    connect(scene, &IScene::geometryChanged, this, &SceneTreeModel::onGeometryChanged);
    connect(scene, &IScene::selectionChanged, this, &SceneTreeModel::onSceneSelectionChanged);
    if (m_pDocument) {
        // A failed load must also end the waiting, or the noted rebuild would not run.
        connect(m_pDocument, &ICoreInstance::sceneLoadingDone, this, [this] { onLoadingEnded(); });
        connect(m_pDocument, &ICoreInstance::sceneLoadingError, this, [this] { onLoadingEnded(); });
    }
    // Rows come first: MirrorSelection marks items that must exist by then.
    Rebuild();
    MirrorSelection();
}

SceneTreeModel::~SceneTreeModel() = default;

int SceneTreeModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat for Qt; depth is given by LevelRole alone, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

NodeItem* SceneTreeModel::GetItem(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].get() : nullptr;
}

int SceneTreeModel::GetRow(const ISceneElement* element) const
{
    return FindRow(m_rowOf, element);
}

int SceneTreeModel::FindRow(const RowMap& rowOf, const ISceneElement* element)
{
    // std::less gives a total order even for unrelated pointers, which a plain < does not promise.
    // It must be the order Rebuild sorts by. The key is compared as an address only, so a deleted
    // element can be looked up; null gives -1.
    const auto found = std::lower_bound(rowOf.begin(), rowOf.end(), element,
                                        [](const RowMap::value_type& entry, const ISceneElement* key) {
                                            return std::less<const ISceneElement*>()(entry.first, key);
                                        });
    return found != rowOf.end() && found->first == element ? found->second : -1;
}

QVariant SceneTreeModel::data(const QModelIndex& index, int role) const
{
    const NodeItem* item = index.isValid() ? GetItem(index.row()) : nullptr;
    ISceneElement* element = item ? item->GetElement() : nullptr;
    if (!element)
        return {};
    const eSceneElementType type = element->GetType();
    const bool node = type & SceneElementAllNodes;
    const bool geometry = type & SceneElementGeometry;
    switch (role) {
    case NameRole:
        if (node)
            return static_cast<INode*>(element)->GetNameParameter()->GetValue();
        if (geometry)
            return element->GetName();
        break;
    case VisibleRole:
        if (node)
            return static_cast<INode*>(element)->GetVisibilityParameter()->GetValue();
        break;
    case MaterialRole:
        if (geometry) {
            if (IMaterial* material = static_cast<IGeometry*>(element)->GetMaterial())
                return material->GetNameParameter()->GetValue();
        }
        break;
    case LevelRole:
        if (node || geometry)
            return item->GetLevel();
        break;
    case SelectedRole:
        if (node || geometry)
            return item->IsSelected();
        break;
    case ExpandedRole:
        // An element without children returns an empty value instead of false, so a view can tell
        // a leaf from a collapsed branch.
        if (node && element->GetChildCount(SceneElementAll) != 0)
            return item->IsExpanded();
        break;
    default:
        break;
    }
    return {};
}

bool SceneTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    bool handled = false;
    RunGuarded([&] {
        NodeItem* item = index.isValid() ? GetItem(index.row()) : nullptr;
        ISceneElement* element = item ? item->GetElement() : nullptr;
        if (!element)
            return;
        const eSceneElementType type = element->GetType();
        const bool node = type & SceneElementAllNodes;
        switch (role) {
        case NameRole:
            // The value goes to the scene's parameter, not to the item, and data reads it back
            // from there.
            if (node)
                static_cast<INode*>(element)->GetNameParameter()->SetValue(value.toString());
            handled = node;
            break;
        case VisibleRole:
            if (node)
                static_cast<INode*>(element)->GetVisibilityParameter()->SetValue(value.toBool());
            handled = node;
            break;
        case ExpandedRole:
            if (node) {
                item->SetExpanded(value.toBool());
                // A row inside a collapsed branch keeps its children hidden, as a rebuild would.
                SetChildrenShown(element, item->IsShown() && item->IsExpanded());
            }
            handled = node;
            break;
        case SelectedRole:
            // This sets the row's mark alone and leaves the scene's selection unchanged; the
            // user's selection goes through the scene and comes back in MirrorSelection.
            handled = node || (type & SceneElementGeometry);
            if (handled)
                item->SetSelected(value.toBool());
            break;
        default:
            break;
        }
        if (handled)
            emit dataChanged(index, index, {role});
    });
    return handled;
}

QHash<int, QByteArray> SceneTreeModel::roleNames() const
{
    return {{NameRole, "name"},   {VisibleRole, "visible"},   {MaterialRole, "material"},
            {LevelRole, "level"}, {SelectedRole, "selected"}, {ExpandedRole, "expanded"}};
}

void SceneTreeModel::SetExpanded(ISceneElement* element, bool expanded, bool includeChildren)
{
    const int row = GetRow(element);
    // Going through setData keeps the item, the shown flags below it and the views in step.
    if (row >= 0)
        setData(index(row), expanded, ExpandedRole);
    if (!includeChildren)
        return;
    // The recursion follows child nodes only, since geometries are not expandable here. It goes on
    // even when the element itself has no row.
    for (size_t i = 0; i < element->GetChildCount(SceneElementNode); ++i)
        SetExpanded(element->GetChild(i, SceneElementNode), expanded, true);
}

void SceneTreeModel::RefreshRow(const ISceneElement* element, int what)
{
    const int row = GetRow(element);
    NodeItem* item = GetItem(row);
    // GetRow may give -1, which GetItem turns into null, so an unlisted element ends here.
    if (!(what & GeometryChangedMaterial) || !item || !item->GetElement())
        return;
    // A geometry's MaterialRole is the name of its material, and another material has another name
    // parameter. The item therefore connects again before the views are told to read.
    item->ConnectNameParameter();
    const bool geometry = item->GetElement()->GetType() & SceneElementGeometry;
    emit dataChanged(index(row), index(row), {geometry ? MaterialRole : NameRole});
}

void SceneTreeModel::onSceneCompletelyChanged()
{
    RunGuarded([this] {
        if (!PostponedByLoad(m_bRebuildPending))
            Rebuild();
    });
}

void SceneTreeModel::onNodeChanged(const INode* node, eNodeChanged what)
{
    RunGuarded([&] {
        // Changed children win over visibility: the reset makes views read every role again, so a
        // separate signal would add nothing.
        if (what & NodeChangedChildren) {
            if (!PostponedByLoad(m_bRebuildPending))
                Rebuild();
        } else if (what & NodeChangedVisibility) {
            const int row = GetRow(node);
            if (row >= 0)
                emit dataChanged(index(row), index(row), {VisibleRole});
        }
    });
}

void SceneTreeModel::onGeometryChanged(const IGeometry* geometry, eGeometryChanged what)
{
    RunGuarded([&] { RefreshRow(geometry, what); });
}

void SceneTreeModel::onSceneSelectionChanged()
{
    RunGuarded([this] {
        if (!PostponedByLoad(m_bSelectionPending))
            MirrorSelection();
    });
}

bool SceneTreeModel::PostponedByLoad(bool& pending)
{
    if (!m_pDocument || !m_pDocument->IsLoading())
        return false;
    // Any number of signals during a load leave one flag set, and so cost one rebuild or one
    // mirroring at its end. The caller must do nothing when this returns true.
    pending = true;
    return true;
}

void SceneTreeModel::onLoadingEnded()
{
    // The instance may report the end before its loading flag clears: the flag is not asked again.
    RunGuarded([this] {
        // The flags are cleared before the work starts, so a request noted while it runs is kept
        // and not wiped afterwards.
        const bool rebuild = std::exchange(m_bRebuildPending, false);
        const bool mirror = std::exchange(m_bSelectionPending, false);
        if (rebuild)
            Rebuild();
        // A rebuild gives new items the selection last mirrored, which may be out of date, so the
        // mirroring follows it in any case.
        if (mirror || rebuild)
            MirrorSelection();
    });
}

void SceneTreeModel::Rebuild()
{
    beginResetModel();
    // The old rows are kept aside so that AddElement can take items over, and with them their
    // expansion.
    Rows oldRows = std::move(m_rows);
    const RowMap oldRowOf = std::move(m_rowOf);
    // A moved-from vector is valid but its content is unspecified, hence the explicit clear.
    m_rows.clear();
    m_rowOf.clear();
    m_rows.reserve(oldRows.size());
    m_rowOf.reserve(oldRows.size());
    if (m_pScene) {
        INode* root = m_pScene->GetRootNode();
        // The root itself gets no row; its children start at level 0.
        for (size_t i = 0; i < root->GetChildCount(SceneElementAll); ++i)
            AddElement(root->GetChild(i, SceneElementAll), 0, true, oldRows, oldRowOf);
    }
    // AddElement appends in tree order, so the map can be searched only after this sort.
    std::sort(m_rowOf.begin(), m_rowOf.end(), [](const RowMap::value_type& left, const RowMap::value_type& right) {
        return std::less<const ISceneElement*>()(left.first, right.first);
    });
    // What is left belongs to elements no longer in the tree. These items go before the reset ends
    // and views start reading again.
    oldRows.clear();
    endResetModel();
}

void SceneTreeModel::AddElement(ISceneElement* element, int level, bool shown, Rows& oldRows, const RowMap& oldRowOf)
{
    std::unique_ptr<NodeItem> item;
    const int oldRow = FindRow(oldRowOf, element);
    // The address alone is not enough, as a new element may stand where a deleted one was; the old
    // item must still name this element. A null entry means its item has been taken over already.
    if (oldRow >= 0 && oldRows[size_t(oldRow)] && oldRows[size_t(oldRow)]->GetElement() == element) {
        item = std::move(oldRows[size_t(oldRow)]);
    } else {
        item = std::make_unique<NodeItem>(this, element, level);
        item->SetSelected(m_selection.count(element) != 0);
    }
    item->SetLevel(level);
    item->SetShown(shown);
    // An open branch inside a collapsed one stays hidden, because shown is passed down through all
    // levels.
    const bool childrenShown = shown && item->IsExpanded();
    // The size before the push is the new row. For A with child B, followed by C, the rows are A
    // 0, B 1, C 2 with levels 0, 1, 0.
    m_rowOf.emplace_back(element, int(m_rows.size()));
    m_rows.push_back(std::move(item));
    for (size_t i = 0; i < element->GetChildCount(SceneElementAll); ++i)
        AddElement(element->GetChild(i, SceneElementAll), level + 1, childrenShown, oldRows, oldRowOf);
}

// Gives one row per element in the order of the input, -1 for an element not listed. The input
// must be sorted by address, because each search starts where the last one ended.
std::vector<int> SceneTreeModel::FindRows(const std::vector<ISceneElement*>& sortedElements) const
{
    const auto before = [](const RowMap::value_type& entry, const ISceneElement* key) {
        return std::less<const ISceneElement*>()(entry.first, key);
    };
    std::vector<int> rows;
    rows.reserve(sortedElements.size());
    auto from = m_rowOf.begin();
    for (const ISceneElement* element : sortedElements) {
        // Galloping from where the last element was found: neighbours in the selection are close in the map too.
        size_t step = 1;
        auto bound = from;
        while (bound != m_rowOf.end() && before(*bound, element)) {
            from = bound;
            // From position 0 the probes fall on 1, 3, 7 and so on. The remaining distance is
            // compared first, so the iterator does not step past the end.
            bound = size_t(m_rowOf.end() - bound) > step ? bound + std::ptrdiff_t(step) : m_rowOf.end();
            step *= 2;
        }
        // The element, if present, lies between the last probe before it and bound, so only that
        // stretch is searched.
        from = std::lower_bound(from, bound, element, before);
        rows.push_back(from != m_rowOf.end() && from->first == element ? from->second : -1);
    }
    return rows;
}

void SceneTreeModel::MirrorSelection()
{
    if (!m_pScene)
        return;
    std::set<ISceneElement*> current = m_pScene->GetSelection();
    std::vector<ISceneElement*> left;
    std::vector<ISceneElement*> joined;
    // With {A, B} mirrored and {B, C} selected now, left is {A} and joined is {C}; B's row is not
    // touched. Both results keep the sets' order, which FindRows needs.
    std::set_difference(m_selection.begin(), m_selection.end(), current.begin(), current.end(),
                        std::back_inserter(left));
    std::set_difference(current.begin(), current.end(), m_selection.begin(), m_selection.end(),
                        std::back_inserter(joined));
    m_selection = std::move(current);

    std::vector<int> changedRows;
    // Gone elements are only looked up, never touched.
    for (const int row : FindRows(left)) {
        if (NodeItem* item = GetItem(row)) {
            item->SetSelected(false);
            changedRows.push_back(row);
        }
    }
    // The rows can be looked up once for the whole loop: expanding a parent changes flags but
    // moves no row.
    const std::vector<int> joinedRows = FindRows(joined);
    for (size_t i = 0; i < joined.size(); ++i) {
        ISceneElement* element = joined[i];
        const int row = joinedRows[i];
        NodeItem* item = GetItem(row);
        if (!item)
            continue;
        item->SetSelected(true);
        changedRows.push_back(row);
        // A newly selected element comes into view. Above a shown row every row is expanded already.
        if (item->IsShown())
            continue;
        // The walk goes upwards. With G in B in A, both collapsed and only A shown, B is expanded
        // first while its children stay hidden; expanding A then shows B and, since B is open, G
        // as well. The walk stops at A.
        for (INode* parent = element->GetParent(SceneElementAll); parent; parent = parent->GetParent(SceneElementAll)) {
            const int parentRow = GetRow(parent);
            NodeItem* parentItem = GetItem(parentRow);
            // The root has no row and is passed over here.
            if (!parentItem)
                continue;
            if (!parentItem->IsExpanded())
                setData(index(parentRow), true, ExpandedRole);
            if (parentItem->IsShown())
                break;
        }
    }
    EmitRuns(changedRows, {SelectedRole});
}

void SceneTreeModel::SetChildrenShown(ISceneElement* element, bool shown)
{
    SetChildrenShownFlags(element, shown);
    const int row = GetRow(element);
    NodeItem* item = GetItem(row);
    if (!item)
        return;
    // In depth-first order the descendants directly follow their element and have higher levels.
    // For levels 0, 1, 2, 1, 0 the run below row 0 ends at row 3.
    int last = row;
    while (last + 1 < int(m_rows.size()) && m_rows[size_t(last + 1)]->GetLevel() > item->GetLevel())
        ++last;
    // No role stands for the shown flag, so the signal names none, which in Qt means that any may
    // have changed.
    if (last > row)
        emit dataChanged(index(row + 1), index(last));
}

void SceneTreeModel::SetChildrenShownFlags(ISceneElement* element, bool shown)
{
    for (size_t i = 0; i < element->GetChildCount(SceneElementAll); ++i) {
        ISceneElement* child = element->GetChild(i, SceneElementAll);
        NodeItem* item = GetItem(GetRow(child));
        if (!item)
            continue;
        item->SetShown(shown);
        // Each child's own expanded flag is read but not changed, so a branch closed and opened
        // again looks as it did before.
        if (IsNodeKind(child))
            SetChildrenShownFlags(child, shown && item->IsExpanded());
    }
}

// Sorts the caller's list in place, drops duplicates and sends one signal per unbroken run: 5, 2,
// 3, 3 becomes 2, 3, 5 and gives the ranges 2 to 3 and 5 to 5. An empty list sends nothing.
void SceneTreeModel::EmitRuns(std::vector<int>& rows, const QVector<int>& roles)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (size_t first = 0; first < rows.size();) {
        size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        emit dataChanged(index(rows[first]), index(rows[last]), roles);
        first = last + 1;
    }
}
