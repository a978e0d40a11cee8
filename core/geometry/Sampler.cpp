#include "geometry/Sampler.h"

Sampler::~Sampler() = default;

void Sampler::SetResolution(int /*width*/, int /*height*/) {}

void Sampler::StartPixelSample(int /*x*/, int /*y*/, uint64_t /*sampleIndex*/) {}
