#pragma once

#include <QPointer>
#include <QUndoCommand>

#include <vector>

class IMaterial;
class Node;
class Scene;
class SnapshotImpl;

// Makes an import or a paste one undo step. It is made before the content is added (it remembers the node's
// children and the material and snapshot lists as they are then) and pushed once the content is in place:
// the push selects the added children and changes nothing else. Undo takes exactly the added children,
// materials and snapshots out of their lists and redo appends them again, each under a structure lock with one
// notification per list, so that edits made between the import and its push (or after it and undone since)
// are never touched. Taken-out children keep their parent link. It has no text and never merges.
//
// The added elements belong to the scene while the import is applied and to the command while it is undone;
// the command deletes them only then.
class SceneImportCommand final : public QUndoCommand
{
public:
    // node receives the content: the root for an import, the paste target for a paste.
    SceneImportCommand(Scene* scene, Node* node);
    ~SceneImportCommand() override;

    void undo() override;
    void redo() override;

    // Implementation only API.
    // Notes what the import added (in list order) and forgets the lists from before; the first call counts.
    // The first redo does it when nobody did before; the importer calls it itself when the push comes later.
    void RecordAddedElements();
    // Nothing was added, as far as recorded.
    bool IsEmpty() const;

private:
    // Drops recorded elements that an edit has taken out of their lists since they were recorded: they belong
    // to that edit's command now.
    void KeepListedElements();
    // Takes the added elements out of their lists (false) or appends them again (true).
    void SetApplied(bool applied);

    Scene* m_pScene;
    QPointer<Node> m_pNode;
    bool m_bApplied = true;
    bool m_bRecorded = false;
    std::vector<Node*> m_oldChildren;
    std::vector<IMaterial*> m_oldMaterials;
    std::vector<SnapshotImpl*> m_oldSnapshots;
    std::vector<Node*> m_newChildren;
    std::vector<IMaterial*> m_newMaterials;
    std::vector<SnapshotImpl*> m_newSnapshots;
};
