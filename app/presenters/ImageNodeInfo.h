#pragma once

#include "TapActionNodeInfo.h"

class IImageNode;

// A picture's presenter: the tap-action node's entries plus the picture's file, place, size and layering, under
// "Image properties".
class ImageNodeInfo : public TapActionNodeInfo
{
public:
    // A null facet leaves its proxies unbound.
    ImageNodeInfo(INode* node, IImageNode* imageNode, ITapAction* tapAction);
};
