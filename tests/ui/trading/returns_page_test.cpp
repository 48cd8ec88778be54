/*
 * Tests the returns page end to end: the customer-return dialog, which loads a sales invoice, caps
 * each returned quantity at what is still returnable and records the fee and note, and the
 * supplier-return dialog with its list, detail view and delete. The fixture seeds two products
 * with 30 in stock and four customers, then sells through the core `save_sale` so the dialogs have
 * invoices to load. Each test drives the UI with clicks and key presses, then checks the message
 * box text, the `phieu_tra_ban`/`phieu_tra_nhap` rows and the product stock.
 */
#include <QTabWidget>

#include "core/trading/postings.h"
#include "core/trading/returns.h"
#include "ui/masterdata/page_fixture.h"
#include "ui/shell/datepicker.h"
#include "ui/trading/returns_page.h"

namespace kova {
namespace {

class ReturnsPageTest : public test::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        // Both products start with 30 in stock, so every later stock check counts from 30.
        a_ = add_product("A", "Áo", 50000, 30);
        b_ = add_product("B", "Bút", 20000, 30);
        // Customer 1 is Lan; the others carry the digit 1 in their name or phone and come first by name.
        lan_ = customer("Lan", "0905");
        customer("An Một", "0101");
        customer("Ba 1", "1");
        customer("Bà Mười", "0111");
    }
    // Returns the new customer's id by taking the largest id, which holds because rows are only
    // ever added here.
    static qint64 customer(const QString& ten, const QString& sdt) {
        exec(QString("INSERT INTO khach_hang (ten_kh, sdt) VALUES ('%1', '%2')").arg(ten, sdt));
        return text("SELECT MAX(id) FROM khach_hang").toLongLong();
    }
    // With no customer id the sale is a walk-in one; the partner name is always "Lan", so only
    // `lan_` should be passed.
    static SaveResult sell(const Cart& cart, std::optional<qint64> kh = std::nullopt) {
        SaleInput in;
        in.cart = cart;
        if (kh) in.customer = Partner{kh, "Lan"};
        return save_sale(in);
    }
    static CartLine line(qint64 sp, const QString& ma, qint64 qty, double price) {
        return make_cart_line(sp, ma, ma, qty, price, 0);
    }
    static qint64 stock_of(qint64 sp) { return text(QString("SELECT ton_kho FROM san_pham WHERE id = %1").arg(sp)).toLongLong(); }

    // Dereferences the lookup without a check, so the returns page must already have been opened.
    ui::ReturnsPage& page_widget() { return *app().findChild<ui::ReturnsPage*>("returns_page"); }
    // Opens the page only on the first call, so a second dialog in the same test reuses it. Tab 1
    // holds the customer-return button, and the result is null if no dialog appeared.
    ui::CustomerReturnDialog* open_customer_dialog() {
        if (!opened_) open("returns");
        opened_ = true;
        page_widget().notebook()->setCurrentIndex(1);
        click("➕ Tạo Phiếu Trả KH");
        return visible_dialog<ui::CustomerReturnDialog>();
    }
    // Types into the return-quantity dialog of a cart row and confirms it.
    void type_quantity(ui::CustomerReturnDialog* d, int row, const QString& typed) {
        // A double click on a cart row opens the quantity prompt; the title check makes sure the
        // right prompt is being filled.
        emit d->cart_view()->doubleClicked(d->cart_model()->index(row, 0));
        ui::KeyDialog* q = visible_dialog<ui::KeyDialog>();
        ASSERT_NE(q, nullptr);
        ASSERT_EQ(q->windowTitle(), "Số lượng trả");
        named_in<QLineEdit>(q, "Số lượng trả")->setText(typed);
        QTest::keyClick(named_in<QLineEdit>(q, "Số lượng trả"), Qt::Key_Return);
        settle();
    }
    // Each row becomes its column values joined by '|', so a whole cart compares as one string
    // list.
    static QStringList cart_rows(ui::CustomerReturnDialog* d) {
        QStringList out;
        for (int r = 0; r < d->cart_model()->row_count(); ++r) out << d->cart_model()->values(r).join('|');
        return out;
    }

    qint64 a_ = 0, b_ = 0, lan_ = 0;
    bool opened_ = false;
};

TEST_F(ReturnsPageTest, CustomerReturnClampsQuantitiesAndLinksTheLoadedInvoice) {
    // Lan buys 20 of A, taking its stock from 30 to 10; `s2` is a walk-in sale of 2 B.
    const SaveResult s1 = sell({line(a_, "A", 20, 50000)}, lan_);  // A 10
    const SaveResult s2 = sell({line(b_, "B", 2, 20000)});
    ui::CustomerReturnDialog* d = open_customer_dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "📤 Tạo Phiếu Trả Hàng Bán");
    EXPECT_EQ(d->total_label()->text(), "Tổng tiền hàng trả: 0 VNĐ");
    EXPECT_EQ(d->customer_combo()->currentIndex(), -1);
    EXPECT_EQ(d->date_field()->text(), "2026-03-09");
    // The newest invoice is offered first, and a walk-in invoice shows "Khách lẻ" instead of a
    // name.
    EXPECT_EQ(offered(d->invoice_combo()), (QStringList{s2.ma_hd + " - Khách lẻ", s1.ma_hd + " - Lan"}));

    // Picking the invoice loads its lines and its customer, found by id.
    QTest::keyClick(d->invoice_combo(), Qt::Key_Down);
    EXPECT_EQ(d->source()->ma_hd, s1.ma_hd);
    EXPECT_EQ(d->customer_combo()->currentText(), QString("%1: Lan (0905)").arg(lan_));
    // The columns are code, name, quantity sold, quantity still returnable, price, quantity to
    // return and line total: 20 × 50,000 = 1,000,000.
    EXPECT_EQ(cart_rows(d), QStringList{"A|Áo|20|20|50,000 VNĐ|20|1,000,000 VNĐ"});
    EXPECT_EQ(d->total_label()->text(), "Tổng tiền hàng trả: 1,000,000 VNĐ");

    struct Case {
        const char* typed;
        qint64 kept;
    };
    // "25" is capped at the 20 sold, a negative or non-numeric entry becomes 0, and "6" is kept,
    // so the total ends at 6 × 50,000 = 300,000.
    for (const Case& c : {Case{"25", 20}, Case{"-3", 0}, Case{"abc", 0}, Case{"6", 6}}) {
        type_quantity(d, 0, c.typed);
        EXPECT_EQ(d->cart().at(0).sl_tra, c.kept) << c.typed;
    }
    EXPECT_EQ(d->total_label()->text(), "Tổng tiền hàng trả: 300,000 VNĐ");

    // Searching until the drop-down shows another invoice loads nothing: the note stays with s1.
    QTest::keyClicks(d->search_field(), "0002");
    EXPECT_EQ(offered(d->invoice_combo()), QStringList{s2.ma_hd + " - Khách lẻ"});
    // The 50,000 fee and the note are stored as typed, except that the note is trimmed to "móp".
    d->fee_field()->setText("50000");
    d->note_field()->setText(" móp ");
    press(d, "💾 Lưu phiếu trả");
    settle();
    EXPECT_EQ(last_box(), "info|✅|Đã tạo phiếu trả PTB-2026-03-09-0001");
    EXPECT_EQ(visible_dialog<ui::CustomerReturnDialog>(), nullptr);
    EXPECT_EQ(text("SELECT hd_xuat_id || '|' || kh_id || '|' || kh_ten || '|' || tong_tien || '|' || phi_tra_hang || '|' "
                   "|| ghi_chu || '|' || ngay_tra FROM phieu_tra_ban"),
              QString("%1|%2|Lan|300000.0|50000.0|móp|2026-03-09").arg(s1.id).arg(lan_));
    // Returning 6 brings A from 10 back to 16.
    EXPECT_EQ(stock_of(a_), 16);
    QAbstractItemView* list = page_widget().customers()->list_view();
    ASSERT_EQ(rows(list), 1);
    EXPECT_EQ(cell(list, 0, 2), "Lan");
    // Column 5 of the customer-return list shows the return fee.
    EXPECT_EQ(cell(list, 0, 5), "50,000 VNĐ");

    // Opened again, the same invoice offers only what is left.
    d = open_customer_dialog();
    d->invoice_combo()->setCurrentText(s1.ma_hd + " - Lan");
    press(d, "🔄 Tải SP từ đơn bán");
    // 20 sold minus the 6 already returned leaves 14, worth 14 × 50,000 = 700,000, and typing 20
    // is capped at that 14.
    EXPECT_EQ(cart_rows(d), QStringList{"A|Áo|20|14|50,000 VNĐ|14|700,000 VNĐ"});
    type_quantity(d, 0, "20");
    EXPECT_EQ(d->cart().at(0).sl_tra, 14);
    d->close();
}

// All of `s` is returned through the core API, which takes B's stock from 28 back to 30.
TEST_F(ReturnsPageTest, AnInvoiceWithNothingLeftSaysSoAndSavesNothing) {
    const SaveResult s = sell({line(b_, "B", 2, 20000)});
    CustomerReturnInput all;
    all.hd_xuat_id = s.id;
    all.cart = load_return_source(InvoiceKind::Sales, s.ma_hd)->lines;
    save_customer_return(all);
    ASSERT_EQ(stock_of(b_), 30);

    ui::CustomerReturnDialog* d = open_customer_dialog();
    // The only invoice is `s`, and its row loads with 0 returnable. Both loading and saving only
    // warn, so no second return row is written and the dialog stays open.
    press(d, "🔄 Tải SP từ đơn bán");
    EXPECT_EQ(last_box(), "warning|Cảnh báo|" + nothing_left_text(s.ma_hd));
    EXPECT_EQ(cart_rows(d), QStringList{"B|Bút|2|0|20,000 VNĐ|0|0 VNĐ"});
    press(d, "💾 Lưu phiếu trả");
    EXPECT_EQ(last_box(), "warning|Cảnh báo|" + nothing_left_text(s.ma_hd));
    EXPECT_EQ(count("phieu_tra_ban"), 1);
    EXPECT_EQ(stock_of(b_), 30);
    EXPECT_TRUE(d->isVisible());
    d->close();
}

// Saving before anything is loaded only warns that a sales invoice must be chosen.
TEST_F(ReturnsPageTest, AStoreFailureShowsLoiAndTheDialogKeepsItsCart) {
    sell({line(a_, "A", 3, 50000)}, lan_);
    ui::CustomerReturnDialog* d = open_customer_dialog();
    press(d, "💾 Lưu phiếu trả");
    EXPECT_EQ(last_box(), "warning|Trống|⚠️ Chọn đơn bán trước!");
    press(d, "🔄 Tải SP từ đơn bán");
    // The trigger makes every insert of a return line fail, so the save breaks after its header
    // row could have been written.
    exec("CREATE TRIGGER broken BEFORE INSERT ON chi_tiet_tra_ban BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    press(d, "💾 Lưu phiếu trả");
    settle();
    ASSERT_NE(dialogs_->last(), nullptr);
    EXPECT_EQ(dialogs_->last()->kind, "error");
    EXPECT_EQ(dialogs_->last()->title, "Lỗi");
    EXPECT_TRUE(dialogs_->last()->text.contains("disk full")) << last_box().toStdString();
    // After the error neither the return header nor the stock change is kept (stock stays at 30 −
    // 3 = 27), and the dialog stays open with its cart.
    EXPECT_EQ(visible_dialog<ui::CustomerReturnDialog>(), d);
    EXPECT_EQ(cart_rows(d), QStringList{"A|Áo|3|3|50,000 VNĐ|3|150,000 VNĐ"});
    EXPECT_EQ(count("phieu_tra_ban"), 0);
    EXPECT_EQ(stock_of(a_), 27);
    d->close();
}

TEST_F(ReturnsPageTest, QuickAddedCustomerIsListedButNotChosen) {
    ui::CustomerReturnDialog* d = open_customer_dialog();
    ui::KeyDialog* q = d->_quick_add_kh();
    ASSERT_NE(q, nullptr);
    named_in<QLineEdit>(q, "Tên KH")->setText("  Cô Tư ");
    named_in<QLineEdit>(q, "SĐT")->setText("0977");
    press(q, "✅ Lưu");
    settle();
    // SetUp added three customers after Lan, so the new one gets id `lan_ + 4`; its name is stored
    // trimmed.
    EXPECT_TRUE(offered(d->customer_combo()).contains(QString("%1: Cô Tư (0977)").arg(lan_ + 4)));
    EXPECT_EQ(d->customer_combo()->currentIndex(), -1);
    d->close();
}

// The purchase adds 10 of A, and stock is then forced down to 4, so less is on hand than was
// bought.
TEST_F(ReturnsPageTest, SupplierReturnTakesWhatIsInStockAndItsDeleteGivesThatBack) {
    exec("INSERT INTO nha_cung_cap (ten_ncc) VALUES ('Công ty Minh')");
    PurchaseInput in;
    in.cart = {line(a_, "A", 10, 30000)};
    in.supplier = Partner{text("SELECT id FROM nha_cung_cap").toLongLong(), "Công ty Minh"};
    const SaveResult p = save_purchase(in);
    exec(QString("UPDATE san_pham SET ton_kho = 4 WHERE id = %1").arg(a_));

    open("returns");
    click("➕ Tạo Phiếu Trả NCC");
    auto* d = visible_dialog<ui::SupplierReturnDialog>();
    ASSERT_NE(d, nullptr);
    // The dialog preselects the purchase invoice but loads none of its lines until the load button
    // is pressed.
    EXPECT_EQ(d->invoice_combo()->currentText(), p.ma_hd + " - Công ty Minh");
    EXPECT_EQ(d->cart_model()->row_count(), 0);  // nothing loaded at opening
    press(d, "💾 Lưu phiếu trả");
    EXPECT_EQ(last_box(), "warning|Trống|⚠️ Chọn đơn nhập trước!");
    EXPECT_EQ(d->total_label()->text(), "Tổng tiền hàng trả: 0 VNĐ");
    press(d, "🔄 Tải SP từ đơn nhập");
    // What will leave: the 4 in stock, not the 10 bought.
    EXPECT_EQ(d->cart_model()->values(0).join('|'), "A|Áo|10|30,000 VNĐ|4|120,000 VNĐ");
    EXPECT_EQ(d->total_label()->text(), "Tổng tiền hàng trả: 120,000 VNĐ");
    press(d, "💾 Lưu phiếu trả");
    settle();
    // The saved message lists the 4 returned and the 6 left unreturned (10 bought − 4 in stock),
    // and stock falls to 0.
    EXPECT_EQ(last_box(), "info|✅|Đã tạo phiếu trả PTN-2026-03-09-0001\n\n📦 Đã trả nhà cung cấp:"
                          "\n  A - Áo: 4 × 30,000 VNĐ = 120,000 VNĐ\n💰 Tổng: 120,000 VNĐ"
                          "\n\n⚠️ Chưa trả (không đủ tồn kho):\n  A - Áo: 6");
    EXPECT_EQ(stock_of(a_), 0);

    ui::ReturnTab* tab = page_widget().suppliers();
    ASSERT_EQ(rows(tab->list_view()), 1);
    EXPECT_EQ(tab->list_model()->values(0),
              (QStringList{"PTN-2026-03-09-0001", "2026-03-09", "Công ty Minh", "4", "120,000 VNĐ", ""}));
    select(tab->list_view(), {0});
    press(tab, "📋 Xem");
    EXPECT_EQ(last_box(), "info|📋 Chi tiết phiếu trả|📋 Phiếu trả: PTN-2026-03-09-0001\nNgày: 2026-03-09\n\n"
                          "  A - Áo: 4 × 30,000 VNĐ = 120,000 VNĐ\n\n💰 Tổng: 120,000 VNĐ");

    // Answering no to the confirmation keeps the return; answering yes deletes it and gives the 4
    // units back to stock.
    dialogs_->answer_yes_no(false);
    press(tab, "🗑️ Xóa");
    EXPECT_EQ(count("phieu_tra_nhap"), 1);
    dialogs_->answer_yes_no(true);
    press(tab, "🗑️ Xóa");
    EXPECT_EQ(dialogs_->last()->title, "Xác nhận");
    EXPECT_EQ(dialogs_->last()->text, "Xóa phiếu trả này?");
    EXPECT_EQ(stock_of(a_), 4);
    EXPECT_EQ(rows(tab->list_view()), 0);
}

}  // namespace
}  // namespace kova
