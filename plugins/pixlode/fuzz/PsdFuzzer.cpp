// libFuzzer target: the bytes go to the PSD reader and, when it parses them, to the PSD loader.
#include "FuzzInput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FreeImage_Initialise(TRUE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    return FeedFuzzInput(bytes, size, DecoderFeeds::FeedPsd);
}
