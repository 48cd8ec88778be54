#include "ui/trading/sales_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/masterdata/categories.h"
#include "core/masterdata/customer_types.h"
#include "core/masterdata/customers.h"
#include "core/masterdata/form_values.h"
#include "core/masterdata/lookup.h"
#include "core/masterdata/products.h"
#include "core/store/money.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/app.h"
#include "ui/shell/autocomplete.h"
#include "ui/shell/dialogs.h"
#include "ui/trading/payment_dialog.h"

namespace kova::ui {

const std::map<QString, QString>& SALES_PALETTE() {
    static const std::map<QString, QString> palette = {
        {"bg", "#f0fdf4"},     {"card", "#ffffff"},   {"primary", "#10b981"},
        {"text", "#064e3b"},   {"text_light", "#64748b"}, {"border", "#a7f3d0"},
        {"danger", "#ef4444"}, {"warning", "#f59e0b"}, {"cart_bg", "#fafafa"},
    };
    return palette;
}

QString sales_color(const char* key) { return SALES_PALETTE().at(QString::fromLatin1(key)); }

namespace {

const QString KHACH_LE = QStringLiteral("0: Khách lẻ");
constexpr int CARD_COUNT = 60;
constexpr int CARDS_PER_ROW = 4;

QString stock_text(qint64 ton_kho) {
    return ton_kho == 0 ? QStringLiteral("HẾT") : QStringLiteral("Còn %1").arg(ton_kho);
}

const char* stock_color_key(qint64 ton_kho) {
    if (ton_kho == 0) return "danger";
    return ton_kho <= 5 ? "warning" : "primary";
}

// A caption of the search bar or the customer row.
QLabel* caption(QWidget* parent, const QString& text, const QFont& font = FONT_LABEL(), const QString& color = {}) {
    return make_label(parent, text, font, color.isEmpty() ? sales_color("text") : color);
}

// A grid of right-aligned captions and fields: (row, pair) as on the register pages.
StyledEntry* form_entry(QWidget* dlg, QGridLayout* grid, const QString& cap, int row, int pair, int width,
                        const QString& initial = {}) {
    StyledEntry* e = make_form_entry(dlg, cap, width);
    e->setText(initial);
    add_form_pair(grid, row, pair, make_form_label(dlg, cap), e);
    return e;
}

QLabel* dialog_heading(QWidget* parent, const QString& text) {
    auto* l = make_label(parent, text, FONT_SUBTITLE(), color_hex("primary"));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

}  // namespace

// ---------------------------------------------------------------- product card

ProductCard::ProductCard(QWidget* parent, const CartProduct& p, std::function<void()> on_click)
    : QFrame(parent), on_click_(std::move(on_click)) {
    setObjectName("sp_card");
    setAccessibleName(p.ma_sp);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QFrame#sp_card { background: %1; border: 1px solid %2; }")
                      .arg(sales_color("card"), sales_color("border")));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(6, 4, 6, 4);
    col->setSpacing(1);
    const auto line = [&](const QString& text, const QFont& font, const char* color_key) {
        QLabel* l = make_label(this, text, font, sales_color(color_key));
        l->setAlignment(Qt::AlignCenter);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        col->addWidget(l);
        return l;
    };
    line(p.ma_sp, make_font(8, true), "text");
    line(cut_chars(p.ten_sp, 20), make_font(8), "text_light");
    line(format_money(p.gia_ban), make_font(9, true), "danger");
    stock_ = line(stock_text(p.ton_kho), make_font(7), stock_color_key(p.ton_kho));
    stock_->setObjectName("card_stock");
}

void ProductCard::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && on_click_) {
        const auto click = on_click_;
        run_trading(click);
    }
}

// ---------------------------------------------------------------- the dialog

SalesDialog::SalesDialog(App& app, QWidget* parent)
    : KeyDialog(parent, QStringLiteral("🛒 BÁN HÀNG"), QStringLiteral("ban_popup")), app_(app) {
    escape_closes = false;  // a stray Escape must not throw the cart away
    resize(1400, 900);
    setStyleSheet(QStringLiteral("QDialog#ban_popup { background: %1; }").arg(sales_color("bg")));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QFrame(this);
    header->setObjectName("ban_header");
    header->setStyleSheet(QStringLiteral("QFrame#ban_header { background: %1; }").arg(sales_color("primary")));
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(16, 8, 16, 8);
    header_row->addWidget(make_label(header, QStringLiteral("🛒 BÁN HÀNG"), make_font(14, true), QStringLiteral("#ffffff")));
    header_row->addStretch(1);
    outer->addWidget(header);

    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(10, 8, 10, 10);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->addWidget(build_search_bar(body), 0, 0, 1, 2);
    grid->addWidget(build_card_grid(body), 1, 0);
    grid->addWidget(build_cart_panel(body), 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    outer->addWidget(body, 1);

    _load_kh_combo();
    barcode_->setFocus(Qt::OtherFocusReason);
}

QWidget* SalesDialog::build_search_bar(QWidget* parent) {
    auto* bar = new QFrame(parent);
    bar->setObjectName("ban_search_bar");
    bar->setStyleSheet(QStringLiteral("QFrame#ban_search_bar { background: %1; border: 1px solid %2; }")
                           .arg(sales_color("card"), sales_color("border")));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(6);

    const QString bc_caption = QStringLiteral("📷 Mã vạch:");
    row->addWidget(caption(bar, bc_caption, make_font(9, true), sales_color("warning")));
    barcode_ = make_entry_styled(bar, 14, make_font(13, true));
    barcode_->setObjectName("ban_barcode");
    barcode_->setAccessibleName(caption_name(bc_caption));
    connect(barcode_, &QLineEdit::returnPressed, this, [this] { run_trading([this] { _bc_scan(); }); });
    row->addWidget(barcode_);
    row->addSpacing(8);

    const QString sp_caption = QStringLiteral("🔍 SP:");
    row->addWidget(caption(bar, sp_caption));
    search_ = new AutocompleteEntry(bar, _ac_query_sanpham, {}, 18, make_font(13), QStringLiteral("Gõ mã/tên SP..."));
    search_->setObjectName("ban_search");
    search_->line_edit()->setAccessibleName(caption_name(sp_caption));
    // Enter adds what the field holds, never the highlighted suggestion.
    search_->set_enter_handler([this] { run_trading([this] { _add_to_cart(); }); });
    row->addWidget(search_, 1);

    row->addWidget(caption(bar, QStringLiteral("SL:")));
    qty_ = make_qty_spinbox(bar, 1, 9999, 1, 4, make_font(13));
    qty_->field()->setAccessibleName(QStringLiteral("SL"));
    row->addWidget(qty_);
    row->addWidget(make_btn(bar, QStringLiteral("➕ THÊM"), [this] { run_trading([this] { _add_to_cart(); }); }, "primary", 10));
    row->addWidget(make_btn(bar, QStringLiteral("➕ SP Mới"), [this] { run_trading([this] { _quick_add_sp(); }); },
                            "success", 10, FONT_TABLE()));
    return bar;
}

QWidget* SalesDialog::build_card_grid(QWidget* parent) {
    auto* box = new QGroupBox(QStringLiteral(" 📦 Sản phẩm nhanh (click để thêm) "), parent);
    box->setObjectName("ban_cards");
    box->setFont(FONT_SUBTITLE());
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    box->setStyleSheet(QStringLiteral("QGroupBox#ban_cards { background: %1; border: 1px solid %2; margin-top: 14px; }"
                                      "QGroupBox#ban_cards::title { color: %3; subcontrol-origin: margin; left: 8px; }")
                           .arg(sales_color("bg"), sales_color("border"), sales_color("primary")));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(4, 8, 4, 4);

    auto* scroll = new QScrollArea(box);
    scroll->setObjectName("ban_cards_scroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(scroll);
    inner->setObjectName("ban_cards_inner");
    inner->setStyleSheet(QStringLiteral("QWidget#ban_cards_inner { background: %1; }").arg(sales_color("bg")));
    auto* cards = new QGridLayout(inner);
    cards->setContentsMargins(2, 2, 2, 2);
    cards->setSpacing(4);
    for (int c = 0; c < CARDS_PER_ROW; ++c) cards->setColumnStretch(c, 1);

    const std::vector<CartProduct> products = first_products_by_name(CARD_COUNT);
    for (int i = 0; i < int(products.size()); ++i) {
        const QString ma = products[i].ma_sp;
        const double gia = products[i].gia_ban;
        auto* card = new ProductCard(inner, products[i], [this, ma, gia] { _quick_add(ma, gia); });
        cards->addWidget(card, i / CARDS_PER_ROW, i % CARDS_PER_ROW);
        cards_.push_back(card);
    }
    cards->setRowStretch(int(products.size() + CARDS_PER_ROW - 1) / CARDS_PER_ROW, 1);
    scroll->setWidget(inner);
    col->addWidget(scroll);
    return box;
}

QWidget* SalesDialog::build_cart_panel(QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName("ban_cart_panel");
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    panel->setStyleSheet(QStringLiteral("QFrame#ban_cart_panel { background: %1; border: 1px solid %2; }")
                             .arg(sales_color("cart_bg"), sales_color("border")));
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(1, 1, 1, 8);
    col->setSpacing(4);

    auto* strip = new QFrame(panel);
    strip->setObjectName("ban_cart_strip");
    strip->setStyleSheet(QStringLiteral("QFrame#ban_cart_strip { background: %1; }").arg(sales_color("primary")));
    auto* strip_row = new QHBoxLayout(strip);
    strip_row->setContentsMargins(10, 5, 10, 5);
    const QString cart_caption = QStringLiteral("🛒 GIỎ HÀNG");
    strip_row->addWidget(make_label(strip, cart_caption, FONT_SUBTITLE(), QStringLiteral("#ffffff")));
    col->addWidget(strip);

    tree_ = make_tree(panel, {"STT", "Mã SP", "Tên SP", "SL", "Đơn giá", "VAT%", "Tiền VAT", "T.Tiền (chưa VAT)"},
                      {25, 58, 100, 32, 68, 40, 72, 110}, Qt::AlignCenter, cart_caption);
    tree_.view->setObjectName("ban_cart");
    // Narrow columns keep their proportions instead of pushing the table into a horizontal scroll.
    tree_.view->horizontalHeader()->setMinimumSectionSize(20);
    tree_.view->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { padding: 8px 2px; }"));
    tree_.view->installEventFilter(this);
    col->addWidget(tree_.container, 1);

    const auto total_line = [&](const QString& text, const QFont& font, const char* key) {
        QLabel* l = make_label(panel, text, font, sales_color(key));
        l->setContentsMargins(10, 0, 10, 0);
        col->addWidget(l);
        return l;
    };
    goods_ = total_line(QStringLiteral("Tổng tiền hàng: 0 VNĐ"), make_font(10, true), "text");
    vat_ = total_line(QStringLiteral("Tổng tiền thuế: 0 VNĐ"), make_font(10), "warning");
    total_ = total_line(QStringLiteral("Tổng cộng (có VAT): 0 VNĐ"), make_font(13, true), "danger");

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(8, 2, 8, 2);
    buttons->addWidget(make_btn(panel, QStringLiteral("🗑️ Xóa Hàng"), [this] { run_trading([this] { _del_cart(); }); },
                                "danger", 10, make_font(9)));
    buttons->addWidget(make_btn(panel, QStringLiteral("🧹 Xóa Giỏ"), [this] { run_trading([this] { _clear_cart(); }); },
                                "warning", 10));
    buttons->addWidget(make_btn(panel, QStringLiteral("💾 Lưu"), [this] { _save(0); }, "info", 8));
    buttons->addStretch(1);
    buttons->addWidget(make_btn(panel, QStringLiteral("💵 Thanh Toán"), [this] { run_trading([this] { _payment(); }); },
                                "success", 13, make_font(9, true)));
    col->addLayout(buttons);

    auto* separator = new QFrame(panel);
    separator->setObjectName("ban_separator");
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("QFrame#ban_separator { background: %1; border: none; }").arg(sales_color("border")));
    col->addWidget(separator);

    auto* kh_row = new QHBoxLayout();
    kh_row->setContentsMargins(8, 2, 8, 0);
    kh_row->setSpacing(6);
    kh_row->addWidget(caption(panel, QStringLiteral("KH:")));
    kh_ = make_readonly_combo(panel, QStringLiteral("KH:"), {KHACH_LE}, 18);
    kh_->setObjectName("ban_kh");
    kh_row->addWidget(kh_);
    kh_row->addWidget(make_btn(panel, QStringLiteral("➕ Thêm KH"), [this] { run_trading([this] { _quick_add_kh(); }); },
                               "info", 10, FONT_TABLE()));
    kh_row->addWidget(caption(panel, QStringLiteral("Giảm%:")));
    discount_ = make_form_entry(panel, QStringLiteral("Giảm%:"), 4);
    discount_->setText(QStringLiteral("0"));
    kh_row->addWidget(discount_);
    kh_row->addWidget(caption(panel, QStringLiteral("Ghi chú:")));
    note_ = make_form_entry(panel, QStringLiteral("Ghi chú:"), 14);
    kh_row->addWidget(note_);
    kh_row->addStretch(1);
    col->addLayout(kh_row);
    return panel;
}

bool SalesDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_.view && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            run_trading([this] { _del_cart(); });
            return true;
        }
    }
    return KeyDialog::eventFilter(watched, event);
}

void SalesDialog::status(const QString& message, const char* color_name) {
    app_.set_status(message, color_hex(QString::fromLatin1(color_name)));
}

// ---------------------------------------------------------------- the cart

void SalesDialog::_refresh_cart() {
    auto rows = tree_.model->builder(qsizetype(cart_.size()));
    for (std::size_t i = 0; i < cart_.size(); ++i) {
        const CartLine& l = cart_[i];
        rows.add({QString::number(i + 1), l.ma_sp, l.ten_sp, QString::number(l.so_luong), format_money(l.don_gia),
                  vat_percent_text(l.vat_pct), format_money(l.tien_thue), format_money(l.thanh_tien)},
                 {stripe_tag(int(i))});
    }
    rows.commit();
    const CartTotalTexts texts = cart_total_texts(cart_totals(cart_));
    goods_->setText(texts.goods);
    vat_->setText(texts.vat);
    total_->setText(texts.total);
}

void SalesDialog::_add_to_cart() {
    const QString code = search_->get();
    if (code.isEmpty()) return;
    const qint64 quantity = parse_quantity(qty_->text());
    const CartProduct product = product_for_code(code);
    const double price =
        unit_price(parse_partner_choice(kh_->currentText()).id, {product.gia_ban, product.gia_si, product.gia_dai_ly});
    add_to_sales_cart(cart_, product, quantity, price);
    _refresh_cart();
    search_->set(QString());
    qty_->set_text(QStringLiteral("1"));
    search_->focus_set();
}

void SalesDialog::_del_cart() {
    const auto row = tree_.view->selected_row();
    if (!row || *row < 0 || *row >= int(cart_.size())) return;
    cart_.erase(cart_.begin() + *row);
    _refresh_cart();
}

void SalesDialog::_clear_cart() {
    cart_.clear();
    _refresh_cart();
}

void SalesDialog::_bc_scan() {
    const QString code = barcode_->text().trimmed();
    if (code.isEmpty()) return;
    run_trading([&] {
        const CartProduct product = product_for_barcode(code);
        search_->set(product.ma_sp);
        _add_to_cart();
    });
    // Ready for the next scan whatever became of this one.
    barcode_->clear();
    barcode_->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- line dialog of a card

KeyDialog* SalesDialog::_quick_add(const QString& ma, double gia) {
    const auto found = find_product_by_code(ma);
    if (!found) return nullptr;
    const CartProduct product = *found;
    const StockHint hint = line_dialog_stock_hint(InvoiceKind::Sales, product, quantity_in_cart(cart_, product.id));

    auto* dlg = new KeyDialog(this, QStringLiteral("Thêm vào giỏ"), QStringLiteral("ban_line_dialog"));
    dlg->setFixedSize(350, 220);
    auto* col = new QVBoxLayout(dlg);
    col->setContentsMargins(16, 12, 16, 12);
    col->addWidget(make_label(dlg, QStringLiteral("📦 ") + cut_chars(product.ten_sp, 30), FONT_SUBTITLE(), color_hex("text")));
    QLabel* stock = make_label(dlg, hint.text, FONT_SMALL(), color_hex(hint.color_key));
    stock->setObjectName("line_stock");
    col->addWidget(stock);

    auto* grid = new QGridLayout();
    QtySpinBox* qty = make_qty_spinbox(dlg, 1, 9999, 1, 4, make_font(14));
    qty->field()->setAccessibleName(QStringLiteral("SL"));
    add_form_pair(grid, 0, 0, make_form_label(dlg, QStringLiteral("SL:")), qty);
    StyledEntry* price = make_entry_styled(dlg, 10, make_font(14));
    price->setAccessibleName(QStringLiteral("Giá"));
    price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    price->setText(whole_number_text(gia));
    add_form_pair(grid, 1, 0, make_form_label(dlg, QStringLiteral("Giá:")), price);
    grid->setColumnStretch(2, 1);
    col->addLayout(grid);
    col->addSpacing(8);

    const auto add = [this, dlg, qty, price, product] {
        const LineValues v = parse_line_values(qty->text(), price->text());
        // Counted again: the cart is the dialog's, and this one may have stayed open a while.
        add_to_sales_cart(cart_, product, v.so_luong, v.don_gia);
        _refresh_cart();
        dlg->close();
    };
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(make_btn(dlg, QStringLiteral("✅ Thêm"), [add] { run_trading(add); }, "success", 10));
    buttons->addWidget(make_btn(dlg, QStringLiteral("❌ Hủy"), [dlg] { dlg->close(); }, "danger", 8));
    buttons->addStretch(1);
    col->addLayout(buttons);
    col->addStretch(1);
    dlg->on_return = add;

    dlg->show();
    dlg->activateWindow();
    qty->field()->setFocus(Qt::OtherFocusReason);
    qty->field()->selectAll();
    return dlg;
}

// ---------------------------------------------------------------- quick-add product

KeyDialog* SalesDialog::_quick_add_sp() {
    auto* dlg = new KeyDialog(this, QStringLiteral("➕ Thêm Sản phẩm mới"), QStringLiteral("ban_quick_sp"));
    dlg->setFixedSize(540, 400);
    auto* col = new QVBoxLayout(dlg);
    col->setContentsMargins(16, 12, 16, 12);
    col->addWidget(dialog_heading(dlg, QStringLiteral("➕ THÊM SẢN PHẨM MỚI")));

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    StyledEntry* ma = form_entry(dlg, grid, QStringLiteral("Mã SP:"), 0, 0, 22);
    StyledEntry* ten = form_entry(dlg, grid, QStringLiteral("Tên SP:"), 0, 1, 22);
    const auto categories = category_choices();
    QStringList names;
    for (const auto& [name, vat] : categories) names << name;
    QComboBox* danh_muc = make_readonly_combo(dlg, QStringLiteral("Danh mục:"), names, 20);
    add_form_pair(grid, 1, 0, make_form_label(dlg, QStringLiteral("Danh mục:")), danh_muc);
    StyledEntry* dvt = form_entry(dlg, grid, QStringLiteral("ĐVT:"), 1, 1, 22, QStringLiteral("Cái"));
    StyledEntry* gia_nhap = form_entry(dlg, grid, QStringLiteral("Giá nhập:"), 2, 0, 22);
    StyledEntry* gia_ban = form_entry(dlg, grid, QStringLiteral("Giá bán:"), 2, 1, 22);
    StyledEntry* toi_thieu = form_entry(dlg, grid, QStringLiteral("Tồn tối thiểu:"), 3, 0, 22, QStringLiteral("5"));
    QComboBox* vat = make_readonly_combo(dlg, QStringLiteral("VAT%:"), {"0", "5", "8", "10"}, 6);
    add_form_pair(grid, 3, 1, make_form_label(dlg, QStringLiteral("VAT%:")), vat);
    col->addLayout(grid);
    col->addSpacing(16);
    // Only a category the user picks sets the VAT; opening the dialog leaves it at 0.
    connect(danh_muc, &QComboBox::currentIndexChanged, vat, [vat, categories](int i) {
        if (i >= 0 && i < int(categories.size())) set_combo_text(vat, vat_choice(categories[std::size_t(i)].second));
    });

    const auto save = [this, dlg, ma, ten, danh_muc, dvt, gia_nhap, gia_ban, toi_thieu, vat] {
        // _save_sp
        const QuickProduct p = product_quick_add({ma->text(), ten->text(), danh_muc->currentText(), dvt->text(),
                                                  gia_nhap->text(), gia_ban->text(), toi_thieu->text(), vat->currentText()});
        dlg->close();
        status(QStringLiteral("✅ Đã thêm SP: %1 - %2").arg(p.ma_sp, p.ten_sp), "success");
        // A new product has no stock yet; the save will say so until goods are received.
        cart_.push_back(make_cart_line(p.id, p.ma_sp, p.ten_sp, 1, p.gia_ban, p.thue_vat));
        _refresh_cart();
    };
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(make_btn(dlg, QStringLiteral("✅ Lưu & Thêm vào giỏ"), [save] { run_trading(save); }, "success", 20,
                                make_font(11, true)));
    buttons->addWidget(make_btn(dlg, QStringLiteral("❌ Hủy"), [dlg] { dlg->close(); }, "danger", 10));
    buttons->addStretch(1);
    col->addLayout(buttons);
    col->addStretch(1);
    dlg->on_return = save;

    dlg->show();
    dlg->activateWindow();
    ten->setFocus(Qt::OtherFocusReason);
    return dlg;
}

// ---------------------------------------------------------------- customers

void SalesDialog::_load_kh_combo() {
    const QSignalBlocker block(kh_);
    kh_->clear();
    kh_->addItems(customer_choices());
    kh_->setCurrentIndex(0);
}

KeyDialog* SalesDialog::_quick_add_kh() {
    auto* dlg = new KeyDialog(this, QStringLiteral("➕ Thêm KH nhanh"), QStringLiteral("ban_quick_kh"));
    dlg->setFixedSize(380, 280);
    auto* col = new QVBoxLayout(dlg);
    col->setContentsMargins(16, 12, 16, 12);
    col->addWidget(dialog_heading(dlg, QStringLiteral("➕ THÊM KHÁCH HÀNG")));
    auto* grid = new QGridLayout();
    grid->setVerticalSpacing(10);
    StyledEntry* ten = form_entry(dlg, grid, QStringLiteral("Tên KH:"), 0, 0, 24);
    StyledEntry* sdt = form_entry(dlg, grid, QStringLiteral("SĐT:"), 1, 0, 24);
    StyledEntry* dia_chi = form_entry(dlg, grid, QStringLiteral("Địa chỉ:"), 2, 0, 24);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    col->addLayout(grid);
    col->addSpacing(16);

    const auto save = [this, dlg, ten, sdt, dia_chi] {
        // _save_kh: an empty name keeps the dialog open; a store failure is shown and ends it.
        const QString name = ten->text().trimmed();
        bool stored = false;
        try {
            customer_quick_add(name, sdt->text(), dia_chi->text());
            stored = true;
        } catch (const UserError& e) {
            if (name.isEmpty()) throw;
            show_refusal(e);
        } catch (const std::exception& e) {
            dialogs().error(QStringLiteral("Lỗi"), QString::fromUtf8(e.what()));
        }
        dlg->close();
        _load_kh_combo();
        if (stored) status(QStringLiteral("✅ Đã thêm KH: %1").arg(name), "success");
    };
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(make_btn(dlg, QStringLiteral("✅ Lưu"), [save] { run_trading(save); }, "success", 10));
    buttons->addWidget(make_btn(dlg, QStringLiteral("❌ Hủy"), [dlg] { dlg->close(); }, "danger", 8));
    buttons->addStretch(1);
    col->addLayout(buttons);
    col->addStretch(1);
    dlg->on_return = save;

    dlg->show();
    dlg->activateWindow();
    ten->setFocus(Qt::OtherFocusReason);
    return dlg;
}

// ---------------------------------------------------------------- save and payment

std::optional<SaveResult> SalesDialog::_save(double paid) {
    std::optional<SaveResult> result;
    run_trading([&] {
        SaleInput in;
        in.cart = cart_;
        in.customer = parse_partner_choice(kh_->currentText());
        in.discount_pct = cart_.empty() ? 0 : parse_discount_pct(discount_->text());
        in.note = note_->text();
        in.paid = paid;
        result = save_sale(in);
    });
    if (!result) return result;
    // Ready for the next sale to the same customer at the same discount.
    cart_.clear();
    _refresh_cart();
    note_->clear();
    status(QStringLiteral("✅ Đã lưu đơn %1").arg(result->ma_hd), "success");
    refresh_after_posting(app_, QStringLiteral("refresh_ban_tab"));
    refresh_after_posting(app_, QStringLiteral("refresh_dashboard"));
    return result;
}

PaymentDialog* SalesDialog::_payment() {
    // An empty cart is refused before the discount is read.
    const double pct = cart_.empty() ? 0 : parse_discount_pct(discount_->text());
    const InvoiceAmounts amounts = payment_amounts(InvoiceKind::Sales, cart_, pct);
    auto* dlg = new PaymentDialog(
        this, InvoiceKind::Sales, amounts, pct, [this](double paid) { return _save(paid); },
        [this](const SaveResult& r) {
            close();
            dialogs().info(QStringLiteral("✅"), r.confirmation);
        });
    dlg->show();
    dlg->activateWindow();
    dlg->amount_field()->setFocus(Qt::OtherFocusReason);
    return dlg;
}

}  // namespace kova::ui
