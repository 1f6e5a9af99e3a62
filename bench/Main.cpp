// Runs every benchmark, then prints each figure as "name value limit ok|short".
// Arguments are passed to Google Benchmark (--benchmark_filter=… narrows the run); --verbose also
// prints the benchmarks' own table.

#include "Figure.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

/// Collects the mean time per iteration of every run, quietly unless asked.
class Collector : public benchmark::BenchmarkReporter {
public:
    // `echo` is not owned and may be null, which keeps the run quiet; `times` must outlive the
    // collector.
    explicit Collector(TndTimes& times, benchmark::BenchmarkReporter* echo) : m_times(times), m_echo(echo) {}
    // True lets the benchmarks go on; false would stop the run before the first of them.
    bool ReportContext(const Context& context) override { return m_echo ? m_echo->ReportContext(context) : true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregate rows (mean, median and so on) are left out, as are runs without
            // iterations. Times are stored by name, so the last run of a repeated benchmark
            // stands.
            if (run.iterations > 0 && run.run_type == Run::RT_Iteration)
                m_times.Set(run.benchmark_name(), run.GetAdjustedRealTime() / Multiplier(run.time_unit));
        }
        if (m_echo)
            m_echo->ReportRuns(runs);
    }
    void Finalize() override {
        if (m_echo)
            m_echo->Finalize();
    }

private:
    // Units per second. The adjusted time comes in the run's own unit, so 250 in kMillisecond is
    // stored as 250 / 1e3 = 0.25 seconds. Figures can thus divide the times of benchmarks declared
    // in different units.
    static double Multiplier(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond: return 1e9;
        case benchmark::kMicrosecond: return 1e6;
        case benchmark::kMillisecond: return 1e3;
        default: return 1;
        }
    }
    TndTimes& m_times;
    benchmark::BenchmarkReporter* m_echo;
};

} // namespace

int main(int argc, char** argv) {
    TndPrepareHost();
    bool verbose = false;
    std::vector<char*> args;
    // The program name stays first in `args`, where Initialize expects it; `--verbose` is taken
    // out because the library does not know it.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--verbose") == 0)
            verbose = true;
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    TndTimes times;
    benchmark::ConsoleReporter console;
    Collector collector(times, verbose ? &console : nullptr);
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    bool allOk = true;
    for (const TndFigure* f : TndFigure::All()) {
        // With a filter some times read as 0, so a ratio can come out as 0, infinity or NaN; these
        // are doubles, so the division itself does not stop the program.
        const double value = f->Value(times);
        const bool ok = std::isfinite(value) && value > 0 && value <= f->Limit();
        allOk = allOk && ok;
        std::printf("%s %.4g %.4g %s\n", f->Name().c_str(), value, f->Limit(), ok ? "ok" : "short");
    }
    // One short figure makes the whole run exit with 1, after all the lines are printed.
    return allOk ? 0 : 1;
}
