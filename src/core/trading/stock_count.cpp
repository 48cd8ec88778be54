/*
 * Turns product rows into stock-count sheet lines, lets scans and typed counts fill them in,
 * totals the differences, and posts the sheet. lines_where feeds both sheet loaders and the scan
 * lookup. post_stock_count first checks the sheet without touching the store, then inside one
 * write transaction compares every counted line with the ton_kho stored now. Only when none has
 * moved does it write the kiem_kho header plus one ton_kho update and one dieu_chinh_kho row per
 * changed product. reload_count_before is what refreshes a sheet's before figures after a refusal
 * for moved stock.
 */
#include "core/trading/stock_count.h"

#include <set>

#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/store/db.h"
#include "core/store/money.h"
#include "core/store/sql_errors.h"
#include "core/trading/cart.h"

namespace kova {

namespace {

// Column order must match the indexes read_line reads (0 to 5); the trailing space lets a WHERE
// clause be appended directly.
constexpr const char* LINE_COLUMNS =
    "SELECT id, COALESCE(ma_sp, ''), COALESCE(ten_sp, ''), COALESCE(don_vi, ''), COALESCE(ton_kho, 0), "
    "gia_nhap FROM san_pham ";

CountLine read_line(sql::Statement& q) {
    CountLine l;
    l.sp_id = q.getColumn(0).getInt64();
    l.ma_sp = qtext(q.getColumn(1));
    l.ten_sp = qtext(q.getColumn(2));
    l.don_vi = qtext(q.getColumn(3));
    l.before = q.getColumn(4).getInt64();
    l.gia_nhap = real_or_zero(q.getColumn(5));
    return l;
}

// The lines a WHERE clause (with at most one text parameter) selects, by code.
std::vector<CountLine> lines_where(const char* where, const std::optional<QString>& arg) {
    auto db = get_db();
    // Ties on ma_sp keep id order, so the result is stable for equal codes.
    sql::Statement q(db, std::string(LINE_COLUMNS) + where + " ORDER BY ma_sp, id");
    // Only parameter 1 is ever bound; a clause that repeats ?1 gets the same text in every place.
    if (arg) bind_text(q, 1, *arg);
    std::vector<CountLine> out;
    while (q.executeStep()) out.push_back(read_line(q));
    return out;
}

const QString& negative_count_text() {
    static const QString text = QStringLiteral("⚠️ Số lượng kiểm phải là số nguyên ≥ 0!");
    return text;
}

}  // namespace

void require_count_access(const std::optional<User>& user) {
    // A missing user is refused before can_access is asked.
    if (!user || !can_access(user, QStringLiteral("inventory")))
        throw UserError("Lỗi", "⛔ Tài khoản này không có quyền kiểm kho!");
}

std::vector<CountLine> count_lines_all() { return lines_where("", std::nullopt); }

std::vector<CountLine> count_lines_of_category(const QString& danh_muc) {
    return lines_where("WHERE danh_muc = ?", danh_muc);
}

int scan_into_sheet(std::vector<CountLine>& sheet, const QString& code) {
    const QString c = code.trimmed();
    if (c.isEmpty()) throw UserError("Trống", "⚠️ Quét hoặc nhập mã vạch!");
    // A barcode match wins: the product code is searched only when no ma_vach or barcode equals
    // the text. front() is the first row in ma_sp, id order.
    std::vector<CountLine> found = lines_where("WHERE ma_vach = ?1 OR barcode = ?1", c);
    if (found.empty()) found = lines_where("WHERE ma_sp = ?1", c);
    if (found.empty()) throw UserError("Lỗi", "❌ Không tìm thấy '" + c + "'!");
    const CountLine& product = found.front();  // the lowest id, as the sales dialog's scan takes it
    for (size_t i = 0; i < sheet.size(); ++i) {
        if (sheet[i].sp_id != product.sp_id) continue;
        // A line already on the sheet but not yet counted starts from 0, so this scan makes it 1.
        const qint64 next = sheet[i].counted.value_or(0) + 1;
        // check_quantity throws before the assignment, leaving the line's count unchanged.
        check_quantity(next);
        sheet[i].counted = next;
        return int(i);
    }
    // A new product goes to the end; on a sheet of 3 lines the returned position is 3.
    sheet.push_back(product);
    sheet.back().counted = 1;
    return int(sheet.size() - 1);
}

std::optional<qint64> parse_counted(const QString& text) {
    // Whitespace alone clears the count rather than being refused.
    if (text.trimmed().isEmpty()) return std::nullopt;
    const auto v = parse_whole(text);
    // Unreadable text and a negative number get the same message.
    if (!v || *v < 0) throw UserError("Lỗi", negative_count_text());
    check_quantity(*v);
    return v;
}

CountTotals count_totals(const std::vector<CountLine>& sheet) {
    CountTotals t;
    for (const CountLine& l : sheet) {
        // Uncounted lines count towards neither counted nor changed.
        if (!l.counted) continue;
        ++t.counted;
        const qint64 d = l.difference();
        if (d == 0) continue;
        ++t.changed;
        if (d > 0) {
            t.units_up += d;
            t.value_up += l.difference_value();
        } else {
            // d is negative here, so subtracting adds its size: before 10, counted 7 gives d = -3,
            // units_down += 3, and at gia_nhap 5000 value_down += 15000.
            t.units_down -= d;
            t.value_down -= l.difference_value();
        }
    }
    return t;
}

QString count_summary(const std::vector<CountLine>& sheet) {
    const CountTotals t = count_totals(sheet);
    // The first figure is the whole sheet size, uncounted lines included; the last arg call fills
    // both %6 and %7.
    return QStringLiteral("📋 %1 SP | ✏️ Đã đếm: %2 | 🔺 Thừa: %3 (%4) | 🔻 Thiếu: %5 (%6) | Chênh lệch: %7")
        .arg(sheet.size())
        .arg(t.counted)
        .arg(t.units_up)
        .arg(format_money(t.value_up))
        .arg(t.units_down)
        .arg(format_money(t.value_down), format_money(t.net_value()));
}

QString count_post_question(const std::vector<CountLine>& sheet) {
    const CountTotals t = count_totals(sheet);
    return QStringLiteral("Lưu phiếu kiểm kho?\n%1 sản phẩm đã đếm, %2 sản phẩm sẽ được điều chỉnh tồn kho.\nChênh lệch: %3")
        .arg(t.counted)
        .arg(t.changed)
        .arg(format_money(t.net_value()));
}

void reload_count_before(std::vector<CountLine>& sheet) {
    auto db = get_db();
    sql::Statement q(db, "SELECT COALESCE(ton_kho, 0), gia_nhap FROM san_pham WHERE id = ?");
    std::vector<CountLine> kept;
    kept.reserve(sheet.size());
    for (CountLine& l : sheet) {
        q.reset();
        q.bind(1, int64_t(l.sp_id));
        // A product no longer stored is not copied into kept, so its line leaves the sheet
        // together with its count.
        if (!q.executeStep()) continue;
        l.before = q.getColumn(0).getInt64();
        l.gia_nhap = real_or_zero(q.getColumn(1));
        // Moving out of l is harmless because the whole sheet is replaced by kept right after the
        // loop.
        kept.push_back(std::move(l));
    }
    sheet = std::move(kept);
}

CountPosted post_stock_count(const std::optional<User>& user, const std::vector<CountLine>& sheet,
                             const QString& reason) {
    require_count_access(user);
    // Pointers into sheet; they stay valid because sheet is const and unchanged for the whole
    // call.
    std::vector<const CountLine*> counted;
    std::set<qint64> seen;
    for (const CountLine& l : sheet) {
        if (!l.counted) continue;
        // Counts are checked again here because a sheet's counts need not have come through
        // parse_counted.
        if (*l.counted < 0) throw UserError("Lỗi", negative_count_text());
        check_quantity(*l.counted);
        // insert reports false for an sp_id seen before, so the second line of a product is
        // refused.
        if (!seen.insert(l.sp_id).second) throw UserError("Lỗi", "⚠️ '" + l.ma_sp + "' có hai dòng trên phiếu!");
        counted.push_back(&l);
    }
    if (counted.empty()) throw UserError("Trống", "⚠️ Chưa nhập số lượng kiểm cho sản phẩm nào!");

    try {
        auto db = get_db();
        WriteTx tx(db);
        // Every line is checked against the stock stored now before anything is written.
        sql::Statement stock(db, "SELECT COALESCE(ton_kho, 0) FROM san_pham WHERE id = ?");
        QStringList moved;
        for (const CountLine* l : counted) {
            stock.reset();
            stock.bind(1, int64_t(l->sp_id));
            if (!stock.executeStep()) throw UserError("Lỗi", "❌ Không tìm thấy '" + l->ma_sp + "'!");
            const qint64 now_stock = stock.getColumn(0).getInt64();
            // The stored stock is compared with the sheet's before, not with the count.
            if (now_stock == l->before) continue;
            // The list stops at ten entries plus one ellipsis; with 12 moved products it holds 11
            // entries.
            if (moved.size() < 10)
                moved << QStringLiteral("• %1 %2: %3 → %4").arg(l->ma_sp, l->ten_sp).arg(l->before).arg(now_stock);
            else if (moved.size() == 10)
                moved << QStringLiteral("• …");
        }
        // Thrown before any write, so the sheet can be reloaded and posted again.
        if (!moved.isEmpty())
            throw UserError("⚠️ Tồn kho đã thay đổi", "Tồn kho của các sản phẩm sau đã thay đổi từ khi lập phiếu:\n" +
                                                         moved.join('\n') +
                                                         "\n\nSố tồn trên phiếu sẽ được cập nhật. Vui lòng kiểm tra lại rồi lưu.");

        // One timestamp, user and reason are shared by the header and every adjustment row.
        const QString at = now_iso();
        const QString who = user->username;
        const QString why = reason.trimmed().isEmpty() ? QStringLiteral("Kiểm kho") : reason.trimmed();
        sql::Statement head(db, "INSERT INTO kiem_kho (ngay_gio, nguoi, so_sp, ghi_chu) VALUES (?, ?, ?, ?)");
        bind_text(head, 1, at);
        bind_text(head, 2, who);
        // so_sp is the number of counted lines, unchanged ones included, while out.changed counts
        // only those written.
        head.bind(3, int64_t(counted.size()));
        bind_text(head, 4, why);
        head.exec();
        CountPosted out;
        out.id = db.getLastInsertRowid();

        sql::Statement set(db, "UPDATE san_pham SET ton_kho = ? WHERE id = ?");
        sql::Statement row(db, "INSERT INTO dieu_chinh_kho (kiem_kho_id, ngay_gio, nguoi, sp_id, ton_truoc, ton_sau, "
                                  "ly_do) VALUES (?, ?, ?, ?, ?, ?, ?)");
        for (const CountLine* l : counted) {
            // The stock check above made before equal to the stored stock, so an equal count needs
            // no update and no row.
            if (*l->counted == l->before) continue;
            set.reset();
            set.bind(1, int64_t(*l->counted));
            set.bind(2, int64_t(l->sp_id));
            set.exec();
            row.reset();
            row.bind(1, int64_t(out.id));
            bind_text(row, 2, at);
            bind_text(row, 3, who);
            row.bind(4, int64_t(l->sp_id));
            row.bind(5, int64_t(l->before));
            row.bind(6, int64_t(*l->counted));
            bind_text(row, 7, why);
            row.exec();
            ++out.changed;
        }
        // Nothing is committed until every update and row has been executed.
        tx.commit();
        out.message = QStringLiteral("✅ Đã lưu phiếu kiểm kho #%1: %2 sản phẩm được điều chỉnh.").arg(out.id).arg(out.changed);
        return out;
    } catch (const sql::Exception& e) {
        throw store_error(e);
    }
}

QString last_count_text() {
    auto db = get_db();
    sql::Statement q(db, "SELECT COALESCE(ngay_gio, ''), COALESCE(nguoi, '') FROM kiem_kho ORDER BY id DESC LIMIT 1");
    // No row means kiem_kho is empty.
    if (!q.executeStep()) return QStringLiteral("🗓️ Chưa kiểm kho lần nào");
    return QStringLiteral("🗓️ Kiểm kho gần nhất: %1 (%2)").arg(qtext(q.getColumn(0)), qtext(q.getColumn(1)));
}

QStringList count_headings() {
    return {"Mã SP", "Tên sản phẩm", "ĐVT", "Tồn máy", "Thực tế", "Chênh lệch", "Giá nhập", "Giá trị lệch"};
}

QStringList count_row_texts(const CountLine& l) {
    const qint64 d = l.difference();
    // Positive differences get a plus sign, negatives carry their own minus, and zero shows "0";
    // an uncounted line shows blank.
    const QString diff = !l.counted ? QString() : d > 0 ? "+" + QString::number(d) : QString::number(d);
    return {l.ma_sp,
            l.ten_sp,
            l.don_vi,
            QString::number(l.before),
            l.counted ? QString::number(*l.counted) : QString(),
            diff,
            format_money(l.gia_nhap),
            l.counted ? format_money(l.difference_value()) : QString()};
}

}  // namespace kova
