/*
 * Runs every registered benchmark, then prints the kept summary lines; it exits with 1 when an
 * argument was not recognised or any run failed.
 */
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "Figures.h"

#include <cstdio>
#include <vector>

namespace
{
/** The console's report, noting whether any benchmark failed: then the run fails. */
class FailureNotingReporter : public ::benchmark::ConsoleReporter
{
public:
    // Each batch of runs is checked before it is printed, and once anyFailed is set it stays true.
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            anyFailed = anyFailed || run.error_occurred;

        ::benchmark::ConsoleReporter::ReportRuns (runs);
    }

    bool anyFailed = false;
};
} // namespace

int main (int argc, char** argv)
{
    // Brings up JUCE's message and GUI support, which the instances and editors the benchmarks
    // create need.
    juce::ScopedJuceInitialiser_GUI juce;
    ::benchmark::Initialize (&argc, argv);

    if (::benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    FailureNotingReporter reporter;
    ::benchmark::RunSpecifiedBenchmarks (&reporter);
    kelpo::bench::Figures::printSummary();
    ::benchmark::Shutdown();

    if (reporter.anyFailed)
    {
        std::fprintf (stderr, "A benchmark failed: its figure is not given.\n");
        return 1;
    }

    return 0;
}
