#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Mesa's software rasterizer keeps two small objects of the first quad a Qt Quick context draws and never frees
// them. While a pause lives, the address checks still run; only this thread's leaks go uncounted. Without the
// address sanitizer it does nothing.
class LeakChecksPause
{
public:
    LeakChecksPause()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~LeakChecksPause()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    LeakChecksPause(const LeakChecksPause&) = delete;
    LeakChecksPause& operator=(const LeakChecksPause&) = delete;
};
