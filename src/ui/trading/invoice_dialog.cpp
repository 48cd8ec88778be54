/*
 * Builds a modal on-screen preview of one stored sales or purchase document and connects its print
 * and save buttons to the printing functions. The constructor lays out a coloured banner, a scroll
 * area holding the "paper", and a button row. The paper is built once from the InvoicePrint passed
 * in. Each button reloads the document by kind and id through stored_doc, so a print can differ
 * from the paper on screen. While shown, the dialog is an application-wide event filter that turns
 * wheel turns into paper scrolling; hiding or destroying it removes the filter.
 */
#include "ui/trading/invoice_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <stdexcept>

#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/store/logo.h"
#include "core/store/money.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/widget_kit.h"

namespace kova::ui {

namespace {

// Makes a label whose colour is looked up by theme name, with a transparent background. Plain-text
// format makes shop names, partners and notes show any markup characters literally. The object
// name is set only when one is given, for finding the label later.
QLabel* label(QWidget* parent, const QString& text, const QFont& font, const QString& color_name,
              const char* object_name = nullptr) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color_hex(color_name)));
    if (object_name) l->setObjectName(QString::fromLatin1(object_name));
    return l;
}

// A horizontal separator: a borderless frame of fixed height filled with a theme colour.
QFrame* rule(QWidget* parent, int height, const QString& color_name) {
    auto* f = new QFrame(parent);
    f->setFixedHeight(height);
    f->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(color_hex(color_name)));
    return f;
}

// Sales documents get the "success" band colour; every other kind gets "primary".
QString banner_color_name(DocKind kind) { return kind == DocKind::Sales ? QStringLiteral("success") : QStringLiteral("primary"); }

}  // namespace

InvoiceDialog::InvoiceDialog(App& app, DocKind kind, qint64 id, const InvoicePrint& doc)
    : QDialog(&app), app_(app), kind_(kind), id_(id), ma_hd_(doc.ma_hd) {
    // Closing the dialog deletes it, so a pointer returned to callers dangles once the user closes
    // the preview.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Hóa đơn - ") + doc.ma_hd);
    setMinimumSize(550, 500);
    fit_window(this, QSize(780, 720));
    setSizeGripEnabled(true);
    setModal(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(8);

    auto* banner = new QFrame(this);
    banner->setObjectName("invoice_banner");
    banner->setStyleSheet(QStringLiteral("#invoice_banner { background: %1; }").arg(color_hex(banner_color_name(kind))));
    auto* banner_col = new QVBoxLayout(banner);
    banner_col->setContentsMargins(16, 10, 16, 10);
    // Plain white: the dark theme repaints the "white" entry, the band's text must stay white.
    auto* heading = new QLabel(QStringLiteral("HÓA ĐƠN ") + kind_label(kind), banner);
    heading->setObjectName("banner_title");
    heading->setFont(FONT_TITLE());
    heading->setTextFormat(Qt::PlainText);
    heading->setStyleSheet("color: #ffffff; background: transparent;");
    banner_col->addWidget(heading, 0, Qt::AlignHCenter);
    // The subtitle joins the document number with the date document_date gives for it (today's
    // date is passed in), shown as day/month/year.
    auto* sub = new QLabel(QStringLiteral("Số: %1  |  Ngày: %2").arg(doc.ma_hd, document_date(doc, today()).toString("dd/MM/yyyy")), banner);
    sub->setObjectName("banner_sub");
    sub->setFont(FONT_LABEL());
    sub->setTextFormat(Qt::PlainText);
    sub->setStyleSheet("color: #e2e8f0; background: transparent;");
    banner_col->addWidget(sub, 0, Qt::AlignHCenter);
    column->addWidget(banner);

    scroll_ = new QScrollArea(this);
    // A resizable widget makes the paper follow the viewport's width. With the horizontal bar off,
    // long names wrap instead of the paper scrolling sideways.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidget(build_paper(doc));
    column->addWidget(scroll_, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(12, 0, 12, 0);
    QLabel* template_caption = label(this, QStringLiteral("🎨 Mẫu in:"), FONT_LABEL(), "text");
    buttons->addWidget(template_caption);
    template_box_ = new QComboBox(this);
    template_box_->setEditable(false);
    template_box_->addItems(template_names());
    template_box_->setCurrentIndex(0);
    template_box_->setFont(FONT_LABEL());
    link_caption(template_caption, template_box_);
    // About 16 average characters plus 30 pixels, so template names fit. For example, a 7 px
    // average width gives 7*16+30 = 142 px.
    template_box_->setMinimumWidth(QFontMetrics(FONT_LABEL()).averageCharWidth() * 16 + 30);
    buttons->addWidget(template_box_);
    // Each paper button captures its paper name by value. The template is read from the drop-down
    // at click time, not when the button is made.
    const auto paper_btn = [&](const QString& text, const QString& paper, const char* color_name, int width) {
        buttons->addWidget(make_btn(this, text, [this, paper] { print_on(paper); }, QString::fromLatin1(color_name), width));
    };
    paper_btn(QStringLiteral("🖨️ A4"), QStringLiteral("A4"), "primary", 6);
    paper_btn(QStringLiteral("A5"), QStringLiteral("A5"), "info", 5);
    paper_btn(QStringLiteral("A6"), QStringLiteral("A6"), "teal", 5);
    paper_btn(QStringLiteral("A7"), QStringLiteral("A7"), "gold", 5);
    // K80 ignores the drop-down and always prints with K80_TEMPLATE on K80 paper.
    buttons->addWidget(make_btn(this, QStringLiteral("🧾 K80"), [this] { print_k80(); }, QStringLiteral("pink"), 6));
    buttons->addWidget(make_btn(this, QStringLiteral("💾 Lưu"), [this] { save_html(); }, QStringLiteral("warning"), 7));
    buttons->addStretch(1);
    buttons->addWidget(make_btn(this, QStringLiteral("❌ Đóng"), [this] { close(); }, QStringLiteral("danger"), 7));
    column->addLayout(buttons);
}

// Unbinding here covers a dialog destroyed while still shown, so qApp keeps no filter on a deleted
// object. When already unbound it is a no-op.
InvoiceDialog::~InvoiceDialog() { bind_wheel(false); }

// The outer widget is made without a parent; setWidget in the constructor hands it to the scroll
// area. The stretch under the paper keeps it at the top when it is shorter than the viewport.
QWidget* InvoiceDialog::build_paper(const InvoicePrint& doc) {
    auto* outer = new QWidget();
    auto* outer_col = new QVBoxLayout(outer);
    outer_col->setContentsMargins(15, 10, 15, 10);
    auto* paper = new QFrame(outer);
    paper->setObjectName("invoice_paper");
    paper->setStyleSheet(QStringLiteral("#invoice_paper { background: %1; border: 1px solid %2; }")
                             .arg(color_hex("white"), color_hex("border")));
    outer_col->addWidget(paper);
    outer_col->addStretch(1);
    auto* col = new QVBoxLayout(paper);
    col->setContentsMargins(20, 15, 20, 15);
    col->setSpacing(8);

    // Shop header: logo beside the name and contact line, centred.
    const ShopHeader shop = load_shop_header();
    auto* header = new QHBoxLayout();
    header->addStretch(1);
    // The logo is added only when get_logo_tk_image yields an image. Otherwise the header is just
    // the centred text between its two stretches.
    if (const auto logo = get_logo_tk_image(QSize(80, 80))) {
        auto* l = new QLabel(paper);
        l->setObjectName("shop_logo");
        l->setPixmap(QPixmap::fromImage(*logo));
        header->addWidget(l);
    }
    auto* shop_text = new QVBoxLayout();
    shop_text->addWidget(label(paper, shop.ten_cua_hang, FONT_SUBTITLE(), "text", "shop_name"), 0, Qt::AlignHCenter);
    QString info = QStringLiteral("Địa chỉ: %1  |  Điện thoại: %2").arg(shop.dia_chi, shop.dien_thoai);
    // The email part is appended only when it is non-blank after trimming.
    if (!shop.email.trimmed().isEmpty()) info += QStringLiteral("  |  Email: ") + shop.email;
    shop_text->addWidget(label(paper, info, FONT_SMALL(), "text_muted", "shop_info"), 0, Qt::AlignHCenter);
    header->addLayout(shop_text);
    header->addStretch(1);
    col->addLayout(header);
    col->addWidget(rule(paper, 1, "border"));

    auto* partner = new QHBoxLayout();
    partner->addWidget(label(paper, partner_label(doc.kind) + QLatin1Char(':'), FONT_LABEL(), "primary", "partner_label"));
    partner->addWidget(label(paper, doc.partner, FONT_LABEL(), "text", "partner_name"));
    partner->addStretch(1);
    col->addLayout(partner);

    // Lines: every row shown, the paper scrolls rather than the table.
    const QStringList headings{"#", "Mã SP", "Tên SP", "SL", "Đơn giá", "VAT%", "Tiền VAT", "T.Tiền (chưa VAT)"};
    const int chars[] = {3, 10, 20, 5, 11, 5, 12, 14};
    const int ch = QFontMetrics(FONT_TABLE()).averageCharWidth();
    QFont head_font = FONT_TABLE();
    head_font.setBold(true);
    const QFontMetrics head_metrics(head_font);
    // Worked example with an 8 px average character width: "Tên SP" gives 20*8*3/4 = 120 px, above
    // its heading's width plus 18. "#" gives 3*8*3/4 = 18 px and its heading plus 18 is still
    // small, so the 40 px floor wins.
    std::vector<int> widths;
    // Kept small (the view spreads extra width in these proportions) so the table fits the
    // paper; never narrower than the heading, so no heading is cut, nor than the header's
    // smallest section, which would push the row past the view's edge.
    for (int i = 0; i < headings.size(); ++i)
        widths.push_back(std::max({chars[i] * ch * 3 / 4, head_metrics.horizontalAdvance(headings[i]) + 18, 40}));
    Table tree = make_tree(paper, headings, widths, Qt::AlignCenter, QStringLiteral("Chi tiết hóa đơn"));
    tree.view->setObjectName("invoice_lines");
    // The name column is left-aligned and the money columns (unit price, VAT amount, line total)
    // right-aligned; the others stay centred as make_tree set them.
    tree.model->set_column_alignment(2, Qt::AlignLeft | Qt::AlignVCenter);
    for (int c : {4, 6, 7}) tree.model->set_column_alignment(c, Qt::AlignRight | Qt::AlignVCenter);
    tree.view->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: %1; color: #ffffff; }").arg(color_hex("primary")));
    tree.view->horizontalHeader()->setFont(FONT_TABLE());
    // No vertical bar is needed: fit_rows makes the table as tall as all its rows, and the scroll
    // area scrolls instead.
    tree.view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The builder reserves room for every line; the rows reach the model only at commit.
    auto rows = tree.model->builder(qsizetype(doc.lines.size()));
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        const PrintLine& l = doc.lines[i];
        // The first row takes row_odd, as on the printed page.
        rows.add({QString::number(i + 1), l.ma_sp, l.ten_sp, QString::number(l.so_luong), format_money(l.don_gia),
                  vat_percent_text(l.vat_pct), format_money(l.tien_thue), format_money(l.thanh_tien)},
                 {i % 2 == 0 ? TAG_ODD : TAG_EVEN});
    }
    rows.commit();
    // A long name wraps onto more lines of its row instead of ending in "…"; the table is as tall
    // as its rows, and grows again when a narrower window wraps more.
    TableView* view = tree.view;
    view->setWordWrap(true);
    view->setTextElideMode(Qt::ElideNone);
    view->verticalHeader()->setMinimumSectionSize(34);
    // Row heights follow the wrapped text first, then the table height is summed. Example: a 30 px
    // header, three 34 px rows and a 15 px bar give 30+102+15+4 = 151 px.
    const auto fit_rows = [view] {
        view->resizeRowsToContents();
        // Room for the horizontal scroll bar a narrow window brings, so it never hides the last row.
        view->setFixedHeight(view->horizontalHeader()->sizeHint().height() + view->verticalHeader()->length() +
                             view->horizontalScrollBar()->sizeHint().height() + 4);
    };
    // A column width change re-wraps names, so the rows and the table height are fitted again on
    // every section resize.
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, view, fit_rows);
    // Run once now that the rows are committed, so the first layout already has the right height.
    fit_rows();
    col->addWidget(tree.container);

    col->addWidget(rule(paper, 2, "primary"));
    auto* totals = new QVBoxLayout();
    const auto total_line = [&](const QString& caption, const QString& amount, const QString& amount_color,
                                const char* name) {
        auto* row = new QHBoxLayout();
        row->addWidget(label(paper, caption, FONT_LABEL(), "text"));
        row->addWidget(label(paper, amount, FONT_LABEL(), amount_color, name));
        row->addStretch(1);
        totals->addLayout(row);
    };
    const InvoiceTotals& t = doc.totals;
    total_line(QStringLiteral("Tổng tiền hàng:"), format_money(t.goods), "text", "total_goods");
    // The discount and VAT lines appear only when shows_discount or shows_vat allow. The discount
    // is shown negated so it reads as a deduction.
    if (shows_discount(t)) total_line(QStringLiteral("Giảm giá:"), format_money(-t.discount), "success", "total_discount");
    if (shows_vat(t)) total_line(QStringLiteral("Tổng tiền thuế:"), format_money(t.vat), "warning", "total_vat");
    auto* grand = new QHBoxLayout();
    grand->addWidget(label(paper, QStringLiteral("TỔNG CỘNG:"), FONT_SUBTITLE(), "text"));
    grand->addWidget(label(paper, format_money(t.grand), FONT_BIG(), "danger", "total_grand"));
    // The count is the number of lines, not the sum of their quantities.
    grand->addWidget(label(paper, QStringLiteral("(%1 mặt hàng)").arg(doc.lines.size()), FONT_SMALL(), "text_muted",
                           "item_count"));
    grand->addStretch(1);
    totals->addLayout(grand);
    col->addLayout(totals);

    // The note appears only when non-blank after trimming. It wraps within 680 px on the even-row
    // background.
    if (!doc.ghichu.trimmed().isEmpty()) {
        QLabel* note = label(paper, QStringLiteral("📝 Ghi chú: ") + doc.ghichu, FONT_LABEL(), "text", "note");
        note->setWordWrap(true);
        note->setMaximumWidth(680);
        note->setContentsMargins(8, 6, 8, 6);
        note->setStyleSheet(QStringLiteral("color: %1; background: %2;").arg(color_hex("text"), color_hex("row_even")));
        col->addWidget(note);
    }

    col->addSpacing(8);
    col->addWidget(label(paper, QStringLiteral("🙏 ") + shop.footer, FONT_LABEL(), "text_muted", "footer"), 0, Qt::AlignHCenter);
    // The time is taken when the paper is built, not when a print is made.
    col->addWidget(label(paper, QStringLiteral("In lúc: ") + now().toString("HH:mm:ss dd/MM/yyyy"), FONT_SMALL(),
                         "text_muted", "printed_at"),
                   0, Qt::AlignHCenter);
    return outer;
}

// The id is found from the shown name through template_id_of, so it follows the name rather than
// the drop-down's position.
int InvoiceDialog::template_id() const { return template_id_of(template_box_->currentText()); }

// Every print and save reloads the document by kind and id. A missing document throws a UserError
// naming its number, so nothing is printed or saved from the old rows.
InvoicePrint InvoiceDialog::stored_doc() const {
    auto doc = load_invoice_print_by_id(kind_, id_);
    if (!doc)
        throw UserError(QStringLiteral("Lỗi"),
                        QStringLiteral("Hóa đơn %1 không còn trong dữ liệu (có thể đã bị xóa).\nHãy đóng cửa sổ này và tải lại danh sách.")
                            .arg(ma_hd_));
    return *doc;
}

// The callback passed to print_invoice opens the produced file in a browser. If no program opens
// it, a runtime_error is raised inside guarded. The status line is set only when print_invoice
// returns normally.
void InvoiceDialog::print_with(int template_id, const QString& paper) {
    guarded([&] {
        const InvoicePrint doc = stored_doc();
        const PrintResult r = print_invoice(doc, template_id, paper, [](const QString& path) {
            if (!dialogs().open_in_browser(path))
                throw std::runtime_error(("Không có chương trình nào mở được " + path).toStdString());
        });
        app_.set_status(r.status, color_hex("info"));
    });
}

void InvoiceDialog::print_on(const QString& paper) { print_with(template_id(), paper); }

void InvoiceDialog::print_k80() { print_with(K80_TEMPLATE, QStringLiteral("K80")); }

// Saves the reloaded document as HTML with the template chosen in the drop-down, then reports
// where it went in the status line.
void InvoiceDialog::save_html() {
    guarded([&] {
        const InvoiceFileSaved saved = save_invoice_html(stored_doc(), template_id());
        app_.set_status(saved.status, color_hex("success"));
    });
}

void InvoiceDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Bound after the base show, so the filter is active only while the dialog is visible.
    bind_wheel(true);
}

void InvoiceDialog::hideEvent(QHideEvent* event) {
    // Unbound before the base hide, so no wheel event reaches a hidden preview.
    bind_wheel(false);
    QDialog::hideEvent(event);
}

void InvoiceDialog::bind_wheel(bool on) {
    // Repeated calls with the same state change nothing. Each real change clears the leftover
    // angle, so a partial turn from an earlier showing does not carry over.
    if (on == wheel_bound_) return;
    wheel_bound_ = on;
    wheel_rest_ = 0;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

// While the preview is open the wheel scrolls it wherever the pointer is, one unit per notch.
bool InvoiceDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only wheel events sent to widgets are taken. Returning true consumes them, so no list or
    // field under the pointer scrolls while the preview is shown.
    if (event->type() == QEvent::Wheel && watched->isWidgetType()) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        wheel_rest_ += wheel->angleDelta().y();
        // 120 angle units make one wheel notch. Touchpad steps of 40, 40 and 50 leave 0, 0 and
        // then 1 notch with 10 left over. Integer division truncates toward zero, so -130 gives -1
        // notch and keeps -10.
        const int notches = wheel_rest_ / 120;
        wheel_rest_ -= notches * 120;
        QScrollBar* bar = scroll_->verticalScrollBar();
        // A positive delta (wheel away from the user) lowers the value, moving the paper up by one
        // single step per notch.
        bar->setValue(bar->value() - notches * bar->singleStep());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void InvoiceMixin::register_operations(App&) {}

// The document is loaded once to check that it exists and to build the paper. The dialog reloads
// it itself for each print or save. nullptr comes back when the load fails or throws.
InvoiceDialog* InvoiceMixin::_show_invoice_dialog(App& app, DocKind kind, qint64 invoice_id) {
    InvoiceDialog* dialog = nullptr;
    guarded([&] {
        const auto doc = load_invoice_print_by_id(kind, invoice_id);
        if (!doc)
            throw UserError(QStringLiteral("Lỗi"),
                            QStringLiteral("Không tìm thấy hóa đơn này (có thể đã bị xóa).\nHãy tải lại danh sách."));
        dialog = new InvoiceDialog(app, kind, invoice_id, *doc);
        dialog->show();
        dialog->activateWindow();
    });
    return dialog;
}

}  // namespace kova::ui
