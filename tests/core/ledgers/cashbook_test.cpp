/*
 * Tests the cash book built over the thu_chi table. It checks the opening balance from entries
 * before the range, running balances, filtering by type and by folded text, page-by-page reading
 * and date presets. It also checks adding and editing entries with their refusals, printed
 * receipts, and reconciliation, which merges payment records and splits movements by payment
 * method. The fixture builds on PostingTest and seeds six entries in SetUp, one with a date that
 * DATE() cannot read. Tests compare rows as the joined display texts that cash_row_texts gives.
 */
#include "core/ledgers/cashbook.h"

#include "core/ledgers/debts.h"
#include "core/ledgers/reconciliation.h"
#include "core/trading/postings.h"
#include "core/trading/posting_fixture.h"
#include "core/trading/refusal.h"

namespace kova {
namespace {

using test::refusal_of;

// The seeded entries are added in this order, so their ids run from 1 to 6, and tests read those
// ids back in the shown rows.
class CashBookTest : public test::PostingTest {
protected:
    // loai, so_tien, ngay, nguon, ghi_chu
    static void entry(const char* loai, double amount, const char* ngay, const char* nguon, const char* note) {
        exec(QString("INSERT INTO thu_chi (loai, so_tien, ngay, nguon, ghi_chu) VALUES ('%1', %2, '%3', '%4', '%5')")
                 .arg(loai)
                 .arg(amount)
                 .arg(ngay, nguon, note));
    }
    void SetUp() override {
        PostingTest::SetUp();
        // The first two entries fall before the month the tests ask for: 1,000,000 in and 200,000
        // out give the 800,000 opening balance.
        entry("thu", 1000000, "2025-02-10", "khac", "Vốn đầu kỳ");
        entry("chi", 200000, "2025-02-20", "khac", "Tiền điện");
        entry("thu", 300000, "2025-03-01", "ban_hang", "Thanh toán HDX-2025-03-01-0001 - Chị Lan");
        entry("chi", 50000, "2025-03-01", "tra_no", "Trả nợ NCC: Đại Phát - HĐ HDN-1");
        entry("thu", 70000, "2025-03-02 08:30:00", "thu_no", "Thu nợ KH: Chị Lan - HĐ HDX-2");
        entry("chi", 999, "01/03/2025", "khac", "ngày lạ");  // DATE() cannot read it: in no range
    }
    // Joins each row's display texts with '|' so whole rows, balances included, compare as single
    // strings.
    static QStringList shown(const CashBook& b) {
        QStringList out;
        for (const CashRow& r : b.rows) out << cash_row_texts(r).join('|');
        return out;
    }
};

TEST_F(CashBookTest, RunningBalanceStartsFromEverythingBeforeTheRange) {
    // Balance trace: 800,000 + 300,000 = 1,100,000, then − 50,000 = 1,050,000, then + 70,000 =
    // 1,120,000. The 999 entry counts in neither the rows nor the opening.
    const CashBook b = load_cash_book({"2025-03-01", "2025-03-31", "Tất cả", ""});
    EXPECT_EQ(b.opening, 800000);
    EXPECT_EQ(shown(b), (QStringList{
                            "3|2025-03-01|📥 Thu|300,000 VNĐ|ban_hang|Thanh toán HDX-2025-03-01-0001 - Chị Lan|1,100,000 VNĐ",
                            "4|2025-03-01|📤 Chi|50,000 VNĐ|tra_no|Trả nợ NCC: Đại Phát - HĐ HDN-1|1,050,000 VNĐ",
                            "5|2025-03-02 08:30:00|📥 Thu|70,000 VNĐ|thu_no|Thu nợ KH: Chị Lan - HĐ HDX-2|1,120,000 VNĐ"}));
    EXPECT_EQ(cash_summary(b), "📊 3 giao dịch | Số dư đầu: 800,000 VNĐ | Thu: 370,000 VNĐ | Chi: 50,000 VNĐ | "
                               "Số dư cuối: 1,120,000 VNĐ");
}

TEST_F(CashBookTest, TypeFilterAndSearchKeepTheOpeningBalanceButCountOnlyShownRows) {
    // Only the "Chi" rows show, but the opening still counts every earlier entry. The closing is
    // 800,000 − 50,000 = 750,000, and total_in is 0 because the income rows are hidden.
    const CashBook out = load_cash_book({"2025-03-01", "2025-03-31", "📤 Chi", ""});
    EXPECT_EQ(out.opening, 800000);
    EXPECT_EQ(out.total_in, 0);
    EXPECT_EQ(out.closing(), 750000);
    ASSERT_EQ(out.rows.size(), 1u);
    EXPECT_EQ(out.rows[0].balance, 750000);

    // Folded search over note and source: no accents, any case.
    for (const char* typed : {"chi lan", "CHỊ LAN", "  Chị Lan "}) {
        const CashBook found = load_cash_book({"2025-03-01", "2025-03-31", "Tất cả", typed});
        EXPECT_EQ(found.rows.size(), 2u) << typed;
        // Only the two notes naming "Chị Lan" match, adding 300,000 and 70,000 to the opening.
        EXPECT_EQ(found.closing(), 800000 + 300000 + 70000) << typed;
    }
    // The search also covers the source column and ignores case.
    EXPECT_EQ(load_cash_book({"2025-03-01", "2025-03-31", "Tất cả", "TRA_NO"}).rows.size(), 1u);
    // Typed "%" and "_" are characters like any other, not wildcards.
    const std::pair<const char*, size_t> literal[] = {{"%", 0}, {"thu%no", 0}, {"thu_no", 1}, {"t_u", 0}, {"_", 3}};
    for (const auto& [typed, n] : literal)
        EXPECT_EQ(load_cash_book({"2025-03-01", "2025-03-31", "Tất cả", typed}).rows.size(), n) << typed;
}

TEST_F(CashBookTest, EmptyRangeBeforeAnyEntryOpensAtZeroAndEmptyBoundsMeanToday) {
    // A range before every entry opens at zero and has no rows.
    const CashBook early = load_cash_book({"2025-01-01", "2025-01-31", "Tất cả", ""});
    EXPECT_EQ(early.opening, 0);
    EXPECT_TRUE(early.rows.empty());
    const CashBook today_only = load_cash_book({"", "", "Tất cả", ""});  // the fixed clock's 2025-03-01
    // The two entries without a time on the clock's day show. The 08:30 entry belongs to the next
    // day.
    EXPECT_EQ(today_only.rows.size(), 2u);
    // A day that does not exist is refused rather than moved into the next month.
    EXPECT_EQ(refusal_of([] { load_cash_book({"2025-02-30", "", "Tất cả", ""}); }).text,
              "⚠️ Ngày không hợp lệ: '2025-02-30'\nNhập ngày dạng YYYY-MM-DD (ví dụ 2025-03-31).");
}

// Read a page at a time, the book is the same rows with the same balances, whatever the page size
// (two entries of one day fall on either side of a one-row page boundary), and totals come first.
TEST_F(CashBookTest, PagedBookStitchesIntoTheWholeBook) {
    // Shares its timestamp with entry 5, so the order of the two must stay the same across a
    // one-row page boundary.
    entry("thu", 5000, "2025-03-02 08:30:00", "khac", "cùng giây");
    const CashFilter filters[] = {{"2025-02-01", "2025-03-31", "Tất cả", ""},
                                  {"2025-03-01", "2025-03-31", "📥 Thu", ""},
                                  {"2025-03-01", "2025-03-31", "Tất cả", "chi lan"}};
    for (const CashFilter& f : filters) {
        const CashBook whole = load_cash_book(f);
        for (int limit : {1, 2, 100}) {
            CashPager pager(f);
            // totals() is available before any page is read and matches the summary of the whole
            // book.
            EXPECT_EQ(cash_summary(pager.totals()), cash_summary(whole)) << f.type_choice.toStdString() << limit;
            CashBook stitched;
            for (std::vector<CashRow> page = pager.next(limit); !page.empty(); page = pager.next(limit))
                stitched.rows.insert(stitched.rows.end(), page.begin(), page.end());
            EXPECT_EQ(shown(stitched), shown(whole)) << f.type_choice.toStdString() << limit;
            // Once the pages are used up, further calls keep returning nothing.
            EXPECT_TRUE(pager.next(limit).empty());
        }
    }
}

TEST_F(CashBookTest, PresetsReachBackFromToday) {
    // Each preset counts today in its span: "7 ngày" starts six days back, "30 ngày" twenty-nine
    // days back, and "Tháng này" on the first of the month.
    const auto p = cash_presets(QDate(2025, 3, 10));
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].label + p[0].from.toString(Qt::ISODate), "Hôm nay2025-03-10");
    EXPECT_EQ(p[1].label + p[1].from.toString(Qt::ISODate), "7 ngày2025-03-04");
    EXPECT_EQ(p[2].label + p[2].from.toString(Qt::ISODate), "30 ngày2025-02-09");
    EXPECT_EQ(p[3].label + p[3].from.toString(Qt::ISODate), "Tháng này2025-03-01");
}

TEST_F(CashBookTest, AddAndEditKeepWholeDongAndRealDates) {
    // The amount text is trimmed and rounded to whole đồng, so 150000.4 is stored as 150000.
    // Source and note are trimmed, and an empty date becomes the clock's today.
    const CashSaved added = add_cash_entry({"chi", "", " 150000.4 ", " momo ", " Mua túi "});
    EXPECT_EQ(added.status, "✅ Đã thêm giao dịch chi: 150,000 VNĐ");
    EXPECT_EQ(rows(QString("SELECT loai, so_tien, ngay, nguon, ghi_chu FROM thu_chi WHERE id = %1").arg(added.id)),
              QStringList{"chi|150000|2025-03-01|momo|Mua túi"});

    const auto stored = cash_entry(added.id);
    ASSERT_TRUE(stored);
    // Reading the entry back gives the amount as a plain whole number with no grouping.
    EXPECT_EQ(stored->amount_text, "150000");

    // An emptied date becomes today, never a text no range can find.
    const CashSaved edited = update_cash_entry(added.id, {"thu", "  ", "200000", "bank", ""});
    EXPECT_EQ(edited.status, QString("✅ Đã sửa giao dịch ID=%1").arg(added.id));
    EXPECT_EQ(rows(QString("SELECT loai, so_tien, ngay, nguon FROM thu_chi WHERE id = %1").arg(added.id)),
              QStringList{"thu|200000|2025-03-01|bank"});
}

TEST_F(CashBookTest, RefusedEntriesWriteNothing) {
    // A snapshot of the whole store, compared at the end, shows that no refusal from add or update
    // left a write behind.
    const QStringList before = dump_store();
    struct Case {
        CashEntryInput in;
        QString text;
    };
    // An empty amount counts as zero, and dates are read only in the form YYYY-MM-DD.
    const std::vector<Case> cases{
        {{"thu", "", "abc", "", ""}, "⚠️ Số tiền không hợp lệ!"},
        {{"thu", "", "1,00", "", ""}, "⚠️ Số tiền không hợp lệ!"},  // commas group whole thousands only
        {{"thu", "", "", "", ""}, "⚠️ Số tiền phải > 0!"},
        {{"thu", "", "-1", "", ""}, "⚠️ Số tiền phải > 0!"},
        {{"thu", "01/03/2025", "10", "", ""}, "⚠️ Ngày không hợp lệ: '01/03/2025'\nNhập ngày dạng YYYY-MM-DD (ví dụ 2025-03-31)."},
        {{"thu", "2025-13-01", "10", "", ""}, "⚠️ Ngày không hợp lệ: '2025-13-01'\nNhập ngày dạng YYYY-MM-DD (ví dụ 2025-03-31)."},
        {{"xyz", "", "10", "", ""}, "⚠️ Loại phải là thu hoặc chi!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal_of([&] { add_cash_entry(c.in); }).text, c.text) << c.in.amount_text.toStdString();
        // Editing an existing entry with the same bad input gives the same text. A good input for
        // a missing id is then refused as not found.
        EXPECT_EQ(refusal_of([&] { update_cash_entry(1, c.in); }).text, c.text) << c.in.amount_text.toStdString();
    }
    EXPECT_EQ(refusal_of([] { update_cash_entry(999, {"thu", "", "10", "", ""}); }).text, "❌ Không tìm thấy giao dịch!");
    EXPECT_EQ(dump_store(), before);
}

TEST_F(CashBookTest, EditingARepaymentEntryLeavesTheDebtAlone) {
    check_books_after(Books::Unchecked);  // a repayment entry is edited by hand
    const qint64 sp = add_product("A", "Áo", 100000, 10);
    const qint64 kh = add_customer("Chị Lan");
    SaleInput in;
    in.cart = {line(sp, 5, 100000)};
    in.customer = Partner{kh, "Chị Lan"};
    // Selling to a named customer leaves one cong_no row, whose id the test reads for the
    // repayment.
    save_sale(in);
    const qint64 debt = static_cast<qint64>(number("SELECT id FROM cong_no"));
    // Repaying writes an income entry with source thu_no. The test edits and deletes that entry
    // next.
    repay_debt(DebtKind::Customer, debt, "Chị Lan", "100000");
    const qint64 cash_id = static_cast<qint64>(number("SELECT MAX(id) FROM thu_chi WHERE nguon = 'thu_no'"));
    const QStringList debts_before = debts();

    update_cash_entry(cash_id, {"thu", "2025-03-01", "90000", "thu_no", "sửa tay"});
    EXPECT_TRUE(delete_cash_entry(cash_id));
    // The second delete finds no row and reports false.
    EXPECT_FALSE(delete_cash_entry(cash_id));

    // The edit and the delete change only thu_chi, and the debt rows stay exactly as they were
    // after the repayment.
    EXPECT_EQ(debts(), debts_before);
}

TEST_F(CashBookTest, ReceiptOrVoucherByTypeWithEscapedTexts) {
    const QStringList row{"5", "2025-03-01", "📤 Chi", "50,000 VNĐ", "khac", "<b>x</b> & 'y'", "750,000 VNĐ"};
    const QString html = cash_receipt_html(row, {{"ten_cua_hang", "Shop"}}, QDateTime(QDate(2025, 3, 1), QTime(14, 0)));
    // The type in the third column chooses the heading: "Chi" gives the payment voucher and the
    // red colour.
    EXPECT_TRUE(html.contains("🧾 PHIẾU CHI"));
    EXPECT_TRUE(html.contains("#dc2626"));
    // Note text is escaped for HTML, apostrophe included, so no markup from a note reaches the
    // page.
    EXPECT_TRUE(html.contains("&lt;b&gt;x&lt;/b&gt; &amp; &#39;y&#39;"));
    EXPECT_FALSE(html.contains("<b>x"));
    EXPECT_TRUE(html.contains("In: 14:00 01/03/2025"));
    QStringList in_row = row;
    in_row[2] = "📥 Thu";
    // "Thu" gives the receipt heading, even with no shop settings at all.
    EXPECT_TRUE(cash_receipt_html(in_row, {}, QDateTime(QDate(2025, 3, 1), QTime(14, 0))).contains("🧾 PHIẾU THU"));
}

// ---------------------------------------------------------------- reconciliation

TEST_F(CashBookTest, ReconciliationTotalsPerMethodFromCashBookAndPaymentRecords) {
    entry("thu", 400000, "2025-03-01", "momo", "Khách chuyển ví");
    entry("chi", 120000, "2025-03-02", "Bank ACB", "Trả NCC qua ngân hàng");
    entry("thu", 10000, "2025-03-02", "chuyen_khoan", "ck");
    // A payment record of a deleted sale and one without a date of its own.
    exec("INSERT INTO thanh_toan (hd_id, loai_hd, phuong_thuc, so_tien, ngay) VALUES (77, 'ban', 'vi_dien_tu', 5000, '2025-03-02')");
    // The undated record shows on the first day of the list, and an unknown method counts as cash.
    // Entries 1 and 2 fall before the range, and entry 6 is outside every range, so all three are
    // left out.
    exec("INSERT INTO thanh_toan (hd_id, loai_hd, phuong_thuc, so_tien, ngay) VALUES (78, 'nhap', 'xyz', 3000, NULL)");

    const auto all = load_movements("2025-03-01", "2025-03-31");
    QStringList seen;
    for (const Movement& m : all) seen << movement_row_texts(m).join('|');
    // Payment records and cash entries each keep their own ids, so ids repeat across the list.
    // Rows sort by date text, so the entry with a time comes after the plain date it starts with.
    EXPECT_EQ(seen, (QStringList{
                        "2|2025-03-01|📤 Chi|3,000 VNĐ|💵 Tiền mặt|Thanh toán nhap|?",
                        "3|2025-03-01|📥 Thu|300,000 VNĐ|💵 Tiền mặt|ban_hang|Thanh toán HDX-2025-03-01-0001 - Chị Lan",
                        "4|2025-03-01|📤 Chi|50,000 VNĐ|💵 Tiền mặt|tra_no|Trả nợ NCC: Đại Phát - HĐ HDN-1",
                        "7|2025-03-01|📥 Thu|400,000 VNĐ|📱 Ví điện tử|momo|Khách chuyển ví",
                        "1|2025-03-02|📥 Thu|5,000 VNĐ|📱 Ví điện tử|Thanh toán ban|Khách lẻ",
                        "8|2025-03-02|📤 Chi|120,000 VNĐ|🏦 Chuyển khoản|Bank ACB|Trả NCC qua ngân hàng",
                        "9|2025-03-02|📥 Thu|10,000 VNĐ|🏦 Chuyển khoản|chuyen_khoan|ck",
                        "5|2025-03-02 08:30:00|📥 Thu|70,000 VNĐ|💵 Tiền mặt|thu_no|Thu nợ KH: Chị Lan - HĐ HDX-2"}));

    const Reconciliation r = reconcile(all);
    // 300,000 + 400,000 + 5,000 + 10,000 + 70,000 = 785,000 in.
    EXPECT_EQ(r.total.in, 785000);
    // 3,000 + 50,000 + 120,000 = 173,000 out.
    EXPECT_EQ(r.total.out, 173000);
    EXPECT_EQ(r.cash.net(), 300000 - 50000 - 3000 + 70000);
    // 400,000 from the momo entry plus 5,000 from the wallet payment record.
    EXPECT_EQ(r.wallet.net(), 405000);
    // 10,000 in less 120,000 out over bank transfer.
    EXPECT_EQ(r.bank.net(), -110000);
    // The difference is 785,000 − 173,000 = 612,000.
    EXPECT_EQ(reconciliation_status(r), "🔍 Đối soát: Thu 785,000 VNĐ | Chi 173,000 VNĐ | Chênh lệch 612,000 VNĐ");

    // Filtering by the method label leaves only bank movements, so the other methods net to zero.
    const Reconciliation bank_only = reconcile(filter_movements(all, "🏦 Chuyển khoản"));
    EXPECT_EQ(bank_only.total.net(), -110000);
    EXPECT_EQ(bank_only.cash.net(), 0);
    EXPECT_EQ(bank_only.wallet.net(), 0);
}

TEST_F(CashBookTest, MethodOfASourceIsAPlainSubstringTest) {
    const std::vector<std::pair<QString, QString>> cases{
        {"ban_hang", "💵 Tiền mặt"},      {"thu_no", "💵 Tiền mặt"},     {"khac", "💵 Tiền mặt"},
        {"", "💵 Tiền mặt"},              {"MoMo", "📱 Ví điện tử"},     {"zalopay", "📱 Ví điện tử"},
        {"service", "📱 Ví điện tử"},     {"BANK", "🏦 Chuyển khoản"},   {"chuyen_khoan vi", "🏦 Chuyển khoản"},
    };
    // "service" lands in the wallet group and "chuyen_khoan vi" in the bank group, which shows
    // plain substring tests with the bank test first. Any source that matches neither, empty
    // included, counts as cash.
    for (const auto& [source, method] : cases) EXPECT_EQ(method_of_source(source), method) << source.toStdString();
}

}  // namespace
}  // namespace kova
