// The benchmarks' main: Google Benchmark's own output, then the growth of every row that takes a
// size. A row takes a size when one of its arguments carries a size's name (below) and the row
// runs at more than one value of it; each such row runs at some size n and at 2n, and the report
// gives the time at 2n over the time at n: about 2 is linear, 4 quadratic. Rows that run at
// several sizes but never at twice one of them are named, so that a new row without its pair
// shows at once.
//
// The time compared is the processor time of one iteration, which moves less with the machine's
// load than the wall clock, or the row's own time where it measures it (manual or real time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The names a size argument goes by (ArgName, ArgNames): what grows in the row.
const std::set<std::string> kSizeNames = {"n",     "bytes",  "chars",  "lines",    "messages", "actions", "depth",
                                          "groups", "levels", "entries", "fields", "parts",    "rules",   "tags"};

struct Component {
    std::string name;  // empty for an argument without a name
    std::string value; // the whole component when it is no argument
};

std::vector<Component> Components(const std::string& args)
{
    std::vector<Component> components;
    size_t from = 0;
    while (from <= args.size() && !args.empty()) {
        const size_t end = std::min(args.find('/', from), args.size());
        const std::string piece = args.substr(from, end - from);
        const size_t colon = piece.find(':');
        if (colon == std::string::npos)
            components.push_back({std::string(), piece});
        else
            components.push_back({piece.substr(0, colon), piece.substr(colon + 1)});
        from = end + 1;
    }
    return components;
}

bool IsNumber(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string Joined(const std::vector<Component>& components, size_t left, const std::string& placeholder)
{
    std::string text;
    for (size_t i = 0; i < components.size(); ++i) {
        if (!text.empty())
            text += '/';
        const Component& c = components[i];
        const std::string value = i == left ? placeholder : c.value;
        text += c.name.empty() ? value : c.name + ":" + value;
    }
    return text;
}

class GrowthReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            const double seconds = (run.run_name.time_type.empty() ? run.cpu_accumulated_time : run.real_accumulated_time) /
                                   static_cast<double>(run.iterations);
            const std::vector<Component> components = Components(run.run_name.args);
            for (size_t i = 0; i < components.size(); ++i) {
                if (kSizeNames.count(components[i].name) == 0 || !IsNumber(components[i].value))
                    continue;
                // The row: the benchmark and its other arguments, the size left out.
                const std::string row = run.run_name.function_name + "/" + Joined(components, i, "{" + components[i].name + "}") +
                                        (run.run_name.time_type.empty() ? "" : "/" + run.run_name.time_type);
                // Repetitions: the fastest round stands for the size.
                double& kept = m_rows[row][std::strtoll(components[i].value.c_str(), nullptr, 10)];
                kept = kept == 0 ? seconds : std::min(kept, seconds);
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::vector<std::string> unpaired;
        bool headed = false;
        for (const auto& [row, sizes] : m_rows) {
            if (sizes.size() < 2)
                continue; // one value: a fixed argument, not a size the row grows in
            bool paired = false;
            for (const auto& [size, seconds] : sizes) {
                const auto twice = sizes.find(size * 2);
                if (twice == sizes.end() || seconds <= 0)
                    continue;
                if (!headed) {
                    std::printf("\nGrowth: time at 2n over time at n (about 2 linear, 4 quadratic)\n");
                    headed = true;
                }
                std::printf("%-72s %10lld -> %-10lld %6.2f\n", row.c_str(), static_cast<long long>(size),
                            static_cast<long long>(size * 2), twice->second / seconds);
                paired = true;
            }
            if (!paired)
                unpaired.push_back(row);
        }
        if (!unpaired.empty()) {
            std::printf("\nRows that take a size but run at no size and its double:\n");
            for (const std::string& row : unpaired)
                std::printf("  %s\n", row.c_str());
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::map<long long, double>> m_rows; // row -> size -> seconds per iteration
};

} // namespace

int main(int argc, char** argv)
{
    // Another output format asked for: that one alone.
    bool console = true;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--benchmark_format=", 0) == 0 && argument != "--benchmark_format=console")
            console = false;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    GrowthReporter reporter;
    if (console)
        benchmark::RunSpecifiedBenchmarks(&reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
