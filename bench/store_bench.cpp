#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/schema.h"

namespace {

// init_database runs at every start: measure it on a store that is already up to date, next to
// what a connection costs: opening a new one (the floor init_database cannot go below) and taking
// the thread's open one, as every operation does.
struct UpToDateStore {
    QTemporaryDir home;
    UpToDateStore() {
        use();
        kova::ensure_data_dirs();
        kova::init_database();
    }
    // Benchmarks of other files point HOME at their own stores; every benchmark here points it back.
    void use() { qputenv("HOME", home.path().toUtf8()); }
};

UpToDateStore& store() {
    static UpToDateStore s;
    s.use();
    return s;
}

void BM_InitDatabaseUpToDate(benchmark::State& state) {
    store();
    for (auto _ : state) kova::init_database();
}
BENCHMARK(BM_InitDatabaseUpToDate)->Unit(benchmark::kMillisecond);

void BM_OpenConnection(benchmark::State& state) {
    store();
    for (auto _ : state) {
        kova::sql::Database db = kova::open_store();
        benchmark::DoNotOptimize(&db.connection());
    }
}
BENCHMARK(BM_OpenConnection)->Unit(benchmark::kMillisecond);

// The settings check and the handle of the thread's connection.
void BM_GetDb(benchmark::State& state) {
    store();
    for (auto _ : state) {
        auto db = kova::get_db();
        benchmark::DoNotOptimize(&db->connection());
    }
}
BENCHMARK(BM_GetDb)->Unit(benchmark::kMicrosecond);

}  // namespace
