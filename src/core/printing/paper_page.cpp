#include "core/printing/paper_page.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "core/trading/invoice_html.h"

namespace kova {

namespace {

// The rich text lays pages out in CSS pixels, 96 to the inch, as the browser does.
constexpr double PX_PER_MM = 96.0 / 25.4;
constexpr double SHEET_DESIGN_PX = 640;

bool is_roll(const QString& paper) { return effective_paper(0, paper) == QLatin1String("K80"); }

}  // namespace

PaperPage::PaperPage(const QString& html, const QString& paper, double min_width_px)
    : doc_(std::make_unique<QTextDocument>()) {
    if (paper == QLatin1String("K58")) {
        lay_out(html, 58, 0, 2, 40, min_width_px);
        return;
    }
    const PaperGeometry g = paper_geometry(paper);
    // The roll's page rule has no margin, its body keeps 2 mm off the edges.
    const bool roll = is_roll(paper);
    lay_out(html, g.width_mm, g.height_mm, roll ? 2.0 : g.margin_mm, roll ? 40.0 : 0.0, min_width_px);
}

PaperPage::PaperPage(const QString& html, double printable_mm) : doc_(std::make_unique<QTextDocument>()) {
    lay_out(html, printable_mm, 0, 0, 0.0, 0.0);
}

void PaperPage::lay_out(const QString& html, double width_mm, double height_mm, double margin, double roll_min_mm,
                        double min_width_px) {
    const double printable_px = (width_mm - 2 * margin) * PX_PER_MM;
    // Qt's rich text sizes table columns by their content (the page's column percentages do not
    // apply), so a table gets a quarter more than the browser's estimate, and never less than the
    // width the sheet templates are designed at.
    const double wanted_px = min_width_px > 0 ? std::max(min_width_px * 1.25, SHEET_DESIGN_PX) : 0;
    const double width_px = std::max(printable_px, wanted_px);
    const double zoom = printable_px / width_px;  // paper per layout pixel
    doc_->setDocumentMargin(0);
    doc_->setHtml(html);
    doc_->setTextWidth(width_px);
    // A roll has no page end: its one page is as long as the content (drivers get at least roll_min_mm).
    if (height_mm <= 0 || roll_min_mm > 0) {
        const double content_px = std::ceil(doc_->size().height()) + 1;
        height_mm = std::max(content_px * zoom / PX_PER_MM + 2 * margin, roll_min_mm);
    }
    doc_->setPageSize(QSizeF(width_px, (height_mm - 2 * margin) * PX_PER_MM / zoom));
    layout_ = QPageLayout(QPageSize(QSizeF(width_mm, height_mm), QPageSize::Millimeter, QString(),
                                    QPageSize::ExactMatch),
                          QPageLayout::Portrait, QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
}

PaperPage::~PaperPage() = default;

int PaperPage::page_count() const { return doc_->pageCount(); }

void PaperPage::paint(QPagedPaintDevice& device) const { doc_->print(&device); }

QImage PaperPage::image(int width_px) const {
    const QSizeF page = doc_->pageSize();
    const double scale = double(width_px) / page.width();
    const int pages = page_count();
    QImage img(width_px, int(std::ceil(page.height() * pages * scale)), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    doc_->drawContents(&p, QRectF(QPointF(0, 0), QSizeF(page.width(), page.height() * pages)));
    return img;
}

}  // namespace kova
