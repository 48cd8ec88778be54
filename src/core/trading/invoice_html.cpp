/*
 * Builds the HTML page of a sales, purchase or quotation invoice, either for a browser (with a
 * print button and optionally printing itself on load) or for Qt's rich-text painter. render_page
 * first normalises the template id and paper name, then fills one style block in cascade order:
 * the paper's @page rule, the print rules, the base sheet plus one of six template sheets, rules
 * fitted to the widest cells of this document's lines, and for paper pages a white body. The body
 * follows as banner, shop header, partner, a line table (or two-row receipt lines on the 80 mm
 * roll), totals, payments, transfer QR, notes and footer. Every shop, partner and line text is
 * HTML-escaped before it goes into the page.
 */
#include "core/trading/invoice_html.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "core/store/money.h"

namespace kova {

// Escapes the five characters that are special in element text and in quoted attribute values, so
// the result can go into either; every other character is copied unchanged, and an empty string
// gives an empty string.
QString html_escape(const QString& s) {
    QString out;
    // Room for an eighth more characters than the input, so a few entities do not force the string
    // to grow while it is built.
    out.reserve(s.size() + s.size() / 8);
    for (QChar c : s) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        case u'\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

namespace {

// Short alias used by the page builders below for every piece of shop, partner or line text.
QString esc(const QString& s) { return html_escape(s); }


// "1,234,567" — amounts inside the table carry no unit.
QString amount(double v) {
    // Only correct while format_money's text ends in a four-character unit suffix; chop removes
    // exactly four characters from the end whatever they are.
    QString s = format_money(v);
    s.chop(4);  // " VNĐ"
    return s;
}

// A '#' followed by three to eight hex digits and nothing else; template_css uses it to decide
// whether a banner colour may be substituted into the style sheet.
bool is_hex_colour(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^#[0-9A-Fa-f]{3,8}$"));
    return re.match(s).hasMatch();
}

// ---- page pieces ----------------------------------------------------------------------------

const char* const BASE_CSS = R"CSS(
* { box-sizing: border-box; margin: 0; padding: 0; }
th, td { text-align: center; }
th.left, td.left { text-align: left; }
th.right, td.right { text-align: right; }
td.left { overflow-wrap: anywhere; min-width: 8em; }
td.right, .nb { white-space: nowrap; }
thead { display: table-header-group; }
tr { break-inside: avoid; page-break-inside: avoid; }
.totals, .notes, .footer { break-inside: avoid; page-break-inside: avoid; }
)CSS";

// Each template sheet may contain the {banner} placeholder; template_css replaces every occurrence
// with the banner colour, and sheets without it ignore that colour.
const char* const CSS_MODERN = R"CSS(
body { font-family: 'Segoe UI', Arial, sans-serif; color: #1e293b; background: #eef2f7; padding: 20px; }
.paper { background: #ffffff; max-width: 750px; margin: 0 auto; padding: 30px 25px; box-shadow: 0 4px 20px rgba(0,0,0,0.1); border-radius: 4px; }
.banner { background: {banner}; color: #ffffff; text-align: center; padding: 15px; margin: -30px -25px 25px -25px; border-radius: 4px 4px 0 0; }
.banner h1 { font-size: 22px; font-weight: 700; }
.banner .sub { font-size: 13px; opacity: 0.9; margin-top: 4px; }
.shop-header { text-align: center; margin-bottom: 20px; }
.shop-header h2 { font-size: 16px; font-weight: 600; }
.shop-header .info { font-size: 11px; color: #94a3b8; margin-top: 4px; }
.partner { font-size: 13px; padding: 8px 12px; background: #f8fafc; border-radius: 4px; margin-bottom: 15px; }
.partner b { color: #3b82f6; }
table { font-size: 12px; width: 100%; border-collapse: collapse; }
th { background: #3b82f6; color: #ffffff; font-weight: 600; padding: 9px 8px; }
td { padding: 7px 8px; border-bottom: 1px solid #e2e8f0; }
tbody tr:nth-child(even) td { background: #f8fafc; }
.totals { text-align: left; border-top: 2px solid #3b82f6; padding: 12px 5px 0 5px; margin-top: 10px; }
.total-line { margin-bottom: 6px; font-size: 13px; }
.total-label { font-size: 14px; font-weight: 600; }
.total-amount { font-size: 20px; font-weight: bold; color: #ef4444; margin-left: 10px; }
.item-count { font-size: 11px; color: #94a3b8; }
.notes { background: #f8fafc; padding: 10px 14px; border-radius: 4px; font-size: 12px; color: #64748b; border-left: 3px solid #3b82f6; margin-top: 15px; }
.footer { text-align: center; font-size: 11px; color: #94a3b8; margin-top: 20px; padding-top: 15px; border-top: 1px solid #e2e8f0; }
)CSS";

const char* const CSS_CLASSIC = R"CSS(
body { font-family: 'Courier New', monospace; color: #000000; background: #ffffff; padding: 10px; }
.paper { max-width: 380px; margin: 0 auto; padding: 15px 12px; border: 1px dashed #999999; }
.banner { text-align: center; border-bottom: 2px dashed #000000; padding-bottom: 8px; margin-bottom: 10px; }
.banner h1 { font-size: 16px; text-transform: uppercase; }
.banner .sub { font-size: 11px; margin-top: 3px; }
.shop-header { text-align: center; margin-bottom: 10px; }
.shop-header h2 { font-size: 14px; }
.shop-header .info { font-size: 10px; margin-top: 3px; }
.partner { font-size: 11px; margin-bottom: 8px; }
table { font-size: 10px; width: 100%; border-collapse: collapse; }
th { border-top: 1px solid #000000; border-bottom: 1px solid #000000; padding: 4px 4px; }
td { border-bottom: 1px dotted #dddddd; padding: 3px 4px; }
.totals { text-align: right; font-size: 12px; font-weight: bold; border-top: 2px solid #000000; padding-top: 6px; margin-top: 6px; }
.notes { font-size: 9px; font-style: italic; margin-top: 8px; }
.footer { font-size: 9px; text-align: center; border-top: 1px dotted #cccccc; margin-top: 10px; padding-top: 6px; }
)CSS";

const char* const CSS_MINIMAL = R"CSS(
body { font-family: 'Helvetica Neue', Arial, sans-serif; color: #333333; background: #ffffff; padding: 30px; }
.paper { max-width: 650px; margin: 0 auto; padding: 40px 35px; }
.banner { text-align: left; border-left: 4px solid {banner}; padding: 2px 0 2px 15px; margin-bottom: 25px; }
.banner h1 { font-size: 20px; font-weight: 300; letter-spacing: 2px; }
.banner .sub { font-size: 11px; color: #999999; margin-top: 4px; }
.shop-header { margin-bottom: 20px; }
.shop-header h2 { font-size: 15px; font-weight: 400; }
.shop-header .info { font-size: 10px; color: #999999; margin-top: 4px; }
.partner { font-size: 12px; margin-bottom: 15px; }
.partner b { font-weight: 400; color: #999999; }
table { font-size: 11px; width: 100%; border-collapse: collapse; }
th { font-weight: 400; color: #999999; border-bottom: 1px solid #eeeeee; padding: 8px 6px; }
td { border-bottom: 1px solid #f5f5f5; padding: 8px 6px; }
.totals { text-align: right; padding-top: 15px; }
.total-line { font-size: 11px; margin-bottom: 6px; }
.total-label { font-size: 11px; color: #999999; }
.total-amount { font-size: 22px; font-weight: 300; color: #333333; margin-left: 8px; }
.item-count { font-size: 10px; color: #999999; }
.notes { font-size: 10px; color: #888888; margin-top: 20px; }
.footer { font-size: 9px; color: #999999; margin-top: 30px; }
)CSS";

const char* const CSS_DARK = R"CSS(
body { font-family: 'Segoe UI', Arial, sans-serif; color: #e2e8f0; background: #0f172a; padding: 20px; }
.paper { background: #1e293b; max-width: 700px; margin: 0 auto; padding: 30px 25px; border-radius: 8px; border: 1px solid #334155; }
.banner { background: {banner}; color: #0f172a; text-align: center; padding: 15px; margin: -30px -25px 25px -25px; border-radius: 8px 8px 0 0; }
.banner h1 { font-size: 20px; }
.banner .sub { font-size: 12px; opacity: 0.8; margin-top: 4px; }
.shop-header { text-align: center; margin-bottom: 20px; }
.shop-header h2 { font-size: 16px; font-weight: 600; }
.shop-header .info { font-size: 11px; color: #94a3b8; margin-top: 4px; }
.partner { font-size: 13px; padding: 8px 12px; background: #334155; border-radius: 4px; margin-bottom: 15px; }
.partner b { color: #06b6d4; }
table { font-size: 11px; width: 100%; border-collapse: collapse; }
th { background: #334155; color: #06b6d4; font-weight: 600; padding: 9px 8px; }
td { padding: 7px 8px; border-bottom: 1px solid #334155; }
tbody tr:nth-child(even) td { background: #1a2332; }
.totals { text-align: left; border-top: 2px solid {banner}; padding: 12px 5px 0 5px; margin-top: 10px; }
.total-line { margin-bottom: 6px; font-size: 12px; }
.total-label { font-size: 13px; color: #94a3b8; }
.total-amount { font-size: 22px; font-weight: bold; color: {banner}; margin-left: 10px; }
.item-count { font-size: 11px; color: #94a3b8; }
.notes { background: #334155; padding: 10px 14px; border-radius: 4px; font-size: 11px; color: #94a3b8; margin-top: 15px; }
.footer { text-align: center; font-size: 10px; color: #64748b; margin-top: 20px; padding-top: 15px; border-top: 1px solid #334155; }
)CSS";

const char* const CSS_PRO = R"CSS(
body { font-family: 'Times New Roman', Georgia, serif; color: #1e293b; background: #f8fafc; padding: 20px; }
.paper { background: #ffffff; max-width: 750px; margin: 0 auto; padding: 0; border: 2px solid #1e40af; }
.banner { background: #1e40af; color: #ffffff; text-align: center; padding: 20px; }
.banner h1 { font-size: 20px; text-transform: uppercase; letter-spacing: 3px; }
.banner .sub { font-size: 11px; opacity: 0.85; margin-top: 4px; }
.shop-header { text-align: center; padding: 20px 30px 10px 30px; }
.shop-header h2 { font-size: 17px; }
.shop-header .info { font-size: 11px; color: #64748b; margin-top: 4px; }
.partner { font-size: 13px; margin: 5px 30px 15px 30px; padding-bottom: 6px; border-bottom: 1px solid #e2e8f0; }
.partner b { color: #1e40af; }
table { font-size: 11px; width: calc(100% - 60px); margin: 0 30px; border-collapse: collapse; }
th { background: #1e40af; color: #ffffff; font-size: 10px; text-transform: uppercase; letter-spacing: 1px; padding: 8px 6px; }
td { padding: 7px 6px; border-bottom: 1px solid #e2e8f0; }
.content-padded { padding: 20px 30px; }
.totals { text-align: right; background: #f8fafc; border-top: 2px solid #1e40af; padding: 15px 30px; }
.total-line { font-size: 12px; margin-bottom: 6px; }
.total-label { font-size: 12px; text-transform: uppercase; }
.total-amount { font-size: 22px; font-weight: bold; color: #1e40af; margin-left: 8px; }
.notes { font-size: 10px; font-style: italic; color: #64748b; padding: 12px 30px 0 30px; }
.footer { font-size: 9px; color: #94a3b8; text-align: center; margin: 15px 30px 0 30px; padding: 10px 0 15px 0; border-top: 1px solid #e2e8f0; }
)CSS";

const char* const CSS_K80 = R"CSS(
@page { size: 80mm 297mm; margin: 0; }
body { font-family: 'Courier New', monospace; font-size: 10px; color: #000000; background: #ffffff; width: 80mm; padding: 2mm; }
.paper { width: 100%; text-align: center; }
.banner { border-bottom: 1px dashed #000000; padding-bottom: 2mm; margin-bottom: 2mm; }
.banner h1 { font-size: 12px; font-weight: bold; }
.banner .sub { font-size: 9px; }
.shop-header { margin-bottom: 2mm; }
.shop-header h2 { font-size: 11px; }
.shop-header .info { font-size: 8px; }
.partner { font-size: 9px; text-align: left; margin-bottom: 1mm; }
table { font-size: 9px; width: 100%; border-collapse: collapse; }
td.left { min-width: 6em; }
th { font-size: 8px; border-bottom: 1px solid #000000; padding: 1mm 0.5mm; }
td { border-bottom: 1px dotted #cccccc; padding: 1mm 0.5mm; }
.totals { text-align: right; font-size: 11px; font-weight: bold; border-top: 1px solid #000000; border-bottom: 1px dashed #000000; padding: 1mm 0; margin-top: 1mm; }
.total-line { font-size: 9px; font-weight: normal; }
.total-line .sep { display: none; }
.total-line .part { display: block; }
.total-amount { margin-left: 4px; }
.item-count { font-size: 8px; font-weight: normal; }
.notes { font-size: 8px; font-style: italic; text-align: left; margin-top: 1mm; }
.footer { font-size: 8px; border-top: 1px dashed #000000; margin-top: 2mm; padding-top: 1mm; }
)CSS";

// One entry per supported paper: its name as chosen in the dialogs, the @page size and margin, the
// printable width that fit_rules scales against, and the physical geometry handed out by
// paper_geometry.
struct PaperSpec {
    const char* name;
    const char* size;  // A6 and A7 as lengths: browsers that do not know the names fall back to Letter
    const char* margin;
    double content_mm;  // printable width
    PaperGeometry geometry;
};

// A4 is the first entry, so it is also what paper_spec returns for any name it does not know.
const PaperSpec PAPERS[] = {
    {"A4", "A4", "15mm", 180, {210, 297, 15}},         {"A5", "A5", "10mm", 128, {148, 210, 10}},
    {"A6", "105mm 148mm", "8mm", 89, {105, 148, 8}},   {"A7", "74mm 105mm", "6mm", 62, {74, 105, 6}},
    {"K80", "80mm 297mm", "0", 76, {80, 297, 0}},
};

// Exact, case-sensitive match on the name; callers pass text that effective_paper has already
// trimmed and upper-cased.
const PaperSpec& paper_spec(const QString& paper) {
    for (const PaperSpec& p : PAPERS)
        if (paper == QLatin1String(p.name)) return p;
    return PAPERS[0];
}

// E.g. "A6" gives "@page { size: 105mm 148mm; margin: 8mm; }"; an unknown name gives the A4 rule.
QString page_rule(const QString& paper) {
    const PaperSpec& p = paper_spec(paper);
    return QStringLiteral("@page { size: %1; margin: %2; }").arg(QLatin1String(p.size), QLatin1String(p.margin));
}

// Table geometry of a template, for fitting the eight columns on the paper: table font size,
// average character width of digits (em), horizontal padding of a cell, the least width of the name
// column (em), the paper's own horizontal padding and border, its widest screen width.
struct Geometry {
    double font_px, char_em, cell_pad_px, name_em, frame_px, max_width_px;
};

// The default case covers template 1 and any id outside 2..6; template 6 has no frame and no
// widest width, so its page never grows.
Geometry geometry_of(int tpl) {
    switch (tpl) {
    case 2: return {10, 0.6, 8, 8, 26, 380};
    case 3: return {11, 0.56, 12, 8, 70, 650};
    case 4: return {11, 0.56, 16, 8, 52, 700};
    case 5: return {11, 0.56, 12, 8, 64, 750};
    case 6: return {9, 0.6, 3.8, 6, 0, 0};
    default: return {12, 0.56, 16, 8, 50, 750};
    }
}

// On the 80 mm roll the lines are a receipt's, two rows each: the name across the roll, then
// quantity × price with the amount at the right. Nothing is squeezed, so nothing is scaled; one
// line's rows stay together, and every template keeps its own colours around them.
const char* const RECEIPT_CSS = R"CSS(
table.receipt tbody { break-inside: avoid; page-break-inside: avoid; }
table.receipt tbody td { background: transparent; }
table.receipt tr.item-name td { border-bottom: none; padding-bottom: 0; text-align: left; font-weight: bold; overflow-wrap: anywhere; min-width: 0; }
table.receipt tr.item-figures td { padding-top: 0; vertical-align: bottom; }
table.receipt tr.item-figures td.left { min-width: 0; }
table.receipt .code { font-weight: normal; }
)CSS";

// On the roll only the receipt rules are needed for the K80 template; any other template printed
// on K80 also has its paper narrowed to 80 mm, and in print gets a 2 mm body padding and a white
// background, except template 4, whose dark background is kept.
QString receipt_rules(int tpl) {
    QString css = QString::fromUtf8(RECEIPT_CSS);
    if (tpl == K80_TEMPLATE) return css;
    css += QStringLiteral(".paper { max-width: 80mm; }\n@media print {\n  body { padding: 2mm;%1 }\n"
                          "  .paper { box-shadow: none; }\n}\n")
               .arg(tpl == 4 ? QString() : QStringLiteral(" background: #ffffff;"));
    return css;
}

// The page is laid out so that amounts and codes stay on one line and names keep a readable
// width: a template whose own width is too small for this document's amounts grows, and a page
// narrower than the table is scaled down as a whole when printed. The grey surround of the
// screen view is not printed.
struct TableFit {
    double code_em;  // width of the code column
    double needed;   // px the whole page needs for its table
};

// Estimates in px the width the eight-column table needs, from character counts of each column's
// widest cell times the template's digit width and font size, plus the name column's least width,
// eight cells' padding and the paper frame.
TableFit table_fit(int tpl, const std::vector<PrintLine>& lines) {
    const Geometry g = geometry_of(tpl);
    // Characters of the widest cell per column, never less than the longest word of its heading.
    qsizetype code = 2, qty = 2, price = 3, pct = 4, vat = 4, total = 6;
    for (const PrintLine& l : lines) {
        // Codes count at most 13 characters; a longer code wraps inside its cell because fit_rules
        // lets the code column break anywhere.
        code = std::max(code, std::min<qsizetype>(l.ma_sp.size(), 13));
        qty = std::max(qty, QString::number(l.so_luong).size());
        price = std::max(price, amount(l.don_gia).size());
        pct = std::max(pct, vat_percent_text(l.vat_pct).size());
        vat = std::max(vat, amount(l.tien_thue).size());
        total = std::max(total, amount(l.thanh_tien).size());
    }
    // The row-number column is as wide as the digit count of the number of lines, at least one
    // character, e.g. 2 for 12 lines.
    const qsizetype number = std::max<qsizetype>(1, QString::number(lines.size()).size());
    const double code_em = double(code) * g.char_em;  // up to 13 characters stay on one line
    const double chars = double(number + qty + price + pct + vat + total);
    // Worked example for template 1 with no lines: chars = 1+2+3+4+4+6 = 20, code_em = 2 × 0.56 =
    // 1.12, so needed = (20 × 0.56 + 1.12 + 8) × 12 + 8 × 16 + 50 = 243.84 + 128 + 50 = 421.84 px.
    return {code_em, (chars * g.char_em + code_em + g.name_em) * g.font_px + 8 * g.cell_pad_px + g.frame_px};
}

// The K80 paper never uses the eight-column table, so it gets only the receipt rules and no
// scaling.
QString fit_rules(int tpl, const QString& paper, const std::vector<PrintLine>& lines) {
    if (paper == QLatin1String("K80")) return receipt_rules(tpl);
    const Geometry g = geometry_of(tpl);
    const auto [code_em, needed] = table_fit(tpl, lines);

    // Widths include the cell padding (border-box sizing).
    QString css = QStringLiteral("tbody td:nth-child(2) { overflow-wrap: anywhere; min-width: calc(%1em + %2px); }\n")
                      .arg(code_em + 0.2, 0, 'f', 2)
                      .arg(g.cell_pad_px, 0, 'f', 1);
    // A template whose own max-width is narrower than the table this document needs is widened to
    // the needed px, rounded up; the K80 template is never widened.
    if (tpl != K80_TEMPLATE && needed > g.max_width_px)
        css += QStringLiteral(".paper { max-width: %1px; }\n").arg(std::ceil(needed));

    const PaperSpec& p = paper_spec(paper);
    // The paper's printable width converted from mm to CSS px at 96 px per inch, e.g. A4's 180 mm
    // gives about 680.3 px.
    const double available = p.content_mm * 96.0 / 25.4;
    // Ratio of printable to needed width, kept between 0.3 and 1.0 and rounded down to hundredths
    // so the table never ends up wider than the paper: 680.3 / 900 = 0.7559 gives zoom 0.75; a
    // table narrower than the paper gives 1.0 and no zoom at all.
    const double zoom = std::floor(std::clamp(available / needed, 0.3, 1.0) * 100.0) / 100.0;
    // The whole body is scaled: a scaled inner block keeps its unscaled height in Chromium and
    // its border ends above its last rows.
    QStringList body;
    if (tpl == K80_TEMPLATE) {
        if (zoom < 1.0)  // the roll keeps its width and edge
            body << QStringLiteral("width: %1mm;").arg(80.0 / zoom, 0, 'f', 2)
                 << QStringLiteral("padding: %1mm;").arg(2.0 / zoom, 0, 'f', 2);
    } else {
        body << (paper == QLatin1String("K80") ? QStringLiteral("padding: 2mm;") : QStringLiteral("padding: 0;"));
        // Template 4 keeps its dark background in print; every other template prints on white.
        if (tpl != 4) body << QStringLiteral("background: #ffffff;");
    }
    // Only a table wider than the paper is scaled, so a page that fits stays at its natural size.
    if (zoom < 1.0) body << QStringLiteral("zoom: %1;").arg(zoom, 0, 'f', 2);
    css += QStringLiteral("@media print {\n");
    // The body rule is written only when there is something to put in it, so no empty rule reaches
    // the sheet.
    if (!body.isEmpty()) css += QStringLiteral("  body { %1 }\n").arg(body.join(u' '));
    css += QStringLiteral("  .paper { box-shadow: none; }\n}\n");
    return css;
}

// Keeps the template's background colours when printing, and hides everything marked no-print,
// such as the browser page's print button.
const char* const PRINT_RULES = R"CSS(
@media print {
  body { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  .no-print { display: none !important; }
}
)CSS";

// Templates 2 and 5 use the short form without "Địa chỉ:"/"Điện thoại:" labels, and template 2
// never shows the email; elsewhere the email part is added only when it is not blank after
// trimming.
QString info_line(int tpl, const ShopHeader& shop) {
    const bool email = !shop.email.trimmed().isEmpty();
    if (tpl == 2) return QStringLiteral("📍 %1  |  📞 %2").arg(esc(shop.dia_chi), esc(shop.dien_thoai));
    if (tpl == 5)
        return QStringLiteral("📍 %1  |  📞 %2").arg(esc(shop.dia_chi), esc(shop.dien_thoai)) +
               (email ? QStringLiteral("  |  ✉️ ") + esc(shop.email) : QString());
    return QStringLiteral("📍 Địa chỉ: %1  |  📞 Điện thoại: %2").arg(esc(shop.dia_chi), esc(shop.dien_thoai)) +
           (email ? QStringLiteral("  |  ✉️ Email: ") + esc(shop.email) : QString());
}

// The eight-column table for every paper but K80; rows are numbered from 1 in the order of the
// lines.
QString table_html(int tpl, const std::vector<PrintLine>& lines) {
    struct Head {
        const char* text;
        const char* width;
        bool left;
    };
    static const Head heads[] = {{"#", "4%", false},       {"Mã SP", "10%", false}, {"Tên SP", "24%", true},
                                 {"SL", "6%", false},       {"Đơn giá", "12%", false}, {"VAT%", "6%", false},
                                 {"Tiền VAT", "10%", false}, {"T.Tiền (chưa VAT)", "16%", false}};
    QString h = QStringLiteral("<table>\n<thead><tr>");
    for (const Head& head : heads) {
        h += QStringLiteral("<th");
        if (head.left) h += QStringLiteral(" class=\"left\"");
        // Template 5 leaves the column widths to the browser; the others fix each heading's share
        // of the table.
        if (tpl != 5) h += QStringLiteral(" style=\"width:%1\"").arg(QLatin1String(head.width));
        h += u'>' + QString::fromUtf8(head.text) + QStringLiteral("</th>");
    }
    h += QStringLiteral("</tr></thead>\n<tbody>\n");
    int n = 0;
    for (const PrintLine& l : lines) {
        h += QStringLiteral("<tr><td>%1</td><td>%2</td><td class=\"left\">%3</td><td>%4</td>"
                            "<td class=\"right\">%5</td><td>%6</td><td class=\"right\">%7</td>"
                            "<td class=\"right\">%8</td></tr>\n")
                 .arg(QString::number(++n), esc(l.ma_sp), esc(l.ten_sp), QString::number(l.so_luong),
                      amount(l.don_gia), vat_percent_text(l.vat_pct), amount(l.tien_thue), amount(l.thanh_tien));
    }
    h += QStringLiteral("</tbody>\n</table>\n");
    // Template 5 follows its table with an empty padded block before the totals.
    if (tpl == 5) h += QStringLiteral("<div class=\"content-padded\"></div>\n");
    return h;
}

// The lines of a receipt: per line one body of two rows, "{n}. {name}" across the roll, then
// "{code} · {qty} × {price}" (and "VAT {rate}: {tax}" when the line has VAT) left of its amount.
QString receipt_html(const std::vector<PrintLine>& lines) {
    // One thead for the whole receipt, then one tbody per line so that RECEIPT_CSS can keep both
    // rows of a line on the same page.
    QString h = QStringLiteral("<table class=\"receipt\">\n<thead><tr><th class=\"left\">Mặt hàng · SL × Đơn giá</th>"
                               "<th class=\"right\">T.Tiền (chưa VAT)</th></tr></thead>\n");
    int n = 0;
    for (const PrintLine& l : lines) {
        // Each figure stays whole; the line breaks between them when the roll is too narrow.
        QString figures = QStringLiteral("<span class=\"code\">%1</span> · <span class=\"nb\">%2 × %3</span>")
                              .arg(esc(l.ma_sp), QString::number(l.so_luong), amount(l.don_gia));
        // The VAT part appears when either the tax or the rate rounds to something other than
        // zero; a line with both at zero shows only code, quantity and price.
        if (round_dong(l.tien_thue) != 0 || round_dong(l.vat_pct) != 0)
            figures += QStringLiteral(" · <span class=\"nb\">VAT %1: %2</span>").arg(vat_percent_text(l.vat_pct),
                                                                                   amount(l.tien_thue));
        h += QStringLiteral("<tbody><tr class=\"item-name\"><td colspan=\"2\">%1. %2</td></tr>"
                            "<tr class=\"item-figures\"><td class=\"left\">%3</td><td class=\"right\">%4</td></tr></tbody>\n")
                 .arg(QString::number(++n), esc(l.ten_sp), figures, amount(l.thanh_tien));
    }
    h += QStringLiteral("</table>\n");
    return h;
}

// Amounts never break before "VNĐ"; the parts of the first line can stack on a receipt.
QString nb(const QString& money) { return QStringLiteral("<span class=\"nb\">") + money + QStringLiteral("</span>"); }

// One total with its amount; with `labelled` the label gets the total-label class. On the K80
// sheet each part is shown as its own block and the separators are hidden, so the parts stack.
QString part(const QString& label, const QString& money, bool labelled) {
    const QString l = labelled ? QStringLiteral("<span class=\"total-label\">") + label + QStringLiteral("</span>") : label;
    return QStringLiteral("<span class=\"part\">") + l + u' ' + nb(money) + QStringLiteral("</span>");
}

// Template 2 always shows the goods line; other templates show it only when the document has a
// discount or VAT to show, since otherwise it would repeat the grand total. Templates 2 and 5 use
// plain labels, and 2 writes VAT as "Thuế:".
QString totals_html(int tpl, const InvoiceTotals& t, int items) {
    const bool has_vat = shows_vat(t);
    const bool has_discount = shows_discount(t);
    const bool labelled = tpl != 2 && tpl != 5;
    const QString sep = QStringLiteral("<span class=\"sep\"> | </span>");
    const QString n = QString::number(items);

    QString first;
    if (tpl == 2 || has_vat || has_discount) {
        first = part(QStringLiteral("Tổng tiền hàng:"), format_money(t.goods), labelled);
        // The discount is passed negated so it prints as a deduction from the goods.
        if (has_discount) first += sep + part(QStringLiteral("Giảm giá:"), format_money(-t.discount), labelled);
        if (has_vat)
            first += sep + part(labelled ? QStringLiteral("Tổng tiền thuế:") : QStringLiteral("Thuế:"),
                                format_money(t.vat), labelled);
    }
    const QString grand = nb(format_money(t.grand));

    QString h = QStringLiteral("<div class=\"totals\">");
    // Template 2 puts everything in one block with a line break; the others put the parts in a
    // total-line div and style the grand total separately, with 5 writing the item count inline
    // rather than in an item-count span.
    if (tpl == 2) {
        h += first + QStringLiteral("<br>TỔNG CỘNG: %1 (%2 món)").arg(grand, n);
    } else {
        if (!first.isEmpty()) h += QStringLiteral("<div class=\"total-line\">") + first + QStringLiteral("</div>");
        if (tpl == 5)
            h += QStringLiteral("<span class=\"total-label\">TỔNG CỘNG:</span> <span class=\"total-amount\">%1</span> (%2 mặt hàng)")
                     .arg(grand, n);
        else
            h += QStringLiteral("<span class=\"total-label\">TỔNG CỘNG:</span><span class=\"total-amount\">%1</span> "
                                "<span class=\"item-count\">(%2 mặt hàng)</span>")
                     .arg(grand, n);
    }
    h += QStringLiteral("</div>\n");
    return h;
}

}  // namespace

// ---- kinds ------------------------------------------------------------------------------------

QString kind_label(DocKind kind) {
    switch (kind) {
    case DocKind::Sales: return QStringLiteral("BÁN HÀNG");
    case DocKind::Purchase: return QStringLiteral("NHẬP HÀNG");
    case DocKind::Quotation: return QStringLiteral("BÁO GIÁ");
    }
    // Reached only for a value outside the three listed kinds; the label is then empty.
    return {};
}

// Purchases name a supplier; sales and quotations name a customer.
QString partner_label(DocKind kind) {
    return kind == DocKind::Purchase ? QStringLiteral("Nhà cung cấp") : QStringLiteral("Khách hàng");
}

// Sales get their own banner colour; purchases and quotations share #3b82f6, which is also
// template_css's fallback.
QString page_banner_color(DocKind kind) {
    return kind == DocKind::Sales ? QStringLiteral("#10b981") : QStringLiteral("#3b82f6");
}

// Purchases and quotations get their own prefixes and sales "BAN"; the empty result after the
// switch is only reached for a value outside the listed kinds.
QString saved_file_prefix(DocKind kind) {
    switch (kind) {
    case DocKind::Sales: return QStringLiteral("BAN");
    case DocKind::Purchase: return QStringLiteral("NHAP");
    case DocKind::Quotation: return QStringLiteral("BAOGIA");
    }
    return {};
}

// Totals straight from the lines, with no discount: grand = Σ thanh_tien + Σ tien_thue. An empty
// list gives all zeros.
InvoiceTotals totals_of_lines(const std::vector<PrintLine>& lines) {
    InvoiceTotals t;
    for (const PrintLine& l : lines) {
        t.goods += l.thanh_tien;
        t.vat += l.tien_thue;
    }
    t.grand = t.goods + t.vat;
    return t;
}

// An invoice without a valid date (e.g. a quotation not yet saved) shows the day it is printed.
QDate document_date(const InvoicePrint& doc, const QDate& today) { return doc.ngay.isValid() ? doc.ngay : today; }

// VAT and discount show only when they round to at least one whole đồng, so a fraction of a đồng
// left by arithmetic prints nothing.
bool shows_vat(const InvoiceTotals& t) { return round_dong(t.vat) != 0; }
bool shows_discount(const InvoiceTotals& t) { return round_dong(t.discount) != 0; }

// ---- templates and paper ---------------------------------------------------------------------

const QStringList& template_names() {
    // Each entry starts with its template id and a colon; template_id_of reads the id back from
    // this text.
    static const QStringList names = {QStringLiteral("1: Hiện đại"),    QStringLiteral("2: Cổ điển"),
                                      QStringLiteral("3: Tối giản"),    QStringLiteral("4: Dark Mode"),
                                      QStringLiteral("5: Chuyên nghiệp"), QStringLiteral("6: In K80")};
    return names;
}

// Reads the number before the first ':', e.g. "3: Tối giản" gives 3; text with no leading number
// gives 1. The id is not range-checked here; the page builders treat anything outside 1..6 as 1.
int template_id_of(const QString& text) {
    bool ok = false;
    const int id = text.section(u':', 0, 0).trimmed().toInt(&ok);
    return ok ? id : 1;
}

const QStringList& paper_sizes() {
    static const QStringList sizes = {QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("A6"),
                                      QStringLiteral("A7"), QStringLiteral("K80")};
    return sizes;
}

// Width in px the page's table needs on its paper, from the same estimate used for scaling; 0 on
// the K80 paper, where the receipt layout needs no fitting.
double page_table_width_px(const InvoicePrint& doc, int template_id, const QString& paper) {
    const int tpl = template_id >= 1 && template_id <= 6 ? template_id : 1;
    if (effective_paper(tpl, paper) == QLatin1String("K80")) return 0;
    return table_fit(tpl, doc.lines).needed;
}

// Template id 0 is never the K80 template, so only the paper text decides, with the same A4
// fallback as the pages.
PaperGeometry paper_geometry(const QString& paper) { return paper_spec(effective_paper(0, paper)).geometry; }

// The K80 template always prints on K80, whatever paper was chosen; otherwise the paper name is
// trimmed and upper-cased (" a5 " gives "A5"), and a name not in paper_sizes gives A4.
QString effective_paper(int template_id, const QString& paper) {
    if (template_id == K80_TEMPLATE) return QStringLiteral("K80");
    const QString p = paper.trimmed().toUpper();
    return paper_sizes().contains(p) ? p : QStringLiteral("A4");
}

// Any id other than 2..6 gets the modern sheet. The base sheet comes first, so a template's own
// rules of the same specificity override it.
QString template_css(int template_id, const QString& banner_color) {
    const char* css = CSS_MODERN;
    switch (template_id) {
    case 2: css = CSS_CLASSIC; break;
    case 3: css = CSS_MINIMAL; break;
    case 4: css = CSS_DARK; break;
    case 5: css = CSS_PRO; break;
    case 6: css = CSS_K80; break;
    default: break;
    }
    // A banner colour that is not a plain hex colour is replaced by #3b82f6, so no other text
    // reaches the style sheet through the placeholder.
    const QString banner = is_hex_colour(banner_color) ? banner_color : QStringLiteral("#3b82f6");
    return QString::fromUtf8(BASE_CSS) + QString::fromUtf8(css).replace(QLatin1String("{banner}"), banner);
}

namespace {

// Paper pages are painted by Qt's rich text, which knows no media queries: the print rules go in
// plain and the screen's surround goes white. The browser's print button and script stay out.
const char* const PAPER_RULES = R"CSS(
body { background: #ffffff; padding: 0; }
)CSS";

// Browser pages get the print button, and BrowserAutoPrint also a script printing on load; Paper
// pages get neither and are given the white paper rules.
enum class PageUse { Browser, BrowserAutoPrint, Paper };

QString render_page(const InvoicePrint& doc, const ShopHeader& shop, int template_id, const QString& paper,
                    const QDateTime& printed_at, PageUse use) {
    // Ids outside 1..6 become template 1, so every later branch sees a known template.
    const int tpl = template_id >= 1 && template_id <= 6 ? template_id : 1;
    const QString used_paper = effective_paper(tpl, paper);
    const QString banner = page_banner_color(doc.kind);
    const QDate doc_date = document_date(doc, printed_at.date());
    const QString number = esc(doc.ma_hd);

    QString h;
    // A rough starting size for the page plus about 260 characters per line, to limit
    // reallocations while appending.
    h.reserve(8192 + int(doc.lines.size()) * 260);
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"vi\">\n<head>\n<meta charset=\"UTF-8\">\n");
    h += QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
    h += QStringLiteral("<title>Hóa đơn ") + number + QStringLiteral("</title>\n<style>\n");
    // The order of the style pieces matters: later rules win over earlier ones of the same
    // specificity, so the fit rules can override the template's widths and PAPER_RULES its body
    // background.
    h += page_rule(used_paper) + u'\n';
    h += QString::fromUtf8(PRINT_RULES);
    h += template_css(tpl, banner);
    h += fit_rules(tpl, used_paper, doc.lines);
    // The dark template keeps its own background even on paper pages.
    if (use == PageUse::Paper && tpl != 4) h += QString::fromUtf8(PAPER_RULES);
    h += QStringLiteral("</style>\n</head>\n<body>\n<div class=\"paper\">\n");

    h += QStringLiteral("<div class=\"banner\"><h1>HÓA ĐƠN ") + esc(kind_label(doc.kind)) +
         QStringLiteral("</h1><div class=\"sub\">Số: ") + number + QStringLiteral("  |  Ngày: ") +
         doc_date.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("</div></div>\n");

    h += QStringLiteral("<div class=\"shop-header\">");
    // A logo is shown only when a data URI is present; it is limited to 80 px wide on the roll and
    // 120 px elsewhere.
    if (!shop.logo_data_uri.isEmpty())
        h += QStringLiteral("<img src=\"%1\" alt=\"Logo\" style=\"max-width:%2px;max-height:80px;margin-bottom:8px;\"><br>")
                 .arg(esc(shop.logo_data_uri), used_paper == QLatin1String("K80") ? QStringLiteral("80")
                                                                                  : QStringLiteral("120"));
    h += QStringLiteral("<h2>") + esc(shop.ten_cua_hang) + QStringLiteral("</h2><div class=\"info\">") +
         info_line(tpl, shop) + QStringLiteral("</div></div>\n");

    h += QStringLiteral("<div class=\"partner\"><b>") + esc(partner_label(doc.kind)) + QStringLiteral(":</b> ") +
         esc(doc.partner) + QStringLiteral("</div>\n");
    h += used_paper == QLatin1String("K80") ? receipt_html(doc.lines) : table_html(tpl, doc.lines);
    h += totals_html(tpl, doc.totals, int(doc.lines.size()));
    // The payment line appears only when something has been paid; a zero or negative total leaves
    // it out.
    if (doc.paid.total() > 0)
        h += QStringLiteral("<div class=\"payments\"><b>💳 Đã thanh toán:</b> ") + esc(tender_text(doc.paid)) +
             QStringLiteral("</div>\n");
    // The QR image is 120 px square on the roll and 150 px elsewhere, with the transfer amount
    // kept on one line.
    if (!doc.transfer_qr.isEmpty())
        h += QStringLiteral("<div class=\"transfer-qr\" style=\"text-align:center;margin-top:8px;\">"
                            "<img src=\"%1\" alt=\"VietQR\" style=\"width:%2px;height:%2px;\"><br>"
                            "📱 Quét mã VietQR để chuyển khoản %3</div>\n")
                 .arg(esc(doc.transfer_qr), used_paper == QLatin1String("K80") ? QStringLiteral("120") : QStringLiteral("150"),
                      nb(format_money(doc.transfer_amount)));
    // Notes that are blank after trimming are left out; shown notes are trimmed as well.
    if (!doc.ghichu.trimmed().isEmpty())
        h += QStringLiteral("<div class=\"notes\"><b>📝 Ghi chú:</b> ") + esc(doc.ghichu.trimmed()) +
             QStringLiteral("</div>\n");
    // Template 2 shows the print time without seconds and labels it "In:" instead of "In lúc:".
    const QString time = tpl == 2 ? printed_at.toString(QStringLiteral("HH:mm dd/MM/yyyy"))
                                  : printed_at.toString(QStringLiteral("HH:mm:ss dd/MM/yyyy"));
    h += QStringLiteral("<div class=\"footer\">🙏 ") + esc(shop.footer) + QStringLiteral("<br>") +
         (tpl == 2 ? QStringLiteral("In: ") : QStringLiteral("In lúc: ")) + time + QStringLiteral("</div>\n");

    // The button sits inside the paper but carries the no-print class, so it never appears in
    // print; it takes the banner colour of the document's kind.
    if (use != PageUse::Paper)
        h += QStringLiteral("<button class=\"print-btn no-print\" onclick=\"window.print()\" style=\"display:block;"
                        "margin:15px auto 0 auto;padding:12px 36px;background:%1;color:#ffffff;border:none;"
                        "border-radius:6px;font-size:14px;cursor:pointer;\">🖨️  In hóa đơn</button>\n")
             .arg(banner);
    h += QStringLiteral("</div>\n");
    // The script is added after the paper block so the page prints only once it has fully loaded.
    if (use == PageUse::BrowserAutoPrint)
        h += QStringLiteral("<script>window.addEventListener('load', function () { window.print(); });</script>\n");
    h += QStringLiteral("</body>\n</html>\n");
    return h;
}

}  // namespace

// Browser page; `auto_print` only adds the load-time print script, the content is otherwise the
// same.
QString render_invoice_html(const InvoicePrint& doc, const ShopHeader& shop, int template_id, const QString& paper,
                            const QDateTime& printed_at, bool auto_print) {
    return render_page(doc, shop, template_id, paper, printed_at,
                       auto_print ? PageUse::BrowserAutoPrint : PageUse::Browser);
}

// Page for Qt's painter: no button, no script, and a white surround unless the template is the
// dark one.
QString render_invoice_paper_html(const InvoicePrint& doc, const ShopHeader& shop, int template_id,
                                  const QString& paper, const QDateTime& printed_at) {
    return render_page(doc, shop, template_id, paper, printed_at, PageUse::Paper);
}

}  // namespace kova
