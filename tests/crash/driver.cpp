/*
 * Drives random trading activity against a store so that the process can be killed at any moment.
 * run_driver opens the store under the given folder, seeds it once with stock-free products,
 * customers and suppliers, prints "ready", and then asks a Driver for one action per step forever.
 * Each step picks an action by weight, reads the live store to choose inputs that keep every
 * product's stock at or above what its documents imply, and calls the core posting functions.
 * Committed actions, refusals (UserError) and self-detected faults are each printed as one flushed
 * stdout line. A fault also ends the process with exit code 3.
 */
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>

#include "core/common/errors.h"
#include "core/ledgers/cashbook.h"
#include "core/ledgers/debts.h"
#include "core/ledgers/till.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/money.h"
#include "core/store/schema.h"
#include "core/store/numbering.h"
#include "core/trading/invoice_print.h"
#include "core/trading/posting_rows.h"
#include "core/trading/postings.h"
#include "core/trading/quotations.h"
#include "core/trading/returns.h"
#include "core/trading/stock_count.h"
#include "crash/crash.h"

namespace kova::crash {
namespace {

// One san_pham row as the driver sees it, with a null VAT rate or stock read as 0.
struct Product {
    qint64 id;
    QString ma, ten;
    double price, vat;
    qint64 stock;
};

// An id paired with whichever text column the query selects second, such as a customer name,
// invoice code, debt kind, cash note, or return or quotation code.
struct Named {
    qint64 id;
    QString name;
};

// Every product starts with no stock: what it holds is exactly what its documents say.
void seed_store() {
    // All seed rows go through one write transaction and are committed together at the end.
    auto db = get_db();
    WriteTx tx(db);
    sql::Statement any(db, "SELECT COUNT(*) FROM san_pham");
    any.executeStep();
    // If any product exists, seeding returns without committing anything, so restarting the driver
    // on an existing store adds no second copy of the seed data.
    if (any.getColumn(0).getInt64() > 0) return;
    const struct {
        const char* ma;
        const char* ten;
        double price, vat;
    } products[] = {
        {"SP01", "Áo thun", 12345, 10},   {"SP02", "Bút bi", 9000, 0},      {"SP03", "Gạo ST25", 1180, 8},
        {"SP04", "Nồi cơm", 250000, 5},   {"SP05", "Sữa tươi", 987.5, 10}, {"SP06", "Khăn giấy", 20270, 0},
    };
    // The stock column is fixed at 0, and the purchase price is 70% of the selling price; for
    // example, 12345 becomes 8641.5.
    sql::Statement p(db, "INSERT INTO san_pham (ma_sp, ten_sp, gia_ban, gia_nhap, ton_kho, thue_vat) "
                            "VALUES (?, ?, ?, ?, 0, ?)");
    for (const auto& x : products) {
        // Reset lets one prepared statement insert every product in turn.
        p.reset();
        p.bind(1, x.ma);
        p.bind(2, x.ten);
        p.bind(3, x.price);
        p.bind(4, x.price * 0.7);
        p.bind(5, x.vat);
        p.exec();
    }
    // The names are fixed literals spliced straight into the SQL text.
    for (const char* name : {"Chị Lan", "Anh Tuấn", "Cô Ba"}) db.exec(std::string("INSERT INTO khach_hang (ten_kh) VALUES ('") + name + "')");
    for (const char* name : {"Đại Phát", "Minh Long"}) db.exec(std::string("INSERT INTO nha_cung_cap (ten_ncc) VALUES ('") + name + "')");
    tx.commit();
}

// Runs `select` and maps every result row through `row`, in the order the query returns them.
template <class Row>
std::vector<Row> read_rows(const std::string& select, const std::function<Row(sql::Statement&)>& row) {
    auto db = get_db();
    sql::Statement q(db, select);
    std::vector<Row> out;
    while (q.executeStep()) out.push_back(row(q));
    return out;
}

// ORDER BY id keeps the list order stable, so `any` picks by position in a repeatable order.
std::vector<Product> products() {
    return read_rows<Product>(
        "SELECT id, ma_sp, ten_sp, gia_ban, COALESCE(thue_vat, 0), COALESCE(ton_kho, 0) FROM san_pham ORDER BY id",
        [](sql::Statement& q) {
            return Product{q.getColumn(0).getInt64(), qtext(q.getColumn(1)), qtext(q.getColumn(2)),
                           q.getColumn(3).getDouble(), q.getColumn(4).getDouble(), q.getColumn(5).getInt64()};
        });
}

std::vector<Named> named(const std::string& select) {
    return read_rows<Named>(select, [](sql::Statement& q) { return Named{q.getColumn(0).getInt64(), qtext(q.getColumn(1))}; });
}

// A fresh stock snapshot keyed by product id. Callers subtract from their own copy to check
// whether an action would take out more than is there.
std::map<qint64, qint64> stock_by_id() {
    std::map<qint64, qint64> out;
    for (const Product& p : products()) out[p.id] = p.stock;
    return out;
}

void say(const QString& line) {
    // Flushing after every line means the harness has already received every committed action by
    // the time a kill lands.
    std::fputs((line + '\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// A fault the driver sees itself: said, then the driver stops, which the harness reports.
[[noreturn]] void fault(const QString& what) {
    say("fault " + what);
    // Exit code 3 lets the harness tell a self-detected fault apart from a kill.
    std::exit(3);
}

// Chooses and performs one random action per step. Its only state is the random engine; every
// other input is read from the store at the moment of choosing.
class Driver {
public:
    explicit Driver(quint64 seed) : rng_(seed) {}

    // One action; an empty text when the store offered nothing for it.
    QString step() {
        // The counts are taken before every step so that the delete weights follow the store's
        // current size. by_hand counts thu_chi rows whose source is none of the four posting
        // sources.
        const qint64 sales = count("hoa_don_xuat"), purchases = count("hoa_don_nhap"), by_hand = count("thu_chi", "nguon NOT IN ('ban_hang', 'nhap_hang', 'thu_no', 'tra_no')");
        const qint64 notes = count("phieu_tra_ban") + count("phieu_tra_nhap"), offers = count("bao_gia");
        // Deletes grow with the store so that it stays small enough to check after every kill.
        const std::vector<std::pair<int, QString (Driver::*)()>> actions = {
            {25, &Driver::sale},
            {18, &Driver::purchase},
            {10, &Driver::later_payment},
            {8, &Driver::edit_sale},
            {6, &Driver::edit_purchase},
            {sales > 80 ? 40 : 5, &Driver::delete_sales},
            {purchases > 80 ? 40 : 4, &Driver::delete_purchase},
            {10, &Driver::repayment},
            {5, &Driver::cash_by_hand},
            {by_hand > 30 ? 20 : 2, &Driver::delete_cash_by_hand},
            {2, &Driver::cleanup},
            {4, &Driver::stock_count},
            {6, &Driver::customer_return},
            {4, &Driver::supplier_return},
            {notes > 40 ? 15 : 2, &Driver::delete_return_note},
            {6, &Driver::quotation},
            {6, &Driver::convert},
            {offers > 30 ? 15 : 1, &Driver::delete_offer},
            {2, &Driver::quotation_without_vat},
            {5, &Driver::edit_returned_sale},
            {4, &Driver::edit_returned_purchase},
            {3, &Driver::hand_entries_then_till_closing},
        };
        // The weights in force are summed on each step. With no delete weight raised, the sum is
        // 138.
        int total = 0;
        for (const auto& a : actions) total += a.first;
        // The roll is walked down the list. For example, roll 30 is not below sale's 25, becomes
        // 5, and is below purchase's 18, so purchase runs.
        int roll = static_cast<int>(between(0, total - 1));
        for (const auto& a : actions) {
            if (roll < a.first) return (this->*a.second)();
            roll -= a.first;
        }
        // This line is not reached, because the roll is always below the sum of the weights.
        return {};
    }

private:
    // Seeded once from the command-line seed, so the same seed applied to the same store contents
    // makes the same choices.
    std::mt19937_64 rng_;

    // Both bounds are inclusive.
    qint64 between(qint64 lo, qint64 hi) { return std::uniform_int_distribution<qint64>(lo, hi)(rng_); }
    // True for `pct` of the 100 equally likely values 1..100.
    bool chance(int pct) { return between(1, 100) <= pct; }
    template <class T>
    const T& any(const std::vector<T>& v) {
        // Callers check that `v` is not empty before calling, because the upper bound would
        // otherwise be -1.
        return v[static_cast<std::size_t>(between(0, static_cast<qint64>(v.size()) - 1))];
    }

    static qint64 count(const char* table, const char* where = nullptr) {
        auto db = get_db();
        // The table name and filter are spliced into the SQL; every caller passes a literal.
        sql::Statement q(db, std::string("SELECT COUNT(*) FROM ") + table + (where ? std::string(" WHERE ") + where : ""));
        q.executeStep();
        return q.getColumn(0).getInt64();
    }

    // Nothing, all of it, a part, or more than it (the change is only shown).
    double handed_over(double payable) {
        switch (between(0, 3)) {
        case 0: return 0;
        case 1: return payable;
        // A floored percentage of the amount; for example, 100000 at 37% gives 37000.
        case 2: return std::floor(payable * static_cast<double>(between(1, 99)) / 100.0);
        default: return payable + 50000;
        }
    }

    static CartLine line(const Product& p, qint64 qty, double price) {
        // Takes the product's own VAT rate.
        return make_cart_line(p.id, p.ma, p.ten, qty, price, p.vat);
    }

    QString sale() {
        std::vector<Product> ps = products();
        // Only products with stock can be sold. When none have any, a purchase is made instead,
        // which adds stock.
        std::erase_if(ps, [](const Product& p) { return p.stock <= 0; });
        if (ps.empty()) return purchase();
        // Tracks what is left of each product within this cart. With 4 in stock, a first pick of 3
        // leaves at most 1 for a second pick of the same product, and a product at 0 is skipped.
        std::map<qint64, qint64> left;
        for (const Product& p : ps) left[p.id] = p.stock;
        SaleInput in;
        for (qint64 n = between(1, 3); n > 0; --n) {
            const Product& p = any(ps);
            if (left[p.id] == 0) continue;
            const qint64 qty = between(1, std::min<qint64>(left[p.id], 5));
            left[p.id] -= qty;
            in.cart.push_back(line(p, qty, p.price));
        }
        // Every pick may have been skipped, in which case nothing is posted.
        if (in.cart.empty()) return {};
        const std::vector<Named> customers = named("SELECT id, ten_kh FROM khach_hang ORDER BY id");
        // About 30% of sales go to a walk-in customer with no id.
        if (chance(30) || customers.empty()) in.customer = Partner{std::nullopt, "Khách lẻ"};
        else {
            const Named& c = any(customers);
            in.customer = Partner{c.id, c.name};
        }
        // Half the sales get no discount; the others get 5% or 12.5%.
        in.discount_pct = std::vector<double>{0, 0, 5, 12.5}[static_cast<std::size_t>(between(0, 3))];
        // The amount handed over is based on the payable that the core computes for this very cart
        // and discount.
        in.paid = handed_over(invoice_amounts(in.cart, in.discount_pct).payable);
        return "sale " + save_sale(in).ma_hd;
    }

    QString purchase() {
        const std::vector<Product> ps = products();
        const std::vector<Named> suppliers = named("SELECT id, ten_ncc FROM nha_cung_cap ORDER BY id");
        if (ps.empty() || suppliers.empty()) return {};
        PurchaseInput in;
        for (qint64 n = between(1, 3); n > 0; --n) {
            const Product& p = any(ps);
            // Purchases only add stock, so any product is allowed, with 1..20 units at 70% of its
            // price rounded by round_dong.
            in.cart.push_back(line(p, between(1, 20), round_dong(p.price * 0.7)));
        }
        const Named& s = any(suppliers);
        in.supplier = Partner{s.id, s.name};
        in.paid = handed_over(invoice_amounts(in.cart, 0).payable);
        return "purchase " + save_purchase(in).ma_hd;
    }

    static const char* header(InvoiceKind kind) { return kind == InvoiceKind::Sales ? "hoa_don_xuat" : "hoa_don_nhap"; }
    InvoiceKind any_kind() { return chance(55) ? InvoiceKind::Sales : InvoiceKind::Purchase; }
    // The default filter "1" matches every row.
    std::vector<Named> invoices(InvoiceKind kind, const char* where = "1") {
        return named(std::string("SELECT id, ma_hd FROM ") + header(kind) + " WHERE " + where + " ORDER BY id");
    }

    QString later_payment() {
        const InvoiceKind kind = any_kind();
        const std::vector<Named> open = invoices(
            kind, "ROUND(COALESCE(tong_tien, 0) + COALESCE(tien_thue, 0)) > ROUND(COALESCE(da_thanh_toan, 0))");
        if (open.empty()) return {};
        const Named& inv = any(open);
        const LaterPaymentInfo info = later_payment_info(kind, inv.id);
        // Pays either the whole remaining amount or a whole-number part of it from 1 up to the
        // truncated remainder.
        const double amount = chance(50) ? info.remaining : static_cast<double>(between(1, static_cast<qint64>(info.remaining)));
        return "pay " + pay_later(kind, inv.id, amount).ma_hd;
    }

    QString edit_sale() {
        const std::vector<Named> all = invoices(InvoiceKind::Sales);
        if (all.empty()) return {};
        const StoredInvoice s = invoice_for_edit(InvoiceKind::Sales, any(all).name);
        Cart cart = s.lines;
        // One edit in four re-saves the invoice's lines unchanged.
        if (!chance(25)) {
            // What each product could hold on this invoice: its stock and the old lines given back.
            std::map<qint64, qint64> avail = stock_by_id();
            // The edit replaces the old lines, so their quantities count as available. With 2 in
            // stock and an old line of 3, avail is 5, and the new quantity is at most min(5, 6).
            for (const CartLine& l : s.lines) avail[l.sp_id] += l.so_luong;
            cart.clear();
            for (const CartLine& l : s.lines) {
                // A line is dropped when nothing of its product is available, or at random 15% of
                // the time.
                if (avail[l.sp_id] == 0 || chance(15)) continue;
                const qint64 qty = between(1, std::min(avail[l.sp_id], l.so_luong + 3));
                avail[l.sp_id] -= qty;
                cart.push_back(make_cart_line(l.sp_id, l.ma_sp, l.ten_sp, qty, l.don_gia, l.vat_pct));
            }
            // One edit in five adds one unit of the first product, in id order, that still has
            // something available.
            if (chance(20))
                for (const Product& p : products())
                    if (avail[p.id] > 0) {
                        cart.push_back(line(p, 1, p.price));
                        break;
                    }
            // An edit that dropped every line re-saves the original lines instead, so the invoice
            // never ends up empty.
            if (cart.empty()) cart = s.lines;
        }
        return "edit " + save_sale_edit(s.id, cart).ma_hd;
    }

    QString edit_purchase() {
        const std::vector<Named> all = invoices(InvoiceKind::Purchase);
        if (all.empty()) return {};
        const StoredInvoice s = invoice_for_edit(InvoiceKind::Purchase, any(all).name);
        Cart cart = s.lines;
        if (!chance(25)) {
            // What may still leave each product: lowering a purchase takes goods out of stock.
            std::map<qint64, qint64> may_leave = stock_by_id();
            cart.clear();
            for (const CartLine& l : s.lines) {
                // A whole line is dropped only if stock can give up all of its quantity.
                if (may_leave[l.sp_id] >= l.so_luong && chance(15)) {
                    may_leave[l.sp_id] -= l.so_luong;
                    continue;
                }
                // The lower bound keeps the cut within what may leave. For example, a line of 10
                // with 4 that may leave gives a quantity in 6..15.
                const qint64 qty = between(std::max<qint64>(1, l.so_luong - may_leave[l.sp_id]), l.so_luong + 5);
                if (qty < l.so_luong) may_leave[l.sp_id] -= l.so_luong - qty;
                // 30% of lines get their price raised by 10%, rounded by round_dong.
                const double price = chance(30) ? round_dong(l.don_gia * 1.1) : l.don_gia;
                cart.push_back(make_cart_line(l.sp_id, l.ma_sp, l.ten_sp, qty, price, l.vat_pct));
            }
            if (cart.empty()) cart = s.lines;
        }
        return "edit " + save_purchase_edit(s.id, cart).ma_hd;
    }

    QString delete_sales() {
        const std::vector<Named> all = invoices(InvoiceKind::Sales);
        if (all.empty()) return {};
        // Deleting a sale gives its goods back to stock, so no stock check is needed.
        std::vector<qint64> ids{any(all).id};
        if (chance(30)) ids.push_back(any(all).id);  // the same one twice is skipped the second time
        // Prints the codes of the invoices the core reports as deleted.
        return "delete " + delete_invoices(InvoiceKind::Sales, ids).deleted.join(' ');
    }

    QString delete_purchase() {
        const std::vector<Named> all = invoices(InvoiceKind::Purchase);
        if (all.empty()) return {};
        const Named& inv = any(all);
        // Only while all its goods are still in stock.
        std::map<qint64, qint64> left = stock_by_id();
        for (const CartLine& l : invoice_for_edit(InvoiceKind::Purchase, inv.name).lines)
            if ((left[l.sp_id] -= l.so_luong) < 0) return {};
        return "delete " + delete_invoices(InvoiceKind::Purchase, {inv.id}).deleted.join(' ');
    }

    QString repayment() {
        // The debt kind is carried in the name field as the loai column.
        const std::vector<Named> open = named("SELECT id, loai FROM cong_no WHERE da_tra < so_tien ORDER BY id");
        if (open.empty()) return {};
        const Named& d = any(open);
        const DebtKind kind = d.name == "khach_hang" ? DebtKind::Customer : DebtKind::Supplier;
        const DebtRow row = debt_to_repay(kind, d.id);
        // The remaining amount is truncated to whole units. The payment is either all of it or
        // 1..owed, with the upper bound held at 1 or more.
        const qint64 owed = static_cast<qint64>(row.remaining());
        const qint64 amount = chance(50) ? owed : between(1, std::max<qint64>(1, owed));
        const RepaymentResult r = repay_debt(kind, d.id, row.ten, QString::number(amount));
        // When the repayment returns no code, the debt's own note names it in the printed line
        // instead.
        return "repay " + (r.ma_hd.isEmpty() ? row.ghi_chu : r.ma_hd);
    }

    QString cash_by_hand() {
        // A hand entry of 1000..500000, income or expense with equal odds, under source "khac".
        const CashSaved s = add_cash_entry({chance(50) ? "thu" : "chi", "", QString::number(between(1000, 500000)), "khac",
                                            "Tiền điện nước"});
        return QString("cash %1").arg(s.id);
    }

    // Hand entries of every method under sources whose words suggest another one, then the till is
    // closed. The drawer's expected cash is worked out here again from what the driver chose (each
    // entry's note names its method); a closing that expects anything else stops the driver,
    // which the harness reports.
    QString hand_entries_then_till_closing() {
        // Source names that suggest a payment method. drawer_by_rows ignores the source of a hand
        // entry and reads its method from the note alone.
        static const char* const sources[] = {"Lương nhân viên", "momo", "bank", "khac", "Chuyển khoản", "vi"};
        for (qint64 n = between(1, 3); n > 0; --n) {
            const PayMethod method = PAY_METHODS[between(0, std::size(PAY_METHODS) - 1)];
            CashEntryInput in{chance(50) ? "thu" : "chi", "", QString::number(between(1000, 300000)),
                              sources[between(0, std::size(sources) - 1)], "Trả lương [" + pay_method_code(method) + "]"};
            in.method = method;
            add_cash_entry(in);
        }
        const TillShift shift = current_shift();
        const double expected = drawer_by_rows();
        // The counted amount is within 2000 of expected and never below 0. For example, expected
        // 150000 with a roll of -2 gives counted 148000 and a difference of -2000.
        const double counted = std::max(0.0, expected + static_cast<double>(between(-2, 2) * 1000));
        const TillClosing c =
            close_till(User{0, "crash", "", "admin", "all"}, {shift, QString::number(counted, 'f', 0), {}, "Chốt ca"});
        // The closing must agree with the driver's own expected figure and with counted minus
        // expected; any mismatch is reported as a fault.
        if (c.expected != expected || c.difference != counted - expected) {
            fault(QString("till closing %1 expects %2, the rows say %3").arg(c.id).arg(c.expected).arg(expected));
        }
        return QString("close %1").arg(c.id);
    }

    // The cash a drawer should hold now: what was counted at the last closing, plus every cash row
    // since. A posting's row is cash unless it names another method; a hand entry is what the
    // driver chose, as its note says (cash when it says nothing), whatever the row stores.
    static double drawer_by_rows() {
        auto db = get_db();
        double drawer = 0;
        qint64 after = 0;
        // The latest closing gives the last thu_chi id it covered and the cash counted then. With
        // no closing yet, the drawer starts at 0 and every row counts.
        sql::Statement last(db, "SELECT den_thu_chi_id, thuc_te FROM chot_ca ORDER BY id DESC LIMIT 1");
        if (last.executeStep()) {
            after = last.getColumn(0).getInt64();
            drawer = last.getColumn(1).getDouble();
        }
        sql::Statement q(db, "SELECT loai, so_tien, COALESCE(nguon, ''), COALESCE(phuong_thuc, ''), "
                                "COALESCE(ghi_chu, '') FROM thu_chi WHERE id > ?");
        q.bind(1, static_cast<int64_t>(after));
        double in = 0, out = 0;
        while (q.executeStep()) {
            const QString source = qtext(q.getColumn(2)), stored = qtext(q.getColumn(3)), note = qtext(q.getColumn(4));
            // Posting rows are recognised by their source, and for them the stored method decides
            // whether the row is cash.
            const bool posting = QStringList{"ban_hang", "nhap_hang", "thu_no", "tra_no"}.contains(source);
            const bool cash = posting ? stored.isEmpty() || stored == "tien_mat"
                                      : !note.contains("[chuyen_khoan]") && !note.contains("[vi_dien_tu]");
            if (!cash) continue;
            (qtext(q.getColumn(0)) == "thu" ? in : out) += q.getColumn(1).getDouble();
        }
        // Income and expense are rounded separately before they are added to the counted start.
        return drawer + std::round(in) - std::round(out);
    }

    QString delete_cash_by_hand() {
        const std::vector<Named> rows = named("SELECT id, ghi_chu FROM thu_chi WHERE nguon NOT IN "
                                              "('ban_hang', 'nhap_hang', 'thu_no', 'tra_no') ORDER BY id");
        if (rows.empty()) return {};
        const qint64 id = any(rows).id;
        // When the core declines the delete, the empty text means no line is printed.
        return delete_cash_entry(id) ? QString("uncash %1").arg(id) : QString();
    }

    // A count of a few products that finds a little more or less than stored, never below 0.
    QString stock_count() {
        std::vector<CountLine> sheet = count_lines_all();
        if (sheet.empty()) return {};
        std::vector<CountLine> counted;
        for (qint64 n = between(1, 3); n > 0; --n) {
            CountLine l = any(sheet);
            // A product drawn twice is counted only once.
            if (std::any_of(counted.begin(), counted.end(), [&](const CountLine& c) { return c.sp_id == l.sp_id; })) continue;
            // The count finds up to 3 more or fewer than the sheet's before value, held at 0 or
            // above.
            l.counted = std::max<qint64>(0, l.before + between(-3, 3));
            counted.push_back(l);
        }
        const CountPosted r = post_stock_count(User{0, "crash", "", "admin", "all"}, counted, "Kiểm kho");
        return QString("count %1").arg(r.id);
    }

    // Some of what is still returnable of a sale, from a customer.
    QString customer_return() {
        const std::vector<Named> all = invoices(InvoiceKind::Sales);
        if (all.empty()) return {};
        const std::optional<ReturnSource> src = load_return_source(InvoiceKind::Sales, any(all).name);
        // Skipped when the sale cannot be loaded or nothing on it is returnable.
        if (!src || !src->anything_left()) return {};
        CustomerReturnInput in;
        in.hd_xuat_id = src->invoice_id;
        in.cart = src->lines;
        bool some = false;
        for (ReturnLine& l : in.cart) {
            // Each returnable line has a 70% chance of returning 1..returnable units.
            l.sl_tra = l.returnable > 0 && chance(70) ? between(1, l.returnable) : 0;
            some = some || l.sl_tra > 0;
        }
        // When the draw returned nothing, the first returnable line is returned in full, so the
        // note is never empty.
        if (!some)
            for (ReturnLine& l : in.cart)
                if (l.returnable > 0) {
                    l.sl_tra = l.returnable;
                    break;
                }
        // 70% of returns from a sale with a partner attach that customer, if it appears in the
        // choice list.
        if (src->partner_id && chance(70)) {
            const QStringList choices = return_customer_choices();
            const int at = choice_index_of_id(choices, *src->partner_id);
            if (at >= 0) in.customer_choice = choices[at];
        }
        // 30% of returns carry a fee, in thousands from 1000 to 20000.
        in.fee = chance(30) ? QString::number(between(1, 20) * 1000) : QString();
        in.note = "Khách đổi ý";
        return "return " + save_customer_return(in).ma_pt;
    }

    // Whatever of a purchase is still returnable and in stock, back to its supplier.
    QString supplier_return() {
        const std::vector<Named> all = invoices(InvoiceKind::Purchase);
        if (all.empty()) return {};
        // The core decides the quantities from what is returnable and in stock.
        return "return " + save_supplier_return(any(all).id).ma_pt;
    }

    // A supplier note gives its goods back to stock; a customer note takes its goods out again,
    // so it goes only while they are all still there.
    QString delete_return_note() {
        // Customer notes are picked 60% of the time.
        const bool customer = chance(60);
        const std::vector<Named> all = named(customer ? "SELECT id, ma_pt FROM phieu_tra_ban ORDER BY id"
                                                      : "SELECT id, ma_pt FROM phieu_tra_nhap ORDER BY id");
        if (all.empty()) return {};
        const Named& note = any(all);
        if (customer) {
            std::map<qint64, qint64> left = stock_by_id();
            auto db = get_db();
            sql::Statement q(db, "SELECT sp_id, so_luong FROM chi_tiet_tra_ban WHERE pt_ban_id = ?");
            q.bind(1, static_cast<int64_t>(note.id));
            // Gives up if taking any of the note's lines out again would take that product below
            // 0.
            while (q.executeStep())
                if ((left[q.getColumn(0).getInt64()] -= q.getColumn(1).getInt64()) < 0) return {};
        }
        // When the core declines the delete, no line is printed.
        return delete_return(customer ? ReturnKind::Customer : ReturnKind::Supplier, note.name)
                   ? "unreturn " + note.name
                   : QString();
    }

    QString quotation() {
        const std::vector<Product> ps = products();
        if (ps.empty()) return {};
        QuotationInput in;
        for (qint64 n = between(1, 3); n > 0; --n) {
            const Product& p = any(ps);
            // Half the lines leave the price empty; the others quote 95% of the selling price,
            // rounded by round_dong.
            const QString price = chance(50) ? QString() : QString::number(round_dong(p.price * 0.95));
            add_quotation_line(in.cart, p.ma, QString::number(between(1, 4)), price);
        }
        const std::vector<Named> customers = named("SELECT id, ten_kh FROM khach_hang ORDER BY id");
        // The customer choice uses the "id: name" text; id 0 is the walk-in.
        in.customer_choice = QString("0: Khách lẻ");
        if (!customers.empty() && chance(70)) {
            const Named& c = any(customers);
            in.customer_choice = QString("%1: %2").arg(c.id).arg(c.name);
        }
        // The discount is either left empty or set to 7.5.
        in.discount = chance(50) ? QString() : QString("7.5");
        in.expiry = default_expiry();
        return "quote " + save_quotation(in).ma_bg;
    }

    // Booked like an unpaid sale; a quotation asking for more than is in stock is refused. The
    // sale charges what the printed offer says, and owes it.
    QString convert() {
        const std::vector<Named> all = named("SELECT id, ma_bg FROM bao_gia ORDER BY id");
        if (all.empty()) return {};
        const QString ma_bg = any(all).name;
        // The printed page is loaded before converting, so its grand total reflects the offer as
        // it was stored.
        const std::optional<InvoicePrint> page = load_invoice_print(DocKind::Quotation, ma_bg);
        // A refusal here, such as for too little stock, surfaces as a UserError that run_driver
        // prints as refused.
        const QuotationConverted c = convert_quotation(ma_bg);
        const LaterPaymentInfo sale = later_payment_info(InvoiceKind::Sales, c.invoice_id);
        QStringList owed;
        {
            auto db = get_db();
            // Debts are matched to the new sale by the note "HĐ " followed by its code.
            sql::Statement q(db, "SELECT so_tien FROM cong_no WHERE loai = 'khach_hang' AND ghi_chu = ?");
            bind_text(q, 1, "HĐ " + c.ma_hd);
            while (q.executeStep()) owed << QString::number(q.getColumn(0).getDouble(), 'f', 2);
        }
        const QString grand = page ? QString::number(round_dong(page->totals.grand), 'f', 2) : "no page";
        // Both sides are compared as 2-decimal text. The sale total must equal the page's grand
        // total, and exactly one customer debt must hold that same amount. A missing page yields
        // "no page", which can never match, so it is reported as a fault too.
        if (QString::number(sale.total, 'f', 2) != grand || owed != QStringList{grand})
            fault(QString("%1 from %2 charges %3 and owes [%4], the printed offer says %5")
                      .arg(c.ma_hd, ma_bg)
                      .arg(sale.total, 0, 'f', 2)
                      .arg(owed.join(", "), grand));
        return "convert " + c.ma_hd;
    }

    // A quotation as stores kept them before line VAT rates were recorded: its lines carry none,
    // and it converts without VAT. One transaction, so a kill leaves it whole or not at all.
    QString quotation_without_vat() {
        const std::vector<Product> ps = products();
        if (ps.empty()) return {};
        const Product& p = any(ps);
        const qint64 qty = between(1, 4);
        auto db = get_db();
        WriteTx tx(db);
        // The code is generated inside the same transaction as the rows that use it.
        const QString ma_bg = sinh_ma_hd(QStringLiteral("BG"), db);
        sql::Statement head(db, "INSERT INTO bao_gia (ma_bg, kh_ten, tong_tien, giam_gia) VALUES (?, 'Khách lẻ', ?, ?)");
        bind_text(head, 1, ma_bg);
        // The header total is the rounded quantity times price, and the discount is 0 or 10 with
        // equal odds.
        head.bind(2, round_dong(static_cast<double>(qty) * p.price));
        head.bind(3, chance(50) ? 0.0 : 10.0);
        head.exec();
        sql::Statement l(db, "INSERT INTO chi_tiet_bg (bg_id, sp_id, ma_sp, ten_sp, so_luong, don_gia, thanh_tien) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?)");
        // This is the rowid of the bao_gia insert just above, so it must be read before the line
        // insert runs.
        l.bind(1, static_cast<int64_t>(db.getLastInsertRowid()));
        l.bind(2, static_cast<int64_t>(p.id));
        bind_text(l, 3, p.ma);
        bind_text(l, 4, p.ten);
        l.bind(5, static_cast<int64_t>(qty));
        l.bind(6, p.price);
        // The line total is stored unrounded, and the line has no VAT column.
        l.bind(7, static_cast<double>(qty) * p.price);
        l.exec();
        tx.commit();
        return "quote " + ma_bg;
    }

    // Invoices whose return notes took goods back, edited around what was returned: an edit below
    // it is refused and changes nothing, one at or above it re-posts. Like the other edits, no
    // edit takes out goods that are no longer there.
    std::vector<Named> returned_invoices(InvoiceKind kind) {
        // The join with the lines leaves out return notes that have none.
        return invoices(kind, kind == InvoiceKind::Sales
                                  ? "id IN (SELECT hd_xuat_id FROM phieu_tra_ban r JOIN chi_tiet_tra_ban l ON l.pt_ban_id = r.id)"
                                  : "id IN (SELECT hd_nhap_id FROM phieu_tra_nhap r JOIN chi_tiet_tra_nhap l ON l.pt_nhap_id = r.id)");
    }

    QString edit_returned_sale() {
        const std::vector<Named> all = returned_invoices(InvoiceKind::Sales);
        if (all.empty()) return {};
        const StoredInvoice s = invoice_for_edit(InvoiceKind::Sales, any(all).name);
        // Old quantities count as available, because the edit replaces them first.
        std::map<qint64, qint64> avail = stock_by_id();  // the old lines come back first
        for (const CartLine& l : s.lines) avail[l.sp_id] += l.so_luong;
        Cart cart;
        for (const CartLine& l : s.lines) {
            if (chance(10)) continue;
            // A quantity between 3 below and 2 above the old one, capped at what is available. For
            // example, an old 5 with 3 available gives min(2..7, 3). Going below the returned
            // amount is refused by the core as a UserError.
            const qint64 qty = std::min(between(std::max<qint64>(1, l.so_luong - 3), l.so_luong + 2), avail[l.sp_id]);
            if (qty <= 0) continue;
            avail[l.sp_id] -= qty;
            cart.push_back(make_cart_line(l.sp_id, l.ma_sp, l.ten_sp, qty, chance(30) ? l.don_gia + 1000 : l.don_gia,
                                          l.vat_pct));
        }
        // If every line was dropped or had nothing available, nothing is saved.
        if (cart.empty()) return {};
        return "edit " + save_sale_edit(s.id, cart).ma_hd;
    }

    QString edit_returned_purchase() {
        const std::vector<Named> all = returned_invoices(InvoiceKind::Purchase);
        if (all.empty()) return {};
        const StoredInvoice s = invoice_for_edit(InvoiceKind::Purchase, any(all).name);
        std::map<qint64, qint64> may_leave = stock_by_id();
        Cart cart;
        for (const CartLine& l : s.lines) {
            // A whole line is dropped only if stock can give up all of it.
            if (may_leave[l.sp_id] >= l.so_luong && chance(10)) {
                may_leave[l.sp_id] -= l.so_luong;
                continue;
            }
            // For example, an old 10 with 4 that may leave gives lo = max(1, 7, 6) = 7 and a
            // quantity in 7..12. The outer max below keeps the range non-empty when lo exceeds
            // old+2.
            const qint64 lo = std::max<qint64>({1, l.so_luong - 3, l.so_luong - may_leave[l.sp_id]});
            const qint64 qty = between(lo, std::max(lo, l.so_luong + 2));
            if (qty < l.so_luong) may_leave[l.sp_id] -= l.so_luong - qty;
            cart.push_back(make_cart_line(l.sp_id, l.ma_sp, l.ten_sp, qty, l.don_gia, l.vat_pct));
        }
        if (cart.empty()) return {};
        return "edit " + save_purchase_edit(s.id, cart).ma_hd;
    }

    QString delete_offer() {
        const std::vector<Named> all = named("SELECT id, ma_bg FROM bao_gia ORDER BY id");
        if (all.empty()) return {};
        const QString ma_bg = any(all).name;
        // When the core declines the delete, no line is printed.
        return delete_quotation(ma_bg) ? "unquote " + ma_bg : QString();
    }

    QString cleanup() {
        const DebtKind kind = chance(50) ? DebtKind::Customer : DebtKind::Supplier;
        // Prints the number the core returns for the chosen debt kind.
        return QString("cleanup %1").arg(cleanup_settled_debts(kind));
    }
};

}  // namespace

void open_store(const QString& dir) {
    // HOME is pointed at the folder before the data folders and database are set up, following the
    // header's note that this is how the program finds its store.
    qputenv("HOME", dir.toUtf8());
    ensure_data_dirs();
    init_database();
}

// Runs in a fixed order: open the store, seed it if new, print "ready", then loop until the
// process is killed or faults.
void run_driver(const QString& dir, quint64 seed) {
    open_store(dir);
    seed_store();
    say("ready");
    Driver driver(seed);
    // n counts every step, including empty and refused ones, so the printed numbers can skip
    // values.
    for (qint64 n = 1;; ++n) {
        try {
            const QString done = driver.step();
            // Actions that found nothing to do print nothing.
            if (!done.isEmpty()) say(QString("%1 %2").arg(n).arg(done));
        } catch (const UserError& e) {
            // The driver chose an action the store refuses: nothing was written, but say so.
            say(QString("%1 refused %2 / %3").arg(n).arg(e.title(), QString(e.text()).replace(u'\n', u' ')));
        }
    }
}

}  // namespace kova::crash
