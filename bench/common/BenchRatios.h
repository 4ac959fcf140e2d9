#pragma once
// A benchmark beside its baseline, printed as a ratio after the table. Each
// benchmark runs three times unless --benchmark_repetitions says otherwise,
// the runs of all benchmarks interleaved at random (so that a shared machine's
// load falls on both sides of a ratio alike); a ratio line gives the min and
// the median of both sides and their ratios, so that one run of the program
// is the whole measurement.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace qor::bench {

struct Ratio {
    const char* label;
    const char* measured;  // benchmark names as the table shows them
    const char* baseline;
    // false: the measured time over the baseline's (1.5 = half again as slow);
    // true: the baseline's time over the measured (0.5 = half the baseline's speed).
    bool speed = false;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                seconds_[r.benchmark_name()].push_back(r.GetAdjustedRealTime() /
                                                       benchmark::GetTimeUnitMultiplier(r.time_unit));
    }

    void PrintRatios(const std::vector<Ratio>& ratios) const {
        bool header = false;
        for (const Ratio& ratio : ratios) {
            const auto m = seconds_.find(ratio.measured), b = seconds_.find(ratio.baseline);
            if (m == seconds_.end() || b == seconds_.end()) continue;  // filtered out or failed
            if (!header) std::printf("\nratios (min and median of %zu runs each):\n", m->second.size());
            header = true;
            const double mMin = Min(m->second), mMed = Median(m->second);
            const double bMin = Min(b->second), bMed = Median(b->second);
            std::printf("  %s: %s min %s median %s; %s min %s median %s; ratio min %.2f median %.2f (%s)\n",
                        ratio.label, ratio.measured, Time(mMin).c_str(), Time(mMed).c_str(), ratio.baseline,
                        Time(bMin).c_str(), Time(bMed).c_str(), ratio.speed ? bMin / mMin : mMin / bMin,
                        ratio.speed ? bMed / mMed : mMed / bMed,
                        ratio.speed ? "its speed as a share of the baseline's" : "its time over the baseline's");
        }
    }

private:
    static double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
    static double Median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    static std::string Time(double seconds) {
        char text[32];
        if (seconds >= 1) std::snprintf(text, sizeof text, "%.3f s", seconds);
        else if (seconds >= 1e-3) std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
        else std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
        return text;
    }

    std::map<std::string, std::vector<double>> seconds_;
};

// Runs the benchmarks (three repetitions, interleaved, unless the command
// line says otherwise) and prints the ratios after the table.
inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
    std::vector<char*> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=3";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    for (char* option : {repetitions, interleaving}) {
        const std::size_t name = std::strchr(option, '=') - option;
        if (std::none_of(args.begin(), args.end(), [&](const char* a) { return std::strncmp(a, option, name) == 0; }))
            args.push_back(option);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(ratios);
    benchmark::Shutdown();
    return 0;
}

}  // namespace qor::bench
