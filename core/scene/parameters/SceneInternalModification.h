#pragma once

#include <QMetaType>

// The kind of a modification of a document, carried by the scene's lock and unlock signals. The geometric
// kinds (parameter undo, transform, animation frame, geometry, pivot, structure) re-evaluate the tree and
// commit the ray-casting scene when their lock ends.
enum eSceneInternalModification : int
{
    SceneModificationParameterUndo = 0,
    SceneModificationTransform = 1,
    SceneModificationAnimationFrame = 2,
    SceneModificationGeometry = 3, // geometry or visibility
    SceneModificationPivot = 4,
    SceneModificationCalloutStyles = 5,
    SceneModificationCamera = 6,
    SceneModificationMaterials = 7,
    SceneModificationImages = 8,
    SceneModificationStructure = 9,
    SceneModificationReadOnly = 10,   // exporters and decal building read while nothing may change
    SceneModificationAnimations = 11, // the animation list and the start-up lists
    SceneModificationSnapshots = 12,  // the snapshot list and a snapshot's stored state
    SceneModificationMetadata = 13,   // the document's own metadata (the export window's settings among them)
};

Q_DECLARE_METATYPE(eSceneInternalModification)
