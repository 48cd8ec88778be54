#pragma once
#include <QString>
#include <optional>

#include "core/trading/cart.h"

// A stored sales or purchase invoice as every screen sees it: the view and print page, the edit
// dialogs and the postings all read it through this one loader.

namespace kova {

struct StoredInvoice {
    qint64 id = 0;
    QString ma_hd;
    std::optional<qint64> partner_id;
    QString partner_name;  // customer name or "Khách lẻ"; supplier name or "?"
    QString ngay;          // ngay_ban / ngay_nhap as stored
    double tong_tien = 0, giam_gia = 0, tien_thue = 0, thue_vat = 0, da_thanh_toan = 0;
    QString ghi_chu;
    // Lines in stored order, amounts as stored. A stored VAT percentage of 0 is a real 0 %; only a
    // line without one (NULL, from an old store) takes its product's current rate, and a line
    // without a VAT amount gets thanh_tien × its percentage / 100.
    Cart lines;
    double payable() const { return round_dong(tong_tien + tien_thue); }
};
// Store errors reach the caller; an invoice that does not exist is none.
std::optional<StoredInvoice> load_invoice(InvoiceKind kind, const QString& ma_hd);
std::optional<StoredInvoice> load_invoice(InvoiceKind kind, qint64 id);
// The invoice the edit dialogs open; none: "Lỗi" / "❌ Không tìm thấy đơn!".
StoredInvoice invoice_for_edit(InvoiceKind kind, const QString& ma_hd);

}  // namespace kova
