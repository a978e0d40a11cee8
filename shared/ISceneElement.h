#pragma once

#include "SceneTypes.h"
#include "SharedGlobal.h"

#include <QObject>
#include <QString>

#include <cstddef>

class INode;

// What nodes and geometries have in common: kind, name, id, children by kind and parent. Every node and
// every geometry answers the interface id; the scene owns them all. Like every scene element it has no
// lock of its own: modify it inside the scene's modification lock, on the GUI thread or on the reader's
// worker while a document loads.
//
// Masks: of an eSceneElementType mask passed to GetChildCount and GetChild only two bits count. The bit 1
// (SceneElementNode) selects the child nodes of every kind, the bit 64 (SceneElementGeometry) a mesh node's
// geometries; every other bit is ignored, so SceneElementMeshNode as a mask selects nothing.
class SHARED_EXPORT ISceneElement : public QObject
{
    Q_OBJECT

public:
    ISceneElement();

protected:
    ~ISceneElement() override;

public:
    // One of the seven kind values, never a mask.
    virtual eSceneElementType GetType() = 0;
    // A node: the value of its name parameter. A geometry: "mesh %1" with its index in its mesh node, -1
    // when it belongs to none.
    virtual QString GetName() = 0;
    // Eight hexadecimal digits given by the scene when the element was made; never changes.
    virtual const QString& GetId() = 0;
    // The number of children the mask selects (see above); 0 when it selects neither bit.
    virtual size_t GetChildCount(eSceneElementType mask) const = 0;
    // The child at the index within the mask's selection: a mesh node's geometries first, then its child
    // nodes, each in their order. The index must be below GetChildCount(mask); null when the mask selects
    // nothing.
    virtual ISceneElement* GetChild(size_t index, eSceneElementType mask) const = 0;
    // The parent node; a geometry's is its mesh node. Null for the root and for an element outside the
    // tree. The mask is accepted and ignored.
    virtual INode* GetParent(eSceneElementType mask) const = 0;
};

Q_DECLARE_INTERFACE(ISceneElement, "com.mivo3.ISceneElement")
