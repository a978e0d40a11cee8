#include "IModelSaver.h"

IModelSaver::IModelSaver() = default;

// QObject cannot be copied: the copy is a new object with no parent, no name and no connections.
IModelSaver::IModelSaver(const IModelSaver& /*other*/) : QObject() {}

IModelSaver::~IModelSaver() = default;
