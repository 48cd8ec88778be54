/*
 * Tests importing spreadsheets into the store. read_excel_csv turns a file into SheetData, and
 * proposed_mapping matches header names to an entity's fields. import_rows or an ImportJob then
 * writes the rows, and text helpers build the messages. The tests cover header mapping, refusals
 * before the dialog, per-row checks and duplicate codes, generated codes and the other entities.
 * They also cover workbook parsing, a job that stores nothing until commit, a safety copy before
 * large imports, a busy store and a full disk.
 */
#include "core/maintenance/import.h"

#include <QDir>
#include <QFileInfo>

#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/store/backup.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/spreadsheet.h"
#include "support/store_fixture.h"
#include "support/zip_fixture.h"

namespace kova {
namespace {

using test::StoreTest;

class ImportTest : public StoreTest {
protected:
    // Writes a UTF-8 CSV file and reads it back the way the dialog does.
    SheetData csv(const QByteArray& text, const QString& name = "in.csv") {
        // write_file puts the text under the temporary home; each test that reads a second file
        // passes its own name.
        return read_excel_csv(write_file(name, text));
    }
    static ImportOutcome run(const QString& key, const SheetData& sheet) {
        // The entity is dereferenced without a check, so the key must be one import_entity knows.
        const ImportEntity& e = *import_entity(key);
        return import_rows(e, sheet.rows, proposed_mapping(e, sheet.header));
    }
    // "code|name|stock|min|price" for every product, in id order.
    static QStringList products() {
        QStringList out;
        auto db = get_db();
        // gia_ban is cast to an integer so a stored 2000.0 reads as "2000"; each product becomes
        // seven fields joined with '|'.
        sql::Statement q(db, "SELECT ma_sp, ten_sp, danh_muc, don_vi, ton_kho, ton_toi_thieu, CAST(gia_ban AS INTEGER) FROM san_pham ORDER BY id");
        while (q.executeStep())
            out << QStringList{qtext(q.getColumn(0)), qtext(q.getColumn(1)), qtext(q.getColumn(2)),
                               qtext(q.getColumn(3)), qtext(q.getColumn(4)), qtext(q.getColumn(5)),
                               qtext(q.getColumn(6))}
                       .join('|');
        return out;
    }
};

// Each mapping holds one entry per entity field: the index of the chosen header, or -1. The vector
// lengths show 10 fields for sanpham, 7 for khachhang, 3 for danhmuc and 6 for ncc.
TEST(ImportMapping, AliasesByEqualityAndContainment) {
    const struct {
        const char* key;
        QStringList headers;
        std::vector<int> expected;
    } cases[] = {
        // "giá" of the sale price is contained in "Giá nhập"; nothing of the stock is in "SL".
        {"sanpham", {"Tên sản phẩm", "Giá nhập", "SL"}, {-1, 0, -1, -1, 1, 1, -1, -1, -1, -1}},
        {"sanpham", {"PRODUCT CODE", "Tên"}, {0, 1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"khachhang", {"Họ tên", "Số điện thoại", "Địa chỉ"}, {0, 1, -1, -1, -1, 2, -1}},
        {"danhmuc", {"Category", "Thuế VAT", "Mô tả"}, {0, 1, 2}},
        {"ncc", {"Supplier name", "MST", "E-mail"}, {0, -1, 1, 2, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headers.join(",").toStdString());
        const ImportEntity& e = *import_entity(c.key);
        // Example from the first case: "Giá nhập" at index 1 is mapped to fields 4 and 5, and no
        // other header is mapped.
        EXPECT_EQ(proposed_mapping(e, c.headers), c.expected);
    }
    // An unknown key gives nullptr, which is why run() may only be given known keys.
    EXPECT_EQ(import_entity("users"), nullptr);
    EXPECT_EQ(import_entity_icon(*import_entity("sanpham")), "📦");
}

TEST(ImportMapping, ChoicesAndMissingRequiredColumns) {
    const ImportEntity& e = *import_entity("sanpham");
    // "A" appears twice among the headers; choosing "A" maps field 0 to the first one (index 0),
    // and a choice that is no heading maps to -1.
    const QStringList headers{"A", "Tên", "A"};
    QStringList choices(10, SKIP_CHOICE);
    choices[0] = "A";
    choices[2] = "not a heading";
    EXPECT_EQ(mapping_from_choices(headers, choices), (std::vector<int>{0, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
    try {
        // The mapping leaves field 1, the required name, unmapped, so require_mapped must throw
        // UserError before any row is touched.
        require_mapped(e, mapping_from_choices(headers, choices));
        ADD_FAILURE() << "no refusal";
    } catch (const UserError& err) {
        EXPECT_EQ(err.title(), "Lỗi");
        EXPECT_EQ(err.text(), "⚠️ Cột bắt buộc 'Tên SP' chưa được ánh xạ! Vui lòng chọn cột tương ứng.");
    }
    // Only "Mã" and "Giá" are present, so the name column is reported missing and the file's
    // header is echoed in the message.
    EXPECT_EQ(missing_columns_text(unmapped_required(e, proposed_mapping(e, {"Mã", "Giá"})), {"Mã", "Giá"}),
              "⚠️ KHÔNG TÌM THẤY CỘT BẮT BUỘC: Tên SP\nHeader file: ['Mã', 'Giá']\nVui lòng kiểm tra lại file!");
    // An empty list gives "", so callers can test for emptiness to decide whether to show a
    // warning.
    EXPECT_EQ(missing_columns_text({}, {"Tên"}), "");
}

TEST_F(ImportTest, FileRefusalsBeforeTheDialog) {
    const struct {
        QByteArray text;
        const char* message;
    } cases[] = {
        {"", "File không có dữ liệu hoặc không đọc được header!"},
        {"Tên SP,Giá bán\r\n,,\r\n", "File chỉ có header mà không có dòng dữ liệu nào!"},
    };
    for (const auto& c : cases) {
        const SheetData d = csv(c.text);
        try {
            check_sheet_has_rows(d.header, d.rows);
            ADD_FAILURE() << "no refusal for " << c.message;
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.message));
        }
    }
}

TEST_F(ImportTest, ProductsRowByRow) {
    // SP0041 already exists, so generated codes continue from SP0042, and row 7's code clashes.
    add_product("SP0041", "Có sẵn");
    const SheetData sheet = csv(
        "Mã SP,Tên sản phẩm,Danh mục,ĐVT,Giá nhập,Giá bán,VAT,Tồn kho,Tối thiểu\n"
        ",Bút bi,,,1000,2000,8,10,\n"                 // 2: generated code, defaults
        ",Vở,Giấy,Quyển,,,,,0\n"                      // 3: second generated code, minimum 0 kept
        "X1,Hộp,,,,,abc,12.0,\n"                      // 4: whole stock only
        "X2,Thước,,,\"1.200.000\",,,,\n"              // 5: no thousands separators
        "X3,,,,,,,,\n"                                 // 6: no name: skipped
        "SP0041,Trùng,,,,,,,\n"                        // 7: code taken
        "X4,Kéo,,,,,abc,,\n"                           // 8: unreadable VAT counts as 0
        "X4,Kéo lại,,,,,,,\n");                        // 9: same code again
    const ImportOutcome o = run("sanpham", sheet);
    EXPECT_EQ(o.imported, 3);
    EXPECT_EQ(o.skipped, 1);
    ASSERT_EQ(o.errors.size(), 4);
    EXPECT_TRUE(o.errors[0].startsWith("Dòng 4: Sai kiểu dữ liệu — ")) << o.errors[0].toStdString();
    EXPECT_TRUE(o.errors[0].contains("12.0"));
    EXPECT_TRUE(o.errors[1].startsWith("Dòng 5: Sai kiểu dữ liệu — ")) << o.errors[1].toStdString();
    EXPECT_TRUE(o.errors[1].contains("1.200.000"));
    EXPECT_EQ(o.errors[2], "Dòng 7: Mã 'SP0041' đã tồn tại — bỏ qua");
    EXPECT_EQ(o.errors[3], "Dòng 9: Mã 'X4' đã tồn tại — bỏ qua");
    // Empty cells take the defaults Chung, Cái and a minimum of 5; row 3's explicit 0 minimum is
    // kept, and row 8's unreadable VAT does not stop the row.
    EXPECT_EQ(products(), QStringList({"SP0041|Có sẵn|Chung|Cái|0|5|0", "SP0042|Bút bi|Chung|Cái|10|5|2000",
                                       "SP0043|Vở|Giấy|Quyển|0|0|0", "X4|Kéo|Chung|Cái|0|5|0"}));
    // The VAT and purchase price are stored as reals, so they read back as "8.0" and "1000.0".
    EXPECT_EQ(text("SELECT thue_vat || '/' || gia_nhap FROM san_pham WHERE ma_sp = 'SP0042'"), "8.0/1000.0");
    EXPECT_EQ(import_summary(o), "✅ Import thành công: 3 dòng  |  ⏭️ Bỏ qua: 1 dòng (thiếu dữ liệu)  |  ❌ Lỗi: 4 dòng");
    EXPECT_EQ(import_status_text("sanpham", o), "✅ Import sanpham: 3 dòng thành công");
}

TEST_F(ImportTest, GeneratedCodesNeverMeetATakenOne) {
    // The newest product is SP0041 while an older one already holds SP0042 and SP0043.
    add_product("SP0042", "Cũ 1");
    add_product("SP0043", "Cũ 2");
    // SP0041 is added last, so it has the highest id while the codes after it are already taken.
    add_product("SP0041", "Mới nhất");
    QByteArray file = "Tên SP\n";
    for (int i = 0; i < 4; ++i) file += "Hàng " + QByteArray::number(i) + "\n";
    // The codes must skip SP0042 and SP0043 and start at SP0044, with no clash errors.
    const ImportOutcome o = run("sanpham", csv(file));
    EXPECT_EQ(o.imported, 4);
    EXPECT_TRUE(o.errors.isEmpty()) << o.errors.join("\n").toStdString();
    EXPECT_EQ(text("SELECT group_concat(ma_sp, ',') FROM (SELECT ma_sp FROM san_pham WHERE ten_sp LIKE 'Hàng%' ORDER BY id)"),
              "SP0044,SP0045,SP0046,SP0047");
}

TEST_F(ImportTest, CategoriesSuppliersAndCustomers) {
    const SheetData cats = csv("Tên danh mục,VAT%,Ghi chú\nĐồ uống,10,lạnh\nChung,5,\n");
    // The second import of the same file still reports 2 rows, gives no errors and leaves the
    // table unchanged, so existing categories are matched rather than duplicated.
    EXPECT_EQ(run("danhmuc", cats).imported, 2);
    const QString before = text("SELECT group_concat(ten_danh_muc || ':' || thue_vat || ':' || ghi_chu, ';') FROM danh_muc");
    // Importing the same file again reports every row and changes nothing.
    const ImportOutcome again = run("danhmuc", cats);
    EXPECT_EQ(again.imported, 2);
    EXPECT_TRUE(again.errors.isEmpty());
    EXPECT_EQ(text("SELECT group_concat(ten_danh_muc || ':' || thue_vat || ':' || ghi_chu, ';') FROM danh_muc"), before);
    EXPECT_EQ(count("danh_muc"), 2);

    // Customers without a type column are walk-in customers; suppliers always go in.
    EXPECT_EQ(run("khachhang", csv("Họ tên,SĐT,Email\nAn,090,a@x\nBình,,\n")).imported, 2);
    EXPECT_EQ(text("SELECT group_concat(ten_kh || ':' || loai_kh || ':' || sdt, ';') FROM khach_hang"),
              "An:Khách lẻ:090;Bình:Khách lẻ:");
    EXPECT_EQ(run("khachhang", csv("Tên KH,Loại KH\nCường,Đại lý\n", "b.csv")).imported, 1);
    EXPECT_EQ(text("SELECT loai_kh FROM khach_hang WHERE ten_kh = 'Cường'"), "Đại lý");
    // Two identical supplier rows both go in; suppliers are not matched against existing rows.
    const SheetData ncc = csv("Tên NCC,Mã số thuế,Địa chỉ\nCty A,0101,HN\nCty A,0101,HN\n", "n.csv");
    EXPECT_EQ(run("ncc", ncc).imported, 2);
    EXPECT_EQ(count("nha_cung_cap", "ten_ncc = 'Cty A' AND ma_so_thue = '0101' AND dia_chi = 'HN'"), 2);
}

TEST_F(ImportTest, LibreOfficeWorkbookWithRunsGapsAndBlankRows) {
    // The third shared string is split into two runs, one of them bold, which must be joined into
    // "Bút chì".
    const QByteArray shared = test::shared_strings_xml(
        "<si><t>Tên SP</t></si><si><t>Giá bán</t></si>"
        "<si><r><rPr><b/></rPr><t>Bút </t></r><r><t xml:space=\"preserve\">chì</t></r></si>");
    // Column B is absent, rows 2, 5 and 6 do not exist, row 4 holds only styled empty cells, and
    // row 7 uses an inline string. Only row 4 is counted as skipped, so rows missing from the file
    // are not counted at all.
    const QByteArray rows =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c><c r=\"C3\"><v>1500</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" s=\"1\"/><c r=\"C4\" s=\"1\"/></row>"
        "<row r=\"7\"><c r=\"A7\" t=\"inlineStr\"><is><t>Tẩy</t></is></c></row>";
    const QString path = home() + "/lo.xlsx";
    test::write_zip(path, test::workbook_entries(test::sheet_xml(rows), shared));
    const SheetData sheet = read_excel_csv(path);
    const ImportOutcome o = run("sanpham", sheet);
    EXPECT_EQ(o.imported, 2);
    EXPECT_EQ(o.skipped, 1);  // the blank row
    EXPECT_EQ(products(), QStringList({"SP0001|Bút chì|Chung|Cái|0|5|1500", "SP0002|Tẩy|Chung|Cái|0|5|0"}));
}

TEST_F(ImportTest, NothingIsStoredUntilCommitAndALargeImportIsBackedUpFirst) {
    QByteArray file = "Tên SP,Mã SP\n";
    // Exactly LARGE_IMPORT_ROWS data rows, the smallest count that gets a safety copy.
    for (int i = 0; i < LARGE_IMPORT_ROWS; ++i) file += "Hàng " + QByteArray::number(i) + ",M" + QByteArray::number(i) + "\n";
    const SheetData sheet = csv(file);
    const ImportEntity& e = *import_entity("sanpham");
    {
        ImportJob job(e, sheet.rows, proposed_mapping(e, sheet.header));
        // step returns false while rows remain; the job is then dropped without commit, which must
        // roll back the 300 rows it wrote.
        EXPECT_FALSE(job.step(300));
        EXPECT_EQ(job.done(), 300);
        EXPECT_EQ(job.total(), LARGE_IMPORT_ROWS);
    }  // abandoned: rolled back
    EXPECT_EQ(count("san_pham"), 0);
    // The safety copy is made when the job starts, so it exists even though the job was abandoned.
    const QStringList copies = QDir(backup_dir()).entryList({"kova_truoc_import_*.db"}, QDir::Files);
    EXPECT_EQ(copies.size(), 1);

    ImportJob job(e, sheet.rows, proposed_mapping(e, sheet.header));
    // commit processes every remaining row, even though only 10 were stepped.
    job.step(10);
    const ImportOutcome o = job.commit();
    EXPECT_EQ(o.imported, LARGE_IMPORT_ROWS);
    EXPECT_EQ(count("san_pham"), LARGE_IMPORT_ROWS);
}

// The day's copy exists from start-up on, so it cannot be what undoes an import: a large import
// saves the store as it is just before, a small one does not.
TEST_F(ImportTest, ALargeImportSavesTheStoreAsItWasJustBefore) {
    // A fixed clock makes the safety copy's file name predictable.
    set_fixed_now(QDateTime(QDate(2026, 3, 10), QTime(16, 20, 5)));
    ASSERT_TRUE(backup_database().has_value());
    // CU1 is added after the day's copy, so only a copy taken at import time can hold it.
    add_product("CU1", "Hàng có sau bản sao ngày");
    const ImportEntity& e = *import_entity("danhmuc");
    // The first pass is one row below the threshold and takes no copy; the second reaches it and
    // does.
    for (const int n : {LARGE_IMPORT_ROWS - 1, LARGE_IMPORT_ROWS}) {
        SCOPED_TRACE(n);
        QByteArray file = "Tên danh mục\n";
        for (int i = 0; i < n; ++i) file += "Nhóm " + QByteArray::number(n) + "-" + QByteArray::number(i) + "\n";
        const SheetData sheet = csv(file);
        import_rows(e, sheet.rows, proposed_mapping(e, sheet.header));
    }
    EXPECT_EQ(QDir(backup_dir()).entryList({"kova_truoc_*"}, QDir::Files), QStringList{"kova_truoc_import_20260310_162005.db"});
    // Taken after the small import, before the large one.
    const QString safety = backup_dir() + "/kova_truoc_import_20260310_162005.db";
    // The rows are named "Nhóm n-i", so these patterns follow LARGE_IMPORT_ROWS - 1 and
    // LARGE_IMPORT_ROWS only when the threshold is 1000.
    EXPECT_EQ(count("danh_muc", "ten_danh_muc LIKE 'Nhóm 999-%'"), LARGE_IMPORT_ROWS - 1);
    // Opened read-only, so inspecting the copy cannot change it.
    sql::Database copy(safety.toStdString(), sql::OPEN_READONLY);
    EXPECT_EQ(copy.execAndGet("SELECT COUNT(*) FROM danh_muc WHERE ten_danh_muc LIKE 'Nhóm 999-%'").getInt(), LARGE_IMPORT_ROWS - 1);
    EXPECT_EQ(copy.execAndGet("SELECT COUNT(*) FROM danh_muc WHERE ten_danh_muc LIKE 'Nhóm 1000-%'").getInt(), 0);
    EXPECT_EQ(copy.execAndGet("SELECT COUNT(*) FROM san_pham WHERE ma_sp = 'CU1'").getInt(), 1);
}

TEST_F(ImportTest, BusyStoreIsRefusedBeforeAnyRow) {
    test::ShortBusyWait quick;
    test::WriteLockHolder lock;
    const SheetData sheet = csv("Tên SP\nA\n");
    const ImportEntity& e = *import_entity("sanpham");
    // While both guards live, constructing the job must throw StoreError, so the refusal comes
    // before any row is read.
    EXPECT_THROW(ImportJob(e, sheet.rows, proposed_mapping(e, sheet.header)), StoreError);
}

TEST_F(ImportTest, AFullDiskEndsTheImportWholeAndNothingOfItIsStored) {
    add_product("SP0001", "Có sẵn");
    QByteArray file = "Tên SP,Ghi chú\n";
    // 600 rows with 300-byte notes need far more room than the 4 allowed by the size limit below.
    for (int i = 0; i < 600; ++i) file += "Hàng " + QByteArray::number(i) + "," + QByteArray(300, 'x') + "\n";
    const SheetData sheet = csv(file);
    const ImportEntity& e = *import_entity("sanpham");
    // A dump taken before the limit applies; the final comparison proves the failed import left no
    // trace.
    const QString before = dump_store(get_db_path());

    test::StoreSizeLimit full(4);  // room for a few dozen of the 600 rows
    ImportJob job(e, sheet.rows, proposed_mapping(e, sheet.header));
    try {
        job.commit();
        ADD_FAILURE() << "the import went on past a full disk";
    } catch (const StoreError& err) {
        EXPECT_TRUE(err.text().startsWith("❌ Ổ đĩa đã đầy")) << err.text().toStdString();
    }
    // No later row goes in on its own either.
    EXPECT_THROW(job.step(10), StoreError);
    EXPECT_THROW(job.commit(), StoreError);
    EXPECT_EQ(dump_store(get_db_path()), before);
}

TEST(ImportResult, ErrorListIsCutAfterFifteen) {
    ImportOutcome o;
    o.imported = 1;
    for (int i = 0; i < 17; ++i) o.errors << QString("Dòng %1: x").arg(i + 2);
    const QString text = import_result_text(o);
    EXPECT_TRUE(text.startsWith("✅ Import thành công: 1 dòng  |  ❌ Lỗi: 17 dòng\n\nChi tiết lỗi:\nDòng 2: x\n"));
    EXPECT_TRUE(text.contains("Dòng 16: x\n... và 2 lỗi khác"));
    EXPECT_FALSE(text.contains("Dòng 17: x"));
    o.errors.clear();
    // With no errors, the text is the summary line alone: no skipped or error parts and no details
    // header.
    EXPECT_EQ(import_result_text(o), "✅ Import thành công: 1 dòng");
}

}  // namespace
}  // namespace kova
