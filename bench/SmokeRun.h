#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A smoke run shows that a benchmark program still works, not how fast it is: with MIVO_BENCH_SMOKE set (and not
// "0"), as the test suite sets it, a program times only its smoke case, once, on its smoke-sized data, and prints
// no ratios. The variable rather than a flag, because the benchmarks take their timing settings as they are
// registered, before main.

inline bool IsSmokeRun()
{
    static const bool smoke = [] {
        const char* value = std::getenv("MIVO_BENCH_SMOKE");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return smoke;
}

// The data size a benchmark runs on: its own, or a small one in a smoke run.
template <typename T>
T SmokeOr(T full, T smoke)
{
    return IsSmokeRun() ? smoke : full;
}

// Timing settings that give way to one iteration in a smoke run: ->Apply(MinSeconds<2>) in place of
// ->MinTime(2.0), ->Apply(FixedIterations<3>) in place of ->Iterations(3).
template <int Seconds>
void MinSeconds(benchmark::internal::Benchmark* benchmark)
{
    if (IsSmokeRun())
        benchmark->Iterations(1);
    else
        benchmark->MinTime(Seconds);
}

template <int Count>
void FixedIterations(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Iterations(IsSmokeRun() ? 1 : Count);
}

// The program's arguments, led in a smoke run by a filter of the benchmark named smokeCase alone and a minimum time
// that one iteration passes; arguments given by hand come later and win.
class SmokeArguments
{
public:
    SmokeArguments(int argc, char** argv, const char* smokeCase)
    {
        if (IsSmokeRun() && argc > 0) {
            m_added = {std::string("--benchmark_filter=^") + smokeCase + "(/|$)", "--benchmark_min_time=1e-9",
                       "--benchmark_repetitions=1"};
        }
        for (int index = 0; index < argc; ++index) {
            m_arguments.push_back(argv[index]);
            if (index == 0) {
                for (std::string& added : m_added)
                    m_arguments.push_back(added.data());
            }
        }
        m_count = int(m_arguments.size());
        m_arguments.push_back(nullptr);
    }

    int& Count() { return m_count; }
    char** Values() { return m_arguments.data(); }

private:
    std::vector<std::string> m_added;
    std::vector<char*> m_arguments;
    int m_count = 0;
};
