/*
 * Tests returns of goods against sales and purchase invoices. It covers supplier returns that take
 * out only what stock holds, customer returns bounded by what was sold less earlier notes,
 * deleting notes and invoices that carry notes, and invoice edits refused below what notes took
 * back. ReturnsTest builds on the posting fixture with two products at stock 30, one customer and
 * one supplier. Its helpers save a sale or purchase, load the return source the dialog shows, and
 * save a customer return with per-line quantities. Most refusal checks snapshot the whole store
 * with dump_store before the call and compare it after, so any write made by a refused call fails
 * the test.
 */
#include "core/trading/returns.h"

#include <functional>

#include "core/store/sql.h"
#include "core/trading/posting_fixture.h"
#include "core/trading/postings.h"
#include "core/trading/refusal.h"

namespace kova {
namespace {

using test::refusal_of;

class ReturnsTest : public test::PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        // Both products start at 30 units, the base for the running stock comments below (selling
        // 5 of A leaves 25).
        a = add_product("A", "Áo thun", 50000, 30);
        b = add_product("B", "Bút bi", 20000, 30);
        kh = add_customer("Chị Lan");
        ncc = add_supplier("Công ty Minh");
    }

    // Without a customer id the sale has no partner; the choices list later shows such a sale
    // under the walk-in label.
    SaveResult sell(const Cart& cart, std::optional<qint64> customer = std::nullopt) {
        SaleInput in;
        in.cart = cart;
        if (customer) in.customer = Partner{customer, "Chị Lan"};
        return save_sale(in);
    }
    SaveResult buy(const Cart& cart) {
        PurchaseInput in;
        in.cart = cart;
        in.supplier = Partner{ncc, "Công ty Minh"};
        return save_purchase(in);
    }
    // A missing source fails the expectation but still yields an empty ReturnSource, so the
    // calling test goes on with no lines instead of stopping.
    static ReturnSource source(InvoiceKind kind, const QString& ma_hd) {
        const auto s = load_return_source(kind, ma_hd);
        EXPECT_TRUE(s.has_value()) << ma_hd.toStdString();
        return s.value_or(ReturnSource{});
    }
    // A customer return of the invoice with the given return quantities, line by line.
    static ReturnSaved give_back(const SaveResult& sale, std::vector<qint64> quantities, const QString& fee = "0") {
        CustomerReturnInput in;
        in.hd_xuat_id = sale.id;
        // The cart starts as the lines the dialog proposes, whose sl_tra is the whole remaining
        // returnable quantity (a full 6-unit sale returns 300,000 untouched).
        in.cart = source(InvoiceKind::Sales, sale.ma_hd).lines;
        // Quantities map by position onto the loaded lines; extra quantities are ignored, and
        // lines past the vector keep their proposed sl_tra.
        for (std::size_t i = 0; i < in.cart.size() && i < quantities.size(); ++i) in.cart[i].sl_tra = quantities[i];
        in.fee = fee;
        return save_customer_return(in);
    }
    static QStringList returnable(InvoiceKind kind, const QString& ma_hd) {
        QStringList out;
        // Each entry reads code:returnable/sold, so "A:2/5" means 2 of that line's 5 units can
        // still come back.
        for (const ReturnLine& l : source(kind, ma_hd).lines) out << QString("%1:%2/%3").arg(l.ma_sp).arg(l.returnable).arg(l.so_luong);
        return out;
    }

    qint64 a = 0, b = 0, kh = 0, ncc = 0;
};

// ---------------------------------------------------------------- supplier returns

TEST_F(ReturnsTest, SupplierReturnTakesOutOnlyWhatIsInStockAndItsDeleteGivesBackThat) {
    set_stock(a, 0);
    // Stock 0 plus 10 bought gives 10; setting it to 4 afterwards leaves less in stock than the
    // invoice holds.
    const SaveResult p = buy({line(a, 10, 30000)});  // 0 → 10
    set_stock(a, 4);                                 // 6 sold elsewhere
    // The dialog shows what will leave, not what the invoice could give back.
    const ReturnSource shown = source(InvoiceKind::Purchase, p.ma_hd);
    ASSERT_EQ(shown.lines.size(), 1u);
    // returnable is what the invoice could still give back (10); sl_tra is capped by stock (4),
    // and the total prices only sl_tra: 4 × 30,000 = 120,000.
    EXPECT_EQ(shown.lines[0].returnable, 10);
    EXPECT_EQ(shown.lines[0].sl_tra, 4);
    EXPECT_EQ(return_total(shown.lines), 120000);
    // Only the invoice id is passed, so the saved lines come from the same stock-capped
    // computation the dialog showed.
    const ReturnSaved r = save_supplier_return(p.id);
    EXPECT_EQ(r.ma_pt, "PTN-2025-03-01-0001");
    EXPECT_EQ(r.message, "Đã tạo phiếu trả PTN-2025-03-01-0001\n\n📦 Đã trả nhà cung cấp:"
                         "\n  A - Áo thun: 4 × 30,000 VNĐ = 120,000 VNĐ\n💰 Tổng: 120,000 VNĐ"
                         "\n\n⚠️ Chưa trả (không đủ tồn kho):\n  A - Áo thun: 6");
    // The 4 in stock all left: 4 − 4 = 0.
    EXPECT_EQ(stock(a), 0);
    EXPECT_EQ(rows("SELECT ma_pt, hd_nhap_id, ncc_id, ncc_ten, tong_tien, ghi_chu, ngay_tra FROM phieu_tra_nhap"),
              QStringList{QString("PTN-2025-03-01-0001|%1|%2||120000||2025-03-01").arg(p.id).arg(ncc)});
    EXPECT_EQ(rows("SELECT sp_id, so_luong, don_gia, thanh_tien FROM chi_tiet_tra_nhap"),
              QStringList{QString("%1|4|30000|120000").arg(a)});
    // No money moves with a return.
    EXPECT_EQ(count("thu_chi") + count("thanh_toan"), 0);
    // The purchase's debt row stays; the return adds none and changes none.
    EXPECT_EQ(debts().size(), 1);  // the purchase's own

    // The 6 still owed back can go once they are in stock again.
    EXPECT_EQ(returnable(InvoiceKind::Purchase, p.ma_hd), QStringList{"A:6/10"});
    // Deleting returns true once; the second call at the end finds no note and returns false.
    ASSERT_TRUE(delete_return(ReturnKind::Supplier, r.ma_pt));
    EXPECT_EQ(stock(a), 4);  // exactly what left, no phantom stock
    EXPECT_EQ(count("phieu_tra_nhap") + count("chi_tiet_tra_nhap"), 0);
    EXPECT_FALSE(delete_return(ReturnKind::Supplier, r.ma_pt));
}

// Lines of one product share its stock in order, in what the dialog shows and in what leaves.
TEST_F(ReturnsTest, SupplierReturnShowsAndTakesWhatTheStockAllowsLineByLine) {
    set_stock(a, 0);
    set_stock(b, 0);
    // A appears on two lines (5 and 4, so 9 units) with B in between.
    const SaveResult p = buy({line(a, 5, 30000), line(b, 2, 10000), line(a, 4, 31000)});  // A 9, B 2
    // With 7 in stock the first A line takes all 5, the B line takes its 2, and the second A line
    // gets the 2 left of its 4.
    set_stock(a, 7);
    QStringList shown;
    for (const ReturnLine& l : source(InvoiceKind::Purchase, p.ma_hd).lines)
        shown << QString("%1:%2/%3=%4").arg(l.ma_sp).arg(l.sl_tra).arg(l.returnable).arg(l.amount());
    EXPECT_EQ(shown, (QStringList{"A:5/5=150000", "B:2/2=20000", "A:2/4=62000"}));

    const ReturnSaved r = save_supplier_return(p.id);
    // 5 × 30,000 + 2 × 10,000 + 2 × 31,000 = 232,000.
    EXPECT_EQ(r.tong_tien, 232000);
    EXPECT_EQ(r.message, "Đã tạo phiếu trả " + r.ma_pt + "\n\n📦 Đã trả nhà cung cấp:"
                         "\n  A - Áo thun: 5 × 30,000 VNĐ = 150,000 VNĐ\n  B - Bút bi: 2 × 10,000 VNĐ = 20,000 VNĐ"
                         "\n  A - Áo thun: 2 × 31,000 VNĐ = 62,000 VNĐ\n💰 Tổng: 232,000 VNĐ"
                         "\n\n⚠️ Chưa trả (không đủ tồn kho):\n  A - Áo thun: 2");
    EXPECT_EQ(stock(a), 0);
    EXPECT_EQ(stock(b), 0);
    EXPECT_EQ(rows("SELECT sp_id, so_luong, thanh_tien FROM chi_tiet_tra_nhap ORDER BY id"),
              (QStringList{QString("%1|5|150000").arg(a), QString("%1|2|20000").arg(b), QString("%1|2|62000").arg(a)}));

    // All in stock: nothing stays behind, and the message says only what left.
    const SaveResult q = buy({line(b, 3, 10000)});
    // B goes from 0 to 3 and all 3 leave, so no warning section is added.
    EXPECT_EQ(save_supplier_return(q.id).message.count("⚠️"), 0);
}

TEST_F(ReturnsTest, SupplierReturnNeverGivesBackMoreThanWasBought) {
    // Stock 30 plus the purchase gives A 40 and B 35; a full return brings both back to 30.
    const SaveResult p = buy({line(a, 10, 30000), line(b, 5, 10000)});  // A 40, B 35
    save_supplier_return(p.id);
    EXPECT_EQ(stock(a), 30);
    EXPECT_EQ(stock(b), 30);
    EXPECT_EQ(returnable(InvoiceKind::Purchase, p.ma_hd), (QStringList{"A:0/10", "B:0/5"}));
    EXPECT_FALSE(source(InvoiceKind::Purchase, p.ma_hd).anything_left());

    const QStringList before = dump_store();
    // The second return finds nothing returnable and is refused with the nothing-left text,
    // leaving the store unchanged.
    const Refusal again = refusal_of([&] { save_supplier_return(p.id); });
    EXPECT_EQ(again.title, "Cảnh báo");
    EXPECT_EQ(again.text, nothing_left_text(p.ma_hd));
    EXPECT_EQ(again.text, "⚠️ Đơn " + p.ma_hd + " đã được trả hết, không còn hàng để trả!");
    EXPECT_EQ(dump_store(), before);
}

TEST_F(ReturnsTest, SupplierReturnRefusals) {
    const SaveResult p = buy({line(a, 10, 30000)});
    set_stock(a, 0);
    const QStringList before = dump_store();
    struct Case {
        qint64 id;
        const char* title;
        const char* text;
    };
    // Id 0 means no purchase chosen, p.id + 100 names no purchase, and p.id with stock 0 has
    // nothing that can leave.
    for (const Case& c : {Case{0, "Trống", "⚠️ Chọn đơn nhập trước!"}, Case{p.id + 100, "Lỗi", "❌ Không tìm thấy đơn!"},
                          Case{p.id, "Cảnh báo", "⚠️ Hết hàng trong kho, không có gì để trả!"}}) {
        const Refusal r = refusal_of([&] { save_supplier_return(c.id); });
        EXPECT_EQ(r.title, c.title);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(dump_store(), before) << c.text;
    }
}

// ---------------------------------------------------------------- customer returns

TEST_F(ReturnsTest, ReturningTheSameSaleTwiceTakesBackOnlyWhatWasSold) {
    // Stock after the sale: A 30 − 5 = 25, B 30 − 2 = 28.
    const SaveResult s = sell({line(a, 5, 50000), line(b, 2, 20000)}, kh);  // A 25, B 28
    EXPECT_EQ(returnable(InvoiceKind::Sales, s.ma_hd), (QStringList{"A:5/5", "B:2/2"}));
    give_back(s, {3, 0});
    EXPECT_EQ(stock(a), 28);
    EXPECT_EQ(returnable(InvoiceKind::Sales, s.ma_hd), (QStringList{"A:2/5", "B:2/2"}));

    // The dialog proposes only the rest; asking for more than that is refused.
    CustomerReturnInput greedy;
    greedy.hd_xuat_id = s.id;
    greedy.cart = source(InvoiceKind::Sales, s.ma_hd).lines;
    // Asking for 5 of A when only 2 remain is refused; the text names the product and the 2 still
    // returnable.
    greedy.cart[0].sl_tra = 5;
    const QStringList before = dump_store();
    const Refusal r = refusal_of([&] { save_customer_return(greedy); });
    EXPECT_EQ(r.text, "'Áo thun' chỉ còn trả được 2!");
    EXPECT_EQ(dump_store(), before);

    // The last 2 of A and both of B come back, so both stocks are again 30.
    give_back(s, {2, 2});
    EXPECT_EQ(stock(a), 30);
    EXPECT_EQ(stock(b), 30);
    const ReturnSource done = source(InvoiceKind::Sales, s.ma_hd);
    EXPECT_FALSE(done.anything_left());
    const QStringList after = dump_store();
    // With nothing left this refusal is the nothing-left text, not the all-zero-quantities text
    // the refusals test expects when goods remain.
    const Refusal third = refusal_of([&] { give_back(s, {0, 0}); });
    EXPECT_EQ(third.title, "Cảnh báo");
    EXPECT_EQ(third.text, nothing_left_text(s.ma_hd));
    EXPECT_EQ(dump_store(), after);
}

// The drop-down shows "{id}: {name} ({phone})"; brackets in the name or the phone do not cut the
// name the note keeps.
TEST_F(ReturnsTest, TheCustomerNameIsKeptWholeWhateverBracketsItHolds) {
    // The name carries brackets and markup-like text and the phone carries brackets, so the choice
    // string holds several bracket pairs.
    exec(QString("UPDATE khach_hang SET ten_kh = 'Lan (chợ) <img src=x onerror=alert(1)>', sdt = '(028) 39' "
                 "WHERE id = %1").arg(kh));
    const SaveResult s = sell({line(a, 1, 50000)}, kh);
    CustomerReturnInput in;
    in.hd_xuat_id = s.id;
    in.cart = source(InvoiceKind::Sales, s.ma_hd).lines;
    // The choice is picked by its leading id prefix, the same form the drop-down shows.
    for (const QString& c : return_customer_choices())
        if (c.startsWith(QString("%1:").arg(kh))) in.customer_choice = c;
    ASSERT_FALSE(in.customer_choice.isEmpty());
    save_customer_return(in);
    EXPECT_EQ(rows("SELECT kh_id, kh_ten FROM phieu_tra_ban"),
              QStringList{QString("%1|Lan (chợ) <img src=x onerror=alert(1)>").arg(kh)});
}

TEST_F(ReturnsTest, EarlierReturnsAreChargedToTheProductsLinesInOrder) {
    // A sits on the first and third lines (3 and 4 units); no customer is attached.
    const SaveResult s = sell({line(a, 3, 50000), line(b, 1, 20000), line(a, 4, 45000)});
    give_back(s, {3, 0, 2});  // 5 units of A back
    // The 5 returned units of A fill the first A line's 3, then 2 of the second A line's 4.
    EXPECT_EQ(returnable(InvoiceKind::Sales, s.ma_hd), (QStringList{"A:0/3", "B:1/1", "A:2/4"}));
}

TEST_F(ReturnsTest, CustomerReturnStoresTheNoteWithTheFeeApartFromTheTotal) {
    const SaveResult s = sell({line(a, 6, 50000)}, kh);
    const QString customer = QString("%1: Chị Lan (0901)").arg(kh);
    CustomerReturnInput in;
    in.hd_xuat_id = s.id;
    in.cart = source(InvoiceKind::Sales, s.ma_hd).lines;
    in.customer_choice = customer;
    // Fee, date and note are padded with spaces; the stored row shows them trimmed.
    in.fee = " 50000 ";
    in.date = " 2025-02-27 ";
    in.note = "  hàng lỗi ";
    const ReturnSaved r = save_customer_return(in);
    // The total is 6 × 50,000 = 300,000; the 50,000 fee is kept in phi_tra_hang and not taken off
    // it.
    EXPECT_EQ(r.tong_tien, 300000);
    EXPECT_EQ(rows("SELECT ma_pt, ngay_tra, hd_xuat_id, kh_id, kh_ten, tong_tien, phi_tra_hang, ghi_chu FROM phieu_tra_ban"),
              QStringList{QString("PTB-2025-03-01-0001|2025-02-27|%1|%2|Chị Lan|300000|50000|hàng lỗi").arg(s.id).arg(kh)});
    EXPECT_EQ(rows("SELECT sp_id, so_luong, don_gia, thanh_tien FROM chi_tiet_tra_ban"),
              QStringList{QString("%1|6|50000|300000").arg(a)});
    EXPECT_EQ(stock(a), 30);
    // The sale, its debt and the cash book are as they were.
    EXPECT_EQ(debts(), QStringList{QString("khach_hang|%1|300000|0|chua_tra|HĐ %2|2025-03-01").arg(kh).arg(s.ma_hd)});
    EXPECT_EQ(count("thu_chi"), 0);

    // Without a customer, an empty date is today and a fee that is no number is 0.
    const SaveResult walk_in = sell({line(b, 1, 20000)});
    in.hd_xuat_id = walk_in.id;
    in.cart = source(InvoiceKind::Sales, walk_in.ma_hd).lines;
    // The same input is reused; clearing the choice makes this a return without a customer, stored
    // with a NULL kh_id.
    in.customer_choice.clear();
    // A fee that is not a number becomes 0, while a negative one is refused in the next test.
    in.fee = "abc";
    in.date = "";
    save_customer_return(in);
    EXPECT_EQ(rows("SELECT ngay_tra, kh_id, kh_ten, tong_tien, phi_tra_hang FROM phieu_tra_ban ORDER BY id DESC LIMIT 1"),
              QStringList{"2025-03-01|NULL||20000|0"});
}

TEST_F(ReturnsTest, CustomerReturnRefusalsChangeNothing) {
    const SaveResult s = sell({line(a, 2, 50000)});
    // The baseline is a full return of the 2 units of A on a walk-in sale, which saves when
    // unchanged.
    const CustomerReturnInput good = [&] {
        CustomerReturnInput in;
        in.hd_xuat_id = s.id;
        in.cart = source(InvoiceKind::Sales, s.ma_hd).lines;
        return in;
    }();
    struct Case {
        const char* what;
        std::function<void(CustomerReturnInput&)> change;
        const char* title;
        QString text;
    };
    const std::vector<Case> cases = {
        {"no invoice loaded", [](CustomerReturnInput& in) { in.cart.clear(); }, "Trống", "⚠️ Chọn đơn bán trước!"},
        {"every quantity 0", [](CustomerReturnInput& in) { in.cart[0].sl_tra = 0; }, "Trống", "⚠️ Nhập số lượng trả!"},
        {"more than sold", [](CustomerReturnInput& in) { in.cart[0].sl_tra = 3; }, "Lỗi", "'Áo thun' chỉ còn trả được 2!"},
        {"negative fee", [](CustomerReturnInput& in) { in.fee = "-1"; }, "Lỗi", "⚠️ Phí trả hàng không hợp lệ!"},
        {"not a date", [](CustomerReturnInput& in) { in.date = "27/02/2025"; }, "Lỗi",
         "⚠️ Ngày không hợp lệ: '27/02/2025'\nNhập ngày dạng YYYY-MM-DD (ví dụ 2025-03-31)."},
        {"cart of other lines", [&](CustomerReturnInput& in) { in.cart[0].sp_id = b; }, "Lỗi",
         "⚠️ Giỏ trả hàng không khớp đơn!"},
        {"invoice gone", [](CustomerReturnInput& in) { in.hd_xuat_id += 50; }, "Lỗi", "❌ Không tìm thấy đơn!"},
        {"customer gone", [](CustomerReturnInput& in) { in.customer_choice = "999: Ai đó (1)"; }, "Lỗi",
         "❌ Không tìm thấy khách hàng!"},
    };
    const QStringList before = dump_store();
    for (const Case& c : cases) {
        // Each case edits its own copy of the baseline, so exactly one field is wrong each time.
        CustomerReturnInput in = good;
        c.change(in);
        const Refusal r = refusal_of([&] { save_customer_return(in); });
        EXPECT_EQ(r.title, c.title) << c.what;
        EXPECT_EQ(r.text, c.text) << c.what;
        EXPECT_EQ(dump_store(), before) << c.what;
    }
}

TEST_F(ReturnsTest, AStoreFailureWhileSavingRollsEverythingBack) {
    const SaveResult s = sell({line(a, 2, 50000), line(b, 1, 20000)});
    // The trigger aborts only the insert of B's detail line, so the save fails after the note and
    // A's line were already written.
    exec("CREATE TRIGGER no_second_line BEFORE INSERT ON chi_tiet_tra_ban WHEN new.sp_id = " + QString::number(b) +
         " BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    const QStringList before = dump_store();
    // A store error comes out as sql::Exception rather than a refusal, and the unchanged dump
    // shows the note, A's line and the stock change all rolled back together.
    EXPECT_THROW(give_back(s, {2, 1}), sql::Exception);
    EXPECT_EQ(dump_store(), before);
}

TEST_F(ReturnsTest, DeletingACustomerReturnTakesOutWhatCameBackNotBelowZero) {
    check_books_after(Books::StockUnchecked);  // stock floored at 0 on purpose
    const SaveResult s = sell({line(a, 4, 50000)});  // 26
    const ReturnSaved r = give_back(s, {4});         // 30
    set_stock(a, 1);
    ASSERT_TRUE(delete_return(ReturnKind::Customer, r.ma_pt));
    // Deleting the note takes out the 4 that came back; from 1 that would go negative, so stock
    // stops at 0.
    EXPECT_EQ(stock(a), 0);
    EXPECT_EQ(count("phieu_tra_ban") + count("chi_tiet_tra_ban"), 0);
    // Once the note is gone its goods are returnable again.
    EXPECT_EQ(returnable(InvoiceKind::Sales, s.ma_hd), QStringList{"A:4/4"});
}

TEST_F(ReturnsTest, DeletingASaleWithTwoReturnNotesPutsStockBackWhereItWas) {
    // A 30 − 5 = 25 and B 30 − 3 = 27.
    const SaveResult s = sell({line(a, 5, 50000), line(b, 3, 20000)}, kh);  // A 25, B 27
    give_back(s, {2, 1});
    give_back(s, {1, 2});  // A 28, B 30
    ASSERT_EQ(count("phieu_tra_ban"), 2);
    // For A: 28 − 3 returned + 5 sold = 30; for B: 30 − 3 + 3 = 30, so deleting undoes both notes
    // and the sale itself.
    delete_invoices(InvoiceKind::Sales, {s.id});
    EXPECT_EQ(stock(a), 30);
    EXPECT_EQ(stock(b), 30);
    EXPECT_EQ(count("phieu_tra_ban") + count("chi_tiet_tra_ban") + count("hoa_don_xuat") + count("cong_no"), 0);
}

TEST_F(ReturnsTest, DeletingAPurchaseAfterAPartialSupplierReturnInventsNoStock) {
    check_books_after(Books::StockUnchecked);  // stock floored at 0 on purpose
    set_stock(a, 0);
    const SaveResult p = buy({line(a, 10, 30000)});  // 10
    set_stock(a, 4);
    save_supplier_return(p.id);  // 0, 4 recorded
    set_stock(a, 3);             // 3 more came from elsewhere
    // Stock is 3 before the delete; done the other way round, 3 − 10 would floor at 0 and adding 4
    // would end at 4.
    delete_invoices(InvoiceKind::Purchase, {p.id});
    // The 4 come back (7), then the 10 bought leave, down to 0.
    EXPECT_EQ(stock(a), 0);
}

// ---------------------------------------------------------------- edits of invoices with return notes

// An edit may not leave a product on its invoice below what the invoice's notes took back: the
// notes would stand for goods the invoice never held, and stock would drift from the documents.
class EditAfterReturnTest : public ReturnsTest {
protected:
    // Each case pairs a label with a function building the edited cart.
    struct Case {
        const char* what;
        std::function<Cart()> cart;
    };
    // Each edit is refused with `text` and leaves the whole store as it was.
    static void expect_refused_unchanged(const std::vector<Case>& cases, const std::function<void(const Cart&)>& edit,
                                         const QString& text) {
        // One snapshot serves every case, so a refused edit that wrote anything shows up on its
        // own case.
        const QStringList before = dump_store();
        for (const Case& c : cases) {
            const Refusal r = refusal_of([&] { edit(c.cart()); });
            // Every refusal of an edit below returned goods carries this one title.
            EXPECT_EQ(r.title, "⚠️ Đã trả hàng") << c.what;
            EXPECT_EQ(r.text, text) << c.what;
            EXPECT_EQ(dump_store(), before) << c.what;
        }
    }
};

TEST_F(EditAfterReturnTest, APurchaseEditBelowWhatWentBackToTheSupplierIsRefused) {
    const qint64 c = add_product("C", "Cốc sứ", 30000, 0);
    // C 0 + 10 = 10 and B 30 + 2 = 32; the full return then takes C to 0 and B to 30.
    const SaveResult p = buy({line(c, 10, 30000), line(b, 2, 15000)});  // C 10, B 32
    save_supplier_return(p.id);                                          // all of it back: C 0, B 30
    ASSERT_EQ(stock(c), 0);
    const auto edit = [&](const Cart& cart) { save_purchase_edit(p.id, cart); };
    // Lines of one product are summed, so 5 + 4 = 9 on two lines is still below the 10 returned,
    // as is a removed line (0).
    expect_refused_unchanged({{"fewer than returned", [&] { return Cart{line(c, 4, 30000), line(b, 2, 15000)}; }},
                              {"its line removed", [&] { return Cart{line(b, 2, 15000)}; }},
                              {"two lines, still fewer", [&] { return Cart{line(c, 5, 30000), line(c, 4, 30000), line(b, 2, 15000)}; }}},
                             edit, "'Cốc sứ' đã được trả lại 10 theo phiếu trả!\nSố lượng trên đơn không thể ít hơn 10.");

    // What went back stays covered: a new price, or more bought.
    save_purchase_edit(p.id, {line(c, 10, 28000), line(b, 2, 15000)});
    // Keeping 10 units and only changing the price leaves C's stock at 0.
    EXPECT_EQ(stock(c), 0);
    save_purchase_edit(p.id, {line(c, 6, 28000), line(c, 6, 28000), line(b, 3, 15000)});
    // C goes from 10 to 12 units on the invoice, adding 2 (0 → 2), and B from 2 to 3 (30 → 31).
    EXPECT_EQ(stock(c), 2);
    EXPECT_EQ(stock(b), 31);
    // Deleting it takes its goods out and puts the returned back: stock as before the purchase.
    delete_invoices(InvoiceKind::Purchase, {p.id});
    // C: 2 − 12 bought + 10 returned = 0; B: 31 − 3 + 2 returned = 30, the stock before the
    // purchase.
    EXPECT_EQ(stock(c), 0);
    EXPECT_EQ(stock(b), 30);
}

TEST_F(EditAfterReturnTest, ASaleEditBelowWhatTheCustomerBroughtBackIsRefused) {
    const qint64 c = add_product("C", "Cốc sứ", 30000, 10);
    // C starts at 10 and the 10 sold take it to 0; the return brings it back to 10.
    const SaveResult s = sell({line(c, 10, 30000), line(a, 1, 50000)}, kh);  // C 0
    give_back(s, {10, 0});                                                    // C 10
    ASSERT_EQ(stock(c), 10);
    const auto edit = [&](const Cart& cart) { save_sale_edit(s.id, cart); };
    expect_refused_unchanged({{"fewer than returned", [&] { return Cart{line(c, 4, 30000), line(a, 1, 50000)}; }},
                              {"its line removed", [&] { return Cart{line(a, 1, 50000)}; }},
                              {"one short", [&] { return Cart{line(c, 9, 30000), line(a, 1, 50000)}; }}},
                             edit, "'Cốc sứ' đã được trả lại 10 theo phiếu trả!\nSố lượng trên đơn không thể ít hơn 10.");

    save_sale_edit(s.id, {line(c, 10, 27000), line(a, 1, 50000)});
    EXPECT_EQ(stock(c), 10);
    save_sale_edit(s.id, {line(c, 12, 27000)});  // A's unreturned line may go
    // C rises from 10 to 12 sold (10 → 8), and dropping A's line puts its unit back (29 → 30).
    EXPECT_EQ(stock(c), 8);
    EXPECT_EQ(stock(a), 30);
    delete_invoices(InvoiceKind::Sales, {s.id});
    // C: 8 + 12 sold − 10 returned = 10.
    EXPECT_EQ(stock(c), 10);
}

TEST_F(EditAfterReturnTest, AnEditDownToWhatWasPartlyReturnedPasses) {
    const SaveResult s = sell({line(a, 6, 50000)}, kh);  // A 24
    give_back(s, {2});                                    // 26
    // A: 24 + 2 returned = 26, then the edit from 6 to 2 gives back 4 more: 30.
    save_sale_edit(s.id, {line(a, 2, 50000)});            // 4 of the 6 come back: 30
    EXPECT_EQ(stock(a), 30);
    // The 2 kept on the invoice were both already returned, so nothing is returnable and going
    // down to 1 is refused.
    EXPECT_EQ(returnable(InvoiceKind::Sales, s.ma_hd), QStringList{"A:0/2"});
    EXPECT_EQ(refusal_of([&] { save_sale_edit(s.id, {line(a, 1, 50000)}); }).text,
              "'Áo thun' đã được trả lại 2 theo phiếu trả!\nSố lượng trên đơn không thể ít hơn 2.");
}

// ---------------------------------------------------------------- dialog helpers and lists

TEST(ReturnQuantity, TypedQuantityIsClamped) {
    struct Case {
        const char* typed;
        qint64 expected;
    };
    // The third argument caps the result (25 → 20), negatives become 0, text that is not an
    // integer (empty, letters, 2.5) gives the second argument 7, and spaces are trimmed.
    for (const Case& c : {Case{"25", 20}, Case{"-3", 0}, Case{"abc", 7}, Case{"", 7}, Case{"2.5", 7}, Case{" 12 ", 12},
                          Case{"20", 20}, Case{"0", 0}})
        EXPECT_EQ(clamp_return_quantity(c.typed, 7, 20), c.expected) << c.typed;
}

TEST(ReturnCustomerChoice, FoundByItsIdNotByADigitElsewhere) {
    const QStringList choices = {"12: Anh Tuấn (0901)", "3: Bà 1 Hoa (111)", "1: Chị Lan ()", "21: Dũng (1)"};
    // Id 1 matches only "1:" at index 2, though "12:", "21:" and digits in the other names and
    // phones also contain a 1.
    EXPECT_EQ(choice_index_of_id(choices, 1), 2);
    EXPECT_EQ(choice_index_of_id(choices, 21), 3);
    EXPECT_EQ(choice_index_of_id(choices, 5), -1);
    // The invoice number is the text before the first " - ".
    EXPECT_EQ(number_of_choice("HDX-2025-03-01-0002 - Chị Lan - Hà"), "HDX-2025-03-01-0002");
}

TEST_F(ReturnsTest, ChoicesListsAndViews) {
    const qint64 other = add_customer("Ông Đức");
    const SaveResult s1 = sell({line(a, 1, 50000)}, kh);
    const SaveResult s2 = sell({line(a, 1, 50000)}, other);
    const SaveResult s3 = sell({line(b, 1, 20000)});
    // Choices list the newest sale first, and a sale without a customer gets the walk-in label.
    EXPECT_EQ(sales_return_choices(""),
              (QStringList{s3.ma_hd + " - Khách lẻ", s2.ma_hd + " - Ông Đức", s1.ma_hd + " - Chị Lan"}));
    // The filter is trimmed and matches regardless of case and accents ("DUC" finds "Đức"); "0001"
    // matches the first sale's number.
    EXPECT_EQ(sales_return_choices("  DUC "), QStringList{s2.ma_hd + " - Ông Đức"});
    EXPECT_EQ(sales_return_choices("0001"), QStringList{s1.ma_hd + " - Chị Lan"});
    exec(QString("UPDATE khach_hang SET sdt = '0912' WHERE id = %1").arg(kh));
    // The phone is read from the store when the list is built, and a customer without a phone
    // shows "()".
    EXPECT_EQ(return_customer_choices(),
              (QStringList{QString("%1: Chị Lan (0912)").arg(kh), QString("%1: Ông Đức ()").arg(other)}));

    const SaveResult p = buy({line(a, 2, 30000), line(b, 1, 10000)});
    EXPECT_EQ(purchase_return_choices(), QStringList{p.ma_hd + " - Công ty Minh"});
    const ReturnSaved pt = save_supplier_return(p.id);
    exec("UPDATE phieu_tra_nhap SET ncc_id = NULL");  // a supplier the note no longer finds
    ASSERT_EQ(list_returns(ReturnKind::Supplier).size(), 1u);
    // A note without a supplier shows "?"; the "3" is the 2 + 1 units returned, and the last
    // column is the empty note.
    EXPECT_EQ(list_returns(ReturnKind::Supplier)[0].texts,
              (QStringList{pt.ma_pt, "2025-03-01", "?", "3", "70,000 VNĐ", ""}));
    EXPECT_EQ(supplier_return_view_text(pt.ma_pt).value_or(""),
              "📋 Phiếu trả: " + pt.ma_pt + "\nNgày: 2025-03-01" +
                  "\n\n  A - Áo thun: 2 × 30,000 VNĐ = 60,000 VNĐ\n  B - Bút bi: 1 × 10,000 VNĐ = 10,000 VNĐ"
                  "\n\n💰 Tổng: 70,000 VNĐ");
    EXPECT_FALSE(supplier_return_view_text("PTN-nope").has_value());

    CustomerReturnInput in;
    in.hd_xuat_id = s1.id;
    in.cart = source(InvoiceKind::Sales, s1.ma_hd).lines;
    in.customer_choice = QString("%1: Chị Lan (0912)").arg(kh);
    in.fee = "5000";
    in.note = "móp";
    const ReturnSaved pb = save_customer_return(in);
    // The customer list row adds the fee and the note after the total.
    const QStringList row = list_returns(ReturnKind::Customer).at(0).texts;
    EXPECT_EQ(row, (QStringList{pb.ma_pt, "2025-03-01", "Chị Lan", "1", "50,000 VNĐ", "5,000 VNĐ", "móp"}));
    // The view text is built from the list row's texts, not reread from the store.
    EXPECT_EQ(customer_return_view_text(row), "Mã: " + pb.ma_pt + "\nNgày: 2025-03-01\nKH: Chị Lan\nTổng: 50,000 VNĐ");
}

}  // namespace
}  // namespace kova
