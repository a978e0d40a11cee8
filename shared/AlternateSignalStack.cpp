#include "AlternateSignalStack.h"

#include <algorithm>
#include <csignal>
#include <cstddef>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Room for backtrace() and the crash record's formatting.
constexpr size_t MinimumStackBytes = 64 * 1024;

// The stack one thread owns, mapped with an inaccessible page below it so that overflowing it faults instead of
// writing over other memory.
class ThreadSignalStack
{
public:
    ThreadSignalStack()
    {
        stack_t current = {};
        if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
            return;
        const size_t pageBytes = size_t(sysconf(_SC_PAGESIZE));
        const size_t stackBytes = std::max<size_t>(MinimumStackBytes, SIGSTKSZ);
        m_mappedBytes = pageBytes + (stackBytes + pageBytes - 1) / pageBytes * pageBytes;
        void* mapped =
            mmap(nullptr, m_mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (mapped == MAP_FAILED)
            return;
        m_pMapped = static_cast<char*>(mapped);
        stack_t stack = {};
        stack.ss_sp = m_pMapped + pageBytes;
        stack.ss_size = m_mappedBytes - pageBytes;
        if (mprotect(m_pMapped, pageBytes, PROT_NONE) != 0 || sigaltstack(&stack, nullptr) != 0) {
            munmap(m_pMapped, m_mappedBytes);
            m_pMapped = nullptr;
        }
    }

    ~ThreadSignalStack()
    {
        if (!m_pMapped)
            return;
        // The kernel must stop using it before the memory goes.
        stack_t disable = {};
        disable.ss_flags = SS_DISABLE;
        if (sigaltstack(&disable, nullptr) == 0)
            munmap(m_pMapped, m_mappedBytes);
    }

    ThreadSignalStack(const ThreadSignalStack&) = delete;
    ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;

private:
    char* m_pMapped = nullptr;
    size_t m_mappedBytes = 0;
};

} // namespace

void EnsureAlternateSignalStack()
{
    thread_local ThreadSignalStack stack;
}
