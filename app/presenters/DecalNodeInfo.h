#pragma once

#include "MeshNodeInfo.h"

class IDecalNode;

// A decal's presenter: the mesh node's entries plus the projection's scale, angle, offset, level of detail and
// sides, under "Decal properties".
class DecalNodeInfo : public MeshNodeInfo
{
public:
    // A null facet leaves its proxies unbound.
    DecalNodeInfo(INode* node, IMeshNode* meshNode, IDecalNode* decalNode);
};
