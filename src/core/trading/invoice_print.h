#pragma once
#include <QString>
#include <functional>
#include <optional>

#include "core/trading/invoice_html.h"

// The store and file side of printing: a stored document as a page, the shop header of the store,
// the temporary print file, the saved copy in the invoice folder and the printed mark.

namespace kova {

// A stored document with its lines, partner name and totals; nothing when it no longer exists.
// Sales and purchases are read by load_invoice (core/trading/stored_invoice.h), the loader of
// the edit dialogs too, so the page and the edit dialog never disagree on a line.
// Sales totals are the stored ones (discount giam_gia, VAT tien_thue, grand tong_tien + tien_thue);
// a quotation's are what it offers (quotation_amounts, core/trading/quotations.h), the very sums
// its conversion to a sale books.
// Store errors reach the caller.
std::optional<InvoicePrint> load_invoice_print(DocKind kind, const QString& number);
std::optional<InvoicePrint> load_invoice_print_by_id(DocKind kind, qint64 id);

// The shop's part of the page, read from the store's shop profile and logo.
ShopHeader load_shop_header();

// The page with the shop header read from the store and printed now().
QString generate_invoice_html(const InvoicePrint& doc, int template_id = 1, const QString& paper = QStringLiteral("A4"),
                              bool auto_print = false);

// The page for a printer without a browser (render_invoice_paper_html), shop header from the
// store, printed now().
QString generate_invoice_paper_html(const InvoicePrint& doc, int template_id, const QString& paper);

// The document number as a file-name part: no path separators, no "..", no characters that file
// systems refuse, not empty, at most 80 characters.
QString safe_file_part(const QString& number);
// "{prefix}_{number}_{YYYYmmdd_HHMMSS}.html" with the number made safe and the time of now().
QString saved_file_name(DocKind kind, const QString& number);

// Sets da_in = 1 on the sales or purchase invoice with that number; quotations have no mark.
void mark_printed(DocKind kind, const QString& number);

struct PrintResult {
    QString path;   // the temporary .html file, deleted when the program exits
    QString paper;  // the paper actually used
    QString status; // "🖨️ Đã in hóa đơn {ma_hd} (khổ {paper}) ✅"
};
// Writes the page with the print script to a registered temporary file, hands its path to
// open_in_browser, then marks the document printed. Any failure throws UserError "Lỗi in".
PrintResult print_invoice(const InvoicePrint& doc, int template_id, const QString& paper,
                          const std::function<void(const QString& path)>& open_in_browser);

struct InvoiceFileSaved {
    QString path;    // the file in invoice_dir()
    QString status;  // "💾 Đã lưu hóa đơn HTML: {file name}"
};
// Writes the A4 page without the print script into the invoice folder, replacing a file of the
// same name; never leaves a half-written file. Any failure throws UserError "Lỗi lưu".
InvoiceFileSaved save_invoice_html(const InvoicePrint& doc, int template_id);

}  // namespace kova
