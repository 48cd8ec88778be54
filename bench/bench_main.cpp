#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "big_shop.h"
#include "startup_probe.h"

// The performance table. Each benchmark's progress goes to standard error as it runs; at the end
// one table goes to standard output (Markdown, ready for the README), one row per benchmark and
// argument, by these names:
//
//   BM_<Stem>RawSql[/args]   the raw twin: the SQL the page runs, run raw on an open connection.
//                            It fills the "raw SQL" column of every other benchmark whose name
//                            starts with BM_<Stem> and has the same arguments (the longest such
//                            stem wins), and makes "within 2× of raw" that row's goal. A twin no
//                            benchmark pairs with is a row of its own.
//   any other BM_<Name>      a row, named <Name>, its arguments and its label.
//
// Goals a benchmark declares itself with counters (goals.h): goal_ms (under so many ms, e.g. what
// a cashier does at the counter), screen (the row lays out and paints the screen as well: judged by
// goal_ms alone, its ratio shown for information), peak_mb with goal_mb (a memory row, shown in
// MB), steady (what the cashier does: its ten-year row is met only within 1.2× of its one-year
// row). The last column marks each goal met (✅) or missed (❌). A row's time is the median of its
// repetitions when there are several (--benchmark_repetitions), else the mean over its iterations.
//
// The benchmarks run on the one-year shop; every one that used the big shop (big_shop.h) runs
// again on the ten-year shop, and its row "… · 10 years" follows its one-year row, paired with
// the ten-year raw twin. KOVA_BENCH_ONE_YEAR=1 leaves the second run out.

namespace {

using kova::bench::Era;

struct Row {
    std::string function, args, label, error;
    Era era = Era::OneYear;
    std::vector<double> times_ms;  // one per repetition
    double median_ms = -1;         // from the median aggregate, when reported
    std::map<std::string, double> counters;

    double time_ms() const {
        if (median_ms >= 0) return median_ms;
        std::vector<double> t = times_ms;
        if (t.empty()) return 0;
        std::sort(t.begin(), t.end());
        return t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
    }
    double counter(const char* name) const {
        auto it = counters.find(name);
        return it == counters.end() ? -1 : it->second;
    }
    std::string stem() const { return function.substr(3, function.size() - 3 - RAW.size()); }
    bool is_raw() const {
        return function.size() > 3 + RAW.size() && function.compare(function.size() - RAW.size(), RAW.size(), RAW) == 0;
    }
    std::string title() const {
        std::string t = function.substr(function.rfind("BM_", 0) == 0 ? 3 : 0);
        if (!args.empty()) t += "/" + args;
        if (!label.empty() && label != kova::bench::era_name(era)) t += " (" + label + ")";
        if (era == Era::TenYears) t += " · 10 years";
        return t;
    }
    static inline const std::string RAW = "RawSql";
};

double to_ms(double value, benchmark::TimeUnit unit) {
    switch (unit) {
    case benchmark::kNanosecond: return value / 1e6;
    case benchmark::kMicrosecond: return value / 1e3;
    case benchmark::kMillisecond: return value;
    case benchmark::kSecond: return value * 1e3;
    }
    return value;
}

std::string fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

std::string ms_text(double ms) { return fixed(ms, ms < 10 ? 2 : 1) + " ms"; }

class TableReporter : public benchmark::ConsoleReporter {
public:
    TableReporter() : ConsoleReporter(OO_None) { SetOutputStream(&std::cerr); }

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        if (kova::bench::take_big_shop_used() && era_ == Era::OneYear && !runs.empty())
            again_.push_back(runs.front().run_name.function_name +
                             (runs.front().run_name.args.empty() ? "" : "/" + runs.front().run_name.args));
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            Row& row = find(run.run_name.function_name, run.run_name.args);
            if (!run.report_label.empty()) row.label = run.report_label;
            if (run.error_occurred) row.error = run.error_message;
            const double ms = to_ms(run.GetAdjustedRealTime(), run.time_unit);
            if (run.run_type == Run::RT_Aggregate) row.median_ms = ms;
            else row.times_ms.push_back(ms);
            if (run.run_type == Run::RT_Aggregate || row.median_ms < 0)
                for (const auto& [name, c] : run.counters) row.counters[name] = c.value;
        }
    }

    void set_era(Era e) { era_ = e; }

    // The benchmarks to run again on the ten-year shop, as a filter; empty for none.
    std::string ten_year_filter() const {
        std::string f;
        for (const std::string& name : again_) f += (f.empty() ? "" : "|") + escaped(name);
        return f.empty() ? f : "^(" + f + ")(/|$)";
    }

    // The table, once every run is over (Finalize ends each run).
    void print_table() const {
        std::cout << "| Measured | Time | Raw SQL | Ratio | Goal | Met |\n|---|---:|---:|---:|---|:-:|\n";
        const auto print = [&](const Row& row) {
            const Row* raw = row.is_raw() ? nullptr : twin_of(row);
            if (row.is_raw() && paired(row)) return;
            std::cout << line(row, raw, row.era == Era::TenYears ? sibling(row, Era::OneYear) : nullptr) << "\n";
        };
        for (const Row& row : rows_) {
            if (row.era != Era::OneYear) continue;
            print(row);
            if (const Row* ten = sibling(row, Era::TenYears)) print(*ten);
        }
        for (const Row& row : rows_)
            if (row.era == Era::TenYears && !sibling(row, Era::OneYear)) print(row);
        std::cout << std::flush;
    }

private:
    static std::string escaped(const std::string& name) {
        std::string out;
        for (char c : name) {
            if (std::strchr("\\^$.|?*+()[]{}", c)) out += '\\';
            out += c;
        }
        return out;
    }

    const Row* sibling(const Row& row, Era e) const {
        for (const Row& r : rows_)
            if (r.era == e && r.function == row.function && r.args == row.args) return &r;
        return nullptr;
    }

    Row& find(const std::string& function, const std::string& args) {
        for (Row& r : rows_)
            if (r.function == function && r.args == args && r.era == era_) return r;
        Row row;
        row.function = function;
        row.args = args;
        row.era = era_;
        rows_.push_back(std::move(row));
        return rows_.back();
    }

    const Row* twin_of(const Row& row) const {
        const Row* best = nullptr;
        for (const Row& r : rows_) {
            if (!r.is_raw() || r.args != row.args || r.era != row.era) continue;
            if (row.function.rfind("BM_" + r.stem(), 0) != 0) continue;
            if (!best || r.stem().size() > best->stem().size()) best = &r;
        }
        return best;
    }
    bool paired(const Row& raw) const {
        return std::any_of(rows_.begin(), rows_.end(), [&](const Row& r) { return !r.is_raw() && twin_of(r) == &raw; });
    }

    // `one_year`: the one-year row of a ten-year row.
    static std::string line(const Row& row, const Row* raw, const Row* one_year) {
        std::string time, raw_time, ratio, goal, met;
        const auto judge = [&](bool ok) { met += ok ? "✅" : "❌"; };
        if (!row.error.empty()) {
            time = "failed: " + row.error;
        } else if (row.counter("peak_mb") >= 0) {
            time = fixed(row.counter("peak_mb"), 0) + " MB";
            goal = "< " + fixed(row.counter("goal_mb"), 0) + " MB";
            judge(row.counter("peak_mb") < row.counter("goal_mb"));
        } else {
            time = ms_text(row.time_ms());
            if (raw && raw->error.empty()) {
                raw_time = ms_text(raw->time_ms());
                const double r = raw->time_ms() > 0 ? row.time_ms() / raw->time_ms() : 0;
                ratio = fixed(r, 2) + "×";
                if (row.counter("screen") < 0) {
                    goal = "≤ 2× raw";
                    judge(r <= 2.0);
                }
            }
            if (row.counter("goal_ms") >= 0) {
                goal += std::string(goal.empty() ? "" : ", ") + "< " + fixed(row.counter("goal_ms"), 0) + " ms";
                judge(row.time_ms() < row.counter("goal_ms"));
            }
            if (row.counter("steady") >= 0 && one_year && one_year->error.empty() && one_year->time_ms() > 0) {
                const double r = row.time_ms() / one_year->time_ms();
                if (ratio.empty()) ratio = fixed(r, 2) + "× 1 year";
                goal += std::string(goal.empty() ? "" : ", ") + "≤ 1.2× 1 year";
                judge(r <= 1.2);
            }
        }
        return "| " + row.title() + " | " + time + " | " + raw_time + " | " + ratio + " | " + goal + " | " + met + " |";
    }

    std::vector<Row> rows_;
    Era era_ = Era::OneYear;
    std::vector<std::string> again_;
};

}  // namespace

// One application object for every benchmark; widgets render on the offscreen platform.
int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], kova::bench::CHILD_FLAG) == 0) return kova::bench::run_child_probe(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TableReporter table;
    ::benchmark::RunSpecifiedBenchmarks(&table);
    const std::string again = table.ten_year_filter();
    if (!again.empty() && qEnvironmentVariableIntValue("KOVA_BENCH_ONE_YEAR") == 0) {
        kova::bench::set_era(Era::TenYears);
        table.set_era(Era::TenYears);
        ::benchmark::RunSpecifiedBenchmarks(&table, again);
    }
    table.print_table();
    ::benchmark::Shutdown();
    return 0;
}
