#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/auth/auth.h"

// Counting stock: a sheet of products with the stock stored when the sheet was made, the
// quantities found on the shelves, and the posting that sets stock to what was found. Every
// change is kept as one dieu_chinh_kho row (before, after, who, why) under one kiem_kho row, so a
// stock level can always be traced back to documents and counts.

namespace kova {

// Counting stock belongs to the `inventory` permission; without it (or without a user):
// "Lỗi" / "⛔ Tài khoản này không có quyền kiểm kho!".
void require_count_access(const std::optional<User>& user);

struct CountLine {
    qint64 sp_id = 0;
    QString ma_sp, ten_sp, don_vi;
    qint64 before = 0;               // ton_kho when the line was read
    std::optional<qint64> counted;   // none: not counted yet, left alone by the posting
    double gia_nhap = 0;             // a missing price reads 0
    qint64 difference() const { return counted ? *counted - before : 0; }
    double difference_value() const { return double(difference()) * gia_nhap; }
};

// Sheet lines by product code: every product, or those of one category (by name).
std::vector<CountLine> count_lines_all();
std::vector<CountLine> count_lines_of_category(const QString& danh_muc);

// A scan on the sheet: the product whose barcode (ma_vach or barcode) or code is `code` gets one
// more piece counted; a product not yet on the sheet joins it, counted 1. Returns its position.
// Refusals: blank "Trống" / "⚠️ Quét hoặc nhập mã vạch!"; no such product "Lỗi" / "❌ Không tìm thấy '{code}'!".
int scan_into_sheet(std::vector<CountLine>& sheet, const QString& code);

// A typed count: blank clears it; a whole number from 0 to MAX_QUANTITY, else "Lỗi" /
// "⚠️ Số lượng kiểm phải là số nguyên ≥ 0!" (above MAX_QUANTITY: max_quantity_text()).
std::optional<qint64> parse_counted(const QString& text);

struct CountTotals {
    qint64 counted = 0;  // lines with a count
    qint64 changed = 0;  // counted lines whose count differs from before
    qint64 units_up = 0, units_down = 0;
    double value_up = 0, value_down = 0;  // at purchase price, both ≥ 0
    double net_value() const { return value_up - value_down; }
};
CountTotals count_totals(const std::vector<CountLine>& sheet);
// "📋 {n} SP | ✏️ Đã đếm: {c} | 🔺 Thừa: {u} ({money}) | 🔻 Thiếu: {d} ({money}) | Chênh lệch: {money}".
QString count_summary(const std::vector<CountLine>& sheet);

// "Lưu phiếu kiểm kho?\n{counted} sản phẩm đã đếm, {changed} sản phẩm sẽ được điều chỉnh tồn kho.\n
// Chênh lệch: {money}" (title "Xác nhận").
QString count_post_question(const std::vector<CountLine>& sheet);

// Puts the stock stored now into every line's before (the counts stay); lines whose product is
// gone are dropped.
void reload_count_before(std::vector<CountLine>& sheet);

struct CountPosted {
    qint64 id = 0;  // kiem_kho row
    qint64 changed = 0;
    QString message;  // "✅ Đã lưu phiếu kiểm kho #{id}: {changed} sản phẩm được điều chỉnh."
};
// Posts the counted lines in one transaction: a kiem_kho row, then for each product whose count
// differs from its stock, ton_kho = counted and a dieu_chinh_kho row (before, after, user, reason).
// Refusals, nothing written:
//   a user who may not count stock (require_count_access)
//   no counted line        "Trống" / "⚠️ Chưa nhập số lượng kiểm cho sản phẩm nào!"
//   a negative count       "Lỗi" / "⚠️ Số lượng kiểm phải là số nguyên ≥ 0!"
//   a product twice        "Lỗi" / "⚠️ '{ma_sp}' có hai dòng trên phiếu!"
//   a product gone         "Lỗi" / "❌ Không tìm thấy '{ma_sp}'!"
//   stock moved since the sheet was read (a sale, a purchase ...): the count was taken against a
//   figure that no longer holds, so nothing is overwritten
//       "⚠️ Tồn kho đã thay đổi" / "Tồn kho của các sản phẩm sau đã thay đổi từ khi lập phiếu:\n"
//       "• {ma_sp} {ten_sp}: {before} → {now}" per line (at most ten, then "• …"),
//       "\n\nSố tồn trên phiếu sẽ được cập nhật. Vui lòng kiểm tra lại rồi lưu."
CountPosted post_stock_count(const std::optional<User>& user, const std::vector<CountLine>& sheet,
                             const QString& reason);

// When the last count was posted: "🗓️ Kiểm kho gần nhất: {YYYY-MM-DD HH:MM:SS} ({user})", or
// "🗓️ Chưa kiểm kho lần nào".
QString last_count_text();

// "Mã SP", "Tên sản phẩm", "ĐVT", "Tồn máy", "Thực tế", "Chênh lệch", "Giá nhập", "Giá trị lệch".
QStringList count_headings();
QStringList count_row_texts(const CountLine& line);

}  // namespace kova
