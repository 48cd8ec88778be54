/*
 * Tests for customer and supplier debt repayment. Each test builds its debt through real sales and
 * purchases on the posting fixture's store, or by inserting `cong_no` rows directly. It then
 * checks what a repayment books in the debt row, the cash book and the linked invoice, and that
 * every refusal leaves the store unchanged. Other tests check the debt list, the filter, the
 * dialog's hint, the cleanup of settled debts, the CSV export and the HTML receipt. Inputs go in
 * as typed text so the tests also cover parsing and rounding.
 */
#include "core/ledgers/debts.h"

#include "core/store/csv_writer.h"
#include "core/trading/invoice_list.h"
#include "core/trading/postings.h"
#include "core/trading/posting_fixture.h"
#include "core/trading/refusal.h"

namespace kova {
namespace {

using test::refusal_of;

// Adds one product, one customer and one supplier on top of the posting fixture; their ids are
// kept in the fields for the helpers and tests below.
class DebtTest : public test::PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        // Unit price 100,000 and stock 100, so a sale or purchase of 15 gives the 1,500,000 debt
        // the parameterised cases assume.
        sp = add_product("A", "Áo thun", 100000, 100);
        kh = add_customer("Chị Lan");
        ncc = add_supplier("Công ty Đại Phát");
    }

    // An unpaid sale of `qty` × 100,000 to Chị Lan (no VAT), leaving a debt of the whole amount.
    SaveResult sell_unpaid(qint64 qty, double paid = 0) {
        SaleInput in;
        in.cart = {line(sp, qty, 100000)};
        in.customer = Partner{kh, "Chị Lan"};
        in.paid = paid;
        return save_sale(in);
    }
    // Purchase counterpart of sell_unpaid: a purchase from the supplier with nothing paid, so the
    // whole amount becomes a supplier debt.
    SaveResult buy_unpaid(qint64 qty) {
        PurchaseInput in;
        in.cart = {line(sp, qty, 100000)};
        in.supplier = Partner{ncc, "Công ty Đại Phát"};
        return save_purchase(in);
    }
    // Returns the newest debt row of the given kind by highest id. After a hand insert this picks
    // the inserted row, not the one the sale created.
    static qint64 debt_id(const QString& loai) {
        return static_cast<qint64>(number("SELECT id FROM cong_no WHERE loai = '" + loai + "' ORDER BY id DESC LIMIT 1"));
    }

    // Ids of the product, customer and supplier created in SetUp; they stay 0 until SetUp runs.
    qint64 sp = 0, kh = 0, ncc = 0;
};

// Both twins: what a repayment books and writes, for a debt of 1,500,000 of which nothing is paid.
struct RepayCase {
    DebtKind kind;
    const char* typed;
    double booked;
    const char* status;
    const char* message;
};
// Prints only the typed text, so a failing parameterised case is named by what was typed.
void PrintTo(const RepayCase& c, std::ostream* os) { *os << c.typed; }

class RepaymentTest : public DebtTest, public ::testing::WithParamInterface<RepayCase> {};

// Each case starts from a fresh 15 × 100,000 = 1,500,000 debt. The booked amount is capped at what
// is owed: typing 2,000,000 or 9,000,000 books 1,500,000 and the status becomes `da_tra`.
TEST_P(RepaymentTest, BooksAtMostWhatIsOwedAndWritesOneCashEntry) {
    const RepayCase& c = GetParam();
    const bool sales = c.kind == DebtKind::Customer;
    sales ? sell_unpaid(15) : buy_unpaid(15);
    const qint64 id = debt_id(sales ? "khach_hang" : "nha_cung_cap");

    const RepaymentResult r = repay_debt(c.kind, id, sales ? "Chị Lan" : "Công ty Đại Phát", c.typed);

    EXPECT_EQ(r.booked, c.booked);
    EXPECT_EQ(r.message, c.message);
    // The stored `da_tra` column reads as a whole number, so the expected row text is built from
    // the booked amount with no decimals.
    const QString booked = QString::number(c.booked, 'f', 0);
    EXPECT_EQ(rows(QString("SELECT da_tra, trang_thai FROM cong_no WHERE id = %1").arg(id)),
              QStringList{booked + "|" + c.status});
    // Cash rows read as kind|amount|date|category|note, and the note names the partner and the
    // invoice code taken from the debt's note.
    const QString cash_row = sales ? "thu|%1|2025-03-01|thu_no|Thu nợ KH: Chị Lan - HĐ HDX-2025-03-01-0001"
                                   : "chi|%1|2025-03-01|tra_no|Trả nợ NCC: Công ty Đại Phát - HĐ HDN-2025-03-01-0001";
    EXPECT_EQ(cash(), QStringList{cash_row.arg(booked)});
    // The invoice counts the repayment as paid.
    EXPECT_EQ(number(sales ? "SELECT da_thanh_toan FROM hoa_don_xuat" : "SELECT da_thanh_toan FROM hoa_don_nhap"),
              c.booked);
}

INSTANTIATE_TEST_SUITE_P(
    Twins, RepaymentTest,
    ::testing::Values(RepayCase{DebtKind::Customer, "400000", 400000, "dang_tra", "Đã thu 400,000 VNĐ từ Chị Lan"},
                      RepayCase{DebtKind::Customer, "1500000", 1500000, "da_tra", "Đã thu 1,500,000 VNĐ từ Chị Lan"},
                      RepayCase{DebtKind::Customer, "2000000", 1500000, "da_tra", "Đã thu 1,500,000 VNĐ từ Chị Lan"},
                      RepayCase{DebtKind::Customer, " 399999.6 ", 400000, "dang_tra", "Đã thu 400,000 VNĐ từ Chị Lan"},
                      RepayCase{DebtKind::Supplier, "500000", 500000, "dang_tra",
                                "Đã trả 500,000 VNĐ cho Công ty Đại Phát"},
                      RepayCase{DebtKind::Supplier, "9000000", 1500000, "da_tra",
                                "Đã trả 1,500,000 VNĐ cho Công ty Đại Phát"}));

// The store is dumped before any attempt and compared after the last one, so every refusal here,
// including the wrong-kind lookup, must write nothing at all.
TEST_F(DebtTest, UnreadableOrNonPositiveAmountsAndVanishedDebtsWriteNothing) {
    sell_unpaid(10);
    const qint64 id = debt_id("khach_hang");
    const QStringList before = dump_store();
    struct Case {
        qint64 id;
        QString typed;
        QString title, text;
    };
    const std::vector<Case> cases{
        {id, "1,00", "Lỗi", "⚠️ Số không hợp lệ!"},  // commas group whole thousands only
        {id, "một trăm", "Lỗi", "⚠️ Số không hợp lệ!"},
        {id, "nan", "Lỗi", "⚠️ Số không hợp lệ!"},
        {id, "", "Lỗi", "⚠️ Số tiền phải > 0!"},
        {id, "0", "Lỗi", "⚠️ Số tiền phải > 0!"},
        {id, "-5000", "Lỗi", "⚠️ Số tiền phải > 0!"},
        {id, "0.4", "Lỗi", "⚠️ Số tiền phải > 0!"},  // rounds to nothing
        {id + 99, "1000", "Lỗi", "❌ Không tìm thấy khoản nợ!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const Refusal r = refusal_of([&] { repay_debt(DebtKind::Customer, c.id, "Chị Lan", c.typed); });
        EXPECT_EQ(r.title, c.title);
        EXPECT_EQ(r.text, c.text);
    }
    // A customer debt is not a supplier debt.
    EXPECT_EQ(refusal_of([&] { repay_debt(DebtKind::Supplier, id, "Chị Lan", "1000"); }).text,
              "❌ Không tìm thấy khoản nợ!");
    EXPECT_EQ(dump_store(), before);
}

// The dialog opens on the debt as stored now, not as a list loaded earlier shows it.
TEST_F(DebtTest, RepaymentOpensOnTheStoredDebt) {
    // Switches off the fixture's final book check, because the update below makes the debt
    // disagree with its invoice.
    check_books_after(Books::Unchecked);  // the debt row is rewritten by hand
    sell_unpaid(10);
    const qint64 id = debt_id("khach_hang");
    exec(QString("UPDATE cong_no SET da_tra = 250000, trang_thai = 'dang_tra' WHERE id = %1").arg(id));
    const DebtRow d = debt_to_repay(DebtKind::Customer, id);
    // 10 × 100,000 = 1,000,000 owed minus the 250,000 written by hand leaves 750,000. This shows
    // the stored row is read again rather than taken from the sale.
    EXPECT_EQ(d.remaining(), 750000);
    EXPECT_EQ(d.ten, "Chị Lan");
    EXPECT_EQ(refusal_of([&] { debt_to_repay(DebtKind::Supplier, id); }).text, "❌ Không tìm thấy khoản nợ!");
    exec(QString("UPDATE cong_no SET da_tra = so_tien WHERE id = %1").arg(id));
    // Once `da_tra` equals `so_tien` the dialog is refused with a ✅ title rather than an error
    // title.
    const Refusal paid = refusal_of([&] { debt_to_repay(DebtKind::Customer, id); });
    EXPECT_EQ(paid.title + "|" + paid.text, "✅|Khoản này đã trả đủ!");
}

TEST_F(DebtTest, SettledDebtIsRefusedAsPaid) {
    sell_unpaid(1);
    const qint64 id = debt_id("khach_hang");
    // Pays the single 100,000 debt in full, so the second attempt finds nothing left to pay.
    repay_debt(DebtKind::Customer, id, "Chị Lan", "100000");
    const Refusal r = refusal_of([&] { repay_debt(DebtKind::Customer, id, "Chị Lan", "100000"); });
    EXPECT_EQ(r.title, "✅");
    EXPECT_EQ(r.text, "Khoản này đã trả đủ!");
    // The unpaid sale wrote no cash row, so the one row is the first repayment; the refused second
    // one added none.
    EXPECT_EQ(count("thu_chi"), 1);
}

// A repayment on the debt page and a later payment from the list never ask for the same money twice.
TEST_F(DebtTest, DebtPageRepaymentAndLaterInvoicePaymentTieOut) {
    const SaveResult sale = sell_unpaid(10);  // 1,000,000 owed
    repay_debt(DebtKind::Customer, debt_id("khach_hang"), "Chị Lan", "400000");

    const LaterPaymentInfo info = later_payment_info(InvoiceKind::Sales, sale.id);
    EXPECT_EQ(info.paid, 400000);
    EXPECT_EQ(info.remaining, 600000);
    // Asks for the full 1,000,000 but only the 600,000 still open is taken. Together with the
    // 400,000 repayment, the cash book's receipts total exactly the sale amount.
    const LaterPaymentResult later = pay_later(InvoiceKind::Sales, sale.id, 1000000);
    EXPECT_EQ(later.taken, 600000);
    EXPECT_TRUE(later.settled);
    EXPECT_EQ(debts(), QStringList{QString("khach_hang|%1|1000000|1000000|da_tra|HĐ %2|2025-03-01").arg(kh).arg(sale.ma_hd)});
    EXPECT_EQ(number("SELECT SUM(so_tien) FROM thu_chi WHERE loai = 'thu'"), 1000000);
}

TEST_F(DebtTest, EditSaveAfterARepaymentKeepsIt) {
    const SaveResult sale = sell_unpaid(10);
    repay_debt(DebtKind::Customer, debt_id("khach_hang"), "Chị Lan", "400000");

    // Cuts the sale to 8 × 100,000. The debt amount follows the invoice, while the 400,000 already
    // repaid stays on both the debt and the invoice.
    save_sale_edit(sale.id, {line(sp, 8, 100000)});  // now 800,000

    EXPECT_EQ(debts(), QStringList{QString("khach_hang|%1|800000|400000|dang_tra|HĐ %2|2025-03-01").arg(kh).arg(sale.ma_hd)});
    EXPECT_EQ(number("SELECT da_thanh_toan FROM hoa_don_xuat"), 400000);
}

// A debt whose note names no invoice (or one that was deleted) moves only itself and the cash book.
TEST_F(DebtTest, DebtWithoutItsInvoiceMovesOnlyItselfAndTheCashBook) {
    const SaveResult sale = sell_unpaid(10);
    // A hand-inserted debt with a free-text note that names no invoice code. Being newest, it is
    // the one debt_id returns next.
    exec(QString("INSERT INTO cong_no (loai, doi_tac_id, so_tien, da_tra, trang_thai, ghi_chu) "
                 "VALUES ('khach_hang', %1, 50000, 0, 'chua_tra', 'Nợ cũ sổ tay')").arg(kh));
    repay_debt(DebtKind::Customer, debt_id("khach_hang"), "Chị Lan", "50000");
    // The invoice and the sale's own debt keep 0 paid; only the hand-inserted debt is settled.
    EXPECT_EQ(number("SELECT da_thanh_toan FROM hoa_don_xuat"), 0);
    EXPECT_EQ(text("SELECT trang_thai FROM cong_no WHERE ghi_chu = 'Nợ cũ sổ tay'"), "da_tra");
    EXPECT_EQ(text(QString("SELECT da_tra FROM cong_no WHERE ghi_chu = 'HĐ %1'").arg(sale.ma_hd)), "0");
}

TEST_F(DebtTest, ListsGroupByStatusTextNewestFirstAndShowMissingPartnersAsQuestionMarks) {
    // Partner ids 0 and 999 have no matching customer, so those rows show "?" as the name and an
    // empty phone number.
    exec(QString("INSERT INTO cong_no (loai, doi_tac_id, so_tien, da_tra, trang_thai, ghi_chu, ngay_phat_sinh) VALUES "
                 "('khach_hang', %1, 100, 50, 'dang_tra', 'a', '2025-02-01'),"
                 "('khach_hang', %1, 100, 0, 'chua_tra', 'b', '2025-01-01'),"
                 "('khach_hang', 0, 100, 100, 'da_tra', 'c', '2025-01-05'),"
                 "('khach_hang', 999, 100, 0, 'chua_tra', 'd', '2025-02-10'),"
                 "('nha_cung_cap', %2, 70, 0, 'chua_tra', 'e', '2025-02-10')")
             .arg(kh)
             .arg(ncc));
    const auto rows = load_debts(DebtKind::Customer);
    QStringList seen;
    for (const DebtRow& r : rows) seen << r.ghi_chu + ":" + r.ten + ":" + r.sdt;
    // Rows are sorted by status code text (`chua_tra` < `da_tra` < `dang_tra`), then newest date
    // first. So d (2025-02-10) comes before b (2025-01-01).
    EXPECT_EQ(seen, (QStringList{"d:?:", "b:Chị Lan:", "c:?:", "a:Chị Lan:"}));
    EXPECT_EQ(load_debts(DebtKind::Supplier).size(), 1u);

    // Row a: 100 owed, 50 paid, 50 remaining, with the status shown as its label and the note
    // last.
    EXPECT_EQ(debt_row_texts(rows[3]),
              (QStringList{QString::number(rows[3].id), "Chị Lan", "", "100 VNĐ", "50 VNĐ", "50 VNĐ", "2025-02-01",
                           "🟡 Đang trả", "a"}));
    // Totals over the four rows: owed 4 × 100 = 400, paid 50 + 0 + 100 + 0 = 150, remaining 250.
    // The supplier summary says "Đã trả" where the customer one says "Đã thu".
    EXPECT_EQ(debt_summary(DebtKind::Customer, rows), "👥 4 khoản | Tổng nợ: 400 VNĐ | Đã thu: 150 VNĐ | Còn nợ: 250 VNĐ");
    EXPECT_EQ(debt_summary(DebtKind::Supplier, {}), "🚚 0 khoản | Tổng nợ: 0 VNĐ | Đã trả: 0 VNĐ | Còn nợ: 0 VNĐ");
}

// Built in memory without the store. The search is trimmed and compared without case or Vietnamese
// accents against the name or the note; the status filter takes the combo labels, with "Tất cả"
// passing every row.
TEST_F(DebtTest, FilterMatchesNameOrNoteWithoutCaseOrAccentsAndByStatus) {
    std::vector<DebtRow> rows(3);
    rows[0].ten = "Chị Lan";
    rows[0].ghi_chu = "HĐ HDX-2025-03-01-0001";
    rows[0].trang_thai = "chua_tra";
    rows[1].ten = "Anh Đức";
    rows[1].ghi_chu = "Nợ cũ";
    rows[1].trang_thai = "dang_tra";
    rows[2].ten = "?";
    rows[2].ghi_chu = "HĐ HDX-2025-03-02-0001";
    rows[2].trang_thai = "da_tra";
    auto names = [&](const QString& search, const QString& status) {
        QStringList out;
        for (const DebtRow& r : filter_debts(rows, search, status)) out << r.ten;
        return out;
    };
    EXPECT_EQ(names("", "Tất cả"), (QStringList{"Chị Lan", "Anh Đức", "?"}));
    EXPECT_EQ(names("  hđ ", "Tất cả"), (QStringList{"Chị Lan", "?"}));
    EXPECT_EQ(names("chi lan", "Tất cả"), QStringList{"Chị Lan"});
    EXPECT_EQ(names("CHỊ LAN", "Tất cả"), QStringList{"Chị Lan"});
    EXPECT_EQ(names("duc", "Tất cả"), QStringList{"Anh Đức"});
    EXPECT_EQ(names("no cu", "🟡 Đang trả"), QStringList{"Anh Đức"});
    EXPECT_EQ(names("hd", "✅ Đã trả"), QStringList{"?"});
    EXPECT_EQ(names("", "⚠️ Chưa trả"), QStringList{"Chị Lan"});
}

// The hint is computed against a remaining 1,500,000. It shows the new remainder, "paid in full",
// or the change over the debt. Text that cannot be read as an amount gives no hint at all.
TEST_F(DebtTest, HintFollowsTheTypedAmount) {
    struct Case {
        DebtKind kind;
        QString typed;
        std::optional<QString> hint;
    };
    const std::vector<Case> cases{
        {DebtKind::Customer, "", "Sau thu: còn nợ 1,500,000 VNĐ"},
        {DebtKind::Customer, "500000", "Sau thu: còn nợ 1,000,000 VNĐ"},
        {DebtKind::Customer, "1500000", "✅ Đã thu đủ"},
        {DebtKind::Customer, "2000000", "💵 Tiền thừa: 500,000 VNĐ"},
        {DebtKind::Customer, "2,000,000", "💵 Tiền thừa: 500,000 VNĐ"},  // as the amount field shows it
        {DebtKind::Customer, "2,00,000", std::nullopt},
        {DebtKind::Supplier, "1", "Sau trả: còn nợ 1,499,999 VNĐ"},
        {DebtKind::Supplier, "1500000", "✅ Đã trả đủ"},
    };
    for (const Case& c : cases) EXPECT_EQ(repayment_hint(c.kind, 1500000, c.typed), c.hint) << c.typed.toStdString();
    // The dialog opens with the rest after nothing changed yet, as the later-payment dialog does.
    EXPECT_EQ(repayment_texts(DebtKind::Customer, "Chị Lan", 1500000).first_hint, "Sau thu: còn nợ 0 VNĐ");
    EXPECT_EQ(repayment_texts(DebtKind::Supplier, "Đại Phát", 1500000).first_hint, "Sau trả: còn nợ 0 VNĐ");
}

// Only the fully paid row of the requested kind goes. The partly paid customer row and the paid
// supplier row stay, and the return value counts the deleted rows.
TEST_F(DebtTest, CleanupDeletesOnlySettledRowsOfItsKind) {
    exec("INSERT INTO cong_no (loai, doi_tac_id, so_tien, da_tra, trang_thai, ghi_chu) VALUES "
         "('khach_hang', 1, 100, 100, 'da_tra', 'kh paid'), ('khach_hang', 1, 100, 50, 'dang_tra', 'kh part'),"
         "('nha_cung_cap', 1, 100, 100, 'da_tra', 'ncc paid')");
    EXPECT_EQ(cleanup_settled_debts(DebtKind::Customer), 1);
    EXPECT_EQ(rows("SELECT ghi_chu FROM cong_no ORDER BY id"), (QStringList{"kh part", "ncc paid"}));
    EXPECT_EQ(debt_cleanup_question(DebtKind::Supplier), "Xóa tất cả khoản công nợ NCC đã trả đủ?\nKhông thể hoàn tác!");
}

// Fields holding a comma are quoted and their inner quotes doubled. Money texts with thousand
// separators are therefore quoted, while "0 VNĐ" and the empty fields are written bare.
TEST_F(DebtTest, ExportQuotesMoneyTextsAsOneField) {
    DebtRow r;
    r.id = 7;
    r.ten = "Lan, \"chị\"";
    r.so_tien = 1500000;
    r.trang_thai = "chua_tra";
    const QStringList lines = table_csv_lines(debt_csv_headings(), {debt_row_texts(r)});
    EXPECT_EQ(lines.value(0), "ID,Tên,SĐT,Số tiền nợ,Đã thu/trả,Còn nợ,Ngày PS,Trạng thái,Ghi chú");
    EXPECT_EQ(lines.value(1), "7,\"Lan, \"\"chị\"\"\",,\"1,500,000 VNĐ\",0 VNĐ,\"1,500,000 VNĐ\",,⚠️ Chưa trả,");
    EXPECT_EQ(debt_csv_file_name(DebtKind::Supplier, QDate(2025, 3, 1)), "cong_no_ncc_2025-03-01.csv");
}

// Every stored text in the row and the shop settings is HTML-escaped. The receipt kind selects the
// title, the colour and the party label, and the print time is formatted hh:mm dd/MM/yyyy.
TEST_F(DebtTest, ReceiptEscapesEveryStoredText) {
    const QStringList row{"3", "<script>alert(1)</script>", "", "1,500,000 VNĐ", "0 VNĐ", "1,500,000 VNĐ",
                          "2025-03-01", "⚠️ Chưa trả", "a & b \"c\""};
    const std::map<QString, QString> shop{{"ten_cua_hang", "Tạp hóa <Mai>"}, {"dia_chi", "1 Lê Lợi"},
                                          {"dien_thoai", "0900"}, {"footer", "Cảm ơn"}};
    const QString html = debt_receipt_html(DebtKind::Customer, row, shop, QDateTime(QDate(2025, 3, 1), QTime(9, 5)));
    EXPECT_FALSE(html.contains("<script>"));
    EXPECT_TRUE(html.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    EXPECT_TRUE(html.contains("Tạp hóa &lt;Mai&gt;"));
    EXPECT_TRUE(html.contains("a &amp; b &quot;c&quot;"));
    EXPECT_TRUE(html.contains("🧾 BIÊN LAI THU NỢ"));
    EXPECT_TRUE(html.contains("Còn phải thu: 1,500,000 VNĐ"));
    EXPECT_TRUE(html.contains("In: 09:05 01/03/2025"));
    EXPECT_TRUE(html.contains("window.print()"));
    const QString supplier = debt_receipt_html(DebtKind::Supplier, row, shop, QDateTime(QDate(2025, 3, 1), QTime(9, 5)));
    EXPECT_TRUE(supplier.contains("🧾 BIÊN LAI TRẢ NỢ"));
    EXPECT_TRUE(supplier.contains("#d97706"));
    EXPECT_TRUE(supplier.contains("Người nhận"));
}

}  // namespace
}  // namespace kova
