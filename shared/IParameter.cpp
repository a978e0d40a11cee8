#include "IParameter.h"

// Out of line so that the vtable, type information and meta-object live in Shared alone.
IParameter::IParameter() : QObject(nullptr) {}
IParameter::~IParameter() = default;
