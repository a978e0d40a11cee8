/*
 * Saves the SSE control register on construction, switches on both denormal modes beside whatever
 * was set, and writes the saved word back on destruction; other processors get empty bodies.
 */
#include "geometry/FlushDenormalsScope.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>

namespace {

constexpr unsigned FlushToZero = 0x8000;
constexpr unsigned DenormalsAreZero = 0x0040;

} // namespace

FlushDenormalsScope::FlushDenormalsScope() : m_savedControl(_mm_getcsr())
{
    _mm_setcsr(m_savedControl | FlushToZero | DenormalsAreZero);
}

FlushDenormalsScope::~FlushDenormalsScope()
{
    _mm_setcsr(m_savedControl);
}
#else
FlushDenormalsScope::FlushDenormalsScope() = default;
FlushDenormalsScope::~FlushDenormalsScope() = default;
#endif
