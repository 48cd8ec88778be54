#pragma once
#include <QImage>
#include <QPageLayout>
#include <QString>
#include <memory>

class QPagedPaintDevice;
class QTextDocument;

namespace kova {

// A printable page (the HTML of a document) laid out for a paper by Qt's rich text, ready to be
// painted on a printer, a PDF writer or an image. Works on any thread.
class PaperPage {
public:
    // paper: one of paper_sizes() (core/trading/invoice_html.h) or "K58", the 58 mm roll; anything
    // else is A4.
    // min_width_px: the width the content needs (page_table_width_px); a narrower paper gets the
    // page laid out that wide and scaled down to fit, as the browser zooms it.
    PaperPage(const QString& html, const QString& paper, double min_width_px = 0);
    // A receipt roll whose printer prints printable_mm across (a raw thermal printer): one page
    // as long as the receipt, no margins.
    PaperPage(const QString& html, double printable_mm);
    ~PaperPage();
    PaperPage(const PaperPage&) = delete;
    PaperPage& operator=(const PaperPage&) = delete;

    // What the device is to be set to: the paper's size and margins. A roll (K80) has no page
    // end: its one page is as long as the receipt.
    const QPageLayout& layout() const { return layout_; }
    int page_count() const;
    // Paints every page on a device set to layout(); one page after another.
    void paint(QPagedPaintDevice& device) const;
    // The printable area as one picture width_px wide, every page one below the other on white.
    QImage image(int width_px) const;

private:
    void lay_out(const QString& html, double width_mm, double height_mm, double margin_mm, double roll_min_mm,
                 double min_width_px);

    std::unique_ptr<QTextDocument> doc_;
    QPageLayout layout_;
};

}  // namespace kova
