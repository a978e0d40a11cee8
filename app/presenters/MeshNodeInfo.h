#pragma once

#include "NodeInfo.h"

class IMeshNode;

// A mesh node's presenter: the node's entries plus its rendering priority, lightmap and shadow switches.
class MeshNodeInfo : public NodeInfo
{
public:
    // A null facet leaves the mesh node's proxies unbound.
    MeshNodeInfo(INode* node, IMeshNode* meshNode);
};
