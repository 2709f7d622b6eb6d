// The main of every benchmark executable: Google Benchmark's console output, then the table of
// pairs (system beside reference, with their ratio). Relies on Google Benchmark only.
#include "benchmarks/support/pairs.h"

#include <algorithm>
#include <cstdio>

namespace qw::benchmarks {

namespace {

std::vector<ReferenceNote>& notes()
{
    static std::vector<ReferenceNote> list;
    return list;
}

// Milliseconds per iteration of a run.
double milliseconds(const benchmark::BenchmarkReporter::Run& run)
{
    return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
}

// The console reporter that also keeps the time of every run for the table, which gives each side's
// median over the runs (--benchmark_repetitions=N makes N runs): one slow run on a busy machine
// moves a median far less than a mean.
class PairTable : public benchmark::ConsoleReporter {
public:
    PairTable() : benchmark::ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            std::string name = run.run_name.function_name;
            bool reference = name.size() > sizeof kReferenceSuffix - 1 &&
                             name.compare(name.size() - (sizeof kReferenceSuffix - 1), std::string::npos,
                                          kReferenceSuffix) == 0;
            if (reference)
                name.resize(name.size() - (sizeof kReferenceSuffix - 1));
            Row& row = row_of(name, run.run_name.args);
            Times& times = reference ? row.reference : row.system;
            times.runs.push_back(milliseconds(run));
        }
    }

    void Print() const
    {
        if (rows_.empty())
            return;
        printf("\n%-28s %10s %14s %14s %8s\n", "benchmark", "argument", "system ms", "reference ms", "ratio");
        printf("%-28s %10s %14s %14s %8s\n", "", "", "(median)", "(median)", "");
        for (const Row& row : rows_) {
            printf("%-28s %10s ", row.name.c_str(), row.argument.c_str());
            print_time(row.system);
            print_time(row.reference);
            if (!row.system.runs.empty() && !row.reference.runs.empty() && row.reference.median() > 0)
                printf("%8.2f\n", row.system.median() / row.reference.median());
            else
                printf("%8s\n", "-");
        }
        for (const ReferenceNote& note : ReferenceNotes()) {
            bool ran = false;
            for (const Row& row : rows_)
                ran = ran || row.name == note.name;
            if (ran)
                printf("%s: the reference is %s\n", note.name.c_str(), note.reference_is.c_str());
        }
        fflush(stdout);
    }

private:
    struct Times {
        std::vector<double> runs;
        double median() const
        {
            if (runs.empty())
                return 0;
            std::vector<double> sorted = runs;
            std::sort(sorted.begin(), sorted.end());
            size_t middle = sorted.size() / 2;
            return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
        }
    };
    struct Row {
        std::string name;
        std::string argument;
        Times system;
        Times reference;
    };

    // Rows keep the order in which their pairs first ran.
    Row& row_of(const std::string& name, const std::string& argument)
    {
        for (Row& row : rows_) {
            if (row.name == name && row.argument == argument)
                return row;
        }
        rows_.push_back({name, argument, {}, {}});
        return rows_.back();
    }

    static void print_time(const Times& times)
    {
        if (!times.runs.empty())
            printf("%14.4f ", times.median());
        else
            printf("%14s ", "-");
    }

    std::vector<Row> rows_;
};

}  // namespace

Pair::Pair(const char* name, BenchFn system, BenchFn reference, const char* reference_is)
    : system_(benchmark::RegisterBenchmark(name, system)),
      reference_(benchmark::RegisterBenchmark((std::string(name) + kReferenceSuffix).c_str(), reference))
{
    notes().push_back({name, reference_is});
}

Pair* Pair::Arg(int64_t argument)
{
    system_->Arg(argument);
    reference_->Arg(argument);
    return this;
}

Pair* Pair::Unit(benchmark::TimeUnit unit)
{
    system_->Unit(unit);
    reference_->Unit(unit);
    return this;
}

Pair* Pair::Repetitions(int runs)
{
    system_->Repetitions(runs);
    reference_->Repetitions(runs);
    return this;
}

const std::vector<ReferenceNote>& ReferenceNotes() { return notes(); }

}  // namespace qw::benchmarks

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    qw::benchmarks::PairTable table;
    benchmark::RunSpecifiedBenchmarks(&table);
    table.Print();
    benchmark::Shutdown();
    return 0;
}
