#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>

#include "core/auth/auth.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/schema.h"
#include "core/trading/invoice_list.h"
#include "ui/shell/app.h"
#include "ui/shell/datepicker.h"
#include "ui/shell/scripted_dialogs.h"
#include "ui/trading/invoice_list_page.h"

namespace {

constexpr int LIST_PRODUCTS = 20000;
constexpr int LIST_CUSTOMERS = 2000;
constexpr int LIST_SUPPLIERS = 200;
constexpr int LIST_SALES = 100000;
constexpr int LIST_LINES_PER_SALE = 4;
constexpr int LIST_PURCHASES = 10000;

// The big shop as the lists meet it: a year (2024) of 100,000 sales with 400,000 lines, 10,000
// purchases, their debts and cash entries. Every fifth sale is unpaid, every seventh part paid,
// some carry VAT and a note. Built once per run in its own HOME.
struct InvoiceListShop {
    QTemporaryDir home;
    InvoiceListShop() {
        const QByteArray previous = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        kova::ensure_data_dirs();
        kova::init_database();
        SQLite::Database db = kova::get_db();
        SQLite::Transaction tx(db);
        {
            SQLite::Statement p(db, "INSERT INTO san_pham (ma_sp, ten_sp, gia_nhap, gia_ban, ton_kho, thue_vat) "
                                    "VALUES (?, ?, ?, ?, 1000000000, ?)");
            for (int i = 1; i <= LIST_PRODUCTS; ++i) {
                p.reset();
                kova::bind_text(p, 1, QString("SP%1").arg(i, 5, 10, QLatin1Char('0')));
                kova::bind_text(p, 2, QString("Sản phẩm số %1").arg(i));
                p.bind(3, 1000.0 * (i % 300 + 1));
                p.bind(4, 1300.0 * (i % 300 + 1));
                p.bind(5, double((i % 3) * 5));
                p.exec();
            }
            SQLite::Statement c(db, "INSERT INTO khach_hang (ten_kh) VALUES (?)");
            for (int i = 1; i <= LIST_CUSTOMERS; ++i) {
                c.reset();
                kova::bind_text(c, 1, QString("Khách %1").arg(i));
                c.exec();
            }
            SQLite::Statement s(db, "INSERT INTO nha_cung_cap (ten_ncc) VALUES (?)");
            for (int i = 1; i <= LIST_SUPPLIERS; ++i) {
                s.reset();
                kova::bind_text(s, 1, QString("Nhà cung cấp %1").arg(i));
                s.exec();
            }
        }
        std::mt19937 rng(23);
        SQLite::Statement h(db, "INSERT INTO hoa_don_xuat (ma_hd, kh_id, tong_tien, tien_thue, thue_vat, da_thanh_toan, "
                                "ghi_chu, ngay_ban) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        SQLite::Statement hn(db, "INSERT INTO hoa_don_nhap (ma_hd, ncc_id, tong_tien, tien_thue, thue_vat, da_thanh_toan, "
                                 "ghi_chu, ngay_nhap) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        SQLite::Statement lx(db, "INSERT INTO chi_tiet_xuat (hd_xuat_id, sp_id, so_luong, don_gia, thanh_tien, vat_pct, "
                                 "tien_thue) VALUES (?, ?, ?, ?, ?, ?, ?)");
        SQLite::Statement ln(db, "INSERT INTO chi_tiet_nhap (hd_nhap_id, sp_id, so_luong, don_gia, thanh_tien, vat_pct, "
                                 "tien_thue) VALUES (?, ?, ?, ?, ?, ?, ?)");
        SQLite::Statement cash(db, "INSERT INTO thu_chi (loai, so_tien, ngay, nguon, ghi_chu) VALUES (?, ?, ?, ?, ?)");
        SQLite::Statement debt(db, "INSERT INTO cong_no (loai, doi_tac_id, so_tien, da_tra, trang_thai, ghi_chu, "
                                   "ngay_phat_sinh) VALUES (?, ?, ?, ?, ?, ?, ?)");
        const QDateTime start(QDate(2024, 1, 1), QTime(7, 0));
        // One invoice with its lines, cash entry and debt. Sales and purchases interleave by time.
        const auto post = [&](bool sales, int n, int of) {
            const int lines = sales ? LIST_LINES_PER_SALE : 3;
            const QDateTime at = start.addSecs(qint64(n - 1) * 366 * 86400 / of + qint64(rng() % 600));
            const QString date = at.date().toString("yyyy-MM-dd");
            const QString ma = QString("%1-%2-%3").arg(sales ? "HDX" : "HDN", date).arg(n, 5, 10, QLatin1Char('0'));
            const int partner = int(rng() % ((sales ? LIST_CUSTOMERS : LIST_SUPPLIERS) + 1));  // 0: walk-in
            struct L {
                int sp;
                double qty, price, vat;
            };
            std::vector<L> ls;
            double goods = 0, vat = 0;
            for (int k = 0; k < lines; ++k) {
                const int sp = int(rng() % LIST_PRODUCTS) + 1;
                const L l{sp, double(1 + rng() % 3), (sales ? 1300.0 : 1000.0) * (sp % 300 + 1), double((sp % 3) * 5)};
                goods += l.qty * l.price;
                vat += l.qty * l.price * l.vat / 100;
                ls.push_back(l);
            }
            const double payable = goods + vat;
            const double paid = n % 5 == 0 ? 0 : n % 7 == 0 ? std::floor(payable / 2) : payable;
            SQLite::Statement& head = sales ? h : hn;
            head.reset();
            kova::bind_text(head, 1, ma);
            if (partner) head.bind(2, partner);
            else head.bind(2);
            head.bind(3, goods);
            head.bind(4, vat);
            head.bind(5, goods > 0 ? vat / goods * 100 : 0.0);
            head.bind(6, paid);
            kova::bind_text(head, 7, n % 11 == 0 ? QString("giao tận nơi, gọi trước %1").arg(n % 97) : QString());
            kova::bind_text(head, 8, at.toString("yyyy-MM-dd HH:mm:ss"));
            head.exec();
            const int64_t id = db.getLastInsertRowid();
            SQLite::Statement& line = sales ? lx : ln;
            for (const L& l : ls) {
                line.reset();
                line.bind(1, id);
                line.bind(2, l.sp);
                line.bind(3, l.qty);
                line.bind(4, l.price);
                line.bind(5, l.qty * l.price);
                line.bind(6, l.vat);
                line.bind(7, l.qty * l.price * l.vat / 100);
                line.exec();
            }
            if (paid > 0) {
                cash.reset();
                cash.bind(1, sales ? "thu" : "chi");
                cash.bind(2, paid);
                kova::bind_text(cash, 3, date);
                cash.bind(4, sales ? "ban_hang" : "nhap_hang");
                kova::bind_text(cash, 5, (sales ? "Bán hàng " : "Nhập hàng ") + ma + " - Đối tác");
                cash.exec();
            }
            if (paid < payable) {
                debt.reset();
                debt.bind(1, sales ? "khach_hang" : "nha_cung_cap");
                debt.bind(2, partner);
                debt.bind(3, payable);
                debt.bind(4, paid);
                debt.bind(5, paid > 0 ? "dang_tra" : "chua_tra");
                kova::bind_text(debt, 6, "HĐ " + ma);
                kova::bind_text(debt, 7, date);
                debt.exec();
            }
        };
        for (int s = 1, p = 1; s <= LIST_SALES || p <= LIST_PURCHASES;) {
            if (p > LIST_PURCHASES || (s <= LIST_SALES && s * LIST_PURCHASES < p * LIST_SALES)) post(true, s++, LIST_SALES);
            else post(false, p++, LIST_PURCHASES);
        }
        tx.commit();
        qputenv("HOME", previous);
    }
};

InvoiceListShop& list_shop() {
    static InvoiceListShop s;
    return s;
}

// Points HOME at the shop for one benchmark and back afterwards, so benchmarks of other files
// keep their own stores.
struct UseListShop {
    QByteArray previous = qgetenv("HOME");
    UseListShop() { qputenv("HOME", list_shop().home.path().toUtf8()); }
    ~UseListShop() { qputenv("HOME", previous); }
};

// The filters measured: what a visit shows, a month, a month and a customer's name, a note over
// the whole year, and the unpaid-only list.
struct ListCase {
    const char* name;
    kova::InvoiceListFilter filter;
};
const std::vector<ListCase>& list_cases() {
    static const std::vector<ListCase> cases = {
        {"no filter", {}},
        {"June", {"", "2024-06-01", "2024-06-30", false}},
        {"June + 'Khách 17'", {"Khách 17", "2024-06-01", "2024-06-30", false}},
        {"year + 'gọi trước 42'", {"gọi trước 42", "", "", false}},
        {"unpaid only", {"", "", "", true}},
        {"June + unpaid", {"", "2024-06-01", "2024-06-30", true}},
    };
    return cases;
}

// The statement the list stands for, written plainly (DATE() on every row, the plain unpaid
// test) and stepped through with every column read: the yardstick.
int raw_list(const kova::InvoiceListFilter& f) {
    QString q = "SELECT h.id, h.ma_hd, h.ngay_ban, COALESCE(k.ten_kh, 'Khách lẻ'), COALESCE(h.tong_tien, 0), "
                "COALESCE(h.tien_thue, 0), COALESCE(h.thue_vat, 0), COALESCE(h.da_thanh_toan, 0), COALESCE(h.ghi_chu, '') "
                "FROM hoa_don_xuat h LEFT JOIN khach_hang k ON k.id = h.kh_id WHERE 1";
    QStringList binds;
    if (!f.search.isEmpty()) {
        binds << "%" + f.search + "%";
        q += " AND (h.ma_hd LIKE ?1 OR k.ten_kh LIKE ?1 OR h.ghi_chu LIKE ?1)";
    }
    if (!f.from.isEmpty()) {
        binds << f.from;
        q += QString(" AND DATE(h.ngay_ban) >= ?%1").arg(binds.size());
    }
    if (!f.to.isEmpty()) {
        binds << f.to;
        q += QString(" AND DATE(h.ngay_ban) <= ?%1").arg(binds.size());
    }
    if (f.unpaid_only)
        q += " AND COALESCE(h.tong_tien, 0) + COALESCE(h.tien_thue, 0) - COALESCE(h.da_thanh_toan, 0) > 0";
    q += " ORDER BY h.id DESC LIMIT 200";
    SQLite::Database db = kova::get_db();
    SQLite::Statement st(db, q.toStdString());
    for (int i = 0; i < binds.size(); ++i) kova::bind_text(st, i + 1, binds[i]);
    int n = 0;
    while (st.executeStep()) {
        for (int c = 0; c < 9; ++c) benchmark::DoNotOptimize(st.getColumn(c).getText());
        ++n;
    }
    return n;
}

void BM_InvoiceListRawSql(benchmark::State& state) {
    UseListShop use;
    const ListCase& c = list_cases()[size_t(state.range(0))];
    state.SetLabel(c.name);
    int n = 0;
    for (auto _ : state) n = raw_list(c.filter);
    state.counters["rows"] = n;
}
BENCHMARK(BM_InvoiceListRawSql)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_InvoiceListCoreQuery(benchmark::State& state) {
    UseListShop use;
    const ListCase& c = list_cases()[size_t(state.range(0))];
    state.SetLabel(c.name);
    size_t n = 0;
    for (auto _ : state) n = kova::list_invoices(kova::InvoiceKind::Sales, c.filter).size();
    state.counters["rows"] = double(n);
}
BENCHMARK(BM_InvoiceListCoreQuery)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The page's reload by its operation (query, 200 rows into the table, summary, status) and, when
// `paint`, the repaint of what changed on screen as well.
void page_reload(benchmark::State& state, bool paint) {
    UseListShop use;
    const ListCase& c = list_cases()[size_t(state.range(0))];
    state.SetLabel(c.name);
    kova::ui::ScopedScriptedDialogs dialogs;
    kova::CURRENT_USER() = kova::User{1, "admin", "Quản trị viên", "admin", "all"};
    auto app = std::make_unique<kova::ui::App>();
    app->build_after_login();
    app->show();
    app->navigate_to("ban");
    auto* page = app->page_frame("ban")->findChild<kova::ui::InvoiceListPage*>();
    page->search_field()->setText(c.filter.search);
    page->from_field()->set_text(c.filter.from);
    page->to_field()->set_text(c.filter.to);
    if (page->unpaid_only() != c.filter.unpaid_only) page->toggle_unpaid();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        app->run_operation("refresh_ban_tab");
        if (paint) QCoreApplication::processEvents();
    }
    state.counters["rows"] = page->model()->row_count();
    if (!dialogs->calls.empty()) state.SkipWithError("a message was shown");
    app.reset();
    kova::CURRENT_USER().reset();
}
void BM_InvoiceListPageReload(benchmark::State& state) { page_reload(state, false); }
BENCHMARK(BM_InvoiceListPageReload)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
void BM_InvoiceListPageReloadPainted(benchmark::State& state) { page_reload(state, true); }
BENCHMARK(BM_InvoiceListPageReloadPainted)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace
