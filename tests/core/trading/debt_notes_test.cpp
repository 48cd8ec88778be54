#include <gtest/gtest.h>

#include "core/store/db.h"
#include "core/trading/posting_rows.h"
#include "support/store_fixture.h"

// An invoice's debt rows are the rows of its kind whose note names its number, wherever in the
// note: the notes the postings write are found by their start, every other note by a scan, and
// together they must find exactly what a scan of every note finds.

namespace kova {
namespace {

using DebtNotesTest = test::StoreTest;

TEST_F(DebtNotesTest, TheRowsNamingAnInvoiceAreFoundWhateverTheirNoteLooksLike) {
    const QString x = "HDX-2024-06-01-0042";
    struct Row {
        const char* loai;
        QString note;
        bool names_x;
    };
    const std::vector<Row> rows = {
        {"khach_hang", "HĐ " + x, true},                        // as a sale writes it
        {"khach_hang", "HĐ " + x + "0", false},                 // …-00420, another invoice
        {"khach_hang", "HĐ HDX-2024-06-01-0041", false},
        {"khach_hang", "HĐ " + x + " (trả góp)", true},         // edited by hand
        {"khach_hang", "Trả góp HĐ " + x, true},                 // by hand, the number inside
        {"khach_hang", "Nợ cũ " + x + ", gọi trước", true},
        {"khach_hang", "HĐ HDX-2024-06-01-0007+" + x, true},     // two numbers, no space
        {"khach_hang", "HĐ đã xóa " + x, true},                   // names it too: the postings relabel these
        {"khach_hang", "hđ " + x.toLower(), false},
        {"khach_hang", "", false},
        {"nha_cung_cap", "HĐ " + x, false},                      // another kind
    };
    auto db = get_db();
    sql::Statement ins(db, "INSERT INTO cong_no (loai, doi_tac_id, so_tien, ghi_chu) VALUES (?, 1, 1000, ?)");
    std::vector<qint64> expected;
    for (const Row& r : rows) {
        ins.reset();
        ins.bind(1, r.loai);
        bind_text(ins, 2, r.note);
        ins.exec();
        if (r.names_x) expected.push_back(db.getLastInsertRowid());
    }
    exec("INSERT INTO cong_no (loai, doi_tac_id, so_tien, ghi_chu) VALUES ('khach_hang', 1, 1000, NULL)");

    EXPECT_EQ(posting::rows_naming(db, "cong_no", "loai", "khach_hang", x), expected);
    EXPECT_EQ(posting::rows_naming(db, "cong_no", "loai", "khach_hang", "HĐ " + x),
              (std::vector<qint64>{expected[0], expected[1], expected[2]}));
}

}  // namespace
}  // namespace kova
