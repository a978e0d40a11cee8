#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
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
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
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

private:
    std::vector<sComparison> m_comparisons;
    std::map<std::string, double> m_realTimes;
};

// main() of a benchmark program that prints its ratios after the table.
inline int RunBenchmarksWithRatios(int argc, char** argv, std::vector<RatioReporter::sComparison> comparisons)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(std::move(comparisons));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
