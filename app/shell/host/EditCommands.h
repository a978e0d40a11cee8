#pragma once

#include <functional>
#include <vector>

class INode;
class IScene;
class QUndoStack;

// The edit commands on the current document: undo and redo, the node clipboard, delete, show and hide, grouping,
// extracting and combining meshes, putting nodes on the floor, the animation keyframes and the one-shot triangle
// ordering that fixes transparent meshes. Each does nothing without a document or a selection it can work on.
// GUI thread.
//
// The commands throw what the scene throws; the caller catches.
class EditCommands
{
public:
    // The current scene, and the scene the tools work on (the current one once its first load has ended); both are
    // asked at each command and may be null.
    EditCommands(std::function<IScene*()> currentScene, std::function<IScene*()> toolScene);

    void Undo();
    void Redo();
    // Puts the selected nodes on the clipboard; nothing without any.
    void Copy();
    // Pastes the clipboard's nodes under the one selected node, else under the root. Data from another process
    // beyond 1 GiB is refused with a warning.
    void Paste();
    void Delete();
    // Hides the selected nodes when one of them is visible, else shows them all.
    void ShowHide();
    void ExtractMeshes();
    // Selects the merged mesh.
    void CombineMeshes();
    void PutOnTheFloor();
    void GroupSelected();
    void FixTransparency();
    void SetAnimationKeyframe();
    void DeleteAnimationKeyframe();
    void CopyAnimationKeyframe();
    void PasteAnimationKeyframe();
    bool CanPasteAnimationKeyframe() const;

    // The clipboard holds copied nodes, and there is a document to paste them into.
    bool HasCopiedNodes() const;
    // A selected node (not a geometry) of the current scene is visible.
    bool AnySelectedNodeVisible() const;
    // The current scene's selected nodes whose kind is plain or mesh node, in selection order.
    std::vector<INode*> CommonSelectedNodes() const;

private:
    // Runs the scene command on the current scene; nothing without one.
    void OnCurrentScene(const std::function<void(IScene*)>& command) const;
    // The current scene's stack; null without a scene.
    QUndoStack* CurrentUndoStack() const;

    std::function<IScene*()> m_currentScene;
    std::function<IScene*()> m_toolScene;
};
