/*
 * Keeps the texture interface's constructor and destructor bodies out of line.
 */
#include "ITexture.h"

ITexture::ITexture() = default;
ITexture::~ITexture() = default;
