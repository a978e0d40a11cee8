// libFuzzer target: the bytes go to every raster loader whose signature test accepts them.
#include "FuzzInput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FreeImage_Initialise(TRUE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    return FeedFuzzInput(bytes, size, DecoderFeeds::FeedRasterLoaders);
}
