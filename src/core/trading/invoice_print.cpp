/*
 * Turns a stored sale, purchase or quotation into an InvoicePrint page and handles the files and
 * the printed mark around it. load_invoice_print and load_invoice_print_by_id pick the quotation
 * loader or the invoice loader by DocKind. For an invoice, page_of copies the header and lines,
 * and add_payments adds what the cash book shows as paid by each method, plus a transfer QR code
 * when a sale still owes money. generate_invoice_html joins the page with the shop header and the
 * current time. print_invoice and save_invoice_html write that page to a temporary or a saved
 * file, and any failure inside them is rethrown as a UserError with the underlying text appended.
 */
#include "core/trading/invoice_print.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/logo.h"
#include "core/store/shop_info.h"
#include "core/store/temp_files.h"
#include "core/store/money.h"
#include "core/trading/posting_rows.h"
#include "core/trading/quotations.h"
#include "core/trading/stored_invoice.h"
#include "core/trading/vietqr.h"

namespace kova {

namespace {

// Only the first ten characters are parsed, so a stored date-time with a time part becomes just
// its calendar day; text that does not parse gives an invalid QDate.
QDate date_of(const QString& stored) { return QDate::fromString(stored.left(10), QStringLiteral("yyyy-MM-dd")); }

// Line amounts are copied as stored and not recomputed, so the page shows what was charged.
std::vector<PrintLine> print_lines(const Cart& lines) {
    std::vector<PrintLine> out;
    out.reserve(lines.size());
    for (const CartLine& c : lines) out.push_back({c.ma_sp, c.ten_sp, c.so_luong, c.don_gia, c.thanh_tien, c.vat_pct, c.tien_thue});
    return out;
}

InvoicePrint page_of(DocKind kind, const StoredInvoice& inv) {
    InvoicePrint doc;
    doc.kind = kind;
    doc.ma_hd = inv.ma_hd;
    doc.ngay = date_of(inv.ngay);
    doc.partner = inv.partner_name.trimmed();
    // A blank or whitespace-only name falls back to "Khách lẻ" on sales and "?" on purchases.
    if (doc.partner.isEmpty()) doc.partner = kind == DocKind::Sales ? QStringLiteral("Khách lẻ") : QStringLiteral("?");
    doc.ghichu = inv.ghi_chu.trimmed();
    doc.lines = print_lines(inv.lines);
    // What is owed is the stored invoice, not a sum recomputed from the lines.
    doc.totals = totals_of_lines(doc.lines);
    // Every totals field except the three set here stays as totals_of_lines gives it. The grand
    // total is tong_tien + tien_thue even if the lines add up to something else.
    doc.totals.discount = inv.giam_gia;
    doc.totals.vat = inv.tien_thue;
    doc.totals.grand = inv.tong_tien + inv.tien_thue;
    return doc;
}

// Only Sales maps to sales; every other kind, Purchase included, maps to purchase, so callers
// handle Quotation before calling this.
InvoiceKind invoice_kind(DocKind kind) {
    return kind == DocKind::Sales ? InvoiceKind::Sales : InvoiceKind::Purchase;
}

// The methods it was paid by, and for a sale with something still owed the shop's transfer code
// for that amount with the invoice number as the note.
void add_payments(DocKind kind, const StoredInvoice& inv, InvoicePrint& doc) {
    {
        // The braces end db's lifetime right after the query, before the QR image is built.
        auto db = get_db();
        doc.paid = posting::paid_by_method(db, posting::family(invoice_kind(kind)), inv.ma_hd);
    }
    // Both sides are rounded to whole đồng before subtracting, so a fractional leftover does not
    // produce a transfer code for a tiny amount.
    const double owed = round_dong(inv.payable()) - round_dong(inv.da_thanh_toan);
    // owed <= 0 covers both fully paid and overpaid invoices; purchases never get a transfer code.
    if (kind != DocKind::Sales || owed <= 0) return;
    const auto account = shop_bank_account();
    // With no bank account in the shop profile, the page is printed without a transfer code.
    if (!account) return;
    doc.transfer_qr = png_data_uri(qr_image(vietqr_payload(*account, owed, inv.ma_hd), 4));
    doc.transfer_amount = owed;
}

// A missing invoice gives std::nullopt rather than an empty page.
std::optional<InvoicePrint> stored_page(DocKind kind, const std::optional<StoredInvoice>& inv) {
    if (!inv) return std::nullopt;
    InvoicePrint doc = page_of(kind, *inv);
    add_payments(kind, *inv, doc);
    return doc;
}

// A quotation's page: its lines as offered and the totals its conversion to a sale will book. Its
// note stays off the page.
std::optional<InvoicePrint> quotation_page(const std::optional<StoredQuotation>& bg) {
    if (!bg) return std::nullopt;
    InvoicePrint doc;
    doc.kind = DocKind::Quotation;
    doc.ma_hd = bg->ma_bg;
    doc.ngay = date_of(bg->ngay_lap);
    doc.partner = bg->kh_ten.trimmed();
    if (doc.partner.isEmpty()) doc.partner = QStringLiteral("Khách lẻ");
    doc.lines = print_lines(bg->lines);
    const InvoiceAmounts& a = bg->amounts;
    // The four totals come straight from the quotation's stored amounts, in goods, discount, VAT,
    // payable order; nothing is taken from the lines.
    doc.totals = {a.goods, a.discount, a.vat, a.payable};
    return doc;
}

}  // namespace

std::optional<InvoicePrint> load_invoice_print(DocKind kind, const QString& number) {
    if (kind == DocKind::Quotation) return quotation_page(load_quotation(number));
    return stored_page(kind, load_invoice(invoice_kind(kind), number));
}

std::optional<InvoicePrint> load_invoice_print_by_id(DocKind kind, qint64 id) {
    if (kind == DocKind::Quotation) return quotation_page(load_quotation(id));
    return stored_page(kind, load_invoice(invoice_kind(kind), id));
}

// A key missing from the shop profile becomes an empty string, so an unfilled field prints blank
// instead of failing.
ShopHeader load_shop_header() {
    const auto info = get_shop_info();
    auto get = [&](const char* key) {
        const auto it = info.find(QString::fromLatin1(key));
        return it == info.end() ? QString() : it->second;
    };
    return {get("ten_cua_hang"), get("dia_chi"), get("dien_thoai"), get("email"), get("footer"), get_logo_base64()};
}

// now() is read on every call, so each render is stamped with the moment it was generated.
QString generate_invoice_html(const InvoicePrint& doc, int template_id, const QString& paper, bool auto_print) {
    return render_invoice_html(doc, load_shop_header(), template_id, paper, now(), auto_print);
}

// ---- files and marks -------------------------------------------------------------------------

QString safe_file_part(const QString& number) {
    QString out;
    out.reserve(number.size());
    // Control characters, DEL, invisible format characters and the nine characters Windows refuses
    // each become "_"; for example "HDX/01:2" becomes "HDX_01_2".
    for (QChar c : number) {
        const bool refused = c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Format ||
                             QStringLiteral("/\\:*?\"<>|").contains(c);
        out += refused ? QChar(u'_') : c;
    }
    // Runs of two or more dots collapse to a single dot, so no ".." remains to climb out of a
    // folder.
    static const QRegularExpression dots(QStringLiteral("\\.{2,}"));
    out.replace(dots, QStringLiteral("."));
    // Windows drops trailing dots and spaces; a leading dot hides the file.
    while (!out.isEmpty() && (out.front() == u'.' || out.front().isSpace())) out.remove(0, 1);
    while (!out.isEmpty() && (out.back() == u'.' || out.back().isSpace())) out.chop(1);
    if (out.size() > 80) out.truncate(80);
    // A number made only of refused dots and spaces ends up empty here and is replaced by
    // "khong_so".
    if (out.isEmpty()) out = QStringLiteral("khong_so");
    return out;
}

// The timestamp is precise to the second, so two saves of the same number get different names
// unless they fall within the same second; save_invoice_html then replaces the earlier file.
QString saved_file_name(DocKind kind, const QString& number) {
    return QStringLiteral("%1_%2_%3.html")
        .arg(saved_file_prefix(kind), safe_file_part(number), now().toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

void mark_printed(DocKind kind, const QString& number) {
    const char* sql = nullptr;
    if (kind == DocKind::Sales) sql = "UPDATE hoa_don_xuat SET da_in = 1 WHERE ma_hd = ?";
    if (kind == DocKind::Purchase) sql = "UPDATE hoa_don_nhap SET da_in = 1 WHERE ma_hd = ?";
    // A quotation leaves sql null and returns without touching the store.
    if (!sql) return;
    auto db = get_db();
    // The update runs in its own transaction, committed only after exec. A number that matches no
    // row changes nothing and raises no error.
    WriteTx tx(db);
    sql::Statement st(db, sql);
    bind_text(st, 1, number);
    st.exec();
    tx.commit();
}

namespace {

// A UserError keeps its own text; any other exception falls back to what().
QString failure_text(const std::exception& e) {
    if (const auto* u = dynamic_cast<const UserError*>(&e)) return u->text();
    return QString::fromUtf8(e.what());
}

}  // namespace

PrintResult print_invoice(const InvoicePrint& doc, int template_id, const QString& paper,
                          const std::function<void(const QString& path)>& open_in_browser) {
    try {
        PrintResult r;
        // The paper is resolved first, so both the page and the status name the paper actually
        // used.
        r.paper = effective_paper(template_id, paper);
        const QString html = generate_invoice_html(doc, template_id, r.paper, true);
        r.path = write_temp_file(html.toUtf8(), QStringLiteral(".html"));
        // An empty callback skips the hand-off, yet the document is still marked printed. A throw
        // from the callback skips the mark.
        if (open_in_browser) open_in_browser(r.path);
        mark_printed(doc.kind, doc.ma_hd);
        r.status = QStringLiteral("🖨️ Đã in hóa đơn %1 (khổ %2) ✅").arg(doc.ma_hd, r.paper);
        return r;
    } catch (const std::exception& e) {
        // Everything inside the try, including a store error from mark_printed, reaches the caller
        // only as "Lỗi in".
        throw UserError(QStringLiteral("Lỗi in"),
                        QStringLiteral("Không thể mở trình duyệt để in.\nVui lòng dùng nút 'Lưu HTML' thay thế.\n\nLỗi: ") +
                            failure_text(e));
    }
}

InvoiceFileSaved save_invoice_html(const InvoicePrint& doc, int template_id) {
    try {
        // A saved copy is always A4 and never carries the auto-print script, whatever paper the
        // print path uses.
        const QString html = generate_invoice_html(doc, template_id, QStringLiteral("A4"), false);
        const QString dir = invoice_dir();
        if (!QDir().mkpath(dir)) throw std::runtime_error(("Không tạo được thư mục " + dir).toStdString());
        const QString name = saved_file_name(doc.kind, doc.ma_hd);
        const QString path = QDir(dir).filePath(name);
        QSaveFile file(path);
        const QByteArray bytes = html.toUtf8();
        // QSaveFile writes aside and replaces the target only on commit, so a short write or a
        // failed commit leaves any earlier file untouched.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw std::runtime_error(file.errorString().toStdString());
        return {path, QStringLiteral("💾 Đã lưu hóa đơn HTML: ") + name};
    } catch (const std::exception& e) {
        throw UserError(QStringLiteral("Lỗi lưu"), QStringLiteral("Không thể lưu file HTML.\nLỗi: ") + failure_text(e));
    }
}

}  // namespace kova
