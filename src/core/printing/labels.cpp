/*
 * Lays out and paints price labels. label_stock turns a size name into dimensions, and
 * label_layout expands each item into one place per copy, putting each row of `across` labels on
 * its own page. paint_labels and label_image set up a painter scaled to tenths of a millimetre and
 * call draw_label for each label. draw_label stacks the shop name, product name, price and
 * barcode, so one drawing routine serves both paged devices and images at any dpi.
 */
#include "core/printing/labels.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/printing/barcode.h"
#include "core/store/money.h"

namespace kova {

namespace {

// Labels are drawn in tenths of a millimetre.
constexpr double UNITS_PER_MM = 10;

// The pixel size is truncated and never goes below 1.
QFont label_font(double pixel_units, bool bold) {
    QFont f(QStringLiteral("Noto Sans"));
    f.setPixelSize(std::max(1, int(pixel_units)));
    f.setBold(bold);
    return f;
}

// Draws one label with its top left corner at the origin, in tenths of a millimetre.
void draw_label(QPainter& p, const LabelItem& item, const LabelStock& stock, const QString& shop) {
    // For 40×30 the label is 400×300 units with a pad of 12, so the inner box is 376 wide and
    // 285.6 tall, starting 7.2 down. A row is then 31.4 units; shop, name, price and gap take 4.6
    // rows, leaving about 141 units for the barcode.
    const double w = stock.width_mm * UNITS_PER_MM, h = stock.height_mm * UNITS_PER_MM;
    const double pad = 1.2 * UNITS_PER_MM;
    const QRectF inner(pad, pad * 0.6, w - 2 * pad, h - 1.2 * pad);
    p.save();
    p.fillRect(QRectF(0, 0, w, h), Qt::white);
    p.setPen(Qt::black);
    // Shop, name (two lines at most), price; the barcode takes the rest.
    const double line = inner.height() * 0.11;
    double y = inner.top();
    // Pixel sizes a little under the rows they go in: a line of text is about 1.35 times its size.
    p.setFont(label_font(line * 0.7, false));
    p.drawText(QRectF(inner.left(), y, inner.width(), line), Qt::AlignHCenter | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(shop, Qt::ElideRight, inner.width()));
    y += line;
    const QFont name_font = label_font(line * 0.72, true);
    p.setFont(name_font);
    const QRectF name_rect(inner.left(), y, inner.width(), line * 2);
    p.drawText(name_rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, item.ten_sp);
    y += line * 2;
    p.setFont(label_font(line * 1.1, true));
    p.drawText(QRectF(inner.left(), y, inner.width(), line * 1.5), Qt::AlignHCenter | Qt::AlignVCenter,
               format_money(item.gia));
    y += line * 1.6;
    // When no barcode can carry the code (empty, or a character outside printable ASCII), the code
    // is printed as plain text in the barcode's place.
    if (const auto code = product_barcode(item.ma_sp))
        draw_barcode(p, QRectF(inner.left(), y, inner.width(), inner.bottom() - y), *code);
    else
        p.drawText(QRectF(inner.left(), y, inner.width(), inner.bottom() - y), Qt::AlignCenter, item.ma_sp);
    p.restore();
}

}  // namespace

const QStringList& label_sizes() {
    static const QStringList sizes = {QStringLiteral("35×22 mm"), QStringLiteral("40×30 mm"), QStringLiteral("50×30 mm")};
    return sizes;
}

// Only the first and third names are matched; "40×30 mm" and any unknown name keep the struct's
// 40×30 defaults. A match must be exact, including the × sign.
LabelStock label_stock(const QString& size, int across) {
    LabelStock s;
    if (size == label_sizes()[0]) s.width_mm = 35, s.height_mm = 22;
    if (size == label_sizes()[2]) s.width_mm = 50, s.height_mm = 30;
    s.across = std::clamp(across, 1, 3);
    return s;
}

// With 3 across, 35 mm labels and 2 mm gaps, the fifth label (n = 4) goes on page 1, column 1, at
// x = 37 mm. Top is always 0 because each row is its own page. An item with copies ≤ 0 adds no
// place but still takes its index i.
std::vector<LabelPlace> label_layout(const std::vector<LabelItem>& items, const LabelStock& stock) {
    std::vector<LabelPlace> out;
    int n = 0;
    for (size_t i = 0; i < items.size(); ++i)
        for (int c = 0; c < items[i].copies; ++c, ++n) {
            const int column = n % stock.across;
            out.push_back({n / stock.across,
                           QRectF(column * (stock.width_mm + stock.gap_mm), 0, stock.width_mm, stock.height_mm), i});
        }
    return out;
}

QPageLayout label_page_layout(const LabelStock& stock) {
    // Three 35 mm labels with two 2 mm gaps make a page 109 mm wide and exactly one label tall.
    const double width = stock.across * stock.width_mm + (stock.across - 1) * stock.gap_mm;
    return QPageLayout(QPageSize(QSizeF(width, stock.height_mm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
}

int paint_labels(QPagedPaintDevice& device, const std::vector<LabelItem>& items, const LabelStock& stock,
                 const QString& shop_name) {
    const std::vector<LabelPlace> places = label_layout(items, stock);
    if (places.empty()) return 0;
    QPainter p;
    if (!p.begin(&device)) return 0;
    // Device pixels per tenth of a millimetre.
    const double scale = device.logicalDpiX() / 25.4 / UNITS_PER_MM;
    int page = 0;
    for (const LabelPlace& place : places) {
        // Page numbers in places only grow, so calling newPage whenever the page changes is
        // enough.
        if (place.page != page) {
            device.newPage();
            page = place.page;
        }
        p.save();
        p.scale(scale, scale);
        p.translate(place.rect_mm.left() * UNITS_PER_MM, place.rect_mm.top() * UNITS_PER_MM);
        draw_label(p, items[place.item], stock, shop_name);
        p.restore();
    }
    p.end();
    // The last page index plus one.
    return page + 1;
}

QImage label_image(const LabelItem& item, const LabelStock& stock, const QString& shop_name, int dpi) {
    const double px_per_unit = dpi / 25.4 / UNITS_PER_MM;
    // A 40×30 label at 203 dpi gives 400 × 0.799 ≈ 319.7, rounded up to 320 pixels wide and 240
    // tall.
    QImage img(int(std::ceil(stock.width_mm * UNITS_PER_MM * px_per_unit)),
               int(std::ceil(stock.height_mm * UNITS_PER_MM * px_per_unit)), QImage::Format_RGB32);
    img.fill(Qt::white);
    // Stores the resolution, 203 / 0.0254 ≈ 7992 dots per metre, in the image.
    img.setDotsPerMeterX(int(dpi / 0.0254));
    img.setDotsPerMeterY(int(dpi / 0.0254));
    QPainter p(&img);
    p.scale(px_per_unit, px_per_unit);
    draw_label(p, item, stock, shop_name);
    return img;
}

}  // namespace kova
