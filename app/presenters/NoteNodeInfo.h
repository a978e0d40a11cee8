#pragma once

#include "TapActionNodeInfo.h"

class INoteNode;

// A note's presenter: the tap-action node's entries plus the note's text, style and place, under "Note properties".
// It shares the callout's keys for text and style and the picture's for the place.
class NoteNodeInfo : public TapActionNodeInfo
{
public:
    // A null facet leaves its proxies unbound.
    NoteNodeInfo(INode* node, INoteNode* noteNode, ITapAction* tapAction);
};
