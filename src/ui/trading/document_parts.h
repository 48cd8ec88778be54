#pragma once
#include <QColor>
#include <QFrame>
#include <QStringList>
#include <array>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

#include "core/masterdata/products.h"
#include "core/trading/cart.h"
#include "ui/shell/widget_kit.h"
#include "ui/trading/trading_parts.h"

class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace kova::ui {

// The sales and purchase dialogs are twins: the same card grid, cart panel, line dialog and quick
// adds. The sales dialog draws them in its own green palette, the purchase dialog in the theme.

// "#rrggbb" colours of a document dialog's add bar, card grid and cart panel.
struct DocumentColors {
    QString bg;          // card grid
    QString card;        // cards, add bar
    QString border;
    QString primary;     // strips, grid caption, stock text when there is plenty
    QString text;        // card code, goods total
    QString text_light;  // card name
    QString danger;      // card price, "HẾT", grand total
    QString warning;     // low stock, VAT total
    QString cart_bg;     // cart panel
};
// The theme's colours in those roles (the purchase dialog).
DocumentColors theme_document_colors();

// ---------------------------------------------------------------- card grid

// One product of the card grid showing `price`: code, name, price and stock, one centred line each,
// the stock coloured by its level; a click anywhere on it runs on_click. It paints its lines itself:
// sixty cards of four labels each were most of the sales dialog's opening.
class ProductCard : public QWidget {
    Q_OBJECT
public:
    ProductCard(QWidget* parent, const CartProduct& product, double price, const DocumentColors& colors,
                std::function<void()> on_click);
    // The lines as shown, top to bottom (a long name cut as on the card).
    QStringList lines() const;
    QColor stock_color() const { return lines_[3].color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Line {
        QString text;
        const QFont* font;
        QColor color;
    };
    std::function<void()> on_click_;
    QColor background_, border_;
    std::array<Line, 4> lines_;
};

struct CardGrid {
    QGroupBox* box = nullptr;  // object name "{prefix}_cards"
    std::vector<ProductCard*> cards;
};
// " 📦 Sản phẩm nhanh (click để thêm) ": the first 60 products by name, four to a row in a scrolled
// area, each card showing the product's `price` (gia_ban or gia_nhap); a click runs
// on_click(ma_sp, that price).
CardGrid make_card_grid(QWidget* parent, const QString& prefix, const DocumentColors& colors,
                        double CartProduct::*price, const std::function<void(const QString&, double)>& on_click);

// ---------------------------------------------------------------- cart panel

struct CartActions {
    std::function<void()> del, clear, save, pay;
};
struct CartPanel {
    QFrame* frame = nullptr;         // object name "{prefix}_cart_panel"
    QVBoxLayout* column = nullptr;   // rows a dialog adds go below the buttons
    Table tree;                       // object name "{prefix}_cart", accessible name the caption
    QLabel* goods = nullptr;
    QLabel* vat = nullptr;
    QLabel* total = nullptr;
};
// A strip with `caption`, the cart table (columns STT … "T.Tiền (chưa VAT)" at `widths`), the
// three total lines and the buttons "🗑️ Xóa Hàng", "🧹 Xóa Giỏ", "💾 Lưu", "💵 Thanh Toán".
// `remove_keys` pressed in the table run actions.del.
CartPanel make_cart_panel(QWidget* parent, const QString& prefix, const DocumentColors& colors, const QString& caption,
                          const std::vector<int>& widths, std::vector<int> remove_keys, const CartActions& actions);
// Redraws the table and the totals from the cart.
void show_cart(const CartPanel& panel, const Cart& cart);
// Removes the line of the first selected row; false when nothing is selected.
bool erase_selected_line(const CartPanel& panel, Cart& cart);

// ---------------------------------------------------------------- dialog frame

// The coloured strip on top of a document dialog with its title in white.
QFrame* make_header_strip(QWidget* parent, const QString& object_name, const QString& text, const QFont& font,
                          const QString& background);
// The framed bar above the cards and the cart; `row` receives its layout.
QFrame* make_add_bar(QWidget* parent, const QString& object_name, const DocumentColors& colors, QHBoxLayout** row);
// The body below the header: the add bar across both columns, then cards (left) and cart (right)
// sharing the width and the remaining height. Its parts are built with `widget` as their parent and
// then placed: moving a built part under another parent would resolve the style of every widget in
// it again (a third of the sales dialog's opening once).
struct DocumentBody {
    QWidget* widget = nullptr;
    QGridLayout* grid = nullptr;
    void place(QWidget* add_bar, QWidget* cards, QWidget* cart) const;
};
DocumentBody make_document_body(QWidget* parent);

// ---------------------------------------------------------------- small dialogs over a document dialog

// The line dialog of a product card: "Thêm vào giỏ" (sales) or "Thêm vào giỏ nhập" (purchases),
// 350×220, with the product's stock line, a quantity and the proposed price. "✅ Thêm" or Return
// hands the checked values to `add` and closes; a refusal (shown) keeps it open. Escape closes.
KeyDialog* open_line_dialog(QWidget* parent, InvoiceKind kind, const QString& object_name, const CartProduct& product,
                            qint64 in_cart, double price, std::function<void(const LineValues&)> add);

// "➕ Thêm Sản phẩm mới", 540×400: code, name, category (choosing one sets its VAT), unit, prices,
// minimum stock, VAT. "✅ Lưu & Thêm vào giỏ" or Return adds the product, closes, then hands it
// to `added`; a refusal keeps the dialog open.
KeyDialog* open_quick_product_dialog(QWidget* parent, const QString& object_name,
                                     std::function<void(const QuickProduct&)> added);

// A quick add of a customer or supplier: a heading and the fields name, "SĐT:", "Địa chỉ:".
struct QuickPartnerForm {
    QString object_name, title, heading;
    QString name_caption;  // "Tên KH:" / "Tên NCC:"
    QSize size;
    int width_chars = 22;
};
// "✅ Lưu" or Return runs insert(name trimmed, phone, address). A refusal of an empty name keeps the
// dialog open; any other failure is shown. Then the dialog closes and done(stored, name) runs.
KeyDialog* open_quick_partner_dialog(
    QWidget* parent, const QuickPartnerForm& form,
    std::function<void(const QString& name, const QString& sdt, const QString& dia_chi)> insert,
    std::function<void(bool stored, const QString& name)> done);

}  // namespace kova::ui
