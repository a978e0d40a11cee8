#pragma once

#include "TapActionNodeInfo.h"

class ICalloutNode;

// A callout's presenter: the tap-action node's entries plus the callout's label, style, placement and visibility,
// under "Callout properties".
class CalloutNodeInfo : public TapActionNodeInfo
{
public:
    // A null facet leaves its proxies unbound.
    CalloutNodeInfo(INode* node, ICalloutNode* calloutNode, ITapAction* tapAction);
};
