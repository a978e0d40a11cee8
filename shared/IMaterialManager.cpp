/*
 * Holds the manager base's constructor and destructor; being protected, the latter bars outside
 * deletes.
 */
#include "IMaterialManager.h"

IMaterialManager::IMaterialManager() = default;
IMaterialManager::~IMaterialManager() = default;
