/*
 * Tests sales paid at the counter with a Tender split across cash, transfer and e-wallet.
 * save_sale writes one thu_chi row per method used, with phuong_thuc NULL for cash, gives change
 * only out of cash, and records any shortfall in cong_no. Further tests cover: refusal when
 * transfer and wallet together exceed the payable; deleting a split sale with all its rows; later
 * payments and debt repayments by method and their reconciliation totals; and the printed
 * invoice's method line and VietQR code. A last test opens a store whose cash book has no method
 * column.
 */
#include <QDir>
#include <QFileInfo>

#include "core/ledgers/debts.h"
#include "core/ledgers/reconciliation.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/schema.h"
#include "core/store/shop_info.h"
#include "core/trading/invoice_print.h"
#include "core/trading/postings.h"
#include "core/trading/posting_fixture.h"
#include "core/trading/refusal.h"
#include "core/trading/vietqr.h"

namespace kova {
namespace {

using test::refusal_of;

// Sales paid at the counter by cash, transfer and e-wallet; every test ends with the books check.
class PayMethodsTest : public test::PostingTest {
protected:
    // Two products are made before each test, and sell() uses their ids.
    void SetUp() override {
        PostingTest::SetUp();
        a = add_product("A", "Áo thun", 50000, 10, 10);
        b = add_product("B", "Bút bi", 20000, 10, 0);
    }
    // A 2 × 50,000 at 10 % VAT and B 1 × 20,000: 130,000 to pay.
    SaveResult sell(const Tender& paid) {
        // 2 × 50,000 = 100,000, plus 10% VAT is 110,000; adding 20,000 for B gives 130,000.
        SaleInput in;
        in.cart = {line(a, 2, 50000), line(b, 1, 20000)};
        // The choice "0: Khách lẻ" is the walk-in customer, whose name appears in every cash-row
        // note below.
        in.customer = parse_partner_choice("0: Khách lẻ");
        in.paid = paid;
        return save_sale(in);
    }
    // loai|so_tien|nguon|ghi_chu|phuong_thuc ("-" for NULL), by id
    static QStringList cash_rows() {
        // Ordering by id follows the order in which the rows were written.
        return rows("SELECT loai, so_tien, nguon, ghi_chu, COALESCE(phuong_thuc, '-') FROM thu_chi ORDER BY id");
    }
    // Each listed movement as "method|amount|source"
    static QStringList movements() {
        QStringList out;
        // Reads only movements dated 2025-03-01, the day these tests' postings fall on.
        for (const Movement& m : load_movements("2025-03-01", "2025-03-01"))
            out << m.method + "|" + QString::number(m.so_tien) + "|" + m.source;
        return out;
    }
    qint64 a = 0, b = 0;
};

// One counter payment, with the cash rows, change, debt row and confirmation text it must produce.
struct SplitCase {
    const char* name;
    Tender paid;
    QStringList rows;  // "so_tien|phuong_thuc" of the sale's cash rows
    double change;
    const char* debt;  // so_tien|da_tra|trang_thai, "" for none
    const char* box;
};

TEST_F(PayMethodsTest, EachMethodOfACounterPaymentIsOneRowAndChangeComesOnlyFromCash) {
    const SplitCase cases[] = {
        // Cash alone writes the one row it always wrote, without a method.
        {"cash", Tender(200000), {"130000|-"}, 70000, "", "Đã thanh toán 130,000 VNĐ\n💵 Tiền thừa trả khách: 70,000 VNĐ"},
        {"transfer", Tender(0, 130000), {"130000|chuyen_khoan"}, 0, "",
         "Đã thanh toán 130,000 VNĐ\n🏦 Chuyển khoản: 130,000 VNĐ"},
        {"cash and transfer, change from the cash", Tender(100000, 80000), {"50000|-", "80000|chuyen_khoan"}, 50000, "",
         "Đã thanh toán 130,000 VNĐ\n💵 Tiền mặt: 50,000 VNĐ | 🏦 Chuyển khoản: 80,000 VNĐ\n💵 Tiền thừa trả khách: 50,000 VNĐ"},
        {"three methods, part paid", Tender(10000, 60000, 40000), {"10000|-", "60000|chuyen_khoan", "40000|vi_dien_tu"}, 0,
         "130000|110000|dang_tra",
         "Đã thanh toán 110,000 VNĐ\n💵 Tiền mặt: 10,000 VNĐ | 🏦 Chuyển khoản: 60,000 VNĐ | 📱 Ví điện tử: 40,000 VNĐ\n"
         "⚠️ Công nợ: 20,000 VNĐ"},
        {"nothing", Tender(), {}, 0, "130000|0|chua_tra", "Đã thanh toán 0 VNĐ\n⚠️ Công nợ: 130,000 VNĐ"},
    };
    // Sales pile up across cases, so each case picks its own cash rows by the invoice number in
    // ghi_chu.
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SaveResult r = sell(c.paid);
        QStringList got;
        for (const QString& row : rows(QString("SELECT loai, nguon, ghi_chu, so_tien, COALESCE(phuong_thuc, '-') FROM "
                                               "thu_chi WHERE instr(ghi_chu, '%1') > 0 ORDER BY id")
                                           .arg(r.ma_hd))) {
            const QStringList f = row.split('|');
            // Every row of one sale shares type, source and note; only amount and method differ.
            EXPECT_EQ(f.mid(0, 3).join('|'), "thu|ban_hang|Bán hàng " + r.ma_hd + " - Khách lẻ");
            got << f.mid(3).join('|');
        }
        EXPECT_EQ(got, c.rows);
        EXPECT_EQ(r.payment.change, c.change);
        EXPECT_EQ(r.confirmation, c.box);
        // The debt row is found by the note "HĐ <number>". "" in the case means no debt row is
        // written.
        EXPECT_EQ(rows(QString("SELECT so_tien, da_tra, trang_thai FROM cong_no WHERE ghi_chu = 'HĐ %1'").arg(r.ma_hd)),
                  *c.debt ? QStringList{c.debt} : QStringList());
        // da_thanh_toan equals the amount taken, so change handed back is never recorded as paid.
        EXPECT_EQ(number(QString("SELECT da_thanh_toan FROM hoa_don_xuat WHERE id = %1").arg(r.id)), r.payment.taken);
    }
}

TEST_F(PayMethodsTest, TransferAndWalletBeyondThePayableAreRefusedAndNothingIsWritten) {
    const QStringList before = dump_store();
    // Transfer 130,001 is 1 over; 100,000 + 40,000 = 140,000 non-cash is over although cash is
    // given too; a wallet of 200,000 is over on its own.
    for (const Tender& t : {Tender(0, 130001), Tender(50000, 100000, 40000), Tender(0, 0, 200000)}) {
        const auto r = refusal_of([&] { sell(t); });
        EXPECT_EQ(r.title, "Lỗi");
        EXPECT_EQ(r.text, "⚠️ Chuyển khoản + ví điện tử vượt quá số tiền phải trả!");
    }
    EXPECT_EQ(refusal_of([&] { sell(Tender(0, -5)); }).text, "⚠️ Số không hợp lệ!");
    // The store is compared as a whole, so no refused sale leaves any row behind.
    EXPECT_EQ(dump_store(), before);
}

TEST_F(PayMethodsTest, DeletingASplitSaleTakesEveryMethodsRowAndNoOtherInvoices) {
    // 20,000 + 50,000 + 30,000 gives three cash rows; with the later transfer and the other sale,
    // the count is 5.
    const SaveResult split = sell(Tender(20000, 50000, 30000));
    pay_later(InvoiceKind::Sales, split.id, 10000, PayMethod::Transfer);
    const SaveResult other = sell(Tender(0, 130000));
    ASSERT_EQ(count("thu_chi"), 5);

    delete_invoices(InvoiceKind::Sales, {split.id});
    EXPECT_EQ(cash_rows(), QStringList{"thu|130000|ban_hang|Bán hàng " + other.ma_hd + " - Khách lẻ|chuyen_khoan"});
    // The remaining sale still holds its 2 of A, so stock ends at 8. The split sale's debt goes
    // with it.
    EXPECT_EQ(stock(a), 8);
    EXPECT_EQ(count("cong_no"), 0);
}

TEST_F(PayMethodsTest, ALaterPaymentByTransferIsReconciledAsATransferOnce) {
    const SaveResult r = sell(Tender(30000));
    // Only the 100,000 still owed (130,000 − 30,000) is taken from the 500,000 offered.
    const LaterPaymentResult paid = pay_later(InvoiceKind::Sales, r.id, 500000, PayMethod::Transfer);
    EXPECT_EQ(paid.taken, 100000);
    EXPECT_TRUE(paid.settled);
    EXPECT_EQ(cash_rows(), (QStringList{"thu|30000|ban_hang|Bán hàng " + r.ma_hd + " - Khách lẻ|-",
                                        "thu|100000|ban_hang|Thanh toán " + r.ma_hd + " - Khách lẻ|chuyen_khoan"}));
    EXPECT_EQ(movements(), (QStringList{"💵 Tiền mặt|30000|ban_hang", "🏦 Chuyển khoản|100000|ban_hang"}));
}

TEST_F(PayMethodsTest, ADebtRepaidByEWalletCountsAsEWalletAndOnTheInvoice) {
    const qint64 kh = add_customer("Chị Lan");
    SaleInput in;
    in.cart = {line(a, 1, 50000)};
    in.customer = {kh, "Chị Lan"};
    in.paid = Tender(0, 15000);
    // 1 × 50,000 plus 10% VAT is 55,000; 15,000 by transfer leaves 40,000.
    const SaveResult r = save_sale(in);  // 55,000 to pay, 40,000 owed
    const qint64 debt = number("SELECT id FROM cong_no");

    const RepaymentResult rep = repay_debt(DebtKind::Customer, debt, "Chị Lan", "40000", PayMethod::Wallet);
    EXPECT_EQ(rep.booked, 40000);
    EXPECT_EQ(rows("SELECT loai, so_tien, nguon, ghi_chu, COALESCE(phuong_thuc, '-') FROM thu_chi WHERE nguon = 'thu_no'"),
              QStringList{"thu|40000|thu_no|Thu nợ KH: Chị Lan - HĐ " + r.ma_hd + "|vi_dien_tu"});
    // The repayment also raises the invoice's paid amount, to 15,000 + 40,000 = 55,000.
    EXPECT_EQ(number("SELECT da_thanh_toan FROM hoa_don_xuat"), 55000);
    EXPECT_EQ(movements(), (QStringList{"🏦 Chuyển khoản|15000|ban_hang", "📱 Ví điện tử|40000|thu_no"}));
    const Reconciliation rec = reconcile(load_movements("2025-03-01", "2025-03-01"));
    EXPECT_EQ(rec.cash.net(), 0);
    EXPECT_EQ(rec.bank.net(), 15000);
    EXPECT_EQ(rec.wallet.net(), 40000);
    EXPECT_EQ(rec.total.net(), 55000);
}

TEST_F(PayMethodsTest, ThePrintedInvoiceListsTheMethodsAndAnUnpaidRemainderCarriesTheTransferCode) {
    // Cash 20,000 and transfer 50,000, then 10,000 by wallet, leave 50,000 of 130,000 owed.
    const SaveResult r = sell(Tender(20000, 50000));
    pay_later(InvoiceKind::Sales, r.id, 10000, PayMethod::Wallet);

    // Without a receiving account there is no code, only the methods.
    auto doc = load_invoice_print(DocKind::Sales, r.ma_hd);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(tender_text(doc->paid), "💵 Tiền mặt: 20,000 VNĐ | 🏦 Chuyển khoản: 50,000 VNĐ | 📱 Ví điện tử: 10,000 VNĐ");
    EXPECT_TRUE(doc->transfer_qr.isEmpty());
    QString page = generate_invoice_html(*doc);
    EXPECT_TRUE(page.contains("<div class=\"payments\"><b>💳 Đã thanh toán:</b> 💵 Tiền mặt: 20,000 VNĐ | 🏦 Chuyển "
                              "khoản: 50,000 VNĐ | 📱 Ví điện tử: 10,000 VNĐ</div>"));
    EXPECT_FALSE(page.contains("VietQR"));

    // With a receiving account stored, the unpaid remainder becomes the amount on the transfer
    // code.
    save_shop_info({{"ngan_hang_bin", "970436"}, {"so_tai_khoan", "0011001234567"}});
    doc = load_invoice_print(DocKind::Sales, r.ma_hd);
    EXPECT_EQ(doc->transfer_amount, 50000);
    ASSERT_TRUE(doc->transfer_qr.startsWith("data:image/png;base64,"));
    // mid(22) drops the 22-character prefix "data:image/png;base64," before decoding the PNG.
    const QImage img = QImage::fromData(QByteArray::fromBase64(doc->transfer_qr.mid(22).toLatin1()), "PNG");
    // The image must equal one drawn from the same account, amount and invoice number; converting
    // to the decoded format lets the pixels be compared.
    EXPECT_EQ(img, qr_image(vietqr_payload({"970436", "0011001234567"}, 50000, r.ma_hd), 4).convertToFormat(img.format()));
    page = generate_invoice_html(*doc);
    EXPECT_TRUE(page.contains("📱 Quét mã VietQR để chuyển khoản <span class=\"nb\">50,000 VNĐ</span>"));

    // Paid in full: the methods stay, the code goes.
    pay_later(InvoiceKind::Sales, r.id, 50000, PayMethod::Cash);
    doc = load_invoice_print(DocKind::Sales, r.ma_hd);
    EXPECT_TRUE(doc->transfer_qr.isEmpty());
    EXPECT_EQ(doc->paid.cash, 70000);
}

// A store written before payment methods: its cash book has no method column. Opening it adds the
// column and every row keeps the method its source gave it.
class OldStorePayMethodsTest : public test::TempHomeTest {};

TEST_F(OldStorePayMethodsTest, AStoreWithoutMethodsReconcilesAsBefore) {
    {
        // The folder for the store is made first, so SQLite can create the file there.
        QDir().mkpath(QFileInfo(get_db_path()).absolutePath());
        sql::Database db(get_db_path().toStdString(), sql::OPEN_READWRITE | sql::OPEN_CREATE);
        // The old cash-book layout, without phuong_thuc.
        db.exec("CREATE TABLE thu_chi (id INTEGER PRIMARY KEY AUTOINCREMENT, loai TEXT NOT NULL, so_tien REAL DEFAULT 0, "
                "ngay TEXT DEFAULT (date('now')), nguon TEXT DEFAULT '', ghi_chu TEXT DEFAULT '')");
        db.exec("INSERT INTO thu_chi (loai, so_tien, ngay, nguon, ghi_chu) VALUES "
                "('thu', 100, '2025-03-01', 'ban_hang', 'Bán hàng HDX-1 - Khách lẻ'), "
                "('thu', 200, '2025-03-01', 'thu_no', 'Thu nợ KH: A - HĐ HDX-2'), "
                "('thu', 300, '2025-03-01', 'MoMo', 'ví'), "
                "('chi', 400, '2025-03-01', 'bank ACB', 'ck'), "
                "('chi', 500, '2025-03-01', 'service', 'substring vi'), "
                "('chi', 600, '2025-03-01', 'nhap_hang', 'Nhập hàng HDN-1 - X')");
    }
    // Opening the store adds the column and leaves it NULL in all six old rows.
    init_database();
    {
        auto db = get_db();
        sql::Statement q(db, "SELECT COUNT(*) FROM thu_chi WHERE phuong_thuc IS NULL");
        ASSERT_TRUE(q.executeStep());
        EXPECT_EQ(q.getColumn(0).getInt(), 6);
    }

    QStringList seen;
    // ban_hang, thu_no and nhap_hang rows count as cash, and the other sources are classed from
    // their text as wallet or transfer.
    for (const Movement& m : load_movements("2025-03-01", "2025-03-01")) seen << m.method + "|" + m.source;
    EXPECT_EQ(seen, (QStringList{"💵 Tiền mặt|ban_hang", "💵 Tiền mặt|thu_no", "📱 Ví điện tử|MoMo",
                                 "🏦 Chuyển khoản|bank ACB", "📱 Ví điện tử|service", "💵 Tiền mặt|nhap_hang"}));
    const Reconciliation r = reconcile(load_movements("2025-03-01", "2025-03-01"));
    // Income adds and spending subtracts per method: cash 100 + 200 − 600 = −300, wallet 300 − 500
    // = −200, bank −400.
    EXPECT_EQ(r.cash.net(), 100 + 200 - 600);
    EXPECT_EQ(r.wallet.net(), 300 - 500);
    EXPECT_EQ(r.bank.net(), -400);
}

}  // namespace
}  // namespace kova
