#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

// Money movements of a date range side by side by payment method, from the cash book and the
// invoice payment records, so the shop can compare them with its till, bank account and wallet.
// Reads only. Amounts are whole đồng.

namespace kova {

// "💵 Tiền mặt", "🏦 Chuyển khoản", "📱 Ví điện tử".
QString method_cash();
QString method_bank();
QString method_wallet();
// "Tất cả" and the three methods, in the drop-down's order.
const QStringList& method_choices();

// The method of a cash-book entry by its source (method_of_source_text in core/trading/pay_method.h);
// an entry whose phuong_thuc is set shows that method instead.
QString method_of_source(const QString& nguon);
// The method of a payment record: 'tien_mat', 'chuyen_khoan', 'vi_dien_tu'; anything else cash.
QString method_of_payment(const QString& phuong_thuc);

struct Movement {
    qint64 id = 0;
    QString ngay;
    QString loai;  // 'thu' or 'chi'
    double so_tien = 0;
    QString method, source, note;
    bool is_in() const { return loai == u"thu"; }
};

// Cash-book entries and payment records of the range (empty bounds: today), by (date text, id).
// A bound that is not a real YYYY-MM-DD date is refused as the cash book refuses it.
std::vector<Movement> load_movements(const QString& from, const QString& to);

// The movements of one method; "Tất cả" (or empty) keeps all.
std::vector<Movement> filter_movements(const std::vector<Movement>& all, const QString& method_choice);

struct MethodTotals {
    double in = 0, out = 0;
    double net() const { return in - out; }
};
struct Reconciliation {
    MethodTotals total, cash, bank, wallet;
};
Reconciliation reconcile(const std::vector<Movement>& shown);

// "ID", "Ngày", "Loại", "Số tiền", "Phương thức", "Nguồn", "Ghi chú".
QStringList movement_headings();
QStringList movement_row_texts(const Movement& m);
// "🔍 Đối soát: Thu {in} | Chi {out} | Chênh lệch {difference}".
QString reconciliation_status(const Reconciliation& r);
// "doi_soat_YYYY-MM-DD.csv".
QString reconciliation_csv_file_name(const QDate& today);

}  // namespace kova
