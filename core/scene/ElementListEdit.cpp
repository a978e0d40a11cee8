/*
 * Adapts the managers' differing calls to the one shape that ElementListEdit expects, and names
 * the scene whose lock guards each list. Snapshots and animations move by a full Take and Insert,
 * while callout styles go through their manager directly, so that a move is announced once. Since
 * the style manager sends no signal by itself when inserting or taking, the callout list sends it
 * after each change.
 */
#include "scene/ElementListEdit.h"

#include "scene/Scene.h"
#include "scene/animation/AnimationManager.h"
#include "scene/animation/StartupAnimationsImpl.h"
#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/CalloutStyleManager.h"
#include "scene/snapshots/SnapshotImpl.h"
#include "scene/snapshots/SnapshotManager.h"

namespace {

// A move of a list that announces the removal and the insertion.
template <typename TList>
void TakeAndInsert(const TList& list, size_t from, size_t to)
{
    // A start index out of range gives null, and then nothing is inserted.
    if (std::unique_ptr<typename TList::Element> element = list.Take(from))
        list.Insert(std::move(element), to);
}

} // namespace

ModificationLock* SnapshotList::Lock() const
{
    return m_pManager->GetScene();
}

void SnapshotList::Insert(std::unique_ptr<SnapshotImpl> snapshot, size_t index) const
{
    // The manager works with raw pointers, so ownership is released to it here and wrapped again
    // in Take.
    m_pManager->InsertSnapshot(snapshot.release(), index);
}

std::unique_ptr<SnapshotImpl> SnapshotList::Take(size_t index) const
{
    return std::unique_ptr<SnapshotImpl>(m_pManager->TakeSnapshot(index));
}

void SnapshotList::Move(size_t from, size_t to) const
{
    TakeAndInsert(*this, from, to);
}

ModificationLock* AnimationList::Lock() const
{
    return m_pManager->GetScene();
}

void AnimationList::Insert(std::unique_ptr<AnimationImpl> animation, size_t index) const
{
    m_pManager->InsertAnimation(std::move(animation), index);
}

std::unique_ptr<AnimationImpl> AnimationList::Take(size_t index) const
{
    return index < m_pManager->GetAnimationCount() ? m_pManager->TakeAnimation(index) : nullptr;
}

void AnimationList::Move(size_t from, size_t to) const
{
    TakeAndInsert(*this, from, to);
}

ModificationLock* CalloutStyleList::Lock() const
{
    return m_pManager->GetScene();
}

void CalloutStyleList::Insert(std::unique_ptr<CalloutStyleImpl> style, size_t index) const
{
    // The pointer is kept because the style is moved away before it is announced.
    CalloutStyleImpl* inserted = style.get();
    m_pManager->InsertStyle(std::move(style), index);
    m_pManager->NotifyListChanged(inserted);
}

std::unique_ptr<CalloutStyleImpl> CalloutStyleList::Take(size_t index) const
{
    // The check has to come first, since the manager's TakeStyle throws for an index out of range.
    if (index >= m_pManager->GetStyleCount())
        return nullptr;
    std::unique_ptr<CalloutStyleImpl> style = m_pManager->TakeStyle(index);
    m_pManager->NotifyListChanged(nullptr);
    return style;
}

void CalloutStyleList::Move(size_t from, size_t to) const
{
    if (from >= m_pManager->GetStyleCount())
        return;
    std::unique_ptr<CalloutStyleImpl> style = m_pManager->TakeStyle(from);
    CalloutStyleImpl* moved = style.get();
    // The target index counts after the removal: moving 0 to 2 in A, B, C leaves B, C and then
    // gives B, C, A. Moving 2 to 0 restores the order, which is what undo relies on.
    m_pManager->InsertStyle(std::move(style), to);
    m_pManager->NotifyListChanged(moved);
}

ModificationLock* StartupAnimationList::Lock() const
{
    return m_pList->GetScene();
}
