/*
 * Tests the invoice list. list_invoices picks sales or purchase rows by calendar-day range, by a
 * trimmed search that keeps LIKE wildcards and folds case and accents, and by an unpaid-only flag,
 * and returns at most 200 rows with the last written first. Most tests write invoice rows straight
 * into hoa_don_xuat or hoa_don_nhap, through the sale helper or raw SQL, rather than through the
 * postings. invoice_row_texts, invoice_list_summary, the headings and the CSV helpers turn rows
 * into texts, rounding money to whole đồng. later_payment_info is checked against the row for what
 * is still owed, and the date presets are checked against fixed days.
 */
#include "core/trading/invoice_list.h"

#include "core/store/db.h"
#include "core/trading/posting_fixture.h"
#include "core/trading/postings.h"
#include "core/trading/refusal.h"

namespace kova {
namespace {

using test::refusal_of;

// Adds helpers that write sales rows directly and reduce list results to invoice numbers, so each
// case can be compared as one list.
class InvoiceListTest : public test::PostingTest {
protected:
    // A sales invoice row as the postings (or an older program) left it; returns its id.
    static qint64 sale(const QString& ma, const QString& ngay, QVariant kh, double tong, double thue, double paid,
                       const QString& note = {}) {
        auto db = get_db();
        sql::Statement q(db, "INSERT INTO hoa_don_xuat (ma_hd, ngay_ban, kh_id, tong_tien, tien_thue, thue_vat, "
                                "da_thanh_toan, ghi_chu) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        bind_text(q, 1, ma);
        bind_text(q, 2, ngay);
        // An invalid QVariant, as {} passes, leaves parameter 3 unbound, so kh_id is stored as
        // NULL; the list then shows such a row as a walk-in sale.
        if (kh.isValid()) q.bind(3, static_cast<int64_t>(kh.toLongLong()));
        q.bind(4, tong);
        q.bind(5, thue);
        // The stored rate is tax over total in percent, for example 9000 / 108000 × 100 ≈ 8.33. A
        // zero total stores 0 so the division is never made.
        q.bind(6, tong > 0 ? thue / tong * 100 : 0.0);
        q.bind(7, paid);
        bind_text(q, 8, note);
        q.exec();
        // The rowid serves as the invoice id that later_payment_info and the postings take.
        return db.getLastInsertRowid();
    }
    // Keeps the list's order, so a comparison checks order as well as membership.
    static QStringList numbers(const std::vector<InvoiceListRow>& rows) {
        QStringList out;
        for (const auto& r : rows) out << r.ma_hd;
        return out;
    }
    static QStringList sales_numbers(const InvoiceListFilter& f) { return numbers(list_invoices(InvoiceKind::Sales, f)); }
};

// The from and to bounds compare only the date part of ngay_ban, so 23:59 on the 1st is inside "to
// 2025-03-01", and a date-only row counts for its day.
TEST_F(InvoiceListTest, DateRangeComparesCalendarDaysOfStoredDateTimes) {
    check_books_after(Books::Unchecked);  // invoices written by hand
    sale("A", "2025-02-28 23:59:59", {}, 1, 0, 0);
    sale("B", "2025-03-01 00:00:00", {}, 1, 0, 0);
    sale("C", "2025-03-01", {}, 1, 0, 0);  // a date-only row of an older store
    sale("D", "2025-03-01 23:59:00", {}, 1, 0, 0);
    sale("E", "2025-03-02 00:00:00", {}, 1, 0, 0);
    sale("F", "2025-03-10 08:00:00", {}, 1, 0, 0);

    struct Case {
        QString from, to;
        QStringList shown;
    };
    // Expected lists run from the last inserted row back. An empty bound is open, and a from later
    // than to gives an empty list rather than a refusal.
    const QList<Case> cases = {
        {"2025-03-01", "2025-03-01", {"D", "C", "B"}},
        {"2025-03-01", "", {"F", "E", "D", "C", "B"}},
        {"", "2025-03-01", {"D", "C", "B", "A"}},
        {" 2025-02-28 ", " 2025-03-02 ", {"E", "D", "C", "B", "A"}},  // fields are read trimmed
        {"2025-03-03", "2025-03-09", {}},
        {"2025-03-02", "2025-03-01", {}},
        {"", "", {"F", "E", "D", "C", "B", "A"}},
    };
    for (const Case& c : cases) {
        InvoiceListFilter f;
        f.from = c.from;
        f.to = c.to;
        // The streamed range names the failing case in the test output.
        EXPECT_EQ(sales_numbers(f), c.shown) << c.from.toStdString() << " .. " << c.to.toStdString();
    }
}

// Covers an unpadded month and day, day-first order, a day that does not exist and free text. Each
// is refused with the input quoted, instead of being compared as a string against the stored
// dates.
TEST_F(InvoiceListTest, AnUnreadableDateIsRefusedNotTakenAsText) {
    for (const QString bad : {"2025-3-1", "01/03/2025", "2025-02-30", "hôm qua"}) {
        InvoiceListFilter f;
        f.to = bad;
        // refusal_of runs the call and returns the Refusal it raised, so title and text can be
        // checked.
        const Refusal r = refusal_of([&] { list_invoices(InvoiceKind::Sales, f); });
        EXPECT_EQ(r.title, "Lỗi");
        EXPECT_EQ(r.text, "⚠️ Ngày không hợp lệ: '" + bad + "'\nNhập ngày dạng YYYY-MM-DD (ví dụ 2025-03-31).");
    }
}

// Search matches the invoice number, the partner's name (or the walk-in label when kh_id is NULL)
// and the note.
TEST_F(InvoiceListTest, SearchFindsNumberPartnerAndNoteWithLikeWildcards) {
    check_books_after(Books::Unchecked);  // invoices written by hand
    const qint64 lan = add_customer("Chị Lan");
    // The literal "%" in this name lets "50%" and "Hải%" test that a typed percent still acts as a
    // wildcard.
    const qint64 hai = add_customer("Anh Hải 50%");
    sale("HDX-2025-03-01-0001", "2025-03-01 09:00:00", lan, 1, 0, 0, "giao sáng");
    sale("HDX-2025-03-01-0002", "2025-03-01 10:00:00", hai, 1, 0, 0);
    sale("HDX-2025-03-02-0001", "2025-03-02 09:00:00", {}, 1, 0, 0, "khách quen Lan");
    sale("HDX-2025-03-12-0001", "2025-03-12 09:00:00", {}, 1, 0, 0, "đơn 100");

    struct Case {
        QString search;
        QStringList shown;
    };
    // "1%0" needs a 1 with a 0 somewhere after it. HDX-2025-03-02-0001 has its only 1 at the end,
    // and neither its note nor its walk-in label supplies one, so it is left out. An unaccented
    // search matches accented text, but "hài" does not find "Hải": typed accents must agree.
    const QList<Case> cases = {
        {"0002", {"HDX-2025-03-01-0002"}},
        {"Lan", {"HDX-2025-03-02-0001", "HDX-2025-03-01-0001"}},  // a customer's name and a note
        {"giao", {"HDX-2025-03-01-0001"}},
        {"lẻ", {"HDX-2025-03-12-0001", "HDX-2025-03-02-0001"}},  // walk-in sales as the list names them
        {"  0002  ", {"HDX-2025-03-01-0002"}},
        // Typed wildcards keep their LIKE meaning: "_" any one character, "%" any run.
        {"03-_2", {"HDX-2025-03-12-0001", "HDX-2025-03-02-0001"}},
        {"Hải%", {"HDX-2025-03-01-0002"}},
        {"50%", {"HDX-2025-03-01-0002"}},
        {"1%0", {"HDX-2025-03-12-0001", "HDX-2025-03-01-0002", "HDX-2025-03-01-0001"}},
        {"không có", {}},
        // Accents and case folded in name, note and number.
        {"chi lan", {"HDX-2025-03-01-0001"}},
        {"KHACH LE", {"HDX-2025-03-12-0001", "HDX-2025-03-02-0001"}},
        {"GIAO SANG", {"HDX-2025-03-01-0001"}},
        {"hdx-2025-03-12", {"HDX-2025-03-12-0001"}},
        {"hai%", {"HDX-2025-03-01-0002"}},
        {"hải", {"HDX-2025-03-01-0002"}},
        {"hài", {}},
    };
    for (const Case& c : cases) {
        InvoiceListFilter f;
        f.search = c.search;
        EXPECT_EQ(sales_numbers(f), c.shown) << c.search.toStdString();
    }

    // Search and dates hold together.
    InvoiceListFilter f;
    // "Lan" alone finds two invoices; a from of the 2nd drops the one dated the 1st, so both
    // filters apply together.
    f.search = "Lan";
    f.from = "2025-03-02";
    EXPECT_EQ(sales_numbers(f), QStringList{"HDX-2025-03-02-0001"});
}

TEST_F(InvoiceListTest, PurchasesListSupplierNamesAndSearchThem) {
    check_books_after(Books::Unchecked);  // invoices written by hand
    const qint64 ncc = add_supplier("Công ty Hải Long");
    // HDN-1 is owed to a supplier: 40,000 plus 4,000 tax, nothing paid. HDN-2 has no supplier and
    // is paid in full.
    exec(QString("INSERT INTO hoa_don_nhap (ma_hd, ngay_nhap, ncc_id, tong_tien, tien_thue, thue_vat, da_thanh_toan, "
                 "ghi_chu) VALUES ('HDN-1', '2025-03-01 08:00:00', %1, 40000, 4000, 10, 0, 'lô 7'),"
                 "('HDN-2', '2025-03-01 09:00:00', NULL, 10000, 0, 0, 10000, NULL)")
             .arg(ncc));
    // A sales row with its own number, which must never show in the purchase list.
    exec("INSERT INTO hoa_don_xuat (ma_hd, ngay_ban, tong_tien) VALUES ('HDX-1', '2025-03-01 08:00:00', 5)");

    const auto all = list_invoices(InvoiceKind::Purchase, {});
    ASSERT_EQ(all.size(), 2u);
    // The total is tong_tien + tien_thue (40,000 + 4,000 = 44,000). A purchase without a supplier
    // shows "?" instead of the walk-in label, and a NULL note is an empty last field.
    EXPECT_EQ(invoice_row_texts(all[0]).join('|'), "HDN-2|2025-03-01 09:00:00|?|10,000 VNĐ|0%|10,000 VNĐ|0 VNĐ|✅ Đã TT|");
    EXPECT_EQ(invoice_row_texts(all[1]).join('|'),
              "HDN-1|2025-03-01 08:00:00|Công ty Hải Long|44,000 VNĐ|10%|0 VNĐ|44,000 VNĐ|⚠️ Chưa TT|lô 7");

    InvoiceListFilter f;
    f.search = "Hải Long";
    EXPECT_EQ(numbers(list_invoices(InvoiceKind::Purchase, f)), QStringList{"HDN-1"});
    f.search = "hai long";
    EXPECT_EQ(numbers(list_invoices(InvoiceKind::Purchase, f)), QStringList{"HDN-1"});
    // Searching a sales number finds nothing, because only hoa_don_nhap is read for purchases.
    f.search = "HDX";
    EXPECT_TRUE(list_invoices(InvoiceKind::Purchase, f).empty());
    f.search = "";
    // Clearing the search and asking for unpaid only leaves the one purchase that still has
    // something owed.
    f.unpaid_only = true;
    EXPECT_EQ(numbers(list_invoices(InvoiceKind::Purchase, f)), QStringList{"HDN-1"});
}

// The payable is tong_tien + tien_thue rounded to whole đồng, halves away from zero. Remaining is
// that minus the rounded amount paid, and the status follows its sign. For example, 100,000.25 +
// 0.25 = 100,000.5 rounds to 100,001, so paying 100,000 leaves 1 đồng owed. An overpaid row shows
// a negative remainder but counts as paid.
TEST_F(InvoiceListTest, StatusAndRemainingFollowWholeDongAmounts) {
    check_books_after(Books::Unchecked);  // invoices written by hand
    const qint64 lan = add_customer("Chị Lan");
    struct Case {
        const char* what;
        double tong, thue, paid;
        QString texts;  // Tổng tiền|Đã trả|Còn nợ|Trạng thái
        bool unpaid;
    };
    const QList<Case> cases = {
        {"nothing paid", 108000, 9000, 0, "117,000 VNĐ|0 VNĐ|117,000 VNĐ|⚠️ Chưa TT", true},
        {"part paid", 108000, 9000, 50000, "117,000 VNĐ|50,000 VNĐ|67,000 VNĐ|🟡 TT 1 phần", true},
        {"goods paid, VAT not", 100000, 10000, 100000, "110,000 VNĐ|100,000 VNĐ|10,000 VNĐ|🟡 TT 1 phần", true},
        {"paid exactly", 108000, 9000, 117000, "117,000 VNĐ|117,000 VNĐ|0 VNĐ|✅ Đã TT", false},
        {"paid beyond an edited total", 80000, 0, 100000, "80,000 VNĐ|100,000 VNĐ|-20,000 VNĐ|✅ Đã TT", false},
        // Fractions of a đồng round as the postings round them, halves away from zero.
        {"a fraction under half is settled", 100000.4, 0, 100000, "100,000 VNĐ|100,000 VNĐ|0 VNĐ|✅ Đã TT", false},
        {"a half is one đồng owed", 100000.25, 0.25, 100000, "100,001 VNĐ|100,000 VNĐ|1 VNĐ|🟡 TT 1 phần", true},
        {"a paid half rounds up too", 100000.5, 0, 100000.5, "100,001 VNĐ|100,001 VNĐ|0 VNĐ|✅ Đã TT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty sales table, so the list holds exactly its one row.
        exec("DELETE FROM hoa_don_xuat");
        const qint64 id = sale("HDX-1", "2025-03-01 10:00:00", lan, c.tong, c.thue, c.paid);
        const auto rows = list_invoices(InvoiceKind::Sales, {});
        ASSERT_EQ(rows.size(), 1u);
        const QStringList t = invoice_row_texts(rows[0]);
        // Indices 3, 5, 6 and 7 are the Tổng tiền, Đã trả, Còn nợ and Trạng thái columns of the
        // headings checked below.
        EXPECT_EQ(QStringList({t[3], t[5], t[6], t[7]}).join('|'), c.texts);

        InvoiceListFilter unpaid;
        unpaid.unpaid_only = true;
        EXPECT_EQ(list_invoices(InvoiceKind::Sales, unpaid).size(), c.unpaid ? 1u : 0u);
        // The list and the later payment agree on what is still owed.
        const LaterPaymentInfo info = later_payment_info(InvoiceKind::Sales, id);
        // later_payment_info on the same id must call the invoice settled exactly when the list
        // does not count it unpaid.
        EXPECT_EQ(info.settled(), !c.unpaid);
        EXPECT_EQ(info.remaining, rows[0].remaining());
    }
}

TEST_F(InvoiceListTest, RowTextsAndEmptyColumns) {
    check_books_after(Books::Unchecked);  // invoices written by hand
    const qint64 lan = add_customer("Chị Lan");
    // 108,000 + 9,000 = 117,000 payable. The stored rate of about 8.33 is shown as 8%.
    sale("HDX-1", "2025-03-01 17:45:00", lan, 108000, 9000, 50000, "Giao chiều, trước 5 giờ");
    // HDX-2 leaves tax, rate, paid and note NULL; HDX-3 puts text and empty strings where numbers
    // belong.
    exec("INSERT INTO hoa_don_xuat (ma_hd, ngay_ban, kh_id, tong_tien, tien_thue, thue_vat, da_thanh_toan, ghi_chu) "
         "VALUES ('HDX-2', '2025-03-02', NULL, 20000, NULL, NULL, NULL, NULL),"
         "       ('HDX-3', '2025-03-03 08:00:00', NULL, 'abc', '', 10.5, 'x', '')");
    // The rows come last-written first, so rows[2] is HDX-1 and rows[0] is HDX-3.
    const auto rows = list_invoices(InvoiceKind::Sales, {});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(invoice_row_texts(rows[2]),
              (QStringList{"HDX-1", "2025-03-01 17:45:00", "Chị Lan", "117,000 VNĐ", "8%", "50,000 VNĐ", "67,000 VNĐ",
                           "🟡 TT 1 phần", "Giao chiều, trước 5 giờ"}));
    EXPECT_EQ(invoice_row_texts(rows[1]).join('|'), "HDX-2|2025-03-02|Khách lẻ|20,000 VNĐ|0%|0 VNĐ|20,000 VNĐ|⚠️ Chưa TT|");
    // Text where an amount belongs counts 0, as the postings read it; the rate rounds as money does.
    EXPECT_EQ(invoice_row_texts(rows[0]).join('|'), "HDX-3|2025-03-03 08:00:00|Khách lẻ|0 VNĐ|11%|0 VNĐ|0 VNĐ|✅ Đã TT|");
    // Sales and purchase headings differ in the third column: KH for the customer, NCC for the
    // supplier.
    EXPECT_EQ(invoice_list_headings(InvoiceKind::Sales).join('|'),
              "Mã HĐ|Ngày|KH|Tổng tiền|VAT%|Đã trả|Còn nợ|Trạng thái|Ghi chú");
    EXPECT_EQ(invoice_list_headings(InvoiceKind::Purchase)[2], "NCC");
}

// Writes 250 sales on one date and checks that the list keeps only the last 200 written, and that
// the summary covers just those.
TEST_F(InvoiceListTest, OnlyTheNewest200AreShownAndSummed) {
    check_books_after(Books::Unchecked);  // invoices written by hand
    {
        auto db = get_db();
        // The transaction commits all 250 inserts at once.
        sql::Transaction tx(db);
        sql::Statement q(db, "INSERT INTO hoa_don_xuat (ma_hd, ngay_ban, tong_tien, tien_thue, da_thanh_toan) "
                                "VALUES (?, '2025-03-01 10:00:00', ?, 0, ?)");
        // 250 invoices of i × 1,000; every third one unpaid, the rest paid in full.
        for (int i = 1; i <= 250; ++i) {
            // Reset lets the one prepared statement be bound again for the next row.
            q.reset();
            // Three-digit zero padding gives HDX-001 … HDX-250, so the number shows each row's
            // place.
            bind_text(q, 1, QString("HDX-%1").arg(i, 3, 10, QLatin1Char('0')));
            q.bind(2, i * 1000.0);
            // Multiples of 3 are left unpaid; every other row is paid its full total.
            q.bind(3, i % 3 == 0 ? 0.0 : i * 1000.0);
            q.exec();
        }
        tx.commit();
    }
    const auto rows = list_invoices(InvoiceKind::Sales, {});
    // The cap keeps the last 200 written, HDX-250 down to HDX-051. Paid is 30,100,000 − 10,050,000
    // = 20,050,000.
    ASSERT_EQ(rows.size(), 200u);
    EXPECT_EQ(rows.front().ma_hd, "HDX-250");
    EXPECT_EQ(rows.back().ma_hd, "HDX-051");
    // Σ 51..250 × 1,000 = 30,100,000; unpaid among them: multiples of 3 from 51 to 249 = 67 of them,
    // Σ = 3 × (17 + … + 83) × 1,000 = 10,050,000.
    EXPECT_EQ(invoice_list_summary(InvoiceKind::Sales, rows, false),
              "📊 200 đơn | Tổng TT: 30,100,000 VNĐ | Đã trả: 20,050,000 VNĐ | Còn nợ: 10,050,000 VNĐ | VAT: 0 VNĐ");

    // Unpaid-only: the newest 200 unpaid ones, though only 83 exist; and with a cap that bites.
    InvoiceListFilter unpaid;
    unpaid.unpaid_only = true;
    // Unpaid-only filters before the cap: the multiples of 3 from 3 to 249 are 83 rows, all
    // returned.
    EXPECT_EQ(list_invoices(InvoiceKind::Sales, unpaid).size(), 83u);
    // With every row unpaid, 250 qualify and the cap of 200 applies again, ending at HDX-051.
    exec("UPDATE hoa_don_xuat SET da_thanh_toan = 0");
    const auto open = list_invoices(InvoiceKind::Sales, unpaid);
    ASSERT_EQ(open.size(), 200u);
    EXPECT_EQ(open.back().ma_hd, "HDX-051");
}

// The summary works only from rows in memory, so no store is needed. Còn nợ adds each row's
// remainder, including b's −20,000: 67,000 − 20,000 = 47,000.
TEST_F(InvoiceListTest, SummaryAndStatusTexts) {
    InvoiceListRow a;
    a.payable = 117000;
    a.paid = 50000;
    a.vat = 9000;
    InvoiceListRow b;
    b.payable = 80000;
    b.paid = 100000;
    EXPECT_EQ(invoice_list_summary(InvoiceKind::Sales, {a, b}, false),
              "📊 2 đơn | Tổng TT: 197,000 VNĐ | Đã trả: 150,000 VNĐ | Còn nợ: 47,000 VNĐ | VAT: 9,000 VNĐ");
    // Purchases label the total "Tổng:" instead of "Tổng TT:", and passing true appends the debt
    // marker.
    EXPECT_EQ(invoice_list_summary(InvoiceKind::Purchase, {a}, true),
              "📊 1 đơn | Tổng: 117,000 VNĐ | Đã trả: 50,000 VNĐ | Còn nợ: 67,000 VNĐ | VAT: 9,000 VNĐ | 🧾 CÔNG NỢ");
    // An empty list still gives a full summary with every amount at 0.
    EXPECT_EQ(invoice_list_summary(InvoiceKind::Sales, {}, false),
              "📊 0 đơn | Tổng TT: 0 VNĐ | Đã trả: 0 VNĐ | Còn nợ: 0 VNĐ | VAT: 0 VNĐ");
    EXPECT_EQ(invoice_list_loaded_text(InvoiceKind::Sales, 3), "📤 Đã load 3 đơn bán hàng");
    EXPECT_EQ(invoice_list_loaded_text(InvoiceKind::Purchase, 0), "📥 Đã load 0 đơn nhập hàng");
    EXPECT_EQ(invoice_csv_file_name(InvoiceKind::Sales, QDate(2025, 3, 1)), "ban_hang_2025-03-01.csv");
    EXPECT_EQ(invoice_csv_file_name(InvoiceKind::Purchase, QDate(2025, 3, 1)), "nhap_hang_2025-03-01.csv");
}

// A field is quoted when it holds a comma, a quote or a line break, and inner quotes are doubled.
// Money texts such as "1,234,567 VNĐ" are quoted because of their thousands commas, while "0 VNĐ"
// is not, so every line splits into nine fields.
TEST_F(InvoiceListTest, CsvLinesQuoteMoneyTextsSoEveryRowKeepsNineFields) {
    const QStringList lines = table_csv_lines(
        invoice_list_headings(InvoiceKind::Sales),
        {{"HDX-1", "2025-03-01 10:00:00", "Chị \"Lan\"", "1,234,567 VNĐ", "10%", "0 VNĐ", "1,234,567 VNĐ", "⚠️ Chưa TT",
          "dòng 1\ndòng 2"}});
    EXPECT_EQ(lines, (QStringList{"Mã HĐ,Ngày,KH,Tổng tiền,VAT%,Đã trả,Còn nợ,Trạng thái,Ghi chú",
                                  "HDX-1,2025-03-01 10:00:00,\"Chị \"\"Lan\"\"\",\"1,234,567 VNĐ\",10%,0 VNĐ,"
                                  "\"1,234,567 VNĐ\",⚠️ Chưa TT,\"dòng 1\ndòng 2\""}));
}

// Weeks run Monday to Sunday, and each range ends at today at the latest.
TEST_F(InvoiceListTest, DatePresetsOnFixedDays) {
    struct Case {
        QDate today;
        DatePreset preset;
        QDate from, to;
    };
    // Last30Days goes back 30 days from today: from 2025-03-01, 28 days reach 2025-02-01 and 2
    // more reach 2025-01-30, so 31 calendar days are covered.
    const QList<Case> cases = {
        // Monday 2025-03-03: this week is today alone, last week Monday to Sunday before it.
        {{2025, 3, 3}, DatePreset::Today, {2025, 3, 3}, {2025, 3, 3}},
        {{2025, 3, 3}, DatePreset::ThisWeek, {2025, 3, 3}, {2025, 3, 3}},
        {{2025, 3, 3}, DatePreset::LastWeek, {2025, 2, 24}, {2025, 3, 2}},
        // Sunday 2025-03-09 still belongs to the week that began on Monday the 3rd.
        {{2025, 3, 9}, DatePreset::ThisWeek, {2025, 3, 3}, {2025, 3, 9}},
        {{2025, 3, 9}, DatePreset::LastWeek, {2025, 2, 24}, {2025, 3, 2}},
        // The 1st of a month (a Saturday).
        {{2025, 3, 1}, DatePreset::ThisMonth, {2025, 3, 1}, {2025, 3, 1}},
        {{2025, 3, 1}, DatePreset::LastMonth, {2025, 2, 1}, {2025, 2, 28}},
        {{2025, 3, 1}, DatePreset::Last30Days, {2025, 1, 30}, {2025, 3, 1}},
        {{2025, 3, 1}, DatePreset::ThisWeek, {2025, 2, 24}, {2025, 3, 1}},
        // January: last month is December of the year before.
        {{2025, 1, 15}, DatePreset::LastMonth, {2024, 12, 1}, {2024, 12, 31}},
        {{2025, 1, 1}, DatePreset::LastWeek, {2024, 12, 23}, {2024, 12, 29}},
        {{2025, 1, 15}, DatePreset::Last30Days, {2024, 12, 16}, {2025, 1, 15}},
        // A leap February.
        {{2024, 3, 31}, DatePreset::LastMonth, {2024, 2, 1}, {2024, 2, 29}},
    };
    for (const Case& c : cases) {
        const DateRange r = preset_range(c.preset, c.today);
        EXPECT_EQ(r.from, c.from) << c.today.toString(Qt::ISODate).toStdString() << " preset " << int(c.preset);
        EXPECT_EQ(r.to, c.to) << c.today.toString(Qt::ISODate).toStdString() << " preset " << int(c.preset);
    }
    QStringList labels;
    // The buttons come in this fixed order, one for each preset checked above.
    for (const auto& b : date_preset_buttons()) labels << b.label;
    EXPECT_EQ(labels.join('|'), "Hôm nay|Tuần này|Tuần trước|Tháng này|Tháng trước|30 ngày");
}

}  // namespace
}  // namespace kova
