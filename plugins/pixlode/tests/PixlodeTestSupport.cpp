/*
 * Registers one plug-in root with each fixture's image manager and counts the decodings that
 * BaseLoader reports through two static hooks. The counts and the hooks belong to the whole
 * program, not to one PixelDecodingCounter: constructing one zeroes both counts, and destroying
 * one takes the hooks away, so only one may be alive at a time.
 */
#include <gtest/gtest.h>

#include "PixlodeTestSupport.h"

#include "BaseLoader.h"
#include "PixlodePlugin.h"

#include "FakeAppInterfaces.h"

#include <atomic>

namespace {
// All the plug-in's activation asks of the application: its image manager.
class ImageManagerContext : public FakeApplication
{
public:
    explicit ImageManagerContext(IImageManager* manager) : m_pManager(manager) {}
    IImageManager* GetImageManager() override { return m_pManager; }

private:
    IImageManager* m_pManager;
};

std::atomic<int> s_pixelDecodingCount{0};
std::atomic<int> s_headerDecodingCount{0};

void CountPixelDecoding()
{
    ++s_pixelDecodingCount;
}

void CountHeaderDecoding()
{
    ++s_headerDecodingCount;
}
} // namespace

void RegisterPixlode(IImageManager* manager)
{
    // Lives until the program ends, as the plug-in manager keeps its roots.
    static PixlodePlugin plugin;
    ImageManagerContext context(manager);
    plugin.ActivateInContext(&context);
}

PixlodeTest::PixlodeTest()
{
    RegisterPixlode(&m_manager);
}

PixelDecodingCounter::PixelDecodingCounter()
{
    // Zeroed before the hooks go in, so that no decoding is counted and then wiped.
    s_pixelDecodingCount = 0;
    s_headerDecodingCount = 0;
    BaseLoader::s_beforeDecodingHeaderHook = CountHeaderDecoding;
    BaseLoader::s_beforeDecodingPixelsHook = CountPixelDecoding;
}

PixelDecodingCounter::~PixelDecodingCounter()
{
    BaseLoader::s_beforeDecodingHeaderHook = nullptr;
    BaseLoader::s_beforeDecodingPixelsHook = nullptr;
}

int PixelDecodingCounter::Count() const
{
    return s_pixelDecodingCount;
}

int PixelDecodingCounter::HeaderCount() const
{
    return s_headerDecodingCount;
}
