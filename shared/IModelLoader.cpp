/*
 * Constructs the reader base without a QObject parent, so its maker must delete it.
 */
#include "IModelLoader.h"

IModelLoader::IModelLoader() = default;
IModelLoader::~IModelLoader() = default;
