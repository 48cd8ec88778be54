/*
 * Tests for closing the till. A shift's expected cash is its opening amount, which is the previous
 * closing's counted cash, plus the cash taken in minus the cash paid out since. Only cash-method
 * money counts toward this figure. Tests cover where that figure comes from, how hand entries are
 * classed by payment method in SQL and in C++, and how a count by banknote fills the counted
 * amount. They also check the closing record, refusals that write nothing, refusal of a snapshot
 * that went stale, and the escaped shift report. Each test snapshots the shift with current_shift
 * and passes it to close_till.
 */
#include <gtest/gtest.h>

#include "core/common/clock.h"
#include "core/ledgers/cashbook.h"
#include "core/ledgers/reconciliation.h"
#include "core/ledgers/till.h"
#include "core/store/db.h"
#include "core/trading/pay_method.h"
#include "core/trading/postings.h"
#include "core/trading/posting_fixture.h"
#include "core/trading/refusal.h"

namespace kova {
namespace {

// A cashier with an empty permission list; the refusals test shows this role may close while a
// warehouse role may not.
const User CASHIER{2, "lan", "Nguyễn Thị Lan", "thu_ngan", ""};

// The till on the posting fixture's store, so every test also ends with the books checked.
class TillTest : public test::PostingTest {
protected:
    // One product at 100,000 with 50 in stock.
    void SetUp() override {
        PostingTest::SetUp();
        ao_ = add_product("SP01", "Áo thun", 100000, 50);
    }
    // A walk-in sale of `qty` shirts paid with `paid` at the counter.
    void sell(qint64 qty, double paid) {
        SaleInput in;
        in.cart = {line(ao_, qty, 100000)};
        in.paid = paid;
        save_sale(in);
    }
    // Books a hand entry with source "khac" and the note "Tiền điện"; the day defaults to empty
    // and the id is returned for later edits.
    static qint64 cash_by_hand(const char* loai, const char* amount, const QString& day = {}) {
        return add_cash_entry({loai, day, amount, "khac", "Tiền điện"}).id;
    }
    // Closes against a fresh snapshot of the current shift, so no refusal for stale figures can
    // arise here.
    static TillClosing close(const QString& counted, const QString& note = {}, NoteCount notes = {}) {
        return close_till(CASHIER, {current_shift(), counted, std::move(notes), note});
    }
    qint64 ao_ = 0;
};

// First shift: 100,000 cash sale, a sale on credit and 30,000 paid out, so expected = 0 + 100,000
// − 30,000 = 70,000. Counting 65,000 gives −5,000.
TEST_F(TillTest, AClosingRecordsItsDifferenceAndTheNextShiftOpensWithTheCountedCash) {
    sell(1, 100000);
    sell(1, 0);  // on credit: no cash in the drawer
    cash_by_hand("chi", "30000");
    const TillShift first = current_shift();
    EXPECT_FALSE(first.previous_id.has_value());
    EXPECT_EQ(first.opening, 0);
    EXPECT_EQ(first.cash_in, 100000);
    EXPECT_EQ(first.cash_out, 30000);
    EXPECT_EQ(first.expected(), 70000);

    const qint64 cash_rows = count("thu_chi");
    const TillClosing c = close("65000", "  thiếu tiền lẻ ");
    EXPECT_EQ(c.expected, 70000);
    EXPECT_EQ(c.counted, 65000);
    EXPECT_EQ(c.difference, -5000);
    EXPECT_EQ(difference_text(c.difference), "-5,000 VNĐ (thiếu)");
    // The stored closing holds the trimmed note and the shift's range of cash-book ids, from 0 up
    // to 2.
    EXPECT_EQ(rows("SELECT ngay_gio, nguoi, ho_ten, tu_thu_chi_id, den_thu_chi_id, dau_ca, tien_thu, tien_chi, "
                   "du_kien, thuc_te, chenh_lech, ghi_chu FROM chot_ca"),
              QStringList{"2025-03-01 10:00:00|lan|Nguyễn Thị Lan|0|2|0|100000|30000|70000|65000|-5000|"
                          "thiếu tiền lẻ"});
    // The shortfall is recorded, not booked away.
    EXPECT_EQ(count("thu_chi"), cash_rows);

    // The next shift starts from what was counted; an entry typed now with an old date is still
    // money that moved in this shift.
    set_fixed_now(QDateTime(QDate(2025, 3, 1), QTime(18, 0)));
    // The next shift points at the first closing and opens with its 65,000. No entries have been
    // made since, so expected equals the opening.
    TillShift next = current_shift();
    EXPECT_EQ(next.previous_id, c.id);
    EXPECT_EQ(next.previous_at, "2025-03-01 10:00:00");
    EXPECT_EQ(next.opening, 65000);
    EXPECT_EQ(next.entries, 0);
    EXPECT_EQ(next.expected(), 65000);
    sell(2, 200000);
    cash_by_hand("thu", "15000", "2025-02-01");
    next = current_shift();
    // 200,000 from the sale plus the 15,000 entry dated a month earlier: the entry counts because
    // it was added after the last closing, whatever its date. Expected = 65,000 + 215,000 =
    // 280,000.
    EXPECT_EQ(next.cash_in, 215000);
    EXPECT_EQ(next.expected(), 280000);

    const TillClosing second = close("290000");
    EXPECT_EQ(second.difference, 10000);
    EXPECT_EQ(difference_text(second.difference), "+10,000 VNĐ (thừa)");
    // Closings are listed newest first, so index 0 is the second closing with its +10,000 surplus.
    const std::vector<TillClosing> all = list_closings();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(closing_row_texts(all[0]),
              (QStringList{QString::number(second.id), "2025-03-01 18:00:00", "Nguyễn Thị Lan", "65,000 VNĐ",
                           "215,000 VNĐ", "0 VNĐ", "280,000 VNĐ", "290,000 VNĐ", "+10,000 VNĐ (thừa)"}));
    EXPECT_EQ(closing_row_texts(all[1]).last(), "-5,000 VNĐ (thiếu)");
}

// Only cash reaches the drawer: a split sale's transfer and e-wallet parts, and hand entries whose
// source names a bank or a wallet, stay out of the expected figure.
TEST_F(TillTest, MoneyTakenByTransferOrEWalletIsNotExpectedInTheDrawer) {
    SaleInput in;
    in.cart = {line(ao_, 2, 100000)};
    // The three tender parts total the 200,000 sale, and only the 50,000 part reaches the drawer.
    // Together with the 40,000 cash entry that makes cash_in 90,000.
    in.paid = Tender(50000, 120000, 30000);
    save_sale(in);
    cash_by_hand("thu", "40000");
    add_cash_entry({"thu", {}, "70000", "momo", "Khách chuyển", PayMethod::Wallet});
    add_cash_entry({"chi", {}, "25000", "bank", "Phí", PayMethod::Transfer});
    const TillShift s = current_shift();
    EXPECT_EQ(s.cash_in, 90000);
    EXPECT_EQ(s.cash_out, 0);
    EXPECT_EQ(s.expected(), 90000);
}

// A hand entry counts under the method the person chose, whatever words its source holds ("viên"
// holds "vi"); only a row stored before methods existed is still read by its source. The drawer
// and the reconciliation agree on every row.
TEST_F(TillTest, AHandEntryCountsUnderTheMethodChosenWhateverItsSourceSays) {
    // Each case pays out 300,000 and checks the shift's cash_out delta, the label the movement
    // list shows and the method the edit dialog reads. Rows with a chosen method follow it; rows
    // without a stored method are classed by their source text.
    struct Case {
        const char* nguon;
        std::optional<PayMethod> method;  // none: a row from before methods existed
        PayMethod counted_as;
    } cases[] = {
        {"Lương nhân viên", PayMethod::Cash, PayMethod::Cash},
        {"Lương nhân viên", PayMethod::Transfer, PayMethod::Transfer},
        {"Lương nhân viên", PayMethod::Wallet, PayMethod::Wallet},
        {"momo", PayMethod::Cash, PayMethod::Cash},
        {"bank", PayMethod::Wallet, PayMethod::Wallet},
        {"khac", PayMethod::Transfer, PayMethod::Transfer},
        {"Lương nhân viên", std::nullopt, PayMethod::Wallet},
        {"bank ACB", std::nullopt, PayMethod::Transfer},
        {"khac", std::nullopt, PayMethod::Cash},
    };
    double drawer_out = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nguon) + (c.method ? " / " + pay_method_code(*c.method).toStdString() : " / old row"));
        const double before = current_shift().cash_out;
        qint64 id = 0;
        if (c.method) {
            id = add_cash_entry({"chi", "", "300000", c.nguon, "Trả lương tháng 2", *c.method}).id;
        } else {
            // A row inserted without `phuong_thuc` stands for one stored before methods existed,
            // so only its source decides its method.
            exec(QString("INSERT INTO thu_chi (loai, so_tien, ngay, nguon, ghi_chu) VALUES ('chi', 300000, '%1', '%2', 'cũ')")
                     .arg(today_iso(), c.nguon));
            id = qint64(number("SELECT MAX(id) FROM thu_chi"));
        }
        const bool cash = c.counted_as == PayMethod::Cash;
        if (cash) drawer_out += 300000;
        EXPECT_EQ(current_shift().cash_out - before, cash ? 300000 : 0);
        QString method;
        for (const Movement& m : load_movements({}, {}))
            if (m.id == id && m.source == QString::fromUtf8(c.nguon)) method = m.method;
        EXPECT_EQ(method, pay_method_label(c.counted_as));
        // The edit dialog opens on the method the row counts under.
        ASSERT_TRUE(cash_entry(id));
        EXPECT_EQ(cash_entry(id)->method, c.counted_as);
    }
    const TillShift shift = current_shift();
    EXPECT_EQ(shift.cash_out, drawer_out);
    // The reconciliation's cash net must match the drawer's outflow, since there are no cash
    // receipts in this test.
    EXPECT_EQ(reconcile(load_movements({}, {})).cash.net(), -drawer_out);

    // Corrected to another method, the entry leaves the drawer and changes its column.
    const qint64 wages = qint64(number("SELECT MIN(id) FROM thu_chi"));
    update_cash_entry(wages, {"chi", "", "300000", "Lương nhân viên", "Trả lương tháng 2", PayMethod::Transfer});
    EXPECT_EQ(current_shift().cash_out, drawer_out - 300000);
    EXPECT_EQ(text(QString("SELECT phuong_thuc FROM thu_chi WHERE id = %1").arg(wages)), "chuyen_khoan");
    EXPECT_EQ(reconcile(load_movements({}, {})).cash.net(), -(drawer_out - 300000));
}

// The SQL condition and the rule the reconciliation applies row by row never disagree.
TEST_F(TillTest, TheDrawerConditionAgreesWithTheMethodOfEveryCashRow) {
    // Pairs of source and stored method, covering mixed case, empty strings, NULL and sources that
    // contain wallet or bank words.
    const std::pair<const char*, const char*> rows[] = {
        {"ban_hang", nullptr},       {"ban_hang", "chuyen_khoan"}, {"thu_no", "vi_dien_tu"},
        {"ban_hang", "tien_mat"},    {"ban_hang", ""},             {"khac", nullptr},
        {"BANK ACB", nullptr},       {"Chuyen_Khoan", nullptr},    {"MoMo", nullptr},
        {"zalopay", nullptr},        {"dịch vụ", nullptr},         {"VI", nullptr},
        {"bank", "tien_mat"},        {"", nullptr},                {"momo", "chuyen_khoan"},
    };
    auto db = get_db();
    // Evaluates the drawer SQL condition over one bound row, so its truth value can be compared
    // case by case with method_of_cash_row.
    sql::Statement pick(db, ("SELECT " + drawer_cash_condition() + " FROM (SELECT ? AS nguon, ? AS phuong_thuc)")
                                   .toStdString());
    for (const auto& [nguon, method] : rows) {
        SCOPED_TRACE(std::string(nguon) + " / " + (method ? method : "NULL"));
        pick.reset();
        pick.bind(1, nguon);
        // Binding with no value gives NULL, while the C++ side gets an empty method for the same
        // row.
        if (method) pick.bind(2, method); else pick.bind(2);
        ASSERT_TRUE(pick.executeStep());
        const bool cash = method_of_cash_row(QString::fromUtf8(nguon), QString::fromUtf8(method ? method : "")) ==
                          PayMethod::Cash;
        EXPECT_EQ(pick.getColumn(0).getInt() != 0, cash);
    }
}

// Pieces follow the denominations from 500,000 down to 1,000. Blank counts as zero and whitespace
// is trimmed. The text lists only denominations with a count above zero.
TEST_F(TillTest, TheCountByNoteAddsUpAndFillsABlankAmount) {
    struct Case {
        QStringList pieces;
        double total;
        QString text;
    } cases[] = {
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9"}, 500000 + 400000 + 300000 + 200000 + 100000 + 60000 + 35000 + 16000 + 9000,
         "500,000 × 1; 200,000 × 2; 100,000 × 3; 50,000 × 4; 20,000 × 5; 10,000 × 6; 5,000 × 7; 2,000 × 8; 1,000 × 9"},
        {{"", " 3 ", "0", "", "", "", "", "", "1"}, 601000, "200,000 × 3; 1,000 × 1"},
        {{}, 0, ""},
    };
    for (const Case& c : cases) {
        const NoteCount n = note_count_from_texts(c.pieces);
        EXPECT_EQ(note_count_total(n), c.total) << c.text.toStdString();
        EXPECT_EQ(note_count_text(n), c.text);
    }
    for (const QString bad : {"-1", "1.5", "hai"})
        EXPECT_EQ(test::refusal_of([&] { note_count_from_texts({bad}); }).text, "⚠️ Số tờ phải là số nguyên ≥ 0!");

    // 600,000 from the sale plus the 1,000 entry, so expected = 601,000.
    sell(6, 600000);
    cash_by_hand("thu", "1000");
    const NoteCount notes = note_count_from_texts(cases[1].pieces);
    // The counted text is blank, so the note total fills it and the difference is 0.
    const TillClosing c = close("", {}, notes);
    EXPECT_EQ(c.counted, 601000);
    EXPECT_EQ(c.difference, 0);
    EXPECT_EQ(difference_text(c.difference), "0 VNĐ (khớp)");
    EXPECT_EQ(text("SELECT dem_tien FROM chot_ca"), "200,000 × 3; 1,000 × 1");
}

// All cases are checked against an empty `chot_ca` table at the end. The cashier-role user whose
// permission list lacks "ban" is refused despite the role.
TEST_F(TillTest, RefusalsWriteNothing) {
    sell(1, 100000);
    const NoteCount two_k{{2000, 1}};
    struct Case {
        std::optional<User> user;
        QString counted;
        NoteCount notes;
        Refusal expected;
    } cases[] = {
        {std::nullopt, "1", {}, {"Lỗi", "⛔ Tài khoản này không có quyền chốt ca!"}},
        {User{3, "kho1", "", "kho", ""}, "1", {}, {"Lỗi", "⛔ Tài khoản này không có quyền chốt ca!"}},
        {User{4, "an", "", "thu_ngan", "dashboard,inventory"}, "1", {}, {"Lỗi", "⛔ Tài khoản này không có quyền chốt ca!"}},
        {CASHIER, "  ", {}, {"Trống", "⚠️ Nhập số tiền đếm được trong két!"}},
        {CASHIER, "năm trăm", {}, {"Lỗi", "⚠️ Số tiền không hợp lệ!"}},
        {CASHIER, "-100", {}, {"Lỗi", "⚠️ Số tiền không được âm!"}},
        {CASHIER, "", {{2000, -1}}, {"Lỗi", "⚠️ Số tiền không được âm!"}},
        {CASHIER, "3000", two_k, {"Lỗi", "⚠️ Số tiền nhập (3,000 VNĐ) khác tổng đếm theo mệnh giá (2,000 VNĐ)!"}},
    };
    for (const Case& c : cases) {
        const Refusal r = test::refusal_of([&] { close_till(c.user, {current_shift(), c.counted, c.notes, {}}); });
        EXPECT_EQ(r.title, c.expected.title) << c.counted.toStdString();
        EXPECT_EQ(r.text, c.expected.text) << c.counted.toStdString();
    }
    EXPECT_EQ(count("chot_ca"), 0);
    // The same user with the sales permission may close.
    EXPECT_NO_THROW(close_till(User{4, "an", "", "thu_ngan", "dashboard,ban"}, {current_shift(), "100000", {}, {}}));
}

// Each case takes a snapshot, changes the cash book, then closes with the old snapshot and expects
// a warning. The changes accumulate across cases because the store is not reset between them.
TEST_F(TillTest, AShiftThatMovedAfterItWasShownIsNotClosedAgainstStaleFigures) {
    sell(1, 100000);
    const qint64 entry = cash_by_hand("chi", "20000");
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a new sale", [&] { sell(1, 100000); }},
        {"an entry corrected", [&] { update_cash_entry(entry, {"chi", "", "25000", "khac", "Tiền điện"}); }},
        {"an entry deleted", [&] { delete_cash_entry(entry); }},
        {"a closing from elsewhere", [&] { close("0"); }},
    };
    for (const Case& c : cases) {
        const TillShift seen = current_shift();
        const qint64 closings = count("chot_ca");
        c.change();
        // 80,000 is the expected figure before any change: 100,000 sold minus 20,000 paid out.
        const Refusal r = test::refusal_of([&] { close_till(CASHIER, {seen, "80000", {}, {}}); });
        EXPECT_EQ(r.title, "Cảnh báo") << c.what;
        EXPECT_EQ(r.text, "⚠️ Sổ quỹ vừa thay đổi!\nSố tiền dự kiến đã được tính lại, vui lòng kiểm tra rồi chốt ca lại.")
            << c.what;
        // The closing made elsewhere is itself stored, but the stale close adds nothing beyond it.
        EXPECT_EQ(count("chot_ca"), closings + (QString(c.what) == "a closing from elsewhere" ? 1 : 0)) << c.what;
    }
}

TEST_F(TillTest, TheShiftReportEscapesEveryStoredText) {
    sell(1, 100000);
    // The notes total 50,000 + 40,000 + 5,000 + 4,000 = 99,000, matching the counted amount
    // against an expected 100,000.
    const TillClosing c = close("99000", "<b>két</b> & \"ngăn\"", {{50000, 1}, {20000, 2}, {5000, 1}, {2000, 2}});
    const std::vector<TillClosing> stored = list_closings();
    ASSERT_EQ(stored.size(), 1u);
    std::map<QString, QString> shop{{"ten_cua_hang", "Tạp hóa <An>"}, {"dia_chi", "1 Lê Lợi"}, {"dien_thoai", "09"}};
    // The report is built from the stored closing as listed, not from the returned value, so it
    // reflects what was written.
    const QString html = shift_report_html(stored[0], shop, QDateTime(QDate(2025, 3, 1), QTime(10, 5)));
    EXPECT_TRUE(html.contains("&lt;b&gt;két&lt;/b&gt; &amp; &quot;ngăn&quot;")) << html.toStdString();
    EXPECT_TRUE(html.contains("Tạp hóa &lt;An&gt;"));
    EXPECT_FALSE(html.contains("<b>két"));
    EXPECT_FALSE(html.contains("<An>"));
    for (const char* part : {"<td class=\"l\">Tiền dự kiến:</td><td class=\"r\">100,000 VNĐ</td>",
                             "<td class=\"l\">Tiền thực đếm:</td><td class=\"r\">99,000 VNĐ</td>",
                             "<td class=\"l\">Chênh lệch:</td><td class=\"r\">-1,000 VNĐ (thiếu)</td>",
                             "50,000 × 1; 20,000 × 2; 5,000 × 1; 2,000 × 2", "Nguyễn Thị Lan", "window.print()"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(part))) << part;
    EXPECT_EQ(c.counted, 99000);
}

}  // namespace
}  // namespace kova
