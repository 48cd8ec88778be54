/*
 * Drives the purchase dialog through its fixture against a real database. Products and suppliers
 * are inserted with SQL, and the dialog is opened through the application's operation. Keys and
 * button presses are then sent to its widgets. Results are read back from labels, the cart model,
 * the message calls the fixture records, and SQL aggregates of the invoice, line, stock, cash and
 * debt tables. The fixture's helpers type into the add bar, pick suppliers by the name after the
 * colon, and flatten tables into one comparable string. Each test inserts its rows before opening,
 * so the cards and supplier list shown on opening include them.
 */
#include <QGroupBox>

#include "ui/trading/document_fixture.h"
#include "ui/trading/purchase.h"
#include "ui/trading/purchase_dialog.h"

namespace kova {
namespace {

// The purchase dialog, opened by "_open_nhap_popup", with the list and dashboard reloads counted.
class PurchaseDialogTest : public test::DocumentDialogTest<ui::PurchaseDialog> {
protected:
    // Opens through the named operation and only then starts counting list and dashboard reloads,
    // so the save tests can expect exactly one of each from the save itself.
    ui::PurchaseDialog& open_dialog() {
        ui::PurchaseDialog& d = open_document("_open_nhap_popup", "nhap_popup");
        count_refreshes("refresh_nhap_tab");
        return d;
    }

    // Types quantity, price and code into the add bar and presses Return in the search field.
    void add_code(const QString& code, const QString& qty, const QString& price) const {
        // Quantity and price go in before the code, because Return in the search field is what
        // adds the line and it reads both fields at that moment.
        dlg_->quantity_box()->set_text(qty);
        dlg_->price_field()->setText(price);
        dlg_->search_field()->set(code);
        QTest::keyClick(dlg_->search_field()->line_edit(), Qt::Key_Return);
    }
    // Items read "id: name", so matching the end of the text avoids knowing the id. With duplicate
    // names the last match wins; with no match the current choice stays.
    void choose_supplier(const QString& name) const {
        QComboBox* ncc = dlg_->supplier_combo();
        for (int i = 0; i < ncc->count(); ++i)
            if (ncc->itemText(i).endsWith(": " + name)) ncc->setCurrentIndex(i);
    }
    // Collects the combo texts in display order, so tests can check the list is sorted by name
    // rather than by id.
    QStringList supplier_items() const {
        QStringList out;
        for (int i = 0; i < dlg_->supplier_combo()->count(); ++i) out << dlg_->supplier_combo()->itemText(i);
        return out;
    }

    // Inserts a supplier with only a name and returns the largest id, which is the new row's as
    // long as ids only grow.
    static qint64 add_supplier(const QString& ten) {
        exec(QString("INSERT INTO nha_cung_cap (ten_ncc) VALUES ('%1')").arg(ten));
        return text("SELECT MAX(id) FROM nha_cung_cap").toLongLong();
    }
    // ma_hd|ncc_id|tong_tien|tien_thue|thue_vat|da_thanh_toan|ghi_chu|ngay_nhap
    static QString invoice() {
        // group_concat joins every invoice row with ';', so a second or missing invoice shows as a
        // different string. thue_vat is rounded so a computed rate such as 5.555… compares as
        // 5.56.
        return text("SELECT group_concat(ma_hd || '|' || ncc_id || '|' || tong_tien || '|' || tien_thue || '|' || "
                    "round(thue_vat, 2) || '|' || da_thanh_toan || '|' || ghi_chu || '|' || ngay_nhap, ';') "
                    "FROM hoa_don_nhap");
    }
    // One entry per purchase line, written as product id x quantity @ price = amount + tax and
    // joined with ';'.
    static QString lines() {
        return text("SELECT group_concat(sp_id || 'x' || so_luong || '@' || don_gia || '=' || thanh_tien || '+' || "
                    "tien_thue, ';') FROM chi_tiet_nhap");
    }
};

// Checks the dialog as it opens: geometry, focus, add bar defaults, supplier list, empty cart and
// totals, product cards, how it closes, and that the feature unit tracks its own popup.
TEST_F(PurchaseDialogTest, OpensWithoutWaitingInTheThemeColours) {
    add_product("B", "Bút bi", 5000, 10);
    add_product("H", "Hết hàng", 9000, 0);
    add_product("L", "Lẻ", 1000, 5);
    // Only B gets a purchase price, so H and L show 0 VNĐ on their cards.
    exec("UPDATE san_pham SET gia_nhap = 3500 WHERE ma_sp = 'B'");
    add_supplier("Minh Long");
    add_supplier("An Khang");
    ui::PurchaseDialog& d = open_dialog();

    EXPECT_EQ(d.windowTitle(), "➕ Tạo Đơn Nhập Hàng");
    EXPECT_EQ(d.size(), QSize(1400, 900));
    EXPECT_EQ(d.windowModality(), Qt::WindowModal);
    EXPECT_EQ(d.parentWidget(), &app());
    EXPECT_EQ(d.focusWidget(), d.search_field()->line_edit());
    EXPECT_EQ(d.search_field()->line_edit()->placeholderText(), "Gõ mã/tên SP...");
    for (const char* name : {"Mã SP", "SL", "Giá", "Ghi chú"}) EXPECT_NE(entry(name), nullptr) << name;
    EXPECT_EQ(entry("SL")->text(), "1");
    for (const char* b : {"➕ Thêm NCC", "➕ Thêm", "➕ SP Mới", "🗑️ Xóa Hàng", "🧹 Xóa Giỏ", "💾 Lưu", "💵 Thanh Toán"})
        EXPECT_NE(named_in<QPushButton>(&d, b), nullptr) << b;

    // Suppliers by name, the first chosen.
    EXPECT_EQ(named_in<QComboBox>(&d, "NCC"), d.supplier_combo());
    // Ids follow insertion, so Minh Long is 1 and An Khang is 2. Sorting by name puts 2 first, and
    // that entry becomes the current choice.
    EXPECT_EQ(supplier_items(), (QStringList{"2: An Khang", "1: Minh Long"}));
    EXPECT_EQ(d.supplier_combo()->currentText(), "2: An Khang");

    auto* cart = named_in<QAbstractItemView>(&d, "🛒 GIỎ HÀNG NHẬP");
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(cart->model()->columnCount(), 8);
    // Eight columns with these base widths; changing the cart's columns means updating both
    // checks.
    EXPECT_EQ(d.cart_view()->base_widths(), (std::vector<int>{25, 68, 125, 32, 68, 40, 72, 110}));
    EXPECT_EQ(d.goods_label()->text(), "Tổng tiền hàng: 0 VNĐ");
    EXPECT_EQ(d.vat_label()->text(), "Tổng tiền thuế: 0 VNĐ");
    EXPECT_EQ(d.total_label()->text(), "Tổng cộng (có VAT): 0 VNĐ");

    // Cards show the purchase price, in theme colours; cards and cart share the width.
    struct Case {
        const char* ma;
        const char* texts;
        const char* color;
    };
    // Stock 10, 0 and 5 map to primary, danger and warning. H at 0 shows the out-of-stock marker
    // instead of a count.
    const Case cases[] = {
        {"B", "B|Bút bi|3,500 VNĐ|Còn 10", "primary"},
        {"H", "H|Hết hàng|0 VNĐ|HẾT", "danger"},
        {"L", "L|Lẻ|0 VNĐ|Còn 5", "warning"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(card_texts(c.ma), c.texts);
        // Cards are matched by accessible name, which carries the product code.
        for (ui::ProductCard* card : d.cards()) {
            if (card->accessibleName() == c.ma) {
                EXPECT_EQ(card->stock_color().name(), ui::color_hex(c.color)) << c.ma;
            }
        }
    }
    QWidget* cards = d.findChild<QGroupBox*>("nhap_cards");
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(cards->property("title").toString(), " 📦 Sản phẩm nhanh (click để thêm) ");
    // The cards box and the cart panel share one width, with 4 pixels allowed for layout rounding.
    EXPECT_NEAR(cards->width(), d.findChild<QWidget*>("nhap_cart_panel")->width(), 4);

    // Escape does not throw the purchase away; the window's close button does.
    QTest::keyClick(d.search_field()->line_edit(), Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.close());
    settle();
    // dlg_ reads null only after settle() lets the closed dialog be deleted.
    EXPECT_TRUE(dlg_.isNull());

    // The feature unit knows the dialog it opened while that is open.
    ui::PurchaseMixin unit;
    // A separate unit registers its own operations on the app. It holds the popup only while it is
    // open: null before opening and again after closing.
    unit.register_operations(app());
    EXPECT_EQ(unit.nhap_popup(), nullptr);
    ASSERT_TRUE(app().run_operation("_open_nhap_popup"));
    ASSERT_NE(unit.nhap_popup(), nullptr);
    EXPECT_TRUE(unit.nhap_popup()->isVisible());
    unit.nhap_popup()->close();
    settle();
    EXPECT_EQ(unit.nhap_popup(), nullptr);
}

// A: 10 at a typed 5,000 with 10 % VAT, B (out of stock): 2 at 20,000 → 90,000 + 5,000 VAT.
struct SaveCase {
    const char* name;
    const char* paid;  // nullptr: "💾 Lưu"; else typed into the payment dialog
    const char* da_thanh_toan;
    const char* cash;
    const char* debt;
    const char* box;  // the confirmation, "" when none
};

class PurchaseSaveTest : public PurchaseDialogTest, public ::testing::WithParamInterface<SaveCase> {};

// Builds the same cart for every payment case, then checks each table the save writes, the reload
// counts, and what the dialog does next.
TEST_P(PurchaseSaveTest, PostsTheInvoiceStockCashAndSupplierDebt) {
    const SaveCase& c = GetParam();
    const qint64 a = add_product("A", "Áo", 80000, 3);
    const qint64 b = add_product("B", "Bút", 30000, 0);
    // A gets 10 % VAT and its own prices 4,800 and 4,700, which the save must leave unchanged.
    exec("UPDATE san_pham SET thue_vat = 10, gia_nhap = 4800, gia_von = 4700 WHERE ma_sp = 'A'");
    const qint64 other = add_supplier("An Khang");
    const qint64 ncc = add_supplier("Công ty Minh");
    ui::PurchaseDialog& d = open_dialog();
    // Two suppliers exist so the test can prove the debt lands only on the chosen one.
    choose_supplier("Công ty Minh");
    add_code("A", "10", "5000");
    add_code("B", "2", "20000");
    entry("Ghi chú")->setText("  lô tháng 3  ");
    ASSERT_TRUE(dialogs_->calls.empty()) << last_box().toStdString();
    // A: 10 × 5,000 = 50,000 plus 10 % VAT = 5,000. B: 2 × 20,000 = 40,000 with no VAT. Together
    // 90,000 + 5,000 = 95,000 over two lines.
    EXPECT_EQ(d.total_label()->text(), "Tổng cộng (có VAT): 95,000 VNĐ  |  2 món");

    if (c.paid == nullptr) {
        press("💾 Lưu");
    } else {
        ui::PaymentDialog* p = open_payment();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->findChild<QLabel*>("payment_total")->text(), "Tổng: 95,000 VNĐ");
        p->amount_field()->setText(c.paid);
        press(p, "✅ XÁC NHẬN");
    }

    // The 0001 suffix is the first invoice number of the fixture's day; the second plain save
    // below gets 0002.
    const QString ma_hd = "HDN-2026-03-09-0001";
    // The stored rate is tax over goods, 5,000 / 90,000 × 100 ≈ 5.56. The typed note is saved
    // trimmed.
    EXPECT_EQ(invoice(), QString("%1|%2|90000.0|5000.0|5.56|%3|lô tháng 3|2026-03-09 10:00:00")
                             .arg(ma_hd).arg(ncc).arg(c.da_thanh_toan));
    EXPECT_EQ(lines(), QString("%1x10@5000.0=50000.0+5000.0;%2x2@20000.0=40000.0+0.0").arg(a).arg(b));
    // Stock rises by the bought quantities: A 3 + 10 = 13, B 0 + 2 = 2.
    EXPECT_EQ(stock(), "13,2");
    // The typed price is the invoice's; the product's own prices stay.
    EXPECT_EQ(text("SELECT gia_nhap || '|' || gia_von FROM san_pham WHERE id = " + QString::number(a)), "4800.0|4700.0");
    // Expected strings carry {hd} and {ncc} placeholders, because the invoice code and supplier id
    // are only known here.
    const auto fill = [&](const char* expected) {
        return QString(expected).replace("{hd}", ma_hd).replace("{ncc}", QString::number(ncc));
    };
    EXPECT_EQ(cash(), fill(c.cash));
    EXPECT_EQ(debt(), fill(c.debt));
    // The other supplier must get no debt row.
    EXPECT_EQ(count("cong_no", QString("doi_tac_id = %1").arg(other)), 0);
    EXPECT_EQ(list_refreshes_, 1);
    EXPECT_EQ(dashboard_refreshes_, 1);

    if (c.paid == nullptr) {
        // Ready for the next delivery of the same supplier.
        EXPECT_TRUE(dialogs_->calls.empty()) << last_box().toStdString();
        // A plain save keeps the dialog open and clears the cart and note but keeps the supplier,
        // so the next delivery saves straight away.
        EXPECT_EQ(status_text(), "✅ Đã lưu đơn " + ma_hd);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.cart().empty());
        EXPECT_EQ(d.cart_model()->row_count(), 0);
        EXPECT_EQ(entry("Ghi chú")->text(), "");
        EXPECT_EQ(d.supplier_combo()->currentText(), QString("%1: Công ty Minh").arg(ncc));
        add_code("A", "1", "5000");
        press("💾 Lưu");
        EXPECT_EQ(count("hoa_don_nhap", "ma_hd = 'HDN-2026-03-09-0002'"), 1);
    } else {
        // Paying shows an info box with the paid amount and either the debt left (95,000 − 30,000
        // = 65,000) or the change (100,000 − 95,000 = 5,000), then the dialog closes.
        EXPECT_EQ(last_box(), QString("info|✅|") + c.box);
        settle();
        EXPECT_TRUE(dlg_.isNull()) << "a stored payment closes the dialog";
    }
}

// Unpaid writes no cash row and a chua_tra debt of the full 95,000. Part paid writes 30,000 cash
// out and a dang_tra debt. Paying 100,000 stores only 95,000 and writes no debt row.
INSTANTIATE_TEST_SUITE_P(
    Payments, PurchaseSaveTest,
    ::testing::Values(
        SaveCase{"SavedUnpaid", nullptr, "0.0", "", "nha_cung_cap|{ncc}|95000.0|0.0|chua_tra|HĐ {hd}", ""},
        SaveCase{"PartPaid", "30000", "30000.0", "chi|30000.0|nhap_hang|Nhập hàng {hd} - Công ty Minh",
                 "nha_cung_cap|{ncc}|95000.0|30000.0|dang_tra|HĐ {hd}",
                 "Đã tạo đơn nhập hàng!\nThanh toán: 30,000 VNĐ\n⚠️ Công nợ NCC: 65,000 VNĐ"},
        SaveCase{"PaidWithChange", "100000", "95000.0", "chi|95000.0|nhap_hang|Nhập hàng {hd} - Công ty Minh", "",
                 "Đã tạo đơn nhập hàng!\nThanh toán: 95,000 VNĐ\n💵 Tiền thừa trả lại: 5,000 VNĐ"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each refused add shows exactly one error box, leaves the existing 3 × 5,000 = 15,000 line alone,
// and keeps the typed code for correction.
TEST_F(PurchaseDialogTest, AddByCodeNeedsATypedPriceAndRefusalsLeaveTheCart) {
    add_product("A", "Áo", 80000, 5);
    exec("UPDATE san_pham SET gia_nhap = 4800");
    add_supplier("Minh");
    ui::PurchaseDialog& d = open_dialog();
    add_code("A", "3", "5000");
    struct Case {
        const char* code;
        const char* qty;
        const char* price;
        const char* box;
    };
    // The rows fix the order of checks. Quantity comes before price: 2.5 with no price reports the
    // quantity. Price comes before the lookup: Z9 with no price reports the price, not the missing
    // product.
    const Case cases[] = {
        {"A", "1", "", "error|Lỗi|⚠️ Đơn giá không hợp lệ!"},  // the product's gia_nhap is not taken
        {"A", "1", "0", "error|Lỗi|⚠️ Đơn giá không hợp lệ!"},
        {"A", "1", "-5000", "error|Lỗi|⚠️ Đơn giá không hợp lệ!"},
        {"A", "1", "năm", "error|Lỗi|⚠️ Đơn giá không hợp lệ!"},
        {"A", "0", "5000", "error|Lỗi|⚠️ SL không hợp lệ!"},
        {"A", "2.5", "", "error|Lỗi|⚠️ SL không hợp lệ!"},  // quantity is checked first
        {"Z9", "1", "5000", "error|Lỗi|❌ Không tìm thấy 'Z9'!"},
        {"Z9", "1", "", "error|Lỗi|⚠️ Đơn giá không hợp lệ!"},
    };
    for (const Case& c : cases) {
        dialogs_->clear_calls();
        add_code(c.code, c.qty, c.price);
        EXPECT_EQ(last_box(), c.box) << c.code << " × " << c.qty << " @ " << c.price;
        EXPECT_EQ(dialogs_->calls.size(), 1u);
        EXPECT_EQ(cart_rows(), QStringList{"1|A|Áo|3|5,000 VNĐ|0%|0 VNĐ|15,000 VNĐ"}) << c.code;
        EXPECT_EQ(d.search_field()->get(), c.code) << "kept for a correction";
    }
    dialogs_->clear_calls();
    // A code of only spaces counts as empty and is ignored without any message.
    add_code("   ", "1", "5000");  // an empty field does nothing at all
    EXPECT_TRUE(dialogs_->calls.empty());
    EXPECT_EQ(d.cart().size(), 1u);
}

// Adding a product already in the cart merges the quantities and reprices the whole line. 10 + 5 =
// 15 at the new 6,000 gives 90,000. The 10 % VAT is read at add time, giving 9,000, so 99,000 in
// all.
TEST_F(PurchaseDialogTest, AddingAgainRepricesTheWholeLineAtTheNewPriceAndVat) {
    add_product("A", "Áo", 80000, 0);
    add_supplier("Minh");
    ui::PurchaseDialog& d = open_dialog();
    add_code("A", "10", "5000");
    // After a successful add the bar resets: code and price cleared, quantity back to 1, focus on
    // the search field.
    EXPECT_EQ(d.search_field()->get(), "");
    EXPECT_EQ(d.price_field()->text(), "");
    EXPECT_EQ(d.quantity_box()->text(), "1");
    EXPECT_EQ(d.focusWidget(), d.search_field()->line_edit());

    // The product's VAT changed meanwhile; Return in the price field adds as well.
    exec("UPDATE san_pham SET thue_vat = 10");
    d.search_field()->set("A");
    d.quantity_box()->set_text("5");
    d.price_field()->setText("6000");
    QTest::keyClick(d.price_field(), Qt::Key_Return);
    EXPECT_TRUE(dialogs_->calls.empty()) << last_box().toStdString();
    EXPECT_EQ(cart_rows(), QStringList{"1|A|Áo|15|6,000 VNĐ|10%|9,000 VNĐ|90,000 VNĐ"});
    EXPECT_EQ(d.goods_label()->text(), "Tổng tiền hàng: 90,000 VNĐ");
    EXPECT_EQ(d.vat_label()->text(), "Tổng tiền thuế: 9,000 VNĐ");
    EXPECT_EQ(d.total_label()->text(), "Tổng cộng (có VAT): 99,000 VNĐ  |  1 món");
}

// A card click opens a small line dialog seeded with the purchase price. The dialog validates its
// own fields and, unlike a sale, allows more than the stock.
TEST_F(PurchaseDialogTest, CardOpensTheLineDialogWithThePurchasePriceAndNoStockLimit) {
    add_product("A", "Áo thun cotton cổ tròn size XL màu xanh", 120000, 3);
    exec("UPDATE san_pham SET gia_nhap = 75000.6, thue_vat = 8");
    add_supplier("Minh");
    ui::PurchaseDialog& d = open_dialog();
    click_card("A");
    ui::KeyDialog* line = child("nhap_line_dialog");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->windowTitle(), "Thêm vào giỏ nhập");
    EXPECT_EQ(line->size(), QSize(350, 220));
    EXPECT_EQ(line->windowModality(), Qt::WindowModal);
    QStringList texts;
    for (QLabel* l : line->findChildren<QLabel*>()) texts << l->text();
    // The label shows a shortened name, while the cart line keeps the full one.
    EXPECT_TRUE(texts.contains("📦 Áo thun cotton cổ tròn size XL"));
    QLabel* stock = line->findChild<QLabel*>("line_stock");
    EXPECT_EQ(stock->text(), "[A] | Tồn: 3");
    // 75000.6 appears as 75,000: the fraction is dropped, not rounded up.
    EXPECT_EQ(named_in<QLineEdit>(line, "Giá")->text(), "75,000");  // gia_nhap as a whole amount
    EXPECT_EQ(named_in<QLineEdit>(line, "SL")->text(), "1");

    // Values the line dialog refuses, over itself; it stays for a correction.
    for (const auto& [qty, price] : {std::pair{"0", "75000"}, {"1", "0"}, {"1", "bảy"}, {"1.5", "75000"}}) {
        dialogs_->clear_calls();
        named_in<QLineEdit>(line, "SL")->setText(qty);
        named_in<QLineEdit>(line, "Giá")->setText(price);
        press(line, "✅ Thêm");
        EXPECT_EQ(last_box(), "error|Lỗi|⚠️ Giá trị không hợp lệ!") << qty << " @ " << price;
        EXPECT_TRUE(line->isVisible());
        EXPECT_TRUE(d.cart().empty());
    }

    named_in<QLineEdit>(line, "SL")->setText("4");  // more than in stock: purchases have no limit
    named_in<QLineEdit>(line, "Giá")->setText("74000");
    QTest::keyClick(named_in<QLineEdit>(line, "Giá"), Qt::Key_Return);  // Return = "✅ Thêm"
    EXPECT_FALSE(line->isVisible());
    // 4 × 74,000 = 296,000, and 8 % VAT on that is 23,680.
    EXPECT_EQ(cart_rows(), QStringList{"1|A|Áo thun cotton cổ tròn size XL màu xanh|4|74,000 VNĐ|8%|23,680 VNĐ|296,000 VNĐ"});

    click_card("A");
    line = child("nhap_line_dialog");
    ASSERT_NE(line, nullptr);
    stock = line->findChild<QLabel*>("line_stock");
    // With the product already in the cart, the stock label adds the quantity so far, in the light
    // text colour.
    EXPECT_EQ(stock->text(), "[A] | Tồn: 3 | Đã thêm: 4");
    EXPECT_TRUE(stock->styleSheet().contains(ui::color_hex("text_light")));
    named_in<QLineEdit>(line, "SL")->setText("100");
    press(line, "✅ Thêm");
    // Adding 100 at the seeded 75,000 reprices the whole line: 104 × 75,000 = 7,800,000, and 8 %
    // of that is 624,000.
    EXPECT_EQ(cart_rows(), QStringList{"1|A|Áo thun cotton cổ tròn size XL màu xanh|104|75,000 VNĐ|8%|624,000 VNĐ|7,800,000 VNĐ"});

    // Escape closes without adding.
    click_card("A");
    QTest::keyClick(named_in<QLineEdit>(child("nhap_line_dialog"), "SL"), Qt::Key_Escape);
    EXPECT_EQ(child("nhap_line_dialog"), nullptr);
    // The cancelled dialog leaves the line at its earlier 104.
    EXPECT_EQ(d.cart().at(0).so_luong, 104);
}

// A product at zero stock can be bought and saved, and its stock becomes the bought 250.
TEST_F(PurchaseDialogTest, AnOutOfStockProductIsBoughtInAnyQuantity) {
    add_product("H", "Hết hàng", 9000, 0);
    add_supplier("Minh");
    ui::PurchaseDialog& d = open_dialog();
    EXPECT_EQ(card_texts("H"), "H|Hết hàng|0 VNĐ|HẾT");
    add_code("H", "250", "7000");
    EXPECT_TRUE(dialogs_->calls.empty()) << last_box().toStdString();
    press("💾 Lưu");
    EXPECT_TRUE(dialogs_->calls.empty()) << last_box().toStdString();
    EXPECT_EQ(stock(), "250");
    EXPECT_TRUE(d.cart().empty());
}

// Each refusal shows one warning box and writes nothing. An empty cart is caught first, then the
// missing supplier; with payment, the supplier check comes only after the payment is confirmed.
TEST_F(PurchaseDialogTest, SavingNeedsLinesAndASupplierAndAQuickAddedOneIsChosen) {
    add_product("A", "Áo", 80000, 2);
    ui::PurchaseDialog& d = open_dialog();
    EXPECT_EQ(d.supplier_combo()->count(), 0);
    EXPECT_EQ(d.supplier_combo()->currentText(), "");

    struct Case {
        bool with_line;
        const char* button;
        const char* box;
    };
    const Case cases[] = {
        {false, "💾 Lưu", "warning|Trống|⚠️ Thêm SP vào giỏ!"},
        {false, "💵 Thanh Toán", "warning|Trống|⚠️ Thêm SP!"},
        {true, "💾 Lưu", "warning|Chưa chọn|⚠️ Chọn NCC!"},
        {true, "💵 Thanh Toán", "warning|Chưa chọn|⚠️ Chọn NCC!"},  // refused by the save once confirmed
    };
    for (const Case& c : cases) {
        if (c.with_line && d.cart().empty()) add_code("A", "2", "50000");
        dialogs_->clear_calls();
        press(c.button);
        // The payment dialog appears only when the cart has a line. Confirming it runs the save,
        // which then refuses.
        if (auto* p = child<ui::PaymentDialog>("payment_dialog")) {
            p->amount_field()->setText("100000");
            press(p, "✅ XÁC NHẬN");
            settle();
            EXPECT_EQ(child<ui::PaymentDialog>("payment_dialog"), nullptr);
        }
        EXPECT_EQ(last_box(), c.box) << c.button;
        EXPECT_EQ(dialogs_->calls.size(), 1u) << "no confirmation after a refusal";
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.cart().size(), c.with_line ? 1u : 0u);
        // No invoice, cash or debt row and unchanged stock show the refusal came before any write.
        EXPECT_EQ(count("hoa_don_nhap") + count("thu_chi") + count("cong_no"), 0);
        EXPECT_EQ(stock(), "2");
    }

    // The first supplier added here is chosen at once, and the purchase goes through.
    press("➕ Thêm NCC");
    ui::KeyDialog* q = child("nhap_quick_ncc");
    ASSERT_NE(q, nullptr);
    named_in<QLineEdit>(q, "Tên NCC")->setText("Minh");
    QTest::keyClick(named_in<QLineEdit>(q, "Tên NCC"), Qt::Key_Return);
    // The quick-added supplier gets id 1 and becomes current, so the pending cart now saves: stock
    // 2 + 2 = 4.
    EXPECT_EQ(d.supplier_combo()->currentText(), "1: Minh");
    dialogs_->clear_calls();
    press("💾 Lưu");
    EXPECT_TRUE(dialogs_->calls.empty()) << last_box().toStdString();
    EXPECT_EQ(stock(), "4");
}

// Quick add refuses a blank name and keeps its dialog open. It stores trimmed fields, then
// rebuilds the supplier list by name with the first entry current, dropping the earlier choice.
TEST_F(PurchaseDialogTest, QuickAddSupplierRefillsTheListAtTheFirstByName) {
    add_supplier("An Khang");
    add_supplier("Minh");
    ui::PurchaseDialog& d = open_dialog();
    choose_supplier("Minh");
    press("➕ Thêm NCC");
    ui::KeyDialog* q = child("nhap_quick_ncc");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->windowTitle(), "➕ Thêm NCC nhanh");
    EXPECT_EQ(q->size(), QSize(360, 240));
    EXPECT_EQ(q->windowModality(), Qt::WindowModal);
    named_in<QLineEdit>(q, "Tên NCC")->setText("   ");
    press(q, "✅ Lưu");
    EXPECT_EQ(last_box(), "error|Lỗi|⚠️ Nhập tên NCC!");
    EXPECT_TRUE(q->isVisible());
    EXPECT_EQ(count("nha_cung_cap"), 2);

    named_in<QLineEdit>(q, "Tên NCC")->setText(" Bình Phát ");
    named_in<QLineEdit>(q, "SĐT")->setText(" 0903 ");
    named_in<QLineEdit>(q, "Địa chỉ")->setText("Q.3");
    QTest::keyClick(named_in<QLineEdit>(q, "Địa chỉ"), Qt::Key_Return);  // Return = save
    EXPECT_FALSE(q->isVisible());
    EXPECT_EQ(status_text(), "✅ Đã thêm NCC: Bình Phát");
    EXPECT_EQ(text("SELECT sdt || '|' || dia_chi FROM nha_cung_cap WHERE ten_ncc = 'Bình Phát'"), "0903|Q.3");
    // Bình Phát gets id 3 but sorts between the other two.
    EXPECT_EQ(supplier_items(), (QStringList{"1: An Khang", "3: Bình Phát", "2: Minh"}));
    EXPECT_EQ(d.supplier_combo()->currentText(), "1: An Khang");
}

// A product created here gets the next code after the existing one. It enters the cart at its
// purchase price with stock 0, and its stock rises only when the purchase is saved.
TEST_F(PurchaseDialogTest, QuickAddProductEntersTheCartAtItsPurchasePriceAndIsReceived) {
    add_product("SP0042", "Cũ", 1000, 1);
    exec("INSERT INTO danh_muc (ten_danh_muc, thue_vat) VALUES ('Đồ uống', 8)");
    add_supplier("Minh");
    open_dialog();
    press("➕ SP Mới");
    ui::KeyDialog* q = child("nhap_quick_sp");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->windowTitle(), "➕ Thêm Sản phẩm mới");
    EXPECT_EQ(q->size(), QSize(540, 400));
    QComboBox* vat = named_in<QComboBox>(q, "VAT%");
    EXPECT_EQ(vat->currentText(), "0");  // opening does not apply the first category's VAT
    QComboBox* cat = named_in<QComboBox>(q, "Danh mục");
    // Resetting the index first guarantees a change signal even if this category was already
    // current. Choosing it copies its 8 % into the VAT box.
    cat->setCurrentIndex(-1);
    cat->setCurrentIndex(cat->findText("Đồ uống"));
    EXPECT_EQ(vat->currentText(), "8");

    named_in<QLineEdit>(q, "Tên SP")->setText("Trà xanh");
    named_in<QLineEdit>(q, "Giá nhập")->setText("năm");
    press(q, "✅ Lưu & Thêm vào giỏ");
    EXPECT_EQ(last_box(), "error|Lỗi|⚠️ Giá phải là số!");
    EXPECT_TRUE(q->isVisible());
    named_in<QLineEdit>(q, "Giá nhập")->setText("7000");
    named_in<QLineEdit>(q, "Giá bán")->setText("10000");
    QTest::keyClick(named_in<QLineEdit>(q, "Giá bán"), Qt::Key_Return);
    EXPECT_FALSE(q->isVisible());
    // SP0042 exists, so the generated code is SP0043.
    EXPECT_EQ(status_text(), "✅ Đã thêm SP: SP0043 - Trà xanh");
    // 7,000 at 8 % gives 560 VAT on the line.
    EXPECT_EQ(cart_rows(), QStringList{"1|SP0043|Trà xanh|1|7,000 VNĐ|8%|560 VNĐ|7,000 VNĐ"});
    EXPECT_EQ(text("SELECT ton_kho FROM san_pham WHERE ma_sp = 'SP0043'"), "0");

    dialogs_->clear_calls();
    press("💾 Lưu");
    EXPECT_TRUE(dialogs_->calls.empty()) << last_box().toStdString();
    EXPECT_EQ(text("SELECT ton_kho || '|' || gia_nhap || '|' || gia_ban FROM san_pham WHERE ma_sp = 'SP0043'"),
              "1|7000.0|10000.0");
    // The debt is the whole 7,000 + 560 = 7,560, unpaid, on supplier 1.
    EXPECT_EQ(debt(), "nha_cung_cap|1|7560.0|0.0|chua_tra|HĐ HDN-2026-03-09-0001");
}

// Backspace in the cart view is ignored. Delete and the remove button drop the selected row and
// renumber the rest, and clearing the cart asks no confirmation.
TEST_F(PurchaseDialogTest, DeleteRemovesTheSelectedLineButBackspaceDoesNot) {
    for (const char* ma : {"A", "B", "C"}) add_product(ma, ma, 1000, 0);
    add_supplier("Minh");
    ui::PurchaseDialog& d = open_dialog();
    for (const char* ma : {"A", "B", "C"}) add_code(ma, "1", "100");
    d.cart_view()->select_row(1);
    QTest::keyClick(d.cart_view(), Qt::Key_Backspace);
    EXPECT_EQ(d.cart().size(), 3u);
    QTest::keyClick(d.cart_view(), Qt::Key_Delete);
    EXPECT_EQ(cart_rows(), (QStringList{"1|A|A|1|100 VNĐ|0%|0 VNĐ|100 VNĐ", "2|C|C|1|100 VNĐ|0%|0 VNĐ|100 VNĐ"}));
    d.cart_view()->select_row(0);
    press("🗑️ Xóa Hàng");
    EXPECT_EQ(cart_rows(), QStringList{"1|C|C|1|100 VNĐ|0%|0 VNĐ|100 VNĐ"});
    press("🧹 Xóa Giỏ");
    EXPECT_TRUE(dialogs_->calls.empty());
    EXPECT_EQ(d.total_label()->text(), "Tổng cộng (có VAT): 0 VNĐ  |  0 món");
}

}  // namespace
}  // namespace kova
