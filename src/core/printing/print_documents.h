#pragma once
#include <QString>
#include <optional>

#include <vector>

#include "core/printing/labels.h"
#include "core/printing/print_settings.h"
#include "core/trading/invoice_html.h"

// What goes to which printer: a document's paper page with the printer, paper and copies its
// role is set to on this computer.

namespace kova {

struct PrintRequest {
    QString title;    // the job's name in the printer's queue
    QString what;     // how messages name it: "hóa đơn HDX-…"
    QString html;     // the paper page (generate_invoice_paper_html)
    QString paper;
    double layout_width_px = 0;  // what the page's table needs (page_table_width_px)
    QString printer;  // '' for the system's default printer
    int copies = 1;
    QString raw_port;          // set: an ESC/POS printer on that port instead of a system printer
    bool open_drawer = false;  // the cash drawer's kick with the receipt (raw printers only)
    DocKind kind = DocKind::Sales;
    QString ma_hd;    // the document marked printed once it is; '' for a test page
    // Labels instead of a page (html empty): painted on the stock's rows.
    std::vector<LabelItem> labels;
    LabelStock stock;
    QString shop_name;
};

// The sale's receipt (template 6) for the receipt printer; nothing when the invoice is gone. At the
// sale (not a reprint) the cash drawer opens when the payment included cash.
std::optional<PrintRequest> receipt_request(const QString& ma_hd, const PrintSettings& settings, bool at_sale = false);
// The document in the chosen template for the invoice printer on its paper (template 6 goes on the roll).
PrintRequest invoice_request(const InvoicePrint& doc, int template_id, const PrintSettings& settings);
// A sample sale with the shop's header for the role's printer, paper and copies: "🖨️ In thử".
PrintRequest test_page_request(PrintRole role, const PrintSettings& settings);

// A product's label: its name, sale price and barcode (ma_vach, else barcode, else its code).
// Products that are gone are left out, as are quantities below 1.
std::vector<LabelItem> product_label_items(const std::vector<std::pair<qint64, int>>& products_and_copies);
// One label per unit of every line of the purchase; nothing when it is gone.
std::vector<LabelItem> purchase_label_items(const QString& ma_hd);
// The labels for the label printer on the chosen stock.
PrintRequest label_request(const std::vector<LabelItem>& items, const LabelStock& stock, const PrintSettings& settings);

}  // namespace kova
