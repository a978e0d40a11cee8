#pragma once

// For its lifetime, the calling thread's floating-point unit flushes denormal results to zero and reads
// denormal inputs as zero; the previous mode, status flags included, comes back when it ends. Ray casting
// slows badly on denormals, while the caller's own arithmetic must keep whatever mode it chose. Nothing
// happens on processors other than x86-64.
class FlushDenormalsScope
{
public:
    FlushDenormalsScope();
    ~FlushDenormalsScope();
    FlushDenormalsScope(const FlushDenormalsScope&) = delete;
    FlushDenormalsScope& operator=(const FlushDenormalsScope&) = delete;

private:
    [[maybe_unused]] unsigned m_savedControl = 0; // the SSE control and status register on entry
};
