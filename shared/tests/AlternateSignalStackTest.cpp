/*
 * Checks on worker threads that EnsureAlternateSignalStack provides a signal stack where there is
 * none, leaves an existing one alone and releases its own when the thread ends. An alternate stack
 * belongs to one thread, so each worker reads its settings into variables of the test. The
 * expectations run after join, when the thread is gone.
 */
#include "AlternateSignalStack.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

stack_t CurrentStack()
{
    // A null first argument makes sigaltstack report the current stack without changing it.
    stack_t current = {};
    sigaltstack(nullptr, &current);
    return current;
}

// False once the page holding address is no longer mapped.
bool IsMapped(void* address)
{
    // mincore wants an address at a page start: with 4096-byte pages 0x12345 is rounded down to
    // 0x12000. It fails with ENOMEM for an unmapped page.
    const uintptr_t pageBytes = uintptr_t(sysconf(_SC_PAGESIZE));
    unsigned char resident = 0;
    return mincore(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) / pageBytes * pageBytes), 1,
                   &resident) == 0 ||
           errno != ENOMEM;
}

} // namespace

TEST(AlternateSignalStack, AThreadGetsOneOnceAndItGoesWithTheThread)
{
    stack_t before = {};
    stack_t first = {};
    stack_t second = {};
    bool mappedWhileRunning = false;
    std::thread worker([&] {
        before = CurrentStack();
        EnsureAlternateSignalStack();
        first = CurrentStack();
        EnsureAlternateSignalStack();
        second = CurrentStack();
        mappedWhileRunning = IsMapped(first.ss_sp);
    });
    worker.join();

    EXPECT_FALSE(first.ss_flags & SS_DISABLE);
    // AddressSanitizer gives every thread a stack of its own, sized by the machine, which is kept.
    if (before.ss_flags & SS_DISABLE)
        EXPECT_GE(first.ss_size, size_t(64 * 1024));
    else
        EXPECT_EQ(first.ss_sp, before.ss_sp);
    EXPECT_EQ(second.ss_sp, first.ss_sp);
    EXPECT_TRUE(mappedWhileRunning);
    // Only the address is used here; the memory behind it must not be read any more.
    EXPECT_FALSE(IsMapped(first.ss_sp));
}

TEST(AlternateSignalStack, AThreadKeepsTheStackItHad)
{
    // Declared outside the worker, so the memory outlives the thread that uses it as its stack.
    std::vector<char> own(64 * 1024);
    stack_t kept = {};
    std::thread worker([&] {
        stack_t stack = {};
        stack.ss_sp = own.data();
        stack.ss_size = own.size();
        sigaltstack(&stack, nullptr);
        EnsureAlternateSignalStack();
        kept = CurrentStack();
        // Not ours to keep once the thread ends.
        stack_t disable = {};
        disable.ss_flags = SS_DISABLE;
        sigaltstack(&disable, nullptr);
    });
    worker.join();

    EXPECT_EQ(kept.ss_sp, own.data());
    EXPECT_EQ(kept.ss_size, own.size());
}
