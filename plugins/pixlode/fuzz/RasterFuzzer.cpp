// libFuzzer target: the bytes go to every raster loader whose signature test accepts them.
#include "DecoderFeeds.h"
#include "FuzzImageManager.h"

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FreeImage_Initialise(TRUE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static FuzzImageManager manager;
    // Not copied: a read past the input's end shows under AddressSanitizer.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), int(size));
    for (const DecoderFeeds::sOutcome& outcome : DecoderFeeds::FeedRasterLoaders(data, &manager)) {
        if (!DecoderFeeds::IsSound(outcome)) {
            std::fprintf(stderr, "%s gave a %lldx%lld picture\n", outcome.decoderName, outcome.width, outcome.height);
            std::abort();
        }
    }
    return 0;
}
