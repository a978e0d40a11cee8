/*
 * Compiles the layer interface's constructor and protected destructor once, outside the header.
 */
#include "IMaterialLayer.h"

IMaterialLayer::IMaterialLayer() = default;
IMaterialLayer::~IMaterialLayer() = default;
