#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/trading/payment.h"

namespace kova {

// The text with &, <, >, " and ' escaped, for every text placed into a printed page.
QString html_escape(const QString& text);

// The printable page of a sales invoice, purchase invoice or quotation in one of six templates
// and five paper sizes: a pure renderer. Loading a document and the print and save files are in
// core/trading/invoice_print.h.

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
    Tender paid;             // what the cash book holds as paid, by method; listed when anything is
    QString transfer_qr;     // a data: URL of the transfer code for what is still owed; '' for none
    double transfer_amount = 0;  // the amount that code asks for
};
// The date a page and its preview show: the document's own (a reprint shows the day of the sale),
// `today` only for a document without a valid date.
QDate document_date(const InvoicePrint& doc, const QDate& today);

// Drop-down texts "1: Hiện đại" … "6: In K80", and the id before the colon (1 when unreadable).
const QStringList& template_names();
int template_id_of(const QString& drop_down_text);
constexpr int K80_TEMPLATE = 6;

// "A4", "A5", "A6", "A7", "K80".
const QStringList& paper_sizes();
// The paper a page is laid out for: template 6 always prints on K80; a name that is not one of
// paper_sizes() (compared without case and surrounding spaces) prints on A4.
QString effective_paper(int template_id, const QString& paper);

// A paper's size and page margin in millimetres, as the page rule states them (K80: one 297 mm
// page of the roll, no margin); a name that is not one of paper_sizes() gives A4's.
struct PaperGeometry {
    double width_mm = 0, height_mm = 0, margin_mm = 0;
};
PaperGeometry paper_geometry(const QString& paper);
// The width in CSS pixels the page's table needs to keep amounts and codes whole and names
// readable; a narrower paper shows the page scaled down (the browser's zoom). 0 on the roll,
// whose lines are a receipt's.
double page_table_width_px(const InvoicePrint& doc, int template_id, const QString& paper);

// The shop's part of the page.
struct ShopHeader {
    QString ten_cua_hang, dia_chi, dien_thoai, email, footer;
    QString logo_data_uri;  // '' without a usable logo
};

// Style rules of a template (any id but 2 to 6 is template 1); templates 1, 3 and 4 use the banner colour.
QString template_css(int template_id, const QString& banner_color);

// The complete page, from what it is given alone (no store, no clock): the same arguments give the
// same bytes. Every value from the store or the user is HTML-escaped. The footer shows `printed_at`;
// a document without a valid date shows the date of `printed_at`. With auto_print the page opens
// the browser's print dialog once loaded.
QString render_invoice_html(const InvoicePrint& doc, const ShopHeader& shop, int template_id, const QString& paper,
                            const QDateTime& printed_at, bool auto_print = false);
// The same page for a printer driven without a browser: the same texts and escaping, laid out for
// the paper (its print rules apply, white surround), without the print button and script.
QString render_invoice_paper_html(const InvoicePrint& doc, const ShopHeader& shop, int template_id,
                                  const QString& paper, const QDateTime& printed_at);

}  // namespace kova
