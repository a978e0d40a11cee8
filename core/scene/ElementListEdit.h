#pragma once

#include "scene/parameters/SceneInternalModification.h"
#include "scene/parameters/SceneLockGuard.h"

#include <QUndoCommand>

#include <cstddef>
#include <memory>
#include <utility>

class AnimationImpl;
class AnimationManager;
class CalloutStyleImpl;
class CalloutStyleManager;
class ModificationLock;
class SnapshotImpl;
class SnapshotManager;
class StartupAnimationsImpl;

// The document's lists of owned elements as their undo commands reach them. Each names its element and the
// kind of scene lock its edits hold. Insert lists an element at an index (appending past the end) and announces
// it; Take takes the element at an index out and announces that, giving null and changing nothing out of range;
// Move does both the way the list announces a move. None of them locks: ListEditLock does. The managers outlive
// the commands (the scene clears its undo stack first).

// Insert announces listChanged(snapshot), Take listChanged(null), each followed by the start snapshot's change;
// a move announces both.
class SnapshotList
{
public:
    using Element = SnapshotImpl;
    static constexpr eSceneInternalModification LockKind = SceneModificationSnapshots;

    explicit SnapshotList(SnapshotManager* manager) : m_pManager(manager) {}

    ModificationLock* Lock() const;
    void Insert(std::unique_ptr<SnapshotImpl> snapshot, size_t index) const;
    std::unique_ptr<SnapshotImpl> Take(size_t index) const;
    void Move(size_t from, size_t to) const;

private:
    SnapshotManager* m_pManager;
};

// Insert announces listChanged(animation), Take listChanged(null); a move announces both.
class AnimationList
{
public:
    using Element = AnimationImpl;
    static constexpr eSceneInternalModification LockKind = SceneModificationAnimations;

    explicit AnimationList(AnimationManager* manager) : m_pManager(manager) {}

    ModificationLock* Lock() const;
    void Insert(std::unique_ptr<AnimationImpl> animation, size_t index) const;
    std::unique_ptr<AnimationImpl> Take(size_t index) const;
    void Move(size_t from, size_t to) const;

private:
    AnimationManager* m_pManager;
};

// Insert announces listChanged(style), Take listChanged(null); a move announces only listChanged(style).
class CalloutStyleList
{
public:
    using Element = CalloutStyleImpl;
    static constexpr eSceneInternalModification LockKind = SceneModificationCalloutStyles;

    explicit CalloutStyleList(CalloutStyleManager* manager) : m_pManager(manager) {}

    ModificationLock* Lock() const;
    void Insert(std::unique_ptr<CalloutStyleImpl> style, size_t index) const;
    std::unique_ptr<CalloutStyleImpl> Take(size_t index) const;
    void Move(size_t from, size_t to) const;

private:
    CalloutStyleManager* m_pManager;
};

// A start-up list (the document's or a snapshot's) is replaced whole by its command; it shares only the lock,
// of the animations' kind, since its entries name animations.
class StartupAnimationList
{
public:
    static constexpr eSceneInternalModification LockKind = SceneModificationAnimations;

    explicit StartupAnimationList(StartupAnimationsImpl* list) : m_pList(list) {}

    ModificationLock* Lock() const;

private:
    StartupAnimationsImpl* m_pList;
};

// The scene's lock of the list's kind, held for one edit of a list. Every list edit locks through it, so a save,
// which reads the lists under its own hold of the scene, waits for an edit under way, and an edit on any thread
// waits for a running save.
template <typename TList>
class ListEditLock : public SceneLockGuard
{
public:
    explicit ListEditLock(const TList& list) : SceneLockGuard(list.Lock(), TList::LockKind) {}
};

// One undoable edit of a list: an element added at an index, the element at an index removed, or the element at
// one index moved to another (both below the count). Redo and undo run under ListEditLock. While its element is
// out of the list the edit owns it, and deletes it with itself; the same object goes back, so ids stay. No text,
// never merges.
template <typename TList>
class ElementListEdit : public QUndoCommand
{
public:
    using Element = typename TList::Element;

    void redo() override { Apply(true); }
    void undo() override { Apply(false); }

protected:
    // Adding: redo lists the element at the index, undo takes it out again.
    ElementListEdit(TList list, std::unique_ptr<Element> added, size_t index)
        : m_list(list), m_eEdit(Adding), m_iIndex(index), m_pHeld(std::move(added))
    {
    }
    // Removing: redo takes the element at the index out, undo puts it back there.
    ElementListEdit(TList list, size_t index) : m_list(list), m_eEdit(Removing), m_iIndex(index) {}
    // Moving: redo moves the element from one index to the other, undo moves it back.
    ElementListEdit(TList list, size_t from, size_t to) : m_list(list), m_eEdit(Moving), m_iIndex(from), m_iTo(to) {}

private:
    enum eEdit
    {
        Adding,
        Removing,
        Moving,
    };

    void Apply(bool forward)
    {
        const ListEditLock<TList> lock(m_list);
        if (m_eEdit == Moving)
            forward ? m_list.Move(m_iIndex, m_iTo) : m_list.Move(m_iTo, m_iIndex);
        else if ((m_eEdit == Adding) == forward) // adding's redo, removing's undo
            Insert();
        else
            Take();
    }
    void Insert()
    {
        if (m_pHeld)
            m_list.Insert(std::move(m_pHeld), m_iIndex);
    }
    void Take()
    {
        if (!m_pHeld)
            m_pHeld = m_list.Take(m_iIndex);
    }

    TList m_list;
    eEdit m_eEdit;
    size_t m_iIndex; // of the added or removed element, or where a move starts
    size_t m_iTo = 0;
    std::unique_ptr<Element> m_pHeld;
};
