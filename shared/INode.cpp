#include "INode.h"

// Out of line so that the vtable, type information and meta-object live in Shared alone.
INode::INode() : ISceneElement(), IMetadata() {}
INode::~INode() = default;
