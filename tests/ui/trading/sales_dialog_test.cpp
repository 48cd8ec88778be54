/*
 * Tests the sales dialog through the shared `SalesDialogTest` fixture, which seeds products and
 * customers, opens the dialog and records every message box in `dialogs_`. Items reach the cart by
 * typed code, barcode scan or a product card's line dialog. Every path checks stock against what
 * is already in the cart, merges repeats into one line and reprices by the customer's tier.
 * `cart_rows()` flattens each line as number|code|name|quantity|unit price|VAT %|VAT amount|total
 * before VAT, so one string comparison checks a whole line. The tests also cover layout, card
 * colours, line removal and the quick-add dialogs for products and customers.
 */
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QGroupBox>
#include <QScrollArea>
#include <QScrollBar>

#include "ui/trading/sales_fixture.h"
#include "ui/trading/sales.h"

namespace kova {
namespace {

using test::SalesDialogTest;

TEST_F(SalesDialogTest, OpensWithoutWaitingLaidOutAsTheShopExpects) {
    add_product("B", "Bút bi", 5000, 10);
    add_product("A", "Áo thun", 120000, 0);
    add_customer("Chị Lan", "Khách lẻ");
    add_customer("Anh Ba", "Khách sỉ");
    ui::SalesDialog& d = open_dialog();

    EXPECT_EQ(d.windowTitle(), "🛒 BÁN HÀNG");
    EXPECT_EQ(d.size(), QSize(1400, 900));
    EXPECT_EQ(d.windowModality(), Qt::WindowModal);
    EXPECT_EQ(d.parentWidget(), &app());
    EXPECT_EQ(d.focusWidget(), d.barcode_field());
    // Exactly one autocomplete field, which the inventory page fills.
    EXPECT_EQ(d.findChildren<ui::AutocompleteEntry*>().size(), 1);
    EXPECT_EQ(d.search_field()->line_edit()->placeholderText(), "Gõ mã/tên SP...");
    for (const char* name : {"📷 Mã vạch", "🔍 SP", "SL", "Giảm%", "Ghi chú"}) EXPECT_NE(entry(name), nullptr) << name;
    EXPECT_EQ(entry("Giảm%")->text(), "0");
    EXPECT_EQ(entry("SL")->text(), "1");
    for (const char* b : {"➕ THÊM", "➕ SP Mới", "🗑️ Xóa Hàng", "🧹 Xóa Giỏ", "💾 Lưu", "💵 Thanh Toán", "➕ Thêm KH"})
        EXPECT_NE(named_in<QPushButton>(&d, b), nullptr) << b;

    QComboBox* kh = named_in<QComboBox>(&d, "KH");
    ASSERT_NE(kh, nullptr);
    // The walk-in entry "0: Khách lẻ" comes first, then customers sorted by name, so "2: Anh Ba"
    // precedes "1: Chị Lan" even though it has the higher id.
    EXPECT_EQ(kh->currentText(), "0: Khách lẻ");
    EXPECT_EQ(kh->count(), 3);
    EXPECT_EQ(kh->itemText(1), "2: Anh Ba");
    EXPECT_EQ(kh->itemText(2), "1: Chị Lan");

    auto* cart = named_in<QAbstractItemView>(&d, "🛒 GIỎ HÀNG");
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(cart->model()->columnCount(), 8);
    EXPECT_EQ(cart->model()->headerData(7, Qt::Horizontal).toString(), "T.Tiền (chưa VAT)");
    EXPECT_EQ(d.goods_label()->text(), "Tổng tiền hàng: 0 VNĐ");
    EXPECT_EQ(d.vat_label()->text(), "Tổng tiền thuế: 0 VNĐ");
    EXPECT_EQ(d.total_label()->text(), "Tổng cộng (có VAT): 0 VNĐ");

    // Cards and cart share the width.
    QWidget* cards = d.findChild<QGroupBox*>("ban_cards");
    QWidget* panel = d.findChild<QWidget*>("ban_cart_panel");
    // A 4-pixel tolerance allows for rounding when the splitter divides the width between cards
    // and cart.
    EXPECT_NEAR(cards->width(), panel->width(), 4);
    EXPECT_EQ(cards->property("title").toString(), " 📦 Sản phẩm nhanh (click để thêm) ");
    EXPECT_TRUE(d.styleSheet().contains(ui::sales_color("bg")));

    // Escape does not throw the sale away; the window's close button does.
    QTest::keyClick(d.barcode_field(), Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.close());
    settle();
    // Once events are processed, the fixture's guarded pointer is null, which shows that closing
    // destroyed the dialog instead of only hiding it.
    EXPECT_TRUE(dlg_.isNull());
}

TEST_F(SalesDialogTest, CardsShowTheFirstSixtyByNameFourToARowWithStockColours) {
    // 64 filler products plus 4 named ones make 68 candidates, more than the 60 cards shown.
    for (int i = 0; i < 64; ++i) add_product(QString("X%1").arg(i, 2, 10, QChar('0')), QString("Zz hàng %1").arg(i, 2, 10, QChar('0')), 1000, 50);
    add_product("H", "Hết hàng", 12500, 0);
    add_product("N", "Nợ kho Một Hai Ba Bốn Năm Sáu", 1000, -2);
    add_product("L", "Lẻ", 1000, 5);
    add_product("D", "Đủ", 1000, 6);
    ui::SalesDialog& d = open_dialog();
    QCoreApplication::processEvents();
    // In name order, H, L and N come first, then X00 through X56 fill the remaining 57 places (3 +
    // 57 = 60). "Đủ" sorts after the "Zz" names and so gets no card.
    ASSERT_EQ(d.cards().size(), 60u);
    // Ordered by name (SQLite's binary order: "Đ" sorts after the ASCII letters).
    EXPECT_EQ(d.cards()[0]->accessibleName(), "H");
    EXPECT_EQ(d.cards()[1]->accessibleName(), "L");
    EXPECT_EQ(d.cards()[2]->accessibleName(), "N");
    EXPECT_EQ(d.cards()[3]->accessibleName(), "X00");
    EXPECT_EQ(d.cards()[59]->accessibleName(), "X56");
    const auto row_of = [&](int i) { return d.cards()[std::size_t(i)]->geometry().top(); };
    const auto col_of = [&](int i) { return d.cards()[std::size_t(i)]->geometry().left(); };
    // Cards 0 and 3 share a top edge, card 4 starts a new row below them and lines up with card 0,
    // which shows four cards per row.
    EXPECT_EQ(row_of(0), row_of(3));
    EXPECT_LT(row_of(3), row_of(4));
    EXPECT_EQ(col_of(0), col_of(4));
    EXPECT_NEAR(d.cards()[0]->width(), d.cards()[3]->width(), 1);

    struct Case {
        int index;
        const char* texts;  // the card's lines
        const char* color;
    };
    // Zero or negative stock is red, 5 is amber and 50 is green. The long name is cut to its first
    // 20 characters, "Nợ kho Một Hai Ba Bố".
    const Case cases[] = {
        {0, "H|Hết hàng|12,500 VNĐ|HẾT", "#ef4444"},
        {1, "L|Lẻ|1,000 VNĐ|Còn 5", "#f59e0b"},
        {2, "N|Nợ kho Một Hai Ba Bố|1,000 VNĐ|Còn -2", "#ef4444"},  // below zero is out, not low
        {3, "X00|Zz hàng 00|1,000 VNĐ|Còn 50", "#10b981"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(d.cards()[std::size_t(c.index)]->lines().join('|'), c.texts);
        EXPECT_EQ(d.cards()[std::size_t(c.index)]->stock_color().name(), c.color) << c.texts;
        // The stock line, the card's last, is drawn in that colour.
        const QImage image = d.cards()[std::size_t(c.index)]->grab().toImage();
        // The stock line is taken as the bottom strip: image height minus a 4-pixel margin minus
        // one line of the 7-point card font.
        const int stock_top = image.height() - 4 - QFontMetrics(ui::make_font(7)).lineSpacing();
        // Small text is antialiased into the white card: its most saturated pixel keeps the hue.
        QColor strongest(Qt::white);
        for (int y = stock_top; y < image.height() - 1; ++y)  // inside the border
            for (int x = 1; x < image.width() - 1; ++x)
                if (const QColor px = image.pixelColor(x, y); px.hsvSaturation() > strongest.hsvSaturation())
                    strongest = px;
        // Hue is compared around the colour circle: hues 355 and 5 give a gap of 350, and min(350,
        // 10) = 10 passes the 12-degree limit.
        const int hue_gap = std::abs(strongest.hsvHue() - QColor(c.color).hsvHue());
        EXPECT_LE(std::min(hue_gap, 360 - hue_gap), 12) << c.texts << " drawn " << strongest.name().toStdString();
    }
}

TEST_F(SalesDialogTest, ReturnInTheSearchFieldAddsTheTypedCodeAndMergesRepeats) {
    add_product("A", "Áo", 50000, 10);
    add_product("AB", "Áo bé", 20000, 10);
    // Only A carries 10% VAT, so the VAT column separates the two products.
    exec("UPDATE san_pham SET thue_vat = 10 WHERE ma_sp = 'A'");
    ui::SalesDialog& d = open_dialog();
    // The list suggests both codes; Return adds what was typed, not the highlighted suggestion.
    d.search_field()->line_edit()->setFocus();
    QTest::keyClicks(d.search_field()->line_edit(), "A");
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.search_field()->popup_visible(); }, 3000));
    d.quantity_box()->set_text("2");
    QTest::keyClick(d.search_field()->line_edit(), Qt::Key_Return);
    EXPECT_TRUE(dialogs_->calls.empty()) << last_box().toStdString();
    // Return adds the typed "A" with the quantity box's 2: 2 × 50,000 = 100,000, with 10% VAT of
    // 10,000. The search field, popup and quantity box are then reset, and focus stays in the
    // field.
    EXPECT_EQ(cart_rows(), QStringList{"1|A|Áo|2|50,000 VNĐ|10%|10,000 VNĐ|100,000 VNĐ"});
    EXPECT_EQ(d.search_field()->get(), "");
    EXPECT_FALSE(d.search_field()->popup_visible());
    EXPECT_EQ(d.quantity_box()->text(), "1");
    EXPECT_EQ(d.focusWidget(), d.search_field()->line_edit());

    d.search_field()->set("AB");
    press("➕ THÊM");
    add_code("A", "1");
    EXPECT_EQ(cart_rows(), (QStringList{"1|A|Áo|3|50,000 VNĐ|10%|15,000 VNĐ|150,000 VNĐ",
                                        "2|AB|Áo bé|1|20,000 VNĐ|0%|0 VNĐ|20,000 VNĐ"}));
    EXPECT_EQ(d.goods_label()->text(), "Tổng tiền hàng: 170,000 VNĐ");
    EXPECT_EQ(d.vat_label()->text(), "Tổng tiền thuế: 15,000 VNĐ");
    EXPECT_EQ(d.total_label()->text(), "Tổng cộng (có VAT): 185,000 VNĐ  |  2 món");

    // An empty field does nothing at all.
    add_code("   ");
    EXPECT_TRUE(dialogs_->calls.empty());
    EXPECT_EQ(d.cart().size(), 2u);
}

TEST_F(SalesDialogTest, EmptyCartSaysHowToFillIt) {
    add_product("A", "Áo", 50000, 10);
    ui::SalesDialog& d = open_dialog();
    QLabel* line = d.cart_view()->empty_label();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisibleTo(d.cart_view()));
    EXPECT_EQ(line->text(),
              "🛒 Giỏ hàng trống. Quét mã vạch, gõ mã/tên SP rồi bấm \"➕ THÊM\", hoặc bấm vào thẻ sản phẩm.");
    add_code("A");
    EXPECT_EQ(d.cart().size(), 1u);
    EXPECT_FALSE(line->isVisibleTo(d.cart_view()));
    press("🧹 Xóa Giỏ");
    EXPECT_TRUE(d.cart().empty());
    EXPECT_TRUE(line->isVisibleTo(d.cart_view()));
}

// Stock of A is 5 and 3 are already in the cart. Each refusal below must show exactly one box and
// leave that line untouched.
TEST_F(SalesDialogTest, AddByCodeRefusalsLeaveTheCartAsItWas) {
    add_product("A", "Áo", 50000, 5);
    add_product("H", "Hết hàng", 1000, 0);
    add_product("N", "Nợ kho", 1000, -2);
    ui::SalesDialog& d = open_dialog();
    add_code("A", "3");
    struct Case {
        const char* code;
        const char* qty;
        const char* box;
    };
    // Lowercase "a" is not found, so code lookup is case-sensitive. Zero, negative and fractional
    // quantities are invalid. 3 more would make 6 > 5, and H and N are refused even with none of
    // them in the cart.
    const Case cases[] = {
        {"Z9", "1", "error|Lỗi|❌ Không tìm thấy 'Z9'!"},
        {"a", "1", "error|Lỗi|❌ Không tìm thấy 'a'!"},
        {"A", "0", "error|Lỗi|⚠️ SL không hợp lệ!"},
        {"A", "-1", "error|Lỗi|⚠️ SL không hợp lệ!"},
        {"A", "1.5", "error|Lỗi|⚠️ SL không hợp lệ!"},
        {"A", "3", "error|⚠️ Vượt tồn kho|'Áo' chỉ còn 5 (đã thêm 3 vào giỏ)!\nKhông thể bán thêm 3."},
        {"H", "1", "error|⚠️ Vượt tồn kho|'Hết hàng' chỉ còn 0 (đã thêm 0 vào giỏ)!\nKhông thể bán thêm 1."},
        {"N", "1", "error|⚠️ Vượt tồn kho|'Nợ kho' chỉ còn -2 (đã thêm 0 vào giỏ)!\nKhông thể bán thêm 1."},
    };
    for (const Case& c : cases) {
        dialogs_->clear_calls();
        add_code(c.code, c.qty);
        EXPECT_EQ(last_box(), c.box) << c.code << " × " << c.qty;
        EXPECT_EQ(dialogs_->calls.size(), 1u);
        EXPECT_EQ(cart_rows(), QStringList{"1|A|Áo|3|50,000 VNĐ|0%|0 VNĐ|150,000 VNĐ"}) << c.code;
    }
    add_code("A", "");  // an empty quantity counts as 1
    EXPECT_EQ(d.cart().at(0).so_luong, 4);
}

// `type` is the customer's type, `gia_si` and `gia_dai_ly` are the two tier prices, and `expected`
// is the unit price the merged line must end with.
struct TierCase {
    const char* name;
    const char* type;
    double gia_si, gia_dai_ly;
    double expected;
};
class PriceTierTest : public SalesDialogTest, public ::testing::WithParamInterface<TierCase> {};

// Two of A as a walk-in sale, then the customer is switched and one more added: the whole line
// takes the customer's price.
TEST_P(PriceTierTest, MergingRepricesTheWholeLineAtTheCustomersTier) {
    const TierCase& c = GetParam();
    add_product("A", "Áo", 100000, 10);
    // The update has no WHERE clause; it touches only A because A is the only product.
    exec(QString("UPDATE san_pham SET gia_si = %1, gia_dai_ly = %2").arg(c.gia_si).arg(c.gia_dai_ly));
    add_customer("Hòa", c.type);
    ui::SalesDialog& d = open_dialog();
    add_code("A", "2");
    EXPECT_EQ(d.cart().at(0).don_gia, 100000);
    choose_customer("Hòa");
    add_code("A", "1");
    ASSERT_EQ(d.cart().size(), 1u);
    EXPECT_EQ(d.cart()[0].so_luong, 3);
    EXPECT_EQ(d.cart()[0].don_gia, c.expected);
    EXPECT_EQ(d.cart()[0].thanh_tien, 3 * c.expected);
}

// A wholesale or dealer customer gets their tier price, a tier price of 0 falls back to the
// 100,000 retail price, and the type "le" names no tier. Each case's name becomes the test suffix.
INSTANTIATE_TEST_SUITE_P(Tiers, PriceTierTest,
                         ::testing::Values(TierCase{"Wholesale", "Khách sỉ", 80000, 90000, 80000},
                                           TierCase{"WholesaleWithoutItsPrice", "Khách sỉ", 0, 90000, 100000},
                                           TierCase{"Dealer", "Đại lý", 80000, 90000, 90000},
                                           TierCase{"DealerWithoutItsPrice", "Đại lý", 80000, 0, 100000},
                                           TierCase{"TypeNamingNoTier", "le", 80000, 90000, 100000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SalesDialogTest, BarcodeScanAddsWithTheCurrentQuantityAndIsReadyForTheNext) {
    add_product("A", "Áo", 50000, 10);
    add_product("B", "Bút", 5000, 10);
    // A's code is in `ma_vach` and B's in `barcode`; both columns are searched, and the spaces
    // around the first scan are trimmed.
    exec("UPDATE san_pham SET ma_vach = '8930001' WHERE ma_sp = 'A'");
    exec("UPDATE san_pham SET barcode = '8930002' WHERE ma_sp = 'B'");
    ui::SalesDialog& d = open_dialog();
    d.quantity_box()->set_text("3");
    scan(" 8930001 ");
    scan("8930002");
    EXPECT_TRUE(dialogs_->calls.empty()) << last_box().toStdString();
    // The first scan uses the quantity 3 and the second only 1, so the quantity box resets after
    // each add.
    EXPECT_EQ(cart_rows(), (QStringList{"1|A|Áo|3|50,000 VNĐ|0%|0 VNĐ|150,000 VNĐ",
                                        "2|B|Bút|1|5,000 VNĐ|0%|0 VNĐ|5,000 VNĐ"}));
    EXPECT_EQ(d.barcode_field()->text(), "");
    EXPECT_EQ(d.focusWidget(), d.barcode_field());

    scan("999");
    EXPECT_EQ(last_box(), "error|Không tìm thấy|❌ Mã vạch '999' không có trong hệ thống!");
    EXPECT_EQ(d.barcode_field()->text(), "");
    EXPECT_EQ(d.focusWidget(), d.barcode_field());
    EXPECT_EQ(d.cart().size(), 2u);

    // A known product beyond its stock: refused, and the scanner is still ready.
    dialogs_->clear_calls();
    // 3 already in the cart plus 8 would exceed the stock of 10, so the scan is refused and the
    // line keeps 3.
    d.quantity_box()->set_text("8");
    scan("8930001");
    EXPECT_EQ(dialogs_->last()->title, "⚠️ Vượt tồn kho");
    EXPECT_EQ(d.barcode_field()->text(), "");
    EXPECT_EQ(d.focusWidget(), d.barcode_field());
    EXPECT_EQ(d.cart().at(0).so_luong, 3);
}

TEST_F(SalesDialogTest, CardOpensTheLineDialogWithTheTypedPriceAndNoTier) {
    add_product("A", "Áo thun cotton cổ tròn size XL màu xanh", 120000, 20);
    exec("UPDATE san_pham SET gia_si = 80000, thue_vat = 8");
    add_customer("Hòa", "Khách sỉ");
    // The customer is wholesale, yet the card's line dialog offers the 120,000 retail price, not
    // the 80,000 tier.
    ui::SalesDialog& d = open_dialog();
    choose_customer("Hòa");
    click_card("A");
    ui::KeyDialog* line = child("ban_line_dialog");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->windowTitle(), "Thêm vào giỏ");
    EXPECT_EQ(line->size(), QSize(350, 220));
    EXPECT_EQ(line->windowModality(), Qt::WindowModal);
    QStringList texts;
    for (QLabel* l : line->findChildren<QLabel*>()) texts << l->text();
    // The label cuts the name to its first 30 characters; the cart line keeps the full name.
    EXPECT_TRUE(texts.contains("📦 Áo thun cotton cổ tròn size XL"));
    EXPECT_TRUE(texts.contains("[A] | Tồn: 20"));
    EXPECT_EQ(named_in<QLineEdit>(line, "Giá")->text(), "120,000");
    EXPECT_EQ(named_in<QLineEdit>(line, "SL")->text(), "1");

    named_in<QLineEdit>(line, "SL")->setText("2");
    named_in<QLineEdit>(line, "Giá")->setText("110000");
    QTest::keyClick(named_in<QLineEdit>(line, "Giá"), Qt::Key_Return);  // Return = "✅ Thêm"
    EXPECT_TRUE(dialogs_->calls.empty()) << last_box().toStdString();
    EXPECT_FALSE(line->isVisible());
    // The typed 110,000 is used as is: 2 × 110,000 = 220,000, with 8% VAT of 17,600.
    EXPECT_EQ(cart_rows(), QStringList{"1|A|Áo thun cotton cổ tròn size XL màu xanh|2|110,000 VNĐ|8%|17,600 VNĐ|220,000 VNĐ"});

    // Escape closes without adding.
    click_card("A");
    line = child("ban_line_dialog");
    ASSERT_NE(line, nullptr);
    QTest::keyClick(named_in<QLineEdit>(line, "SL"), Qt::Key_Escape);
    // Escape destroys the line dialog instead of hiding it, so the lookup by name finds nothing.
    EXPECT_EQ(child("ban_line_dialog"), nullptr);
    EXPECT_EQ(d.cart().at(0).so_luong, 2);
}

TEST_F(SalesDialogTest, LineDialogTellsWhatIsLeftAndRefusesMore) {
    add_product("B", "Bút", 5000, 5);
    open_dialog();
    add_code("B", "3");
    click_card("B");
    ui::KeyDialog* line = child("ban_line_dialog");
    ASSERT_NE(line, nullptr);
    QLabel* stock = line->findChild<QLabel*>("line_stock");
    // The stock line shows the 5 in stock, the 3 already in the cart and the 2 still sellable (5 −
    // 3), styled in the warning colour.
    EXPECT_EQ(stock->text(), "[B] | Tồn: 5 | Đã thêm: 3 | Có thể: 2");
    EXPECT_TRUE(stock->styleSheet().contains(ui::color_hex("warning")));

    struct Case {
        const char* qty;
        const char* price;
        const char* box;
    };
    // 3 exceeds the 2 left, and a zero quantity, a zero or non-numeric price and a fractional
    // quantity are all invalid; each error keeps the dialog open.
    const Case cases[] = {
        {"3", "5000", "error|⚠️ Vượt tồn kho|'Bút' chỉ còn 5 (đã thêm 3 vào giỏ)!\nKhông thể bán thêm 3."},
        {"0", "5000", "error|Lỗi|⚠️ Giá trị không hợp lệ!"},
        {"1", "0", "error|Lỗi|⚠️ Giá trị không hợp lệ!"},
        {"1", "năm", "error|Lỗi|⚠️ Giá trị không hợp lệ!"},
        {"1.5", "5000", "error|Lỗi|⚠️ Giá trị không hợp lệ!"},
    };
    for (const Case& c : cases) {
        dialogs_->clear_calls();
        named_in<QLineEdit>(line, "SL")->setText(c.qty);
        named_in<QLineEdit>(line, "Giá")->setText(c.price);
        press(line, "✅ Thêm");
        EXPECT_EQ(last_box(), c.box) << c.qty << " @ " << c.price;
        EXPECT_TRUE(line->isVisible()) << "the line dialog stays for a correction";
        EXPECT_EQ(cart_rows(), QStringList{"1|B|Bút|3|5,000 VNĐ|0%|0 VNĐ|15,000 VNĐ"});
    }
    named_in<QLineEdit>(line, "SL")->setText("2");
    named_in<QLineEdit>(line, "Giá")->setText("4500");
    press(line, "✅ Thêm");
    // Merging 2 at 4,500 gives 5 units and reprices the whole line: 5 × 4,500 = 22,500.
    EXPECT_EQ(cart_rows(), QStringList{"1|B|Bút|5|4,500 VNĐ|0%|0 VNĐ|22,500 VNĐ"});

    // All of it in the cart: the card refuses at once instead of asking for a quantity first.
    dialogs_->clear_calls();
    click_card("B");
    EXPECT_EQ(last_box(), "error|⚠️ Vượt tồn kho|'Bút' chỉ còn 5 (đã thêm 5 vào giỏ)!\nKhông thể bán thêm 1.");
    EXPECT_EQ(child("ban_line_dialog"), nullptr);
}

TEST_F(SalesDialogTest, ACardWithNothingLeftRefusesAtOnce) {
    add_product("H", "Hết hàng", 12500, 0);
    add_product("N", "Âm kho", 12500, 0);
    exec("UPDATE san_pham SET ton_kho = -2 WHERE ma_sp = 'N'");
    ui::SalesDialog& d = open_dialog();
    // Stock of 0 and of −2 are both refused straight from the card, each with a single box.
    const struct {
        const char *ma, *box;
    } cases[] = {
        {"H", "error|⚠️ Vượt tồn kho|'Hết hàng' chỉ còn 0 (đã thêm 0 vào giỏ)!\nKhông thể bán thêm 1."},
        {"N", "error|⚠️ Vượt tồn kho|'Âm kho' chỉ còn -2 (đã thêm 0 vào giỏ)!\nKhông thể bán thêm 1."},
    };
    for (const auto& c : cases) {
        dialogs_->clear_calls();
        click_card(c.ma);
        EXPECT_EQ(last_box(), c.box) << c.ma;
        EXPECT_EQ(dialogs_->calls.size(), 1u) << c.ma;
        EXPECT_EQ(child("ban_line_dialog"), nullptr) << "no quantity is asked for " << c.ma;
        EXPECT_TRUE(d.cart().empty());
    }
}

TEST_F(SalesDialogTest, DeleteOrBackspaceRemovesTheSelectedLineAndClearEmptiesTheCart) {
    add_product("A", "Áo", 1000, 9);
    add_product("B", "Bút", 2000, 9);
    add_product("C", "Cặp", 3000, 9);
    ui::SalesDialog& d = open_dialog();
    for (const char* ma : {"A", "B", "C"}) add_code(ma);

    // With no row selected, Delete does nothing.
    QTest::keyClick(d.cart_view(), Qt::Key_Delete);  // nothing selected: nothing happens
    EXPECT_EQ(d.cart().size(), 3u);
    d.cart_view()->select_row(1);
    QTest::keyClick(d.cart_view(), Qt::Key_Delete);
    // Deleting row 1 removes B, and the remaining lines are renumbered 1 and 2.
    EXPECT_EQ(cart_rows(), (QStringList{"1|A|Áo|1|1,000 VNĐ|0%|0 VNĐ|1,000 VNĐ", "2|C|Cặp|1|3,000 VNĐ|0%|0 VNĐ|3,000 VNĐ"}));
    d.cart_view()->select_row(0);
    QTest::keyClick(d.cart_view(), Qt::Key_Backspace);
    EXPECT_EQ(cart_rows(), QStringList{"1|C|Cặp|1|3,000 VNĐ|0%|0 VNĐ|3,000 VNĐ"});
    d.cart_view()->select_row(0);
    press("🗑️ Xóa Hàng");
    EXPECT_TRUE(d.cart().empty());

    add_code("A");
    press("🧹 Xóa Giỏ");
    // A second clear on an empty cart opens no confirmation box, and the count shows "0 món".
    press("🧹 Xóa Giỏ");  // an empty cart only redraws
    EXPECT_TRUE(dialogs_->calls.empty());
    EXPECT_EQ(d.cart_model()->row_count(), 0);
    EXPECT_EQ(d.total_label()->text(), "Tổng cộng (có VAT): 0 VNĐ  |  0 món");
}

TEST_F(SalesDialogTest, QuickAddProductPutsItInTheCartWithoutStock) {
    // The existing SP0042 makes the next generated code SP0043.
    add_product("SP0042", "Cũ", 1000, 1);
    exec("INSERT INTO danh_muc (ten_danh_muc, thue_vat) VALUES ('Đồ uống', 8), ('Bia', 12)");
    ui::SalesDialog& d = open_dialog();
    press("➕ SP Mới");
    ui::KeyDialog* q = child("ban_quick_sp");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->windowTitle(), "➕ Thêm Sản phẩm mới");
    EXPECT_EQ(q->size(), QSize(540, 400));
    QComboBox* cat = named_in<QComboBox>(q, "Danh mục");
    QComboBox* vat = named_in<QComboBox>(q, "VAT%");
    // "Bia" sorts before "Đồ uống" in binary order. Choosing a category sets VAT to that
    // category's rate only when the rate is one of the combo's choices, so 12 falls back to 0.
    EXPECT_EQ(cat->currentText(), "Bia");  // the first by name; its VAT is not applied at opening
    EXPECT_EQ(vat->currentText(), "0");
    EXPECT_EQ(named_in<QLineEdit>(q, "ĐVT")->text(), "Cái");
    EXPECT_EQ(named_in<QLineEdit>(q, "Tồn tối thiểu")->text(), "5");
    cat->setCurrentIndex(cat->findText("Đồ uống"));
    EXPECT_EQ(vat->currentText(), "8");
    cat->setCurrentIndex(cat->findText("Bia"));  // 12 % is not a choice
    EXPECT_EQ(vat->currentText(), "0");
    cat->setCurrentIndex(cat->findText("Đồ uống"));

    press(q, "✅ Lưu & Thêm vào giỏ");
    EXPECT_EQ(last_box(), "error|Lỗi|⚠️ Nhập tên sản phẩm!");
    EXPECT_TRUE(q->isVisible());
    named_in<QLineEdit>(q, "Tên SP")->setText("Trà xanh");
    named_in<QLineEdit>(q, "Giá bán")->setText("10000");
    QTest::keyClick(named_in<QLineEdit>(q, "Giá bán"), Qt::Key_Return);  // Return = save
    EXPECT_FALSE(q->isVisible());
    EXPECT_EQ(status_text(), "✅ Đã thêm SP: SP0043 - Trà xanh");
    // The new product starts with 0 stock, and its dealer price is set to the sale price of
    // 10,000.
    EXPECT_EQ(text("SELECT ton_kho || '|' || gia_ban || '|' || gia_dai_ly || '|' || thue_vat || '|' || danh_muc "
                   "FROM san_pham WHERE ma_sp = 'SP0043'"),
              "0|10000.0|10000.0|8.0|Đồ uống");
    EXPECT_EQ(cart_rows(), QStringList{"1|SP0043|Trà xanh|1|10,000 VNĐ|8%|800 VNĐ|10,000 VNĐ"});

    // The sale cannot be saved until stock arrives; the dialog keeps the cart.
    dialogs_->clear_calls();
    press("💾 Lưu");
    // The cart accepts the stockless product, but saving checks stock against each line's quantity
    // and refuses without writing an invoice.
    EXPECT_EQ(last_box(), "error|⚠️ Không đủ hàng|'Trà xanh' chỉ còn 0 (cần 1)!\n\nVui lòng giảm số lượng hoặc xóa khỏi giỏ.");
    EXPECT_EQ(count("hoa_don_xuat"), 0);
    EXPECT_EQ(d.cart().size(), 1u);
    EXPECT_TRUE(d.isVisible());
}

TEST_F(SalesDialogTest, QuickAddCustomerRefillsTheDropDownBackToWalkIn) {
    add_customer("Bình", "Khách lẻ");
    ui::SalesDialog& d = open_dialog();
    choose_customer("Bình");
    press("➕ Thêm KH");
    ui::KeyDialog* q = child("ban_quick_kh");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->windowTitle(), "➕ Thêm KH nhanh");
    EXPECT_EQ(q->size(), QSize(380, 280));
    press(q, "✅ Lưu");
    EXPECT_EQ(last_box(), "error|Lỗi|⚠️ Nhập tên KH!");
    EXPECT_TRUE(q->isVisible());
    // An empty name is refused, and no customer row is written.
    EXPECT_EQ(count("khach_hang"), 1);

    named_in<QLineEdit>(q, "Tên KH")->setText(" An ");
    named_in<QLineEdit>(q, "SĐT")->setText("0903");
    named_in<QLineEdit>(q, "Địa chỉ")->setText("Q.3");
    QTest::keyClick(named_in<QLineEdit>(q, "Địa chỉ"), Qt::Key_Return);
    EXPECT_FALSE(q->isVisible());
    EXPECT_EQ(status_text(), "✅ Đã thêm KH: An");
    // The name is stored trimmed as "An", and the customer type defaults to "le".
    EXPECT_EQ(text("SELECT sdt || '|' || dia_chi || '|' || loai_kh FROM khach_hang WHERE ten_kh = 'An'"), "0903|Q.3|le");
    QComboBox* kh = d.customer_combo();
    EXPECT_EQ(kh->currentText(), "0: Khách lẻ");
    EXPECT_EQ(kh->count(), 3);
    // After the quick add the list is refilled and reset to walk-in; the new customer "2: An"
    // sorts before "Bình".
    EXPECT_EQ(kh->itemText(1), "2: An");
}

}  // namespace
}  // namespace kova
