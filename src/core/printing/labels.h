#pragma once
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

class QPagedPaintDevice;

// Price and barcode labels: the shop's name, the product's name, its price and its barcode, on
// the label rolls shops use, one to three labels across.

namespace kova {

struct LabelStock {
    double width_mm = 40, height_mm = 30;  // one label
    int across = 1;                        // labels side by side on the roll
    double gap_mm = 2;                     // between labels across
};
// "35×22 mm", "40×30 mm", "50×30 mm": the label sizes offered.
const QStringList& label_sizes();
// The stock of a size name and a count across (1 to 3); an unknown name is 40×30, the count kept within 1 to 3.
LabelStock label_stock(const QString& size, int across);

struct LabelItem {
    QString ma_sp, ten_sp;
    double gia = 0;
    int copies = 1;  // labels of this product
};

// Where each label goes: its page (one row of the roll is one page) and its place on the page in mm.
struct LabelPlace {
    int page = 0;
    QRectF rect_mm;
    size_t item = 0;  // index into the items
};
// Every label of every item in order, left to right and row by row; items with no copies are left out.
std::vector<LabelPlace> label_layout(const std::vector<LabelItem>& items, const LabelStock& stock);
// A page of the roll: one row of labels and the gaps between them, no margins.
QPageLayout label_page_layout(const LabelStock& stock);

// Paints the labels on a device set to label_page_layout(); returns the pages painted.
int paint_labels(QPagedPaintDevice& device, const std::vector<LabelItem>& items, const LabelStock& stock,
                 const QString& shop_name);
// One label as a picture at that resolution (white background).
QImage label_image(const LabelItem& item, const LabelStock& stock, const QString& shop_name, int dpi);

}  // namespace kova
