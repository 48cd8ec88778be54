#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/schema.h"

namespace {

// init_database runs at every start: measure it on a store that is already up to date, next to
// the cost of merely opening a connection (the floor it cannot go below).
struct UpToDateStore {
    QTemporaryDir home;
    UpToDateStore() {
        qputenv("HOME", home.path().toUtf8());
        kova::ensure_data_dirs();
        kova::init_database();
    }
};

UpToDateStore& store() {
    static UpToDateStore s;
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
        SQLite::Database db = kova::get_db();
        benchmark::DoNotOptimize(db.getHandle());
    }
}
BENCHMARK(BM_OpenConnection)->Unit(benchmark::kMillisecond);

}  // namespace
