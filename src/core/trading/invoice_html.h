#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace kova {

// Printable invoice pages: the HTML page of a sales invoice, purchase invoice or quotation in one
// of six templates and five paper sizes, the temporary print file, the saved copy in the invoice
// folder and the printed mark.

enum class DocKind { Sales, Purchase, Quotation };

// "BÁN HÀNG", "NHẬP HÀNG", "BÁO GIÁ": the text after "HÓA ĐƠN " in headings.
QString kind_label(DocKind kind);
// "Khách hàng" for every kind but purchases ("Nhà cung cấp").
QString partner_label(DocKind kind);
// Banner colour of the page: "#10b981" for sales, "#3b82f6" otherwise.
QString page_banner_color(DocKind kind);
// Prefix of a saved page's file name: "BAN", "NHAP", "BAOGIA".
QString saved_file_prefix(DocKind kind);

struct PrintLine {
    QString ma_sp;
    QString ten_sp;
    qint64 so_luong = 0;
    double don_gia = 0;
    double thanh_tien = 0;  // so_luong × don_gia, before any invoice discount
    double vat_pct = 0;
    double tien_thue = 0;   // VAT of the line, before any invoice discount
};

struct InvoiceTotals {
    double goods = 0;     // sum of the line amounts
    double discount = 0;  // invoice discount in đồng
    double vat = 0;       // VAT owed, after the discount
    double grand = 0;     // what is owed: goods − discount + VAT (for stored invoices: tong_tien + tien_thue)
};

// Totals of lines without an invoice discount: goods and VAT summed, grand = their sum.
InvoiceTotals totals_of_lines(const std::vector<PrintLine>& lines);
// Whether the VAT and the discount lines are shown: amounts that round to a whole đồng other than 0.
bool shows_vat(const InvoiceTotals& t);
bool shows_discount(const InvoiceTotals& t);

struct InvoicePrint {
    DocKind kind = DocKind::Sales;
    QString ma_hd;    // document number
    QString partner;  // partner name, shown as it is
    QDate ngay;       // document date; an invalid date shows today
    std::vector<PrintLine> lines;
    InvoiceTotals totals;
    QString ghichu;
};

// A stored document with its lines, partner name and totals; nothing when it no longer exists.
// Sales totals are the stored ones (discount giam_gia, VAT tien_thue, grand tong_tien + tien_thue);
// a quotation's discount percentage is applied to its total as its conversion to a sale does.
// Store errors reach the caller.
std::optional<InvoicePrint> load_invoice_print(DocKind kind, const QString& number);
std::optional<InvoicePrint> load_invoice_print_by_id(DocKind kind, qint64 id);

// Drop-down texts "1: Hiện đại" … "6: In K80", and the id before the colon (1 when unreadable).
const QStringList& template_names();
int template_id_of(const QString& drop_down_text);
constexpr int K80_TEMPLATE = 6;

// "A4", "A5", "A6", "A7", "K80".
const QStringList& paper_sizes();
// The paper a page is laid out for: template 6 always prints on K80; a name that is not one of
// paper_sizes() (compared without case and surrounding spaces) prints on A4.
QString effective_paper(int template_id, const QString& paper);

// The shop's part of the page, read from the store's shop profile and logo.
struct ShopHeader {
    QString ten_cua_hang, dia_chi, dien_thoai, email, footer;
    QString logo_data_uri;  // '' without a usable logo
};
ShopHeader load_shop_header();

// Style rules of a template (any id but 2 to 6 is template 1); templates 1, 3 and 4 use the banner colour.
QString template_css(int template_id, const QString& banner_color);

// The complete page. Every value from the store or the user is HTML-escaped. With auto_print the
// page opens the browser's print dialog once loaded.
QString render_invoice_html(const InvoicePrint& doc, const ShopHeader& shop, int template_id, const QString& paper,
                            bool auto_print = false);
// The same with the shop header read from the store.
QString generate_invoice_html(const InvoicePrint& doc, int template_id = 1, const QString& paper = QStringLiteral("A4"),
                              bool auto_print = false);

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
