#pragma once

#include "PoolTasks.h"

#include <exception>
#include <future>
#include <memory>

// Runs work on a thread of the global pool and returns what it returned, or rethrows what it threw, once it is
// done. The caller's thread waits meanwhile.
template <typename Work>
auto ResultOnPoolThread(Work work) -> decltype(work())
{
    using Result = decltype(work());
    // Shared, so that the task's last touch of the promise never outlives it.
    const auto result = std::make_shared<std::promise<Result>>();
    std::future<Result> future = result->get_future();
    StartPoolTask([result, &work] {
        try {
            result->set_value(work());
        } catch (...) {
            result->set_exception(std::current_exception());
        }
    });
    return future.get();
}
