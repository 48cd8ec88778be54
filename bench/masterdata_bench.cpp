#include <QAbstractItemView>
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

#include "big_shop.h"
#include "goals.h"
#include "core/auth/auth.h"
#include "core/masterdata/categories.h"
#include "core/masterdata/lookup.h"
#include "core/masterdata/product_pager.h"
#include "core/masterdata/products.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/schema.h"
#include "core/store/store_stamp.h"
#include "core/store/text_fold.h"
#include "ui/masterdata/product_page.h"
#include "ui/shell/app.h"
#include "ui/shell/scripted_dialogs.h"

namespace {

// A generated catalogue of n products in its own HOME, built once per size and reused.
struct BigCatalogue {
    QTemporaryDir home;
    explicit BigCatalogue(int n) {
        use();
        kova::ensure_data_dirs();
        kova::init_database();
        auto db = kova::get_db();
        kova::sql::Transaction tx(db);
        const char* kinds[] = {"Bút bi", "Vở kẻ ngang", "Nước suối", "Cà phê", "Mì gói", "Sữa tươi", "Bánh quy",
                               "Giấy A4", "Kẹo", "Dầu ăn", "Nước mắm", "Bột giặt"};
        const char* brands[] = {"Thiên Long", "Hồng Hà", "Vinamilk", "Trung Nguyên", "Acecook", "Kinh Đô", "Omo"};
        const char* cats[] = {"Chung", "Văn phòng phẩm", "Thực phẩm", "Đồ uống", "Gia dụng"};
        kova::sql::Statement ins(db, "INSERT INTO san_pham (ma_sp, ten_sp, danh_muc, don_vi, gia_nhap, gia_ban, ton_kho, "
                                  "ton_toi_thieu, thue_vat, ma_vach) VALUES (?, ?, ?, 'Cái', ?, ?, ?, 5, ?, ?)");
        for (int i = 1; i <= n; ++i) {
            const std::string name = std::string(kinds[i % 12]) + " " + brands[(i / 12) % 7] + " loại " + std::to_string(i);
            char code[16];
            std::snprintf(code, sizeof code, "SP%05d", i);
            ins.reset();
            ins.bind(1, code);
            ins.bind(2, name);
            ins.bind(3, cats[i % 5]);
            ins.bind(4, 1000.0 * (i % 97 + 1));
            ins.bind(5, 1500.0 * (i % 97 + 1));
            ins.bind(6, int64_t(i % 23));
            ins.bind(7, double((i % 4) * 5));
            ins.bind(8, "893" + std::to_string(1000000 + i));
            ins.exec();
        }
        tx.commit();
    }
    void use() const { qputenv("HOME", home.path().toUtf8()); }
};

BigCatalogue& catalogue(int n) {
    static std::map<int, std::unique_ptr<BigCatalogue>> made;
    auto& c = made[n];
    if (!c) c = std::make_unique<BigCatalogue>(n);
    c->use();
    return *c;
}

// The real main window (on the benchmark's application object), logged in, showing the product page.
struct ProductPage {
    kova::ui::ScopedScriptedDialogs dialogs;  // the start-up warning is recorded, not shown
    std::unique_ptr<kova::ui::App> app;
    QAbstractItemView* tree = nullptr;
    ProductPage() {
        kova::CURRENT_USER() = kova::User{1, "admin", "Quản trị viên", "admin", "all"};
        app = std::make_unique<kova::ui::App>();
        app->build_after_login();
        app->show();
        app->navigate_to("sanpham");
        tree = app->page_frame("sanpham")->findChild<QAbstractItemView*>("sp_tree");
        QCoreApplication::processEvents();
    }
};

// F2 to the product page from the dashboard; with `written`, something was written in between
// (as a posting would), so the visit reads the count and the first page through the name index
// again. The view lays out and paints; the rest of the list is read as it scrolls. What the user
// waits for, judged by time: layout and painting cost the same whatever the SQL.
void product_page_visits(benchmark::State& state, bool written) {
    catalogue(int(state.range(0)));
    ProductPage page;
    for (auto _ : state) {
        state.PauseTiming();
        page.app->navigate_to("dashboard");
        QCoreApplication::processEvents();
        if (written) kova::note_store_replaced();
        state.ResumeTiming();
        page.app->navigate_to("sanpham");
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = page.tree->model()->rowCount();
    if (kova::bench::shown_other_than_startup_warning(page.dialogs->calls)) state.SkipWithError("a message was shown");
    kova::bench::set_screen_goal_ms(state, 100);
}
void BM_ProductPageVisit(benchmark::State& state) { product_page_visits(state, true); }
void BM_ProductPageVisitUnchanged(benchmark::State& state) { product_page_visits(state, false); }
BENCHMARK(BM_ProductPageVisit)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ProductPageVisitUnchanged)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// "🔄 Làm mới" on the product page: the categories, the count and the first page into the table.
void BM_ProductPageReload(benchmark::State& state) {
    catalogue(int(state.range(0)));
    ProductPage page;
    auto* products = page.app->unit<kova::ui::ProductMixin>();
    for (auto _ : state) products->reload_sanpham_all();
    state.counters["rows"] = page.tree->model()->rowCount();
    if (kova::bench::shown_other_than_startup_warning(page.dialogs->calls)) state.SkipWithError("a message was shown");
}
BENCHMARK(BM_ProductPageReload)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The reload's core calls: the categories, the pager's count and its first page.
void BM_ProductPageReloadCore(benchmark::State& state) {
    catalogue(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(kova::category_choices());
        kova::ProductPager pager;
        benchmark::DoNotOptimize(pager.next(kova::PRODUCT_PAGE_ROWS));
    }
}
BENCHMARK(BM_ProductPageReloadCore)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The reload's own statements run raw: the categories, the count and the first page of the list,
// read column by column as text and numbers.
void BM_ProductPageReloadRawSql(benchmark::State& state) {
    catalogue(int(state.range(0)));
    for (auto _ : state) {
        auto db = kova::get_db();
        kova::sql::Statement categories(db, "SELECT ten_danh_muc, thue_vat FROM danh_muc ORDER BY ten_danh_muc");
        benchmark::DoNotOptimize(kova::bench::step_all(categories));
        kova::sql::Statement count(db, "SELECT COUNT(*) FROM san_pham");
        count.executeStep();
        benchmark::DoNotOptimize(count.getColumn(0).getInt64());
        kova::sql::Statement st(db, kova::product_page_sql());
        st.bind(4, kova::PRODUCT_PAGE_ROWS);
        int64_t n = 0;
        while (st.executeStep()) {
            for (int c : {1, 2, 3, 4, 10}) benchmark::DoNotOptimize(st.getColumn(c).getText());
            for (int c : {0, 5, 6, 7, 8, 9}) benchmark::DoNotOptimize(st.getColumn(c).getDouble());
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ProductPageReloadRawSql)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Suggestions while typing in the product search, on the big catalogue: a common word, a rare
// code, and text that matches nothing (the whole table is read).
void BM_SuggestProducts(benchmark::State& state) {
    catalogue(100000);
    const QString kw[] = {QStringLiteral("Bút"), QStringLiteral("SP09999"), QStringLiteral("không có")};
    const QString& k = kw[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(kova::_ac_query_sanpham(k));
    state.SetLabel(k.toStdString());
    kova::bench::set_goal_ms(state, 50);
}
BENCHMARK(BM_SuggestProducts)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Folded search against the bare LIKE it replaced, on 20,000 products. Typed: nothing matches
// (every row is read and tested), an ASCII code part that matches the same rows either way, text
// with accents that plain LIKE matches too, and text without accents that only folding finds.
const char* const TYPED[] = {"không có", "SP1", "cà phê", "ca phe"};

template <typename Run>
void typed_search(benchmark::State& state, Run run) {
    catalogue(20000);
    const char* typed = TYPED[state.range(0)];
    const QString kw = QString::fromUtf8(typed);
    double n = 0;
    for (auto _ : state) n = double(run(kw));
    state.SetLabel(typed);
    state.counters["rows"] = n;
}

// `sql` run raw with '%kw%' bound to ?1, every column read as text.
int raw_rows(const std::string& sql, const QString& pattern) {
    auto db = kova::get_db();
    kova::sql::Statement st(db, sql);
    kova::bind_text(st, 1, pattern);
    int n = 0;
    while (st.executeStep()) {
        for (int c = 0; c < st.getColumnCount(); ++c) benchmark::DoNotOptimize(st.getColumn(c).getText());
        ++n;
    }
    return n;
}

constexpr const char* PRODUCT_SEARCH_COLUMNS =
    "SELECT id, ma_sp, ten_sp, danh_muc, don_vi, gia_nhap, gia_ban, thue_vat, ton_kho, ton_toi_thieu, "
    "CASE WHEN COALESCE(ma_vach, '') <> '' THEN ma_vach ELSE COALESCE(barcode, '') END FROM san_pham ";

int plain_product_search(const QString& kw) {
    return raw_rows(std::string(PRODUCT_SEARCH_COLUMNS) +
                        "WHERE ten_sp LIKE ?1 ESCAPE '\\' OR ma_sp LIKE ?1 ESCAPE '\\' OR danh_muc LIKE ?1 ESCAPE '\\' "
                        "ORDER BY +ten_sp, id",
                    '%' + kw + '%');
}

int folded_product_search_sql(const QString& kw) {
    const kova::TextMatch m = kova::fold_match_sql({"ten_sp", "ma_sp", "danh_muc"}, kw, "?1");
    return raw_rows(PRODUCT_SEARCH_COLUMNS + ("WHERE " + m.sql + " ORDER BY +ten_sp, id").toStdString(), m.pattern);
}

int plain_product_suggestions(const QString& kw) {
    return raw_rows("SELECT ma_sp, ten_sp FROM san_pham WHERE ma_sp LIKE ?1 ESCAPE '\\' OR ten_sp LIKE ?1 ESCAPE '\\' "
                    "LIMIT 20",
                    '%' + kw + '%');
}

void BM_ProductSearchPlainLike(benchmark::State& state) { typed_search(state, plain_product_search); }
void BM_ProductSearchFoldedRawSql(benchmark::State& state) { typed_search(state, folded_product_search_sql); }
void BM_ProductSearchFolded(benchmark::State& state) {
    typed_search(state, [](const QString& kw) { return kova::product_search(kw).size(); });
}
void BM_SuggestProductsPlainLike(benchmark::State& state) { typed_search(state, plain_product_suggestions); }
void BM_SuggestProductsFolded(benchmark::State& state) {
    typed_search(state, [](const QString& kw) { return kova::_ac_query_sanpham(kw).size(); });
    kova::bench::set_goal_ms(state, 50);
}
BENCHMARK(BM_ProductSearchPlainLike)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductSearchFoldedRawSql)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductSearchFolded)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuggestProductsPlainLike)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuggestProductsFolded)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
