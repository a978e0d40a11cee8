#pragma once

#include "DecoderFeeds.h"
#include "FuzzImageManager.h"

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The caller's limit the fuzz targets load with. Within the caps a small file may still claim a picture of
// gigabytes (JPEG in TIFF has no bound on what its bytes decode to), which FreeImage and the picture would each take,
// beyond what a fuzz run may hold. Larger claims meet the same refusal as the caps do; the replay test loads the kept
// inputs at the caps.
constexpr int FuzzMaxSide = 4096;

// The body of the fuzz targets: the input goes through the feed; an outcome that is neither a refusal nor a picture
// within the caps aborts, so that the fuzzer reports it.
template <typename Feed>
int FeedFuzzInput(const uint8_t* bytes, size_t size, Feed feed)
{
    static FuzzImageManager manager;
    // Not copied: a read past the input's end shows under AddressSanitizer.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), int(size));
    for (const DecoderFeeds::sOutcome& outcome : feed(data, &manager, FuzzMaxSide)) {
        if (!DecoderFeeds::IsSound(outcome)) {
            std::fprintf(stderr, "%s gave a %lldx%lld picture\n", outcome.decoderName, outcome.width, outcome.height);
            std::abort();
        }
    }
    return 0;
}
