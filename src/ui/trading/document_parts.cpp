/*
 * Builds the widgets shared by the sales and purchase document dialogs: a grid of self-painted
 * product cards, a cart panel with its table, totals and buttons, a body grid that places them,
 * and three small dialogs for adding a line, a product or a partner. A card click hands its code
 * and price to the caller's callback. The caller changes its own Cart, for example with
 * erase_selected_line, and must then call show_cart to redraw the table and totals, since the
 * panel keeps no copy of the cart. The small dialogs share one frame and one button row, so Return
 * always runs the same action as the green button. Parts of the body are built with body.widget as
 * parent and then put in place by DocumentBody::place.
 */
#include "ui/trading/document_parts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/masterdata/categories.h"
#include "core/masterdata/form_values.h"
#include "core/masterdata/stock_level.h"
#include "core/store/money.h"
#include "core/trading/payment.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/dialogs.h"

namespace kova::ui {

namespace {

// The upper limit passed to first_products_by_name, so the grid shows at most this many cards.
constexpr int CARD_COUNT = 60;
// Card i goes to row i / 4 and column i % 4; card 9, for example, lands in row 2, column 1.
constexpr int CARDS_PER_ROW = 4;
const QString WHITE = QStringLiteral("#ffffff");

// Only zero reads "HẾT"; any other value, negative included, is shown as "Còn n".
QString stock_text(qint64 ton_kho) {
    return ton_kho == 0 ? QStringLiteral("HẾT") : QStringLiteral("Còn %1").arg(ton_kho);
}

// Returns a reference into c, so the result is valid only while c lives; the Normal level falls
// through to the primary colour.
const QString& stock_level_color(qint64 ton_kho, const DocumentColors& c) {
    switch (stock_level(ton_kho)) {
    case StockLevel::Out: return c.danger;
    case StockLevel::Low: return c.warning;
    case StockLevel::Normal: break;
    }
    return c.primary;
}

// A card's fonts, made once for every card of every opening.
struct CardFonts {
    // Cards keep raw pointers to these fonts in their lines, so the fonts must outlive every card;
    // the function-local static below provides that.
    QFont code = make_font(8, true), name = make_font(8), price = make_font(9, true), stock = make_font(7);
};
const CardFonts& card_fonts() {
    static const CardFonts fonts;
    return fonts;
}

// Shared by sizeHint and paintEvent; the two must use the same values or the painted lines would
// not fit the hinted height.
constexpr int CARD_MARGIN_X = 6, CARD_MARGIN_Y = 4, CARD_LINE_SPACING = 1;

// Runs a handler of the table's keys: the dialogs differ in which keys remove a line.
class CartKeys : public QObject {
public:
    // Parented to the watched view, so the filter is deleted along with the table.
    CartKeys(QObject* parent, std::vector<int> keys, std::function<void()> remove)
        : QObject(parent), keys_(std::move(keys)), remove_(std::move(remove)) {}

protected:
    // A key press whose key is in keys_ runs the remove action and returns true, so the view never
    // handles that key itself. Every other event goes on to the base filter.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            std::find(keys_.begin(), keys_.end(), static_cast<QKeyEvent*>(event)->key()) != keys_.end()) {
            guarded(remove_);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::vector<int> keys_;
    std::function<void()> remove_;
};

// A small dialog over a document dialog with its column layout.
KeyDialog* small_dialog(QWidget* parent, const QString& title, const QString& object_name, QSize size,
                        QVBoxLayout** col) {
    // The caller fills the column returned through col; the dialog cannot be resized.
    auto* dlg = new KeyDialog(parent, title, object_name);
    dlg->setFixedSize(size);
    *col = new QVBoxLayout(dlg);
    (*col)->setContentsMargins(16, 12, 16, 12);
    return dlg;
}

QLabel* dialog_heading(QWidget* parent, const QString& text) {
    auto* l = make_label(parent, text, FONT_SUBTITLE(), color_hex("primary"));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A right-aligned caption and its field at (row, pair) of a form grid.
StyledEntry* form_entry(QWidget* dlg, QGridLayout* grid, const QString& cap, int row, int pair, int width,
                        const QString& initial = {}) {
    // The caption is placed at column pair of the given row by add_form_pair; initial defaults to
    // an empty text.
    StyledEntry* e = make_form_entry(dlg, cap, width);
    e->setText(initial);
    add_form_pair(grid, row, pair, make_form_label(dlg, cap), e);
    return e;
}

// The centred "do it" and "❌ Hủy" buttons closing a small dialog; Return does what the first does.
void add_dialog_buttons(KeyDialog* dlg, QVBoxLayout* col, const QString& text, const std::function<void()>& action,
                        int width, const QFont& font, int cancel_width) {
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    // The action is copied both into the button and into on_return, so the button and Return run
    // the same callable.
    buttons->addWidget(make_btn(dlg, text, action, "success", width, font));
    buttons->addWidget(make_btn(dlg, QStringLiteral("❌ Hủy"), [dlg] { dlg->close(); }, "danger", cancel_width));
    buttons->addStretch(1);
    col->addLayout(buttons);
    // The trailing stretch keeps the fields and buttons at the top when the fixed dialog height is
    // larger than they need.
    col->addStretch(1);
    dlg->on_return = action;
}

// Focus is given only after the dialog is shown and activated, so the keyboard goes to the chosen
// field.
void show_small_dialog(QWidget* dlg, QWidget* focus) {
    dlg->show();
    dlg->activateWindow();
    focus->setFocus(Qt::OtherFocusReason);
}

}  // namespace

DocumentColors theme_document_colors() {
    // The values are brace-initialised by position in the field order of DocumentColors (bg, card,
    // border, primary, text, text_light, danger, warning, cart_bg); reordering those fields would
    // silently swap the colours.
    return {color_hex("bg_main"), color_hex("bg_card"), color_hex("border"),  color_hex("primary"), color_hex("text"),
            color_hex("text_light"), color_hex("danger"), color_hex("warning"), color_hex("row_even")};
}

// ---------------------------------------------------------------- card grid

ProductCard::ProductCard(QWidget* parent, const CartProduct& p, double price, const DocumentColors& c,
                         std::function<void()> on_click)
    : QWidget(parent), on_click_(std::move(on_click)), background_(c.card), border_(c.border) {
    setObjectName("sp_card");
    // paintEvent fills the whole rectangle, so Qt may skip clearing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    // An ignored horizontal policy lets the four grid columns share the width whatever the text
    // width; a fixed vertical policy keeps the height from sizeHint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    const CardFonts& f = card_fonts();
    // Index 3 must stay the stock line, because stock_color reads lines_[3]; the name is cut to 20
    // characters before the card elides it further.
    lines_ = {{{p.ma_sp, &f.code, QColor(c.text)},
               {cut_chars(p.ten_sp, 20), &f.name, QColor(c.text_light)},
               {format_money(price), &f.price, QColor(c.danger)},
               {stock_text(p.ton_kho), &f.stock, QColor(stock_level_color(p.ton_kho, c))}}};
    setAccessibleName(p.ma_sp);
    setAccessibleDescription(lines().join(QStringLiteral(", ")));
}

QStringList ProductCard::lines() const {
    QStringList texts;
    for (const Line& l : lines_) texts << l.text;
    return texts;
}

QSize ProductCard::sizeHint() const {
    // The height is the top and bottom margins, plus a 1-pixel gap between each pair of lines,
    // plus every line's spacing. With line spacings 14, 14, 16 and 12 that is 8 + 3 + 56 = 75.
    int height = 2 * CARD_MARGIN_Y + CARD_LINE_SPACING * (int(lines_.size()) - 1);
    int width = 0;
    for (const Line& l : lines_) {
        const QFontMetrics fm(*l.font);
        height += fm.lineSpacing();
        width = std::max(width, fm.horizontalAdvance(l.text));
    }
    // The width is the widest line plus both side margins; the layout may still shrink the card,
    // and paintEvent then elides the text.
    return {width + 2 * CARD_MARGIN_X, height};
}

void ProductCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    painter.setPen(border_);
    // The -1 adjustment keeps the right and bottom edges of the border inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    int y = CARD_MARGIN_Y;
    const int width = this->width() - 2 * CARD_MARGIN_X;
    for (const Line& l : lines_) {
        const QFontMetrics fm(*l.font);
        painter.setFont(*l.font);
        painter.setPen(l.color);
        // Each line is elided on the right to the inner width, centred in a row one line spacing
        // tall, and y then moves down by that spacing plus the gap.
        painter.drawText(QRect(CARD_MARGIN_X, y, width, fm.lineSpacing()), Qt::AlignCenter,
                         fm.elidedText(l.text, Qt::ElideRight, width));
        y += fm.lineSpacing() + CARD_LINE_SPACING;
    }
}

void ProductCard::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // A click counts only when the left button is released inside the card, so pressing and
    // dragging out cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && on_click_) {
        // A local copy keeps the callable alive even if running it destroys this card.
        const auto click = on_click_;
        guarded(click);
    }
}

// price is a pointer to a CartProduct member and selects which price field each card shows and
// passes on.
CardGrid make_card_grid(QWidget* parent, const QString& prefix, const DocumentColors& c, double CartProduct::*price,
                        const std::function<void(const QString&, double)>& on_click) {
    CardGrid grid;
    const QString name = prefix + QStringLiteral("_cards");
    auto* box = new QGroupBox(QStringLiteral(" 📦 Sản phẩm nhanh (click để thêm) "), parent);
    grid.box = box;
    box->setObjectName(name);
    box->setFont(FONT_SUBTITLE());
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    // The style is keyed to the box's object name, so it does not cascade into the cards or into
    // other group boxes.
    box->setStyleSheet(QStringLiteral("QGroupBox#%1 { background: %2; border: 1px solid %3; margin-top: 14px; }"
                                      "QGroupBox#%1::title { color: %4; subcontrol-origin: margin; left: 8px; }")
                           .arg(name, c.bg, c.border, c.primary));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(4, 8, 4, 4);

    // The scroll area takes the wheel while the pointer is over it.
    auto* scroll = new QScrollArea(box);
    scroll->setObjectName(name + QStringLiteral("_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The inner widget follows the scroll area's width; with the horizontal bar off, the cards
    // shrink instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(scroll);
    inner->setObjectName(name + QStringLiteral("_inner"));
    inner->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; }").arg(inner->objectName(), c.bg));
    auto* cards = new QGridLayout(inner);
    cards->setContentsMargins(2, 2, 2, 2);
    cards->setSpacing(4);
    // Equal stretch gives the four columns equal shares of the width.
    for (int col_no = 0; col_no < CARDS_PER_ROW; ++col_no) cards->setColumnStretch(col_no, 1);

    const std::vector<CartProduct> products = first_products_by_name(CARD_COUNT);
    for (int i = 0; i < int(products.size()); ++i) {
        // The code and the price are captured by value for each card, so each click reports its
        // own product even after products is gone.
        const QString ma = products[std::size_t(i)].ma_sp;
        const double gia = products[std::size_t(i)].*price;
        auto* card =
            new ProductCard(inner, products[std::size_t(i)], gia, c, [on_click, ma, gia] { on_click(ma, gia); });
        cards->addWidget(card, i / CARDS_PER_ROW, i % CARDS_PER_ROW);
        grid.cards.push_back(card);
    }
    // The row after the last filled one takes all spare height, which keeps the cards packed at
    // the top. For 9 products, (9 + 3) / 4 = 3, so rows 0 to 2 hold cards and row 3 stretches;
    // with no products, row 0 stretches.
    cards->setRowStretch(int(products.size() + CARDS_PER_ROW - 1) / CARDS_PER_ROW, 1);
    scroll->setWidget(inner);
    col->addWidget(scroll);
    return grid;
}

// ---------------------------------------------------------------- cart panel

CartPanel make_cart_panel(QWidget* parent, const QString& prefix, const DocumentColors& c, const QString& caption,
                          const std::vector<int>& widths, std::vector<int> remove_keys, const CartActions& actions) {
    CartPanel p;
    p.frame = new QFrame(parent);
    const QString name = prefix + QStringLiteral("_cart_panel");
    p.frame->setObjectName(name);
    p.frame->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    // The frame style is keyed to its object name so the border does not cascade into the table
    // and labels inside it.
    p.frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; }").arg(name, c.cart_bg, c.border));
    p.column = new QVBoxLayout(p.frame);
    p.column->setContentsMargins(1, 1, 1, 8);
    p.column->setSpacing(4);

    p.column->addWidget(make_header_strip(p.frame, prefix + QStringLiteral("_cart_strip"), caption, FONT_SUBTITLE(), c.primary));

    // Eight columns, with one width per column taken from widths; the caption is passed as the
    // table's name.
    p.tree = make_tree(p.frame, {"STT", "Mã SP", "Tên SP", "SL", "Đơn giá", "VAT%", "Tiền VAT", "T.Tiền (chưa VAT)"},
                       widths, Qt::AlignCenter, caption);
    p.tree.view->setObjectName(prefix + QStringLiteral("_cart"));
    // Narrow columns keep their proportions instead of pushing the table into a horizontal scroll.
    p.tree.view->horizontalHeader()->setMinimumSectionSize(20);
    p.tree.view->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { padding: 8px 2px; }"));
    // The key filter is owned by the view, and remove_keys is moved into it; the same actions.del
    // also backs the "Xóa Hàng" button.
    p.tree.view->installEventFilter(new CartKeys(p.tree.view, std::move(remove_keys), actions.del));
    p.column->addWidget(p.tree.container, 1);

    // Captures p by reference; it is only called while p is still local to this function.
    const auto total_line = [&](const QString& text, const QFont& font, const QString& color) {
        QLabel* l = make_label(p.frame, text, font, color);
        l->setContentsMargins(10, 0, 10, 0);
        p.column->addWidget(l);
        return l;
    };
    // Each line reads zero until the first show_cart replaces its text.
    p.goods = total_line(QStringLiteral("Tổng tiền hàng: 0 VNĐ"), make_font(10, true), c.text);
    p.vat = total_line(QStringLiteral("Tổng tiền thuế: 0 VNĐ"), make_font(10), c.warning);
    p.total = total_line(QStringLiteral("Tổng cộng (có VAT): 0 VNĐ"), make_font(13, true), c.danger);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(8, 2, 8, 2);
    buttons->addWidget(make_btn(p.frame, QStringLiteral("🗑️ Xóa Hàng"), actions.del, "danger", 10, make_font(9)));
    buttons->addWidget(make_btn(p.frame, QStringLiteral("🧹 Xóa Giỏ"), actions.clear, "warning", 10));
    buttons->addWidget(make_btn(p.frame, QStringLiteral("💾 Lưu"), actions.save, "info", 8));
    buttons->addStretch(1);
    buttons->addWidget(make_btn(p.frame, QStringLiteral("💵 Thanh Toán"), actions.pay, "success", 13, make_font(9, true)));
    p.column->addLayout(buttons);
    return p;
}

void show_cart(const CartPanel& panel, const Cart& cart) {
    // The builder is sized to the cart, takes one row per line with a 1-based STT and alternating
    // stripe tags, and replaces the table contents in one commit.
    auto rows = panel.tree.model->builder(qsizetype(cart.size()));
    for (std::size_t i = 0; i < cart.size(); ++i) {
        const CartLine& l = cart[i];
        rows.add({QString::number(i + 1), l.ma_sp, l.ten_sp, QString::number(l.so_luong), format_money(l.don_gia),
                  vat_percent_text(l.vat_pct), format_money(l.tien_thue), format_money(l.thanh_tien)},
                 {stripe_tag(int(i))});
    }
    rows.commit();
    // The totals are computed again from the whole cart on every redraw, never adjusted step by
    // step.
    const CartTotalTexts texts = cart_total_texts(cart_totals(cart));
    panel.goods->setText(texts.goods);
    panel.vat->setText(texts.vat);
    panel.total->setText(texts.total);
}

bool erase_selected_line(const CartPanel& panel, Cart& cart) {
    const auto row = panel.tree.view->selected_row();
    // A missing selection, or a row outside the cart, returns false and leaves the cart unchanged;
    // after a true result the caller must redraw with show_cart.
    if (!row || *row < 0 || *row >= int(cart.size())) return false;
    cart.erase(cart.begin() + *row);
    return true;
}

// ---------------------------------------------------------------- dialog frame

QFrame* make_header_strip(QWidget* parent, const QString& object_name, const QString& text, const QFont& font,
                          const QString& background) {
    auto* strip = new QFrame(parent);
    strip->setObjectName(object_name);
    // The strip's style is keyed to its object name so it does not recolour the white label
    // inside.
    strip->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: none; }").arg(object_name, background));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 6, 12, 6);
    // The trailing stretch keeps the title at the left.
    row->addWidget(make_label(strip, text, font, WHITE));
    row->addStretch(1);
    return strip;
}

// The bar's layout is returned through row for the caller to fill.
QFrame* make_add_bar(QWidget* parent, const QString& object_name, const DocumentColors& c, QHBoxLayout** row) {
    auto* bar = new QFrame(parent);
    bar->setObjectName(object_name);
    bar->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; }").arg(object_name, c.card, c.border));
    *row = new QHBoxLayout(bar);
    (*row)->setContentsMargins(10, 8, 10, 8);
    (*row)->setSpacing(6);
    return bar;
}

DocumentBody make_document_body(QWidget* parent) {
    DocumentBody body;
    body.widget = new QWidget(parent);
    body.grid = new QGridLayout(body.widget);
    body.grid->setContentsMargins(10, 8, 10, 10);
    body.grid->setHorizontalSpacing(10);
    body.grid->setVerticalSpacing(8);
    // Two columns of equal stretch split the width between cards and cart; row 1, which holds
    // them, takes all spare height.
    body.grid->setColumnStretch(0, 1);
    body.grid->setColumnStretch(1, 1);
    body.grid->setRowStretch(1, 1);
    return body;
}

void DocumentBody::place(QWidget* add_bar, QWidget* cards, QWidget* cart) const {
    // The add bar sits in row 0 and spans both columns.
    grid->addWidget(add_bar, 0, 0, 1, 2);
    grid->addWidget(cards, 1, 0);
    grid->addWidget(cart, 1, 1);
}

// ---------------------------------------------------------------- line dialog

KeyDialog* open_line_dialog(QWidget* parent, InvoiceKind kind, const QString& object_name, const CartProduct& product,
                            qint64 in_cart, double price, std::function<void(const LineValues&)> add) {
    const QString title = kind == InvoiceKind::Sales ? QStringLiteral("Thêm vào giỏ") : QStringLiteral("Thêm vào giỏ nhập");
    QVBoxLayout* col = nullptr;
    KeyDialog* dlg = small_dialog(parent, title, object_name, QSize(350, 220), &col);
    col->addWidget(make_label(dlg, QStringLiteral("📦 ") + cut_chars(product.ten_sp, 30), FONT_SUBTITLE(), color_hex("text")));
    // The stock line's text and colour key come from the kind, the product and the quantity
    // already in the cart.
    const StockHint hint = line_dialog_stock_hint(kind, product, in_cart);
    QLabel* stock = make_label(dlg, hint.text, FONT_SMALL(), color_hex(hint.color_key));
    stock->setObjectName("line_stock");
    col->addWidget(stock);

    auto* grid = new QGridLayout();
    // The quantity runs from 1 to 9999 and starts at 1.
    QtySpinBox* qty = make_qty_spinbox(dlg, 1, 9999, 1, 4, make_font(14));
    qty->field()->setAccessibleName(QStringLiteral("SL"));
    add_form_pair(grid, 0, 0, make_form_label(dlg, QStringLiteral("SL:")), qty);
    StyledEntry* gia = make_amount_entry(dlg, 10, make_font(14));
    gia->setAccessibleName(QStringLiteral("Giá"));
    gia->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The proposed price is shown as a whole number and right-aligned.
    gia->setText(whole_number_text(price));
    add_form_pair(grid, 1, 0, make_form_label(dlg, QStringLiteral("Giá:")), gia);
    grid->setColumnStretch(2, 1);
    col->addLayout(grid);
    col->addSpacing(8);

    add_dialog_buttons(dlg, col, QStringLiteral("✅ Thêm"),
                       [dlg, qty, gia, add] {
                           // If parse_line_values or add throws, close is never reached, so the
                           // dialog stays open for a correction.
                           add(parse_line_values(qty->text(), gia->text()));
                           dlg->close();
                       },
                       10, FONT_BUTTON(), 8);
    show_small_dialog(dlg, qty->field());
    // The preset quantity is selected so that typing a digit replaces it.
    qty->field()->selectAll();
    return dlg;
}

// ---------------------------------------------------------------- quick-add product

KeyDialog* open_quick_product_dialog(QWidget* parent, const QString& object_name,
                                     std::function<void(const QuickProduct&)> added) {
    QVBoxLayout* col = nullptr;
    KeyDialog* dlg = small_dialog(parent, QStringLiteral("➕ Thêm Sản phẩm mới"), object_name, QSize(540, 400), &col);
    col->addWidget(dialog_heading(dlg, QStringLiteral("➕ THÊM SẢN PHẨM MỚI")));

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    StyledEntry* ma = form_entry(dlg, grid, QStringLiteral("Mã SP:"), 0, 0, 22);
    StyledEntry* ten = form_entry(dlg, grid, QStringLiteral("Tên SP:"), 0, 1, 22);
    // Pairs of a category name and its VAT; the combo items follow the same order, so a combo
    // index is also an index into this vector.
    const auto categories = category_choices();
    QStringList names;
    for (const auto& [name, vat] : categories) names << name;
    QComboBox* danh_muc = make_readonly_combo(dlg, QStringLiteral("Danh mục:"), names, 20);
    add_form_pair(grid, 1, 0, make_form_label(dlg, QStringLiteral("Danh mục:")), danh_muc);
    StyledEntry* dvt = form_entry(dlg, grid, QStringLiteral("ĐVT:"), 1, 1, 22, QStringLiteral("Cái"));
    StyledEntry* gia_nhap = form_entry(dlg, grid, QStringLiteral("Giá nhập:"), 2, 0, 22);
    StyledEntry* gia_ban = form_entry(dlg, grid, QStringLiteral("Giá bán:"), 2, 1, 22);
    StyledEntry* toi_thieu = form_entry(dlg, grid, QStringLiteral("Tồn tối thiểu:"), 3, 0, 22, QStringLiteral("5"));
    // The VAT choices are fixed and independent of the categories.
    QComboBox* vat = make_readonly_combo(dlg, QStringLiteral("VAT%:"), {"0", "5", "8", "10"}, 6);
    add_form_pair(grid, 3, 1, make_form_label(dlg, QStringLiteral("VAT%:")), vat);
    col->addLayout(grid);
    col->addSpacing(16);
    // _on_dm_changed: only a category the user picks sets the VAT; opening the dialog leaves it at 0.
    QObject::connect(danh_muc, &QComboBox::currentIndexChanged, vat, [vat, categories](int i) {
        // The bounds check ignores index -1, which the combo reports when it has no current item.
        if (i >= 0 && i < int(categories.size())) set_combo_text(vat, vat_choice(categories[std::size_t(i)].second));
    });

    add_dialog_buttons(dlg, col, QStringLiteral("✅ Lưu & Thêm vào giỏ"),
                       [dlg, ma, ten, danh_muc, dvt, gia_nhap, gia_ban, toi_thieu, vat, added] {
                           // If product_quick_add throws, the dialog stays open. On success it
                           // closes before added runs, so whatever added opens appears with this
                           // dialog already gone.
                           const QuickProduct p =
                               product_quick_add({ma->text(), ten->text(), danh_muc->currentText(), dvt->text(),
                                                  gia_nhap->text(), gia_ban->text(), toi_thieu->text(), vat->currentText()});
                           dlg->close();
                           added(p);
                       },
                       20, make_font(11, true), 10);
    show_small_dialog(dlg, ten);
    return dlg;
}

// ---------------------------------------------------------------- quick-add partner

KeyDialog* open_quick_partner_dialog(
    QWidget* parent, const QuickPartnerForm& form,
    std::function<void(const QString& name, const QString& sdt, const QString& dia_chi)> insert,
    std::function<void(bool stored, const QString& name)> done) {
    QVBoxLayout* col = nullptr;
    KeyDialog* dlg = small_dialog(parent, form.title, form.object_name, form.size, &col);
    col->addWidget(dialog_heading(dlg, form.heading));
    auto* grid = new QGridLayout();
    grid->setVerticalSpacing(10);
    // All three fields share one width and sit in column pair 0; the stretch on columns 0 and 2
    // centres them.
    StyledEntry* ten = form_entry(dlg, grid, form.name_caption, 0, 0, form.width_chars);
    StyledEntry* sdt = form_entry(dlg, grid, QStringLiteral("SĐT:"), 1, 0, form.width_chars);
    StyledEntry* dia_chi = form_entry(dlg, grid, QStringLiteral("Địa chỉ:"), 2, 0, form.width_chars);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    col->addLayout(grid);
    col->addSpacing(16);

    add_dialog_buttons(dlg, col, QStringLiteral("✅ Lưu"),
                       [dlg, ten, sdt, dia_chi, insert, done] {
                           // An empty name keeps the dialog open; a store failure is shown and ends it.
                           const QString name = ten->text().trimmed();
                           bool stored = false;
                           try {
                               insert(name, sdt->text().trimmed(), dia_chi->text().trimmed());
                               stored = true;
                           } catch (const UserError& e) {
                               // For an empty name the rethrow leaves the action before close and
                               // done, so the dialog stays open; for any other name the refusal is
                               // shown here.
                               if (name.isEmpty()) throw;
                               show_user_error(e);
                           } catch (const std::exception& e) {
                               // Any other exception is shown, and the dialog still closes with
                               // done(false, name).
                               show_failure(e);
                           }
                           dlg->close();
                           done(stored, name);
                       },
                       10, FONT_BUTTON(), 8);
    show_small_dialog(dlg, ten);
    return dlg;
}

}  // namespace kova::ui
