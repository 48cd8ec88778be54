/*
 * Builds print requests for receipts, invoices, test pages and labels. Receipts and invoices start
 * from an InvoicePrint, which is rendered to paper HTML for the chosen template and paired with
 * the printer role's settings. Labels come from products or a purchase invoice as LabelItems.
 * PrintSettings roles decide the printer, paper and copies, and for the K80 template the raw
 * ESC/POS port.
 */
#include "core/printing/print_documents.h"

#include "core/masterdata/products.h"
#include "core/store/money.h"
#include "core/store/shop_info.h"
#include "core/trading/stored_invoice.h"
#include "core/trading/invoice_print.h"

namespace kova {

namespace {

QString what_of(const InvoicePrint& doc) {
    // Quotations are named báo giá and every other kind hóa đơn, followed by the document code.
    const QString noun = doc.kind == DocKind::Quotation ? QStringLiteral("báo giá") : QStringLiteral("hóa đơn");
    return noun + u' ' + doc.ma_hd;
}

PrintRequest request_for(const InvoicePrint& doc, int template_id, const RolePrinter& role, const QString& what) {
    PrintRequest r;
    // The 58 mm roll is a receipt printer's; the page itself is the roll's.
    r.paper = template_id == K80_TEMPLATE && role.paper == QLatin1String("K58") ? role.paper
                                                                                : effective_paper(template_id, role.paper);
    r.title = QStringLiteral("%1 (%2)").arg(doc.ma_hd, r.paper);
    r.what = what;
    r.html = generate_invoice_paper_html(doc, template_id, r.paper);
    r.layout_width_px = page_table_width_px(doc, template_id, r.paper);
    r.printer = role.printer;
    r.copies = role.copies;
    // Only the K80 template can carry a raw port; every other template gets an empty one.
    r.raw_port = template_id == K80_TEMPLATE ? role.raw_port : QString();
    r.kind = doc.kind;
    r.ma_hd = doc.ma_hd;
    return r;
}

}  // namespace

// Nothing when the sales invoice cannot be loaded.
std::optional<PrintRequest> receipt_request(const QString& ma_hd, const PrintSettings& settings, bool at_sale) {
    const auto doc = load_invoice_print(DocKind::Sales, ma_hd);
    if (!doc) return std::nullopt;
    PrintRequest r = request_for(*doc, K80_TEMPLATE, settings.receipt, what_of(*doc));
    // The drawer opens only at the sale itself and only when the cash part rounds to more than
    // zero dong, so reprints never open it.
    r.open_drawer = at_sale && round_dong(doc->paid.cash) > 0;
    return r;
}

PrintRequest invoice_request(const InvoicePrint& doc, int template_id, const PrintSettings& settings) {
    // The K80 template always takes the receipt role's printer and paper, and every other template
    // the invoice role's.
    const RolePrinter& role = template_id == K80_TEMPLATE ? settings.receipt : settings.invoice;
    return request_for(doc, template_id, role, what_of(doc));
}

PrintRequest test_page_request(PrintRole role, const PrintSettings& settings) {
    InvoicePrint doc;
    doc.kind = DocKind::Sales;
    doc.ma_hd = QStringLiteral("IN-THU");
    doc.partner = QStringLiteral("Khách lẻ");
    doc.lines = {{QStringLiteral("SP001"), QStringLiteral("Trang in thử: tiếng Việt có dấu"), 2, 15000, 30000, 0, 0},
                 {QStringLiteral("SP002"), QStringLiteral("Cà phê sữa đá"), 1, 25000, 25000, 0, 0}};
    doc.totals = totals_of_lines(doc.lines);
    // A receipt test uses the K80 template, and an invoice test uses the configured invoice
    // template.
    const int tpl = role == PrintRole::Receipt ? K80_TEMPLATE : settings.invoice_template;
    PrintRequest r = request_for(doc, tpl, settings.role(role), QStringLiteral("trang in thử"));
    // ma_hd is cleared after the title has been built from IN-THU, so the request names no stored
    // invoice.
    r.ma_hd.clear();
    return r;
}

std::vector<LabelItem> product_label_items(const std::vector<std::pair<qint64, int>>& products_and_copies) {
    std::vector<LabelItem> out;
    for (const auto& [id, copies] : products_and_copies) {
        // Lines with fewer than one copy, or whose product cannot be found, are skipped.
        if (copies < 1) continue;
        const auto p = product_get(id);
        if (!p) continue;
        // The code is ma_vach, then barcode, each trimmed, and otherwise ma_sp as stored.
        const QString code = !p->ma_vach.trimmed().isEmpty()  ? p->ma_vach.trimmed()
                             : !p->barcode.trimmed().isEmpty() ? p->barcode.trimmed()
                                                               : p->ma_sp;
        out.push_back({code, p->ten_sp, p->gia_ban, copies});
    }
    return out;
}

std::vector<LabelItem> purchase_label_items(const QString& ma_hd) {
    const auto inv = load_invoice(InvoiceKind::Purchase, ma_hd);
    if (!inv) return {};
    std::vector<std::pair<qint64, int>> wanted;
    // One label per unit bought, clamped to 0 to 9999; zero and negative quantities then drop out
    // in product_label_items.
    for (const CartLine& l : inv->lines) wanted.emplace_back(l.sp_id, int(std::clamp<qint64>(l.so_luong, 0, 9999)));
    return product_label_items(wanted);
}

PrintRequest label_request(const std::vector<LabelItem>& items, const LabelStock& stock, const PrintSettings& settings) {
    PrintRequest r;
    int count = 0;
    // The count is the total of all copies, not the number of items.
    for (const LabelItem& i : items) count += i.copies;
    r.title = QStringLiteral("Tem nhãn (%1)").arg(count);
    r.what = QStringLiteral("%1 tem nhãn").arg(count);
    r.printer = settings.label.printer;
    r.copies = settings.label.copies;
    r.labels = items;
    r.stock = stock;
    const auto info = get_shop_info();
    const auto it = info.find(QStringLiteral("ten_cua_hang"));
    // The shop name is empty when the shop info has no ten_cua_hang entry.
    r.shop_name = it == info.end() ? QString() : it->second;
    return r;
}

}  // namespace kova
