/*
 * Compiles the encoder base's constructor and destructor once, in Shared.
 */
#include "IImageSaver.h"

IImageSaver::IImageSaver() = default;
IImageSaver::~IImageSaver() = default;
