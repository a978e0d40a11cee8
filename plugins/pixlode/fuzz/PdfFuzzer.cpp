// libFuzzer target: the bytes go to the PDF and Illustrator loaders when they start like a PDF file.
#include "FuzzInput.h"

#include <QPdfDocument>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // As in the plug-in: one document keeps QtPdf's library initialised, rather than each input setting it up again.
    static QPdfDocument library;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    return FeedFuzzInput(bytes, size, DecoderFeeds::FeedPdf);
}
