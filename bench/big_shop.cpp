/*
 * Builds a large synthetic shop once, keeps it as a cache file, and hands each benchmark its own
 * copy of it. big_shop_file finds the cache or has make_cache create it: a fresh store is
 * initialised in a scratch HOME, filled by generate, checkpointed and then copied into place
 * through a ".part" file. generate fills everything in one transaction: categories, products,
 * customers and suppliers first, then sales and purchases interleaved in time, each with its
 * lines, cash entry and debt, and last the returns and quotations, which are built from those
 * invoices. ShopCopy copies the cache into its own temporary HOME and brings it up to date with
 * init_database; list_shop keeps one such copy for the whole process.
 */
#include "big_shop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>

#include "core/auth/auth.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/schema.h"

namespace kova::bench {
namespace {

// Bump whenever the generated content changes: the cached file is named after it.
constexpr int GENERATOR_VERSION = 2;

// These counts fix the size of the cache; changing any of them changes the generated content, and
// the cache file is keyed by GENERATOR_VERSION.
constexpr int LIST_PRODUCTS = 20000;
constexpr int LIST_CUSTOMERS = 2000;
constexpr int LIST_SUPPLIERS = 200;
constexpr int LIST_SALES = 100000;
constexpr int LIST_LINES_PER_SALE = 4;
constexpr int LIST_PURCHASES = 10000;

const char* const CATEGORIES[] = {"Đồ uống", "Bánh kẹo", "Gia vị",   "Mì gói",  "Sữa",     "Văn phòng phẩm",
                                  "Gia dụng", "Hoá mỹ phẩm", "Đồ hộp", "Gạo",     "Dầu ăn", "Chung"};

// Product i: one category of twelve; every hundredth out of stock and the fiftieth of each
// hundred running low (3 of a minimum of 5), the rest with stock enough for any sale.
void insert_products(sql::Database& db, const QString& code_format, int first, int last) {
    sql::Statement p(db, "INSERT INTO san_pham (ma_sp, ten_sp, danh_muc, don_vi, gia_nhap, gia_ban, ton_kho, "
                            "ton_toi_thieu, thue_vat) VALUES (?, ?, ?, 'Cái', ?, ?, ?, 5, ?)");
    for (int i = first; i <= last; ++i) {
        p.reset();
        // The number is zero-padded to five digits, so product 42 becomes "SP00042".
        kova::bind_text(p, 1, code_format.arg(i, 5, 10, QLatin1Char('0')));
        kova::bind_text(p, 2, QString("Sản phẩm số %1").arg(i));
        p.bind(3, CATEGORIES[i % 12]);
        // Prices cycle every 300 products, and the selling price is always 1.3 times the cost:
        // product 299 costs 300,000 and sells for 390,000, while product 300 wraps back to 1,000
        // and 1,300.
        p.bind(4, 1000.0 * (i % 300 + 1));
        p.bind(5, 1300.0 * (i % 300 + 1));
        // A stock of 3 is under the minimum of 5 set in the statement, so product 50, 150 and so
        // on count as low; 1,000,000,000 keeps every other product sellable however many sales the
        // benchmarks save.
        p.bind(6, int64_t(i % 100 == 0 ? 0 : i % 100 == 50 ? 3 : 1000000000));
        // VAT percentages cycle 0, 5, 10 with i.
        p.bind(7, double((i % 3) * 5));
        p.exec();
    }
}

// Every thirtieth sale brought back two days later (one of its first line, refunded at its price),
// every fiftieth purchase sent back likewise, and 5,000 quotations of three lines over the year,
// their states in turn.
void generate_returns_and_quotations(sql::Database& db) {
    // Sales whose id is a multiple of 30 get a return, about 3,333 of 100,000. The MIN(id)
    // subquery picks the sale's first line, whose unit price becomes the refund; sales whose id is
    // also a multiple of 90 carry a 5,000 return fee.
    db.exec(R"SQL(
        INSERT INTO phieu_tra_ban (ma_pt, ngay_tra, hd_xuat_id, kh_id, kh_ten, tong_tien, phi_tra_hang, ghi_chu)
        SELECT printf('PTB-%06d', h.id), date(h.ngay_ban, '+2 days'), h.id, h.kh_id, COALESCE(k.ten_kh, ''),
               l.don_gia, CASE WHEN h.id % 90 = 0 THEN 5000 ELSE 0 END, ''
        FROM hoa_don_xuat h LEFT JOIN khach_hang k ON k.id = h.kh_id
        JOIN chi_tiet_xuat l ON l.id = (SELECT MIN(id) FROM chi_tiet_xuat WHERE hd_xuat_id = h.id)
        WHERE h.id % 30 = 0)SQL");
    // The line is found again by the same MIN(id) subquery, through the return's hd_xuat_id, so
    // each return has exactly one line of quantity 1.
    db.exec(R"SQL(
        INSERT INTO chi_tiet_tra_ban (pt_ban_id, sp_id, so_luong, don_gia, thanh_tien)
        SELECT r.id, l.sp_id, 1, l.don_gia, l.don_gia FROM phieu_tra_ban r
        JOIN chi_tiet_xuat l ON l.id = (SELECT MIN(id) FROM chi_tiet_xuat WHERE hd_xuat_id = r.hd_xuat_id))SQL");
    // Purchases whose id is a multiple of 50 get a return, 200 of the 10,000.
    db.exec(R"SQL(
        INSERT INTO phieu_tra_nhap (ma_pt, ngay_tra, hd_nhap_id, ncc_id, ncc_ten, tong_tien, ghi_chu)
        SELECT printf('PTN-%06d', h.id), date(h.ngay_nhap, '+2 days'), h.id, h.ncc_id, COALESCE(p.ten_ncc, ''),
               l.don_gia, ''
        FROM hoa_don_nhap h LEFT JOIN nha_cung_cap p ON p.id = h.ncc_id
        JOIN chi_tiet_nhap l ON l.id = (SELECT MIN(id) FROM chi_tiet_nhap WHERE hd_nhap_id = h.id)
        WHERE h.id % 50 = 0)SQL");
    db.exec(R"SQL(
        INSERT INTO chi_tiet_tra_nhap (pt_nhap_id, sp_id, so_luong, don_gia, thanh_tien)
        SELECT r.id, l.sp_id, 1, l.don_gia, l.don_gia FROM phieu_tra_nhap r
        JOIN chi_tiet_nhap l ON l.id = (SELECT MIN(id) FROM chi_tiet_nhap WHERE hd_nhap_id = r.hd_nhap_id))SQL");
    sql::Statement q(db, "INSERT INTO bao_gia (ma_bg, ngay_lap, ngay_het_han, kh_id, kh_ten, tong_tien, tien_thue, "
                            "trang_thai) VALUES (?, ?, ?, ?, ?, ?, 0, ?)");
    // The INSERT … SELECT copies the product's code, name and selling price from san_pham, so a
    // quotation line always matches the catalogue.
    sql::Statement ql(db, "INSERT INTO chi_tiet_bg (bg_id, sp_id, ma_sp, ten_sp, so_luong, don_gia, thanh_tien) "
                             "SELECT ?, id, ma_sp, ten_sp, 2, gia_ban, 2 * gia_ban FROM san_pham WHERE id = ?");
    const char* const states[] = {"moi", "da_duyet", "huy", "moi"};
    constexpr int QUOTATIONS = 5000;
    for (int n = 1; n <= QUOTATIONS; ++n) {
        // Quotations spread over the year: n = 1 falls on 2024-01-01 and n = 5000 on day 365,
        // 2024-12-31.
        const QDate day = QDate(2024, 1, 1).addDays(n * 365 / QUOTATIONS);
        // Every third quotation has no customer and gets a NULL id and an empty name; otherwise n
        // = 1 gives customer 8 and n = 1000 gives 7000 % 2000 + 1 = 1001.
        const int customer = n % 3 ? 1 + n * 7 % LIST_CUSTOMERS : 0;
        q.reset();
        kova::bind_text(q, 1, QString("BG-%1").arg(n, 5, 10, QLatin1Char('0')));
        kova::bind_text(q, 2, day.toString("yyyy-MM-dd"));
        kova::bind_text(q, 3, day.addDays(7).toString("yyyy-MM-dd"));
        if (customer) q.bind(4, customer);
        else q.bind(4);
        kova::bind_text(q, 5, customer ? QString("Khách %1").arg(customer) : QString());
        q.bind(6, 0.0);
        // With n % 4, states run da_duyet, huy, moi, moi, so half the quotations stay "moi".
        q.bind(7, states[n % 4]);
        q.exec();
        const int64_t id = db.getLastInsertRowid();
        for (int k = 0; k < 3; ++k) {
            ql.reset();
            ql.bind(1, id);
            // The three lines of a quotation lie about a quarter of the catalogue apart: n = 1
            // gives products 14, 5013 and 10012.
            ql.bind(2, 1 + (n * 13 + k * 4999) % LIST_PRODUCTS);
            ql.exec();
        }
    }
    // Totals start at 0 and are filled in here, after every line exists.
    db.exec("UPDATE bao_gia SET tong_tien = (SELECT SUM(thanh_tien) FROM chi_tiet_bg WHERE bg_id = bao_gia.id)");
}

void generate(sql::Database& db) {
    // Everything generated below is committed at once at the end of this function.
    sql::Transaction tx(db);
    {
        // INSERT OR IGNORE skips a category that already exists instead of failing.
        sql::Statement d(db, "INSERT OR IGNORE INTO danh_muc (ten_danh_muc) VALUES (?)");
        for (const char* c : CATEGORIES) {
            d.reset();
            d.bind(1, c);
            d.exec();
        }
        insert_products(db, QStringLiteral("SP%1"), 1, LIST_PRODUCTS);
        sql::Statement c(db, "INSERT INTO khach_hang (ten_kh) VALUES (?)");
        for (int i = 1; i <= LIST_CUSTOMERS; ++i) {
            c.reset();
            kova::bind_text(c, 1, QString("Khách %1").arg(i));
            c.exec();
        }
        sql::Statement s(db, "INSERT INTO nha_cung_cap (ten_ncc) VALUES (?)");
        for (int i = 1; i <= LIST_SUPPLIERS; ++i) {
            s.reset();
            kova::bind_text(s, 1, QString("Nhà cung cấp %1").arg(i));
            s.exec();
        }
    }
    // Every fifth sale is unpaid, every seventh part paid, some carry VAT and a note.
    std::mt19937 rng(23);
    sql::Statement h(db, "INSERT INTO hoa_don_xuat (ma_hd, kh_id, tong_tien, tien_thue, thue_vat, da_thanh_toan, "
                            "ghi_chu, ngay_ban) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    sql::Statement hn(db, "INSERT INTO hoa_don_nhap (ma_hd, ncc_id, tong_tien, tien_thue, thue_vat, da_thanh_toan, "
                             "ghi_chu, ngay_nhap) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    sql::Statement lx(db, "INSERT INTO chi_tiet_xuat (hd_xuat_id, sp_id, so_luong, don_gia, thanh_tien, vat_pct, "
                             "tien_thue) VALUES (?, ?, ?, ?, ?, ?, ?)");
    sql::Statement ln(db, "INSERT INTO chi_tiet_nhap (hd_nhap_id, sp_id, so_luong, don_gia, thanh_tien, vat_pct, "
                             "tien_thue) VALUES (?, ?, ?, ?, ?, ?, ?)");
    sql::Statement cash(db, "INSERT INTO thu_chi (loai, so_tien, ngay, nguon, ghi_chu) VALUES (?, ?, ?, ?, ?)");
    sql::Statement debt(db, "INSERT INTO cong_no (loai, doi_tac_id, so_tien, da_tra, trang_thai, ghi_chu, "
                               "ngay_phat_sinh) VALUES (?, ?, ?, ?, ?, ?, ?)");
    // With the fixed seed above, every generation produces the same store.
    const QDateTime start(QDate(2024, 1, 1), QTime(7, 0));
    // One invoice with its lines, cash entry and debt. Sales and purchases interleave by time.
    const auto post = [&](bool sales, int n, int of) {
        const int lines = sales ? LIST_LINES_PER_SALE : 3;
        // Invoices spread over the 366 days of 2024 and get a random jitter of up to 599 seconds.
        // Sale 50,001 of 100,000 lands 50,000 × 366 × 86,400 / 100,000 s, that is 183 days, after
        // the start: 2024-07-02 07:00. The qint64 keeps the product from overflowing an int.
        const QDateTime at = start.addSecs(qint64(n - 1) * 366 * 86400 / of + qint64(rng() % 600));
        const QString date = at.date().toString("yyyy-MM-dd");
        const QString ma = QString("%1-%2-%3").arg(sales ? "HDX" : "HDN", date).arg(n, 5, 10, QLatin1Char('0'));
        // Partner 0 stands for a walk-in, and its id is bound as NULL in the invoice.
        const int partner = int(rng() % ((sales ? LIST_CUSTOMERS : LIST_SUPPLIERS) + 1));  // 0: walk-in
        struct L {
            int sp;
            double qty, price, vat;
        };
        std::vector<L> ls;
        double goods = 0, vat = 0;
        for (int k = 0; k < lines; ++k) {
            const int sp = int(rng() % LIST_PRODUCTS) + 1;
            // Line prices and VAT follow the same formulas as the product table, so they match the
            // catalogue.
            const L l{sp, double(1 + rng() % 3), (sales ? 1300.0 : 1000.0) * (sp % 300 + 1), double((sp % 3) * 5)};
            goods += l.qty * l.price;
            vat += l.qty * l.price * l.vat / 100;
            ls.push_back(l);
        }
        const double payable = goods + vat;
        // The n % 5 test comes first, so sale 35 is wholly unpaid rather than half paid.
        const double paid = n % 5 == 0 ? 0 : n % 7 == 0 ? std::floor(payable / 2) : payable;
        sql::Statement& head = sales ? h : hn;
        head.reset();
        kova::bind_text(head, 1, ma);
        if (partner) head.bind(2, partner);
        else head.bind(2);
        head.bind(3, goods);
        head.bind(4, vat);
        // The header stores the effective VAT rate of the invoice as a whole.
        head.bind(5, goods > 0 ? vat / goods * 100 : 0.0);
        head.bind(6, paid);
        kova::bind_text(head, 7, n % 11 == 0 ? QString("giao tận nơi, gọi trước %1").arg(n % 97) : QString());
        kova::bind_text(head, 8, at.toString("yyyy-MM-dd HH:mm:ss"));
        head.exec();
        const int64_t id = db.getLastInsertRowid();
        sql::Statement& line = sales ? lx : ln;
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
        // A part-paid invoice gets both a cash entry here and a debt below.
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
    // The next invoice is a sale while s/100,000 < p/10,000, i.e. while sales are behind purchases
    // in their share of the year, so about ten sales come for each purchase, in time order. The
    // random draws follow this order, so reordering it changes the content.
    for (int s = 1, p = 1; s <= LIST_SALES || p <= LIST_PURCHASES;) {
        if (p > LIST_PURCHASES || (s <= LIST_SALES && s * LIST_PURCHASES < p * LIST_SALES)) post(true, s++, LIST_SALES);
        else post(false, p++, LIST_PURCHASES);
    }
    // Returns and quotations are selected from the invoices and products, so they must come after
    // them.
    generate_returns_and_quotations(db);
    tx.commit();
}

// Generates the store in a scratch HOME and moves the finished file into place, so an
// interrupted run leaves no half-made cache behind.
void make_cache(const QString& target) {
    QTemporaryDir scratch;
    // The scratch HOME is used only while the cache is built; the previous HOME comes back when
    // make_cache returns.
    UseHome use(scratch.path());
    kova::ensure_data_dirs();
    kova::init_database();
    kova::set_admin_password(BIG_SHOP_PASSWORD);
    {
        auto db = kova::get_db();
        generate(db);
        // The checkpoint folds the write-ahead log into the main file, so copying that one file
        // captures everything.
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    kova::close_db();  // the file is copied next
    const QString part = target + ".part";
    // A stale ".part" left by an interrupted run is removed first, because QFile::copy does not
    // overwrite an existing file.
    QFile::remove(part);
    if (!QFile::copy(kova::get_db_path(), part) || !QFile::rename(part, target))
        qFatal("cannot write the big shop to %s", qPrintable(target));
}

}  // namespace

QString big_shop_file() {
    const QString dir = qEnvironmentVariableIsEmpty("KOVA_BENCH_CACHE") ? QCoreApplication::applicationDirPath()
                                                                         : qEnvironmentVariable("KOVA_BENCH_CACHE");
    const QString file = QDir(dir).filePath(QStringLiteral("big_shop_v%1.db").arg(GENERATOR_VERSION));
    // The store is generated only when the file is missing; the version number in the name makes a
    // new generator build a new file.
    if (!QFile::exists(file)) make_cache(file);
    return file;
}

ShopCopy::ShopCopy(int extra_products) {
    // The cache is found or made before HOME is switched, since make_cache switches HOME itself.
    const QString source = big_shop_file();
    UseHome use(home.path());
    kova::ensure_data_dirs();
    if (!QFile::copy(source, kova::get_db_path())) qFatal("cannot copy the big shop into %s", qPrintable(home.path()));
    // The copy is made writable by its owner, whatever permissions the cache file carried.
    QFile(kova::get_db_path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    kova::init_database();  // a store of an older schema is brought up to date, as at a start
    if (extra_products > 0) {
        auto db = kova::get_db();
        sql::Transaction tx(db);
        // The extra products start again at 1 under the "SPX" prefix, so their codes never meet
        // the "SP" ones, and they follow the same price, stock and VAT pattern.
        insert_products(db, QStringLiteral("SPX%1"), 1, extra_products);
        tx.commit();
    }
}

int step_all(sql::Statement& st, int columns) {
    if (columns < 0) columns = st.getColumnCount();
    int n = 0;
    while (st.executeStep()) {
        for (int c = 0; c < columns; ++c) {
            const sql::Column col = st.getColumn(c);
            // DoNotOptimize keeps each read from being optimised away, so the loop costs as much
            // as a page reading the same row.
            if (col.isInteger()) benchmark::DoNotOptimize(col.getInt64());
            else if (col.isFloat()) benchmark::DoNotOptimize(col.getDouble());
            else benchmark::DoNotOptimize(col.getText());
        }
        ++n;
    }
    return n;
}

InvoiceListShop& list_shop() {
    // The copy is made on the first call and shared by every benchmark that uses UseListShop until
    // the program exits.
    static ShopCopy s;
    return s;
}

}  // namespace kova::bench
