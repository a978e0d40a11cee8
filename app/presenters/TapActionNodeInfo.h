#pragma once

#include "NodeInfo.h"

class ITapAction;

// The entries of a node with a tap action (callouts, pictures, notes): the node's plus the action's type and the
// settings of each type. Only its subclasses are built.
class TapActionNodeInfo : public NodeInfo
{
public:
    // A null facet leaves the action's proxies unbound.
    TapActionNodeInfo(INode* node, ITapAction* tapAction);
};
