#pragma once

#include "SmokeRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Prints the usual table, then how many times slower each benchmark is than its reference. With
// --benchmark_repetitions each side counts its fastest repetition: on a shared machine the slower ones measure
// the neighbours as much as the code.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    struct sComparison
    {
        std::string ours;
        std::string reference;
        double targetRatio;
    };

    explicit RatioReporter(std::vector<sComparison> comparisons) : m_comparisons(std::move(comparisons)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            if (run.error_occurred) {
                ++m_failedCount;
                continue;
            }
            const auto [entry, added] = m_realTimes.emplace(run.run_name.function_name, run.GetAdjustedRealTime());
            if (!added)
                entry->second = std::min(entry->second, run.GetAdjustedRealTime());
        }
    }

    void PrintRatios() const
    {
        for (const sComparison& comparison : m_comparisons) {
            const auto ours = m_realTimes.find(comparison.ours);
            const auto reference = m_realTimes.find(comparison.reference);
            if (ours == m_realTimes.end() || reference == m_realTimes.end() || reference->second <= 0.0)
                continue;
            std::printf("%s / %s: %.2fx (target: at most %gx)\n", comparison.ours.c_str(), comparison.reference.c_str(),
                        ours->second / reference->second, comparison.targetRatio);
        }
    }

    // The fastest real time of the benchmark; 0 when it did not run.
    double GetBestTime(const std::string& name) const
    {
        const auto found = m_realTimes.find(name);
        return found == m_realTimes.end() ? 0.0 : found->second;
    }

    // How many benchmarks ended in an error, and how many gave a time.
    int GetFailedCount() const { return m_failedCount; }
    int GetTimedCount() const { return int(m_realTimes.size()); }

private:
    std::vector<sComparison> m_comparisons;
    std::map<std::string, double> m_realTimes;
    int m_failedCount = 0;
};

// main() of a benchmark program: the table, then the ratios and whatever printFigures prints from the best times.
// smokeCase names the one benchmark a smoke run times (see SmokeRun.h), the program's smallest case. Fails when a
// benchmark ends in an error, or when a smoke run times nothing.
inline int RunBenchmarksWithRatios(int argc, char** argv, const char* smokeCase,
                                   std::vector<RatioReporter::sComparison> comparisons,
                                   const std::function<void(const RatioReporter&)>& printFigures = nullptr)
{
    SmokeArguments arguments(argc, argv, smokeCase);
    benchmark::Initialize(&arguments.Count(), arguments.Values());
    if (benchmark::ReportUnrecognizedArguments(arguments.Count(), arguments.Values()))
        return 1;
    RatioReporter reporter(std::move(comparisons));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (IsSmokeRun()) {
        std::printf("Smoke run of %s: no ratios\n", smokeCase);
    } else {
        reporter.PrintRatios();
        if (printFigures)
            printFigures(reporter);
    }
    if (reporter.GetFailedCount() > 0) {
        std::fprintf(stderr, "%d benchmark(s) ended in an error\n", reporter.GetFailedCount());
        return 1;
    }
    if (IsSmokeRun() && reporter.GetTimedCount() == 0) {
        std::fprintf(stderr, "The smoke run timed nothing\n");
        return 1;
    }
    return 0;
}
