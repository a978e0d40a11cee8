#include "ISceneElement.h"

// Out of line so that the vtable, type information and meta-object live in Shared alone.
ISceneElement::ISceneElement() : QObject(nullptr) {}
ISceneElement::~ISceneElement() = default;
