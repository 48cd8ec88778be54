#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "core/trading/pay_method.h"

// What customers owe the shop and what the shop owes its suppliers: the debt rows the invoice
// postings leave, their repayment, the receipt page, and clean-up of settled rows. Amounts are
// whole đồng. A repayment of an invoice's debt also counts as paid on the invoice itself, so the
// invoice, its debt and the cash book never disagree about what is still owed.

namespace kova {

enum class DebtKind { Customer, Supplier };  // cong_no.loai 'khach_hang' / 'nha_cung_cap'

struct DebtRow {
    qint64 id = 0;
    qint64 doi_tac_id = 0;
    double so_tien = 0;  // whole đồng
    double da_tra = 0;
    QString ngay_phat_sinh;
    QString trang_thai;
    QString ghi_chu;
    QString ten;  // partner name, "?" when the partner row is missing
    QString sdt;  // partner phone, '' when missing
    double remaining() const { return so_tien - da_tra; }
};

// Every debt of the kind, grouped by trang_thai as text ('chua_tra', 'da_tra', 'dang_tra'), newest
// ngay_phat_sinh first within a group.
std::vector<DebtRow> load_debts(DebtKind kind);
// Both lists from one snapshot of the store.
struct DebtLists {
    std::vector<DebtRow> customers, suppliers;
};
DebtLists load_debt_lists();

// ---------------------------------------------------------------- filter and texts

// "Tất cả", "⚠️ Chưa trả", "🟡 Đang trả", "✅ Đã trả".
const QStringList& debt_status_choices();
// "⚠️ Chưa trả" / "🟡 Đang trả" / "✅ Đã trả"; another value as it is.
QString debt_status_text(const QString& trang_thai);
// The colour family of a row's text: "danger", "warning" or "success".
QString debt_status_color(const QString& trang_thai);

// The rows whose partner name or note matches the search (Vietnamese folded match, see
// text_fold.h) and whose status is the chosen one ("Tất cả" keeps all).
std::vector<DebtRow> filter_debts(const std::vector<DebtRow>& rows, const QString& search, const QString& status_choice);

// "ID", "Khách hàng" / "Nhà cung cấp", "SĐT", "Số tiền nợ", "Đã thu" / "Đã trả", "Còn nợ", "Ngày PS",
// "Trạng thái", "Ghi chú".
QStringList debt_headings(DebtKind kind);
// The nine cells of a row, in heading order.
QStringList debt_row_texts(const DebtRow& row);
// "👥 {n} khoản | Tổng nợ: … | Đã thu: … | Còn nợ: …" / "🚚 {n} khoản | Tổng nợ: … | Đã trả: … | Còn nợ: …".
QString debt_summary(DebtKind kind, const std::vector<DebtRow>& rows);

// ---------------------------------------------------------------- repayment

// The debt the repayment dialog opens for, as the store has it now (the list may be stale).
// Refusals: gone "Lỗi" / "❌ Không tìm thấy khoản nợ!"; nothing left "✅" / "Khoản này đã trả đủ!".
DebtRow debt_to_repay(DebtKind kind, qint64 debt_id);

// "⚠️ Chọn 1 khoản nợ cần thu!" / "⚠️ Chọn 1 khoản nợ cần trả!" (title "Chưa chọn").
QString debt_no_selection_text(DebtKind kind);

// The texts of the repayment dialog.
struct RepaymentTexts {
    QString title;    // "💵 Thu nợ - {name}" / "💵 Trả nợ - {name}"
    QString heading;  // "💵 THU NỢ KHÁCH HÀNG" / "💵 TRẢ NỢ NHÀ CUNG CẤP"
    QString heading_color;  // "success" / "warning"
    QString partner;  // "Khách hàng: {name}" / "Nhà cung cấp: {name}"
    QString remaining;  // "Còn nợ: {money}"
    QString amount_label;  // "💰 Số tiền thu:" / "💰 Số tiền trả:"
    QString initial_amount;  // the remaining amount as a whole number without separators
    QString first_hint;  // "Sau thu: còn nợ 0 VNĐ" / "Sau trả: còn nợ 0 VNĐ", until the amount changes
};
RepaymentTexts repayment_texts(DebtKind kind, const QString& name, double remaining);

// The hint under the amount: "Sau thu: còn nợ {rest}", "✅ Đã thu đủ" or "💵 Tiền thừa: {change}"
// (suppliers "Sau trả" / "✅ Đã trả đủ"). Empty text counts 0; unreadable text: nothing (the hint
// stays as it was).
std::optional<QString> repayment_hint(DebtKind kind, double remaining, const QString& amount_text);

struct RepaymentResult {
    double booked = 0;  // at most what was still owed
    QString ma_hd;      // the invoice whose paid amount moved with the debt, '' for none
    QString message;    // "Đã thu {money} từ {name}" / "Đã trả {money} cho {name}" (title "✅")
};
// Books a repayment of the debt `debt_id` in one transaction: the debt's da_tra and status, one
// cash entry ('thu'/'thu_no' "Thu nợ KH: {name} - {note}" or 'chi'/'tra_no' "Trả nợ NCC: {name} - {note}",
// today's local date, of `method`: see core/trading/pay_method.h), and, when the note names an invoice of the kind ("HĐ {ma_hd}"), that
// invoice's da_thanh_toan. The booked amount is the typed amount in whole đồng, at most what the
// stored row still owes.
// Refusals, nothing written: unreadable amount "Lỗi" / "⚠️ Số không hợp lệ!"; 0 or less "Lỗi" /
// "⚠️ Số tiền phải > 0!"; the debt no longer stored "Lỗi" / "❌ Không tìm thấy khoản nợ!"; nothing
// left to pay "✅" / "Khoản này đã trả đủ!".
RepaymentResult repay_debt(DebtKind kind, qint64 debt_id, const QString& name, const QString& amount_text,
                           PayMethod method = PayMethod::Cash);

// ---------------------------------------------------------------- clean-up, export, receipt

// "Xóa tất cả khoản công nợ KH đã trả đủ?\nKhông thể hoàn tác!" (NCC), title "Xác nhận".
QString debt_cleanup_question(DebtKind kind);
// Deletes every settled ('da_tra') debt of the kind; returns how many.
int cleanup_settled_debts(DebtKind kind);

// "cong_no_kh_YYYY-MM-DD.csv" / "cong_no_ncc_YYYY-MM-DD.csv".
QString debt_csv_file_name(DebtKind kind, const QDate& today);
// "ID,Tên,SĐT,Số tiền nợ,Đã thu/trả,Còn nợ,Ngày PS,Trạng thái,Ghi chú" as fields.
QStringList debt_csv_headings();

// The receipt page of one debt row from its nine displayed texts. Every text is HTML-escaped.
// `shop` holds ten_cua_hang, dia_chi, dien_thoai, footer (get_shop_info()).
QString debt_receipt_html(DebtKind kind, const QStringList& row_texts, const std::map<QString, QString>& shop,
                          const QDateTime& printed_at);

}  // namespace kova
