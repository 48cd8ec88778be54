#include <benchmark/benchmark.h>

#include "big_shop.h"
#include "core/auth/auth.h"
#include "core/ledgers/till.h"
#include "core/store/db.h"
#include "core/store/money.h"
#include "core/trading/stock_count.h"

// Closing the till and counting stock on the big shop. The till's expected cash is read with no
// closing yet, so the shift is the whole year's cash book: the most it ever reads. The count posts
// 5,000 products that each differ by one, beside the same writes as raw SQL; the shop is put back
// as it was after each run (stock and adjustment rows), outside the timing.

namespace {

using kova::bench::UseListShop;

const kova::User ADMIN{1, "admin", "Quản trị viên", "admin", "all"};
constexpr size_t COUNTED = 5000;

void BM_TillExpectedRawSql(benchmark::State& state) {
    UseListShop shop;
    auto db = kova::get_db();
    double expected = 0;
    // The drawer holds cash only: the same condition on the method as the till's own statement.
    const std::string sql = ("SELECT COALESCE(SUM(CASE WHEN loai = 'thu' THEN so_tien END), 0), "
                             "COALESCE(SUM(CASE WHEN loai = 'chi' THEN so_tien END), 0), COUNT(*), MAX(id) "
                             "FROM thu_chi WHERE id > 0 AND (" +
                             kova::drawer_cash_condition() + ")")
                                .toStdString();
    for (auto _ : state) {
        kova::sql::Statement q(db, sql);
        q.executeStep();
        expected = q.getColumn(0).getDouble() - q.getColumn(1).getDouble();
        benchmark::DoNotOptimize(q.getColumn(2).getInt64());
    }
    benchmark::DoNotOptimize(expected);
}
BENCHMARK(BM_TillExpectedRawSql)->Unit(benchmark::kMillisecond);

void BM_TillExpectedCore(benchmark::State& state) {
    UseListShop shop;
    qint64 entries = 0;
    for (auto _ : state) entries = kova::current_shift().entries;
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_TillExpectedCore)->Unit(benchmark::kMillisecond);

// The first 5,000 products by code, each counted one more or one less than stored.
std::vector<kova::CountLine> sheet_off_by_one(int iteration) {
    std::vector<kova::CountLine> sheet = kova::count_lines_all();
    sheet.resize(std::min(sheet.size(), COUNTED));
    for (kova::CountLine& l : sheet) {
        const bool up = l.before < kova::MAX_QUANTITY && (iteration % 2 == 0 || l.before <= 0);
        l.counted = up ? l.before + 1 : l.before - 1;
    }
    return sheet;
}

// Stock as it was, and no trace of the runs.
void put_back(const std::vector<kova::CountLine>& original) {
    auto db = kova::get_db();
    kova::sql::Transaction tx(db);
    kova::sql::Statement set(db, "UPDATE san_pham SET ton_kho = ? WHERE id = ?");
    for (const kova::CountLine& l : original) {
        set.reset();
        set.bind(1, int64_t(l.before));
        set.bind(2, int64_t(l.sp_id));
        set.exec();
    }
    db.exec("DELETE FROM dieu_chinh_kho; DELETE FROM kiem_kho;");
    tx.commit();
}

void BM_StockCountRawSql(benchmark::State& state) {
    UseListShop shop;
    const std::vector<kova::CountLine> original = kova::count_lines_all();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<kova::CountLine> sheet = sheet_off_by_one(i++);
        state.ResumeTiming();
        auto db = kova::get_db();
        kova::sql::Transaction tx(db, kova::sql::TransactionBehavior::IMMEDIATE);
        kova::sql::Statement read(db, "SELECT ton_kho FROM san_pham WHERE id = ?");
        kova::sql::Statement set(db, "UPDATE san_pham SET ton_kho = ? WHERE id = ?");
        kova::sql::Statement row(db, "INSERT INTO dieu_chinh_kho (kiem_kho_id, ngay_gio, nguoi, sp_id, ton_truoc, ton_sau, "
                                  "ly_do) VALUES (NULL, '2026-01-01 00:00:00', 'admin', ?, ?, ?, 'Kiểm kho')");
        for (const kova::CountLine& l : sheet) {
            read.reset();
            read.bind(1, int64_t(l.sp_id));
            read.executeStep();
            set.reset();
            set.bind(1, int64_t(*l.counted));
            set.bind(2, int64_t(l.sp_id));
            set.exec();
            row.reset();
            row.bind(1, int64_t(l.sp_id));
            row.bind(2, int64_t(l.before));
            row.bind(3, int64_t(*l.counted));
            row.exec();
        }
        tx.commit();
    }
    put_back(original);
}
BENCHMARK(BM_StockCountRawSql)->Unit(benchmark::kMillisecond);

void BM_StockCountCore(benchmark::State& state) {
    UseListShop shop;
    const std::vector<kova::CountLine> original = kova::count_lines_all();
    int i = 0;
    qint64 changed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<kova::CountLine> sheet = sheet_off_by_one(i++);
        state.ResumeTiming();
        changed = kova::post_stock_count(ADMIN, sheet, {}).changed;
    }
    state.counters["changed"] = double(changed);
    put_back(original);
}
BENCHMARK(BM_StockCountCore)->Unit(benchmark::kMillisecond);

}  // namespace
