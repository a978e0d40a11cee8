#pragma once

#include "SharedGlobal.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtContainerFwd>

#include <glm/glm.hpp>

#include <cstddef>
#include <memory>
#include <set>
#include <vector>

class IAnimationManager;
class ICalloutNode;
class ICalloutStyleManager;
class ICamera;
class IDecalNode;
class IEditNormals;
class IGeometry;
class IImageNode;
class ILightmap;
class IMaterial;
class IMaterialManager;
class INode;
class INoteNode;
class IOrderTriangles;
class IPivotParameters;
class IPolygonReduction;
class ISceneElement;
class ISceneProperties;
class ISnapshotManager;
class IStringParameter;
class IUVMapping;
class QSize;
class QUndoStack;

// What changed on a node, one value per IScene::nodeChanged.
enum eNodeChanged : int
{
    NodeChangedChildren = 2, // children or geometries were added or removed
    NodeChangedDecalProjection = 4,
    NodeChangedTransform = 8, // transform or placement
    NodeChangedVisibility = 16,
    NodeChangedName = 32,
    NodeChangedShadowCasting = 64, // the scene also refreshes its ground shadow
};

// How IScene::SetSelection combines the elements with the selection.
enum eSelectionOperation : int
{
    SelectionReplace = 0,
    SelectionAdd = 1,
    SelectionRemove = 2,
    SelectionToggle = 3, // each element leaves the selection if it is in it, else joins it
};

// What changed on a geometry, carried by IScene::geometryChanged.
enum eGeometryChanged : int
{
    GeometryChangedMaterial = 2,
};

// One open document: its tree, selection, managers, camera and undo stack, and the document-level edits.
// Every change it makes is an undo command on its undo stack unless an operation says otherwise. It has
// no interface id: cast to it with qobject_cast through its meta-object. The core instance owns it; every
// object it hands out by plain pointer (root node, elements, managers, camera, parameters, undo stack) is
// part of it and lives exactly as long as it. Its edits run on the GUI thread (a document reader's worker
// builds the tree while it loads); observers on other threads rely on queued connections.
//
// The selection holds nodes and geometries ordered by address, an order without meaning that every
// operation listing selected elements follows.
class SHARED_EXPORT IScene : public QObject
{
    Q_OBJECT

public:
    IScene();

protected:
    ~IScene() override;

signals:
    // The structure changed as a whole (a load, import, paste or node creation ended); rebuild what you show.
    void completelyChanged();
    void nodeChanged(const INode* pNode, eNodeChanged what);
    void geometryChanged(const IGeometry* pGeometry, eGeometryChanged what);
    // After every SetSelection, whether or not it changed anything.
    void selectionChanged();
    // The keyframes of the active animation as seen for the selection may have changed.
    void keyframesChanged();

public:
    // A plain node "Root"; never null.
    virtual INode* GetRootNode() = 0;
    // A copy of the document's metadata map.
    virtual QVariantMap GetMetadata() = 0;
    // Replaces the document's metadata map without undo command.
    virtual void SetMetadata(QVariantMap metadata) = 0;
    virtual IStringParameter* GetNameParameter() = 0; // 1
    // The scene's own ISceneProperties part.
    virtual ISceneProperties* GetProperties() = 0;
    virtual IAnimationManager* GetAnimationManager() = 0;
    virtual ISnapshotManager* GetSnapshotManager() = 0;
    virtual ICalloutStyleManager* GetCalloutStyleManager() = 0;
    virtual ICamera* GetCamera() = 0;

    // The selection itself, not a copy: it changes with the selection, so copy it to keep an old state.
    virtual const std::set<ISceneElement*>& GetSelection() = 0;
    // Copies of the selected nodes (every type but 64), and of the selected geometries whose parent is a
    // mesh or decal node; never geometries in the first, never nodes in the second.
    virtual std::vector<INode*> GetSelectedNodes() = 0;
    virtual std::vector<IGeometry*> GetSelectedGeometries() = 0;
    virtual bool IsSelected(ISceneElement* element) = 0;
    // operation is an eSelectionOperation; any other value leaves the selection as it is. Then refreshes the
    // keyframe flags of ISceneProperties and emits selectionChanged() and keyframesChanged(), also when
    // nothing changed. No undo command.
    virtual void SetSelection(const std::set<ISceneElement*>& elements, int operation) = 0;

    // Deletes the nodes (with their subtrees) and geometries as one undoable command.
    virtual void DeleteElements(const std::set<ISceneElement*>& elements) = 0;
    // One undoable command that remembers each node's previous value.
    virtual void SetNodesVisibility(const std::vector<INode*>& nodes, bool visible) = 0;
    // Moves the nodes under parent (the root when null), before its child node at index (at the end when the
    // index is not below the count of child nodes), as one undoable command. A non-empty groupName first
    // puts the nodes into a new node of that name, which takes their place. Nothing moves when the parent
    // or a node belongs to another scene; decal nodes, the parent and its ancestors stay where they are.
    virtual void MoveNodes(const std::vector<INode*>& nodes, INode* parent, size_t index, const QString& groupName) = 0;
    // Moves the geometries into target when it is a mesh node, else into a new mesh node "Extracted Meshes"
    // under target (the root when null), as one undoable command; with removeEmptied the mesh nodes left
    // without geometries leave the tree in the same command. Returns the receiving mesh node.
    virtual INode* ExtractMeshes(const std::vector<IGeometry*>& geometries, bool removeEmptied, INode* target) = 0;
    // Merges the geometries into one new geometry as one undoable command and returns it.
    virtual IGeometry* MergeMeshes(const std::vector<IGeometry*>& geometries) = 0;

    virtual IMaterialManager* GetMaterialManager() = 0;
    // Assigns the material as one undo step and emits geometryChanged(geometry, GeometryChangedMaterial) for
    // each geometry; nothing for a null material or an empty list. A material of this document is one command;
    // one of another document is first copied to the end of this document's list, and copy and assignment
    // form one undo macro "Set material "%1" on %2 geometries", whose undo removes the copy too.
    virtual void SetMaterial(const std::vector<IGeometry*>& geometries, IMaterial* material) = 0;
    // Gives every geometry using oldMaterial the new one as SetMaterial does, the macro of a foreign material
    // reading "Replace material "%1" with "%2" on %3 geometries"; nothing when no geometry uses it.
    virtual void ReplaceMaterial(IMaterial* oldMaterial, IMaterial* newMaterial) = 0;

    // The creation operations are one undoable command each. CreateCallout takes normalised device
    // coordinates (-1 to 1): the anchor goes on the surface hit by a ray through the point, turned to its
    // normal, or to the camera's target when nothing is hit; calloutType is 0 picture, 1 text.
    virtual ICalloutNode* CreateCallout(float x, float y, const glm::vec2& offset, int calloutType) = 0;
    // The others take a pixel position in a view of viewSize pixels. A watermark is an image node
    // "Watermark - <file base name>" placed at the point in percent of the view.
    virtual IImageNode* CreateWatermark(int x, int y, const QSize& viewSize, const QString& fileName) = 0;
    // A decal node "Decal - <file base name>" projecting the picture, as its material's diffuse texture,
    // onto the surface under the point.
    virtual IDecalNode* CreateDecal(int x, int y, const QSize& viewSize, const QString& fileName) = 0;
    // A note node "Note" placed at the point in percent of the view.
    virtual INoteNode* CreateNote(int x, int y, const QSize& viewSize) = 0;

    // The nodes and their subtrees as native scene data for the clipboard, a node below another listed one
    // written once, whichever comes first; INode::PasteNodes reads it back. Without a registered native scene
    // writer it throws UnsupportedFormatException "The format is unknown, can't find a saver for it.".
    virtual QByteArray CopyNodes(const std::vector<INode*>& nodes) = 0;
    // Replaces the set's content with every file name the document uses, as stored (the background and
    // environment pictures, those of the nodes and of every material); never the empty name.
    virtual void CollectUsedFiles(QSet<QString>& files) = 0;
    // Renames file references by the map in one undo macro "Update file names"; nothing for an empty map.
    // When an exception escapes a renaming, the macro is closed and rolled back, leaving nothing to undo or
    // redo, and the exception passes on. Call it outside any open macro.
    virtual void UpdateFileNames(const QMap<QString, QString>& oldToNew) = 0;

    // New mesh tools; the caller owns each (include the tool's header to destroy it) and the tool applies
    // its result as an undo command.
    virtual std::unique_ptr<IUVMapping> CreateUVMapping(const std::vector<IGeometry*>& geometries) = 0;
    virtual std::unique_ptr<IEditNormals> CreateEditNormals(const std::vector<IGeometry*>& geometries) = 0;
    virtual std::unique_ptr<IPivotParameters> CreatePivotParameters(const std::vector<INode*>& nodes) = 0;
    virtual std::unique_ptr<IOrderTriangles> CreateOrderTriangles(const std::vector<IGeometry*>& geometries) = 0;
    virtual std::unique_ptr<IPolygonReduction> CreatePolygonReduction(const std::vector<IGeometry*>& geometries) = 0;
    // A new baker for the whole document every call.
    virtual std::unique_ptr<ILightmap> CreateLightmap() = 0;

    // Moves the nodes along z so that the lowest point of their common world box lies at 0, as one undoable
    // command.
    virtual void PutOnFloor(const std::vector<INode*>& nodes) = 0;
    virtual QUndoStack* GetUndoStack() = 0;

    // Keyframes of the active animation at its current frame, for the selected nodes and, when the
    // animation controls it, the camera.
    // Poses the document at the current frame (node tracks, skeletons, camera); nothing when no animation is
    // active.
    virtual void ApplyAnimationFrame() = 0;
    // One undoable command "Set animation keyframe at frame %1".
    virtual void SetAnimationKeyframe() = 0;
    // One undoable command "Delete animation keyframe at frame %1".
    virtual void DeleteAnimationKeyframe() = 0;
    // The key times (numbers) sorted ascending.
    virtual QVariantList GetAnimationKeyframes() = 0;
    // Copies the keyframe at the current frame into the document's keyframe clipboard.
    virtual void CopyAnimationKeyframe() = 0;
    // One undoable command "Paste animation keyframe at frame %1".
    virtual void PasteAnimationKeyframe() = 0;
    // True when an animation is active, keyframes may be set and the clipboard fits the selection.
    virtual bool CanPasteAnimationKeyframe() = 0;
};

// Shared registers both at start-up so that queued connections can copy them.
Q_DECLARE_METATYPE(eNodeChanged)
Q_DECLARE_METATYPE(eGeometryChanged)
