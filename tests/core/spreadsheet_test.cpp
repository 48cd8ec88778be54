/*
 * Checks read_excel_csv, which picks a reader by file extension, and the XLSX reader
 * detail::read_xlsx with its XlsxLimits. It also checks auto_map_columns, which links a file's
 * headers to standard column names. Packages are built in the temporary home with the zip fixture
 * helpers: workbook_entries wraps a sheet and optional shared strings, while sheet_xml and
 * shared_strings_xml supply the XML frame. A read returns a SheetData with the first row as header
 * and the rest as rows. Every XLSX failure throws a SpreadsheetError whose text is a fixed head
 * and tail around a reason, which excel_reason strips off for matching.
 */
#include "core/store/spreadsheet.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <ostream>
#include <gtest/gtest.h>

#include "support/temp_home.h"
#include "support/zip_fixture.h"


namespace kova {
namespace {

using test::sheet_xml;
using test::shared_strings_xml;
using test::workbook_entries;
using test::write_zip;
using Rows = QList<QStringList>;

// Fixed frame around every Excel failure text; excel_reason checks both ends and returns what lies
// between them.
const QString kExcelHead = QStringLiteral("Không thể đọc file Excel: ");
const QString kExcelTail = QStringLiteral("\nHãy lưu file dưới dạng .csv (UTF-8) và thử lại!");

class SpreadsheetTest : public test::TempHomeTest {
protected:
    // Writes a package holding the given sheet and optional shared strings under name; reusing a
    // name overwrites the earlier file.
    QString xlsx(const QByteArray& sheet, const QByteArray& shared = {}, const QString& name = "book.xlsx") {
        const QString path = home() + "/" + name;
        write_zip(path, workbook_entries(sheet, shared));
        return path;
    }
    // The reason inside the error text, after checking the text's fixed frame.
    static QString excel_reason(const std::function<void()>& read) {
        // If read throws nothing, this records a failure and returns an empty string. Any
        // exception other than SpreadsheetError escapes to the test.
        try {
            read();
        } catch (const SpreadsheetError& e) {
            const QString text = e.text();
            EXPECT_TRUE(text.startsWith(kExcelHead)) << text.toStdString();
            EXPECT_TRUE(text.endsWith(kExcelTail)) << text.toStdString();
            // what() must carry the same text as text().
            EXPECT_EQ(QString::fromStdString(e.what()), text);
            // For a head of H characters and a tail of T, the reason starts at H and runs for size
            // minus H minus T characters.
            return text.mid(kExcelHead.size(), text.size() - kExcelHead.size() - kExcelTail.size());
        }
        ADD_FAILURE() << "no SpreadsheetError";
        return {};
    }
};

// ------------------------------------------------------------------ CSV

TEST_F(SpreadsheetTest, CsvCases) {
    // Each case gives raw file bytes plus the expected header and rows. Cells are trimmed, rows
    // made only of blank cells are dropped, and short or long rows are neither padded nor cut.
    const struct {
        const char* name;
        // If any byte sequence is not valid UTF-8, even a single cut-off lead byte at the end, the
        // whole file is read as Latin-1. A leading UTF-8 BOM is removed under either decoding.
        QByteArray bytes;
        // The first line is the header even when it is empty; only later blank lines are dropped.
        QStringList header;
        Rows rows;
    } cases[] = {
        {"bom dropped, crlf, trimmed", "\xEF\xBB\xBF Mã SP , Tên SP\r\n SP01 ,  Bút bi \r\n",
         {"Mã SP", "Tên SP"}, {{"SP01", "Bút bi"}}},
        {"blank and comma-only rows dropped", "a,b\n\n , \n,,\n1,2\n\r\n", {"a", "b"}, {{"1", "2"}}},
        {"quoted commas, quotes, line breaks",
         "a,b\n\"x, y\",\"he said \"\"hi\"\"\"\n\"line1\r\nline2\",z\n\"\",\"\"\n",
         {"a", "b"}, {{"x, y", "he said \"hi\""}, {"line1\r\nline2", "z"}}},
        {"no final newline, ragged rows", "a,b,c\n1\n2,3,4,5", {"a", "b", "c"}, {{"1"}, {"2", "3", "4", "5"}}},
        {"trailing comma gives an empty last cell", "a,b,\n1,2,\n", {"a", "b", ""}, {{"1", "2", ""}}},
        {"quote inside a bare field is literal", "a\n5\" pipe\n\"ab\"c\n", {"a"}, {{"5\" pipe"}, {"abc"}}},
        {"unterminated quote runs to the end", "a,b\n1,\"open\nstill", {"a", "b"}, {{"1", "open\nstill"}}},
        {"latin-1 when not utf-8", "T\xEAn,Gi\xE1\nC\xE0 ph\xEA,5\n", {"Tên", "Giá"}, {{"Cà phê", "5"}}},
        {"latin-1 with a bom keeps the mark out", "\xEF\xBB\xBFM\xE3,x\n1,\xFF\n", {"Mã", "x"}, {{"1", "ÿ"}}},
        {"truncated utf-8 sequence at the end", "a\n\xC3", {"a"}, {{"Ã"}}},
        {"empty first line is an empty header", "\na,b\n1,2\n", {}, {{"a", "b"}, {"1", "2"}}},
        {"header only", "Tên,Giá\n", {"Tên", "Giá"}, {}},
        {"only a bom", "\xEF\xBB\xBF", {}, {}},
        {"empty file", "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the same in.csv.
        const QString path = write_file("in.csv", c.bytes);
        const SheetData d = read_excel_csv(path);
        EXPECT_EQ(d.header, c.header);
        EXPECT_EQ(d.rows, c.rows);
    }
}

TEST_F(SpreadsheetTest, ExtensionChoosesTheReader) {
    const QByteArray csv = "a,b\n1,2\n";
    // The .csv check ignores letter case.
    EXPECT_EQ(read_excel_csv(write_file("UPPER.CSV", csv)).rows, Rows({{"1", "2"}}));
    // Other extensions, or none at all, give an empty SheetData rather than an error.
    const SheetData other = read_excel_csv(write_file("notes.txt", csv));
    EXPECT_TRUE(other.header.isEmpty());
    EXPECT_TRUE(other.rows.isEmpty());
    EXPECT_TRUE(read_excel_csv(write_file("noext", csv)).header.isEmpty());
    // An .xls name, here in capitals, goes to the XLSX reader; the content is an XLSX package.
    const QString book = xlsx(sheet_xml("<row><c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c></row>"), {}, "B.XLS");
    EXPECT_EQ(read_excel_csv(book).header, QStringList({"x"}));
}

TEST_F(SpreadsheetTest, MissingCsvIsAnErrorNotAnEmptySheet) {
    // A missing CSV throws, unlike an unknown extension, which returns an empty sheet.
    EXPECT_THROW(read_excel_csv(home() + "/gone.csv"), SpreadsheetError);
}

// ------------------------------------------------------------------ XLSX

TEST_F(SpreadsheetTest, XlsxCases) {
    // All cases share this string table. Rich-text runs are joined, phonetic rPh text is dropped,
    // xml:space preserve keeps the outer spaces, and entry 4 is empty.
    const QByteArray shared = shared_strings_xml(
        "<si><t>Mã SP</t></si>"                                                   // 0
        "<si><t xml:space=\"preserve\"> Tên SP </t></si>"                          // 1
        "<si><r><rPr><b/></rPr><t>Bút </t></r><r><t>bi</t></r></si>"              // 2: rich runs
        "<si><t>東京</t><rPh sb=\"0\" eb=\"2\"><t>トウキョウ</t></rPh><phoneticPr fontId=\"1\"/></si>"  // 3
        "<si><t/></si>");                                                         // 4
    const struct {
        // A cell without an r attribute takes the column after the previous cell, and references
        // are read regardless of case: b1, then 2, then E1, then 5 gives the six-wide header.
        const char* name;
        // The sheetData content. Every row is padded with "" to the width of the rightmost column
        // holding text anywhere in the sheet.
        QByteArray rows;
        // Column letters map to zero-based indexes: A is 0, Z is 25 and AA is 26, so AB is 27 and
        // the header has 28 entries.
        QStringList header;
        // A shared index past the table (5, when entries run 0 to 4), a negative or non-numeric
        // index, or a missing value all read as "". A row whose cells are all empty is kept as a
        // blank row, while a row element with no cells is skipped. Row numbers never insert
        // missing rows.
        Rows data;
    } cases[] = {
        {"gaps filled, shared and plain values",
         "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c></row>"
         "<row r=\"2\"><c r=\"A2\"><v>12.5</v></c><c r=\"B2\" t=\"s\"><v>2</v></c><c r=\"C2\" t=\"s\"><v>3</v></c></row>",
         {"Mã SP", "", " Tên SP "}, {{"12.5", "Bút bi", "東京"}}},
        {"column AB lands at 27", "<row><c r=\"AB1\"><v>x</v></c></row>",
         [] { QStringList h(28); h[27] = "x"; return h; }(), {}},
        {"shared index past the end or unreadable gives ''",
         "<row><c r=\"A1\"><v>h</v></c></row>"
         "<row><c r=\"A2\" t=\"s\"><v>5</v></c><c r=\"B2\" t=\"s\"><v>-1</v></c><c r=\"C2\" t=\"s\"><v>x</v></c>"
         "<c r=\"D2\" t=\"s\"><v>4</v></c><c r=\"E2\" t=\"s\"/></row>",
         {"h"}, {{""}}},
        {"empty cells past the last column holding text add nothing",
         "<row><c r=\"A1\"><v>h</v></c><c r=\"B1\"><v>i</v></c><c r=\"XFD1\" s=\"3\"/></row>"
         "<row><c r=\"A2\"><v>1</v></c><c r=\"XFD1048576\"/></row><row><c r=\"C3\"/></row>",
         {"h", "i"}, {{"1", ""}, {"", ""}}},
        {"rows without cells skipped, blank rows kept, values untrimmed",
         "<row r=\"1\"><c r=\"A1\"><v>h</v></c></row><row r=\"2\"/>"
         "<row r=\"5\"><c r=\"A5\"/><c r=\"B5\"><v></v></c></row>"
         "<row r=\"9\"><c r=\"B9\" t=\"str\"><f>A1</f><v>  7 </v></c></row>",
         {"h"}, {{"", ""}, {"", "  7 "}}},
        {"inline strings, with runs and without phonetics",
         "<row><c r=\"A1\" t=\"inlineStr\"><is><r><t>Giá </t></r><r><t>bán</t></r>"
         "<rPh><t>x</t></rPh></is></c><c r=\"B1\" t=\"b\"><v>1</v></c></row>",
         {"Giá bán", "1"}, {}},
        {"cells without a reference follow the previous one; lower-case letters",
         "<row><c r=\"b1\"><v>1</v></c><c><v>2</v></c><c r=\"E1\"><v>3</v></c><c><v>4</v></c></row>",
         {"", "1", "2", "", "3", "4"}, {}},
        {"no rows at all", "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same shared strings and rewrites book.xlsx.
        const SheetData d = read_excel_csv(xlsx(sheet_xml(c.rows), shared));
        EXPECT_EQ(d.header, c.header);
        EXPECT_EQ(d.rows, c.data);
    }
}

TEST_F(SpreadsheetTest, XlsxWithoutSharedStringsAndInStrictNamespace) {
    const QByteArray strict =
        "<worksheet xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><sheetData>"
        "<row><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>";
    const QByteArray strict_shared =
        "<sst xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><si><t>a</t></si></sst>";
    // The strict namespace is accepted for both the sheet and the shared strings.
    EXPECT_EQ(read_excel_csv(xlsx(strict, strict_shared)).header, QStringList({"1", "a"}));
    // A shared cell in a package without a string table reads as '' (and, being last, adds no column).
    EXPECT_EQ(read_excel_csv(xlsx(strict)).header, QStringList({"1"}));
    // Elements outside the spreadsheet namespace are not cells.
    const QByteArray foreign =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:x=\"urn:other\">"
        "<sheetData><row><c r=\"A1\"><v>1</v></c><x:c r=\"B1\"><x:v>2</x:v></x:c></row></sheetData></worksheet>";
    EXPECT_EQ(read_excel_csv(xlsx(foreign)).header, QStringList({"1"}));
}

TEST_F(SpreadsheetTest, XlsxFailuresGiveTheExcelErrorText) {
    // The 4000-character value makes the deflated sheet data long enough for the damage below to
    // fall inside it.
    const QByteArray good_sheet = sheet_xml("<row><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>" + QByteArray(4000, 'x') +
                                            "</v></c></row>");
    const QString good = xlsx(good_sheet, {}, "good.xlsx");
    QFile gf(good);
    ASSERT_TRUE(gf.open(QIODevice::ReadOnly));
    const QByteArray good_bytes = gf.readAll();
    gf.close();

    // A package with a valid directory whose deflated sheet data is damaged.
    QByteArray damaged = good_bytes;
    // The first match of the name is in the sheet's local header, which comes before its data. 24
    // skips the name and 20 more moves past it; 16 bytes from there are flipped, while the central
    // directory is left intact.
    const qsizetype at = damaged.indexOf("xl/worksheets/sheet1.xml") + 24 + 20;
    for (qsizetype i = at; i < at + 16; ++i) damaged[i] = char(damaged[i] ^ 0x5A);

    const QString no_sheet = home() + "/nosheet.xlsx";
    // A readable zip that has no worksheet part.
    write_zip(no_sheet, {{"docProps/app.xml", "<Properties/>"}, {"xl/workbook.xml", "<workbook/>"}});

    // Each case pairs a file with a fragment its reason must contain. The fragments separate a
    // file that is not a package, damaged data inside a package, a missing part, a missing file,
    // bad XML in a named part, and a column reference that is out of range or has no letters.
    const struct {
        const char* name;
        QString path;
        const char* reason_part;
    } cases[] = {
        {"old binary .xls", write_file("old.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0')),
         "không phải bảng tính .xlsx"},
        {"text file named .xlsx", write_file("fake.xlsx", "a,b\n1,2\n"), "không phải bảng tính .xlsx"},
        {"truncated package", write_file("cut.xlsx", good_bytes.left(good_bytes.size() / 2)), "không phải bảng tính .xlsx"},
        {"damaged compressed data", write_file("damaged.xlsx", damaged), "bị hỏng hoặc không đầy đủ"},
        {"zip without the sheet", no_sheet, "không có trang tính xl/worksheets/sheet1.xml"},
        {"missing file", home() + "/absent.xlsx", "không tìm thấy file"},
        {"malformed sheet XML",
         xlsx(sheet_xml("<row><c r=\"A1\"><v>1</v></row>"), {}, "bad1.xlsx"), "XML của xl/worksheets/sheet1.xml"},
        {"sheet XML cut short", xlsx("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>", {}, "bad2.xlsx"),
         "XML của xl/worksheets/sheet1.xml"},
        {"malformed shared strings",
         xlsx(sheet_xml("<row><c r=\"A1\"><v>1</v></c></row>"), "<sst><si><t>a</si></sst>", "bad3.xlsx"),
         "XML của xl/sharedStrings.xml"},
        {"column past XFD", xlsx(sheet_xml("<row><c r=\"XFE1\"><v>1</v></c></row>"), {}, "wide.xlsx"),
         "ngoài giới hạn 16384 cột"},
        {"absurd column letters", xlsx(sheet_xml("<row><c r=\"AAAAAAAAAAAAAAAA1\"><v>1</v></c></row>"), {}, "wide2.xlsx"),
         "ngoài giới hạn 16384 cột"},
        {"reference without letters", xlsx(sheet_xml("<row><c r=\"12\"><v>1</v></c></row>"), {}, "ref.xlsx"),
         "địa chỉ không hợp lệ '12'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // excel_reason also checks the fixed frame in every case.
        const QString reason = excel_reason([&] { read_excel_csv(c.path); });
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason_part))) << reason.toStdString();
    }
    // The last column that exists still reads.
    const SheetData edge = read_excel_csv(xlsx(sheet_xml("<row><c r=\"XFD1\"><v>z</v></c></row>"), {}, "edge.xlsx"));
    // XFD is the 16384th and last column that is read; XFE, one further, is refused above.
    ASSERT_EQ(edge.header.size(), 16384);
    EXPECT_EQ(edge.header.last(), "z");
}

TEST_F(SpreadsheetTest, InflationIsCappedWhileReading) {
    // 4 MiB of cells that deflate to a few KiB; the cap is lowered to keep the fixture small.
    QByteArray rows;
    const QByteArray row = "<row><c r=\"A1\"><v>0000000000</v></c></row>";
    // 4 << 20 is 4 MiB. Each row is 42 bytes and reuses cell A1, so about 99,865 rows are appended
    // before the size reaches 4 MiB.
    rows.reserve(4 << 20);
    qsizetype row_count = 0;
    for (; rows.size() < (4 << 20); ++row_count) rows += row;
    const QString bomb = xlsx(sheet_xml(rows), {}, "bomb.xlsx");
    // The package must stay under 64 KiB on disk while its sheet inflates past 4 MiB.
    ASSERT_LT(QFileInfo(bomb).size(), 64 * 1024);

    // Both caps are set to 1 MiB, well below the 4 MiB sheet.
    detail::XlsxLimits small;
    small.max_part_bytes = 1 << 20;
    small.ratio_floor_bytes = 1 << 20;
    const QString reason = excel_reason([&] { detail::read_xlsx(bomb, small); });
    EXPECT_TRUE(reason.contains("quá lớn khi giải nén")) << reason.toStdString();

    // Cells with text in column A and XFD on every row would spread into 16384 cells a row;
    // the gaps are counted as rows arrive and the sheet is refused long before that.
    QByteArray wide;
    // 1024 rows, each with cells in A and XFD, which are 16382 empty columns apart.
    for (int i = 1; i <= 1024; ++i) {
        const QByteArray n = QByteArray::number(i);
        wide += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>1</v></c><c r=\"XFD" + n + "\"><v>2</v></c></row>";
    }
    EXPECT_TRUE(excel_reason([&] { detail::read_xlsx(xlsx(sheet_xml(wide), {}, "wide.xlsx")); }).contains("quá thưa"));
    detail::XlsxLimits cells;
    // The cell count is capped at 999, far below the roughly 99,865 cells of the 4 MiB package.
    cells.max_cells = 999;
    EXPECT_TRUE(excel_reason([&] { detail::read_xlsx(bomb, cells); }).contains("quá lớn hoặc quá thưa (hơn 999 ô"));

    detail::XlsxLimits strings;
    // Four entries against a limit of three.
    strings.max_shared_strings = 3;
    EXPECT_TRUE(excel_reason([&] {
                    detail::read_xlsx(xlsx(sheet_xml(""), shared_strings_xml("<si/><si/><si/><si/>"), "sst.xlsx"),
                                      strings);
                }).contains("quá nhiều chuỗi"));

    // With the default ceilings the same package reads.
    const SheetData all = detail::read_xlsx(bomb);
    EXPECT_EQ(all.header, QStringList({"0000000000"}));
    // The first row becomes the header, so all the other rows remain.
    EXPECT_EQ(all.rows.size(), row_count - 1);
}

TEST_F(SpreadsheetTest, InflatedWhitespaceIsNeitherKeptNorUnbounded) {
    // Blanks compress about a thousand to one, far beyond what sheet XML does.
    const QByteArray blanks(8 << 20, ' ');
    const QString bomb = xlsx(sheet_xml("<row><c r=\"A1\"><v>a</v></c></row>" + blanks), {}, "blank.xlsx");
    ASSERT_LT(QFileInfo(bomb).size(), 64 * 1024);
    detail::XlsxLimits tight;
    // With ratio_floor_bytes at 4 MiB the 8 MiB part is refused; the read below uses default
    // limits and succeeds.
    tight.ratio_floor_bytes = 4 << 20;
    EXPECT_TRUE(excel_reason([&] { detail::read_xlsx(bomb, tight); }).contains("quá lớn khi giải nén"));

    // Under the ceiling the same run is skipped, and a cell's own spaces survive when short.
    const SheetData ok = detail::read_xlsx(
        xlsx(sheet_xml("<row><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">a  b</t></is></c></row>" +
                       blanks + "<row><c r=\"A2\"><v>2</v></c></row>"),
             {}, "blank2.xlsx"));
    // Spaces inside the cell's preserved text are kept, and the blank run between rows adds
    // neither a cell nor a row.
    EXPECT_EQ(ok.header, QStringList({"a  b"}));
    EXPECT_EQ(ok.rows, Rows({{"2"}}));
}

TEST_F(SpreadsheetTest, HostileSheetsAreRefusedBeforeTheyCostMemory) {
    const auto inline_cell = [](const QByteArray& ref, const QByteArray& text) {
        return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
    };
    QByteArray nested;
    // 100,000 opening tags that are never closed.
    for (int i = 0; i < 100'000; ++i) nested += "<x>";
    QByteArray repeated = "<row>";  // one row naming the same cell again and again
    for (int i = 0; i < 5000; ++i) repeated += "<c r=\"A1\"><v>1</v></c>";
    repeated += "</row>";
    QByteArray empty_rows = "<row><c r=\"A1\"/></row>";  // rows of nothing, before any value
    for (int i = 0; i < 5000; ++i) empty_rows += "<row><c/></row>";
    QByteArray wordy;  // short cells, many of them
    // 500 rows of 100 characters, 50,000 in all, five times the lowered max_text_chars.
    for (int i = 1; i <= 500; ++i) wordy += "<row>" + inline_cell("A" + QByteArray::number(i), QByteArray(100, 'w')) + "</row>";

    // Lowered limits, used only by the cases that pass small; the {} entries below use default
    // XlsxLimits.
    detail::XlsxLimits small;
    small.max_cells = 1000;
    small.min_gap_allowance = 1000;
    small.max_text_chars = 10'000;
    // Under default limits the first four cases all hit the per-cell length check with the same
    // reason: 32768 characters inline, 40000 in a shared string, a 3 MiB plain value and a 3 MiB
    // attribute.
    const struct {
        const char* name;
        QByteArray sheet;
        QByteArray shared;
        detail::XlsxLimits limits;
        const char* reason_part;
    } cases[] = {
        {"a cell one character past Excel's limit", sheet_xml("<row>" + inline_cell("A1", QByteArray(32'768, 'a')) + "</row>"),
         {}, {}, "có ô dài hơn 32767 ký tự"},
        {"a shared string past it", sheet_xml("<row><c r=\"A1\" t=\"s\"><v>0</v></c></row>"),
         shared_strings_xml("<si><t>" + QByteArray(40'000, 'b') + "</t></si>"), {}, "có ô dài hơn 32767 ký tự"},
        {"a cell the reader would hold whole", sheet_xml("<row><c r=\"A1\"><v>" + QByteArray(3 << 20, '7') + "</v></c></row>"),
         {}, {}, "có ô dài hơn 32767 ký tự"},
        {"an endless tag", sheet_xml("<row><c r=\"A1\" x=\"" + QByteArray(3 << 20, 'q') + "\"/></row>"), {}, {},
         "có ô dài hơn 32767 ký tự"},
        {"elements nested without end", sheet_xml(nested), {}, {}, "lồng nhau quá sâu"},
        {"one row repeating a cell", sheet_xml(repeated), {}, small, "quá lớn hoặc quá thưa (hơn 1000 ô"},
        {"rows of nothing", sheet_xml(empty_rows), {}, small, "quá lớn hoặc quá thưa"},
        {"more text than an import needs", sheet_xml(wordy), {}, small, "quá nhiều chữ (hơn 10000 ký tự)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = xlsx(c.sheet, c.shared, "hostile.xlsx");
        const QString reason = excel_reason([&] { detail::read_xlsx(path, c.limits); });
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason_part))) << reason.toStdString();
    }

    // At the limits themselves everything reads.
    const QByteArray longest(32'767, 'a');
    // At exactly 32767 characters, inline and shared, and with wordy's 50,000 characters under
    // default limits, the sheet reads: two long header cells and 500 rows.
    const SheetData edge = read_excel_csv(xlsx(
        sheet_xml("<row>" + inline_cell("A1", longest) + "<c r=\"B1\" t=\"s\"><v>0</v></c></row>" + wordy),
        shared_strings_xml("<si><t>" + longest + "</t></si>"), "edge.xlsx"));
    EXPECT_EQ(edge.header, QStringList({QString(longest), QString(longest)}));
    EXPECT_EQ(edge.rows.size(), 500);
}

TEST_F(SpreadsheetTest, APartIsMeasuredAsItInflatesNotByWhatTheZipClaims) {
    QByteArray rows;
    // Rows under distinct references, each holding 1234567890, grow the sheet past 3 MiB.
    for (int i = 1; rows.size() < (3 << 20); ++i)
        rows += "<row><c r=\"A" + QByteArray::number(i) + "\"><v>1234567890</v></c></row>";
    const QString path = xlsx(sheet_xml(rows), {}, "liar.xlsx");
    // Claim a small inflated size for the sheet, in its local header and in the central directory.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const QByteArray name = "xl/worksheets/sheet1.xml";
    int patched = 0;
    // In the ZIP format the uncompressed size sits 22 bytes into a local file header and 24 into a
    // central directory entry, and the file name starts at 30 and 46.
    for (const auto& [signature, size_at] : {std::pair<QByteArray, int>{QByteArray("PK\x03\x04", 4), 22},
                                             std::pair<QByteArray, int>{QByteArray("PK\x01\x02", 4), 24}}) {
        // Each signature whose name field matches the sheet is patched; the search resumes 4 bytes
        // past every match.
        for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
            const int name_at = signature[2] == '\x03' ? 30 : 46;
            if (bytes.mid(at + name_at, name.size()) != name) continue;
            const char small[4] = {'\x00', '\x10', 0, 0};  // 4096 bytes
            bytes.replace(at + size_at, 4, QByteArray(small, 4));
            ++patched;
        }
    }
    // Exactly one local header and one directory entry must have been changed.
    ASSERT_EQ(patched, 2);
    f.seek(0);
    f.write(bytes);
    f.close();

    detail::XlsxLimits limits;
    // Both caps are 1 MiB, below the sheet's real inflated size of over 3 MiB.
    limits.max_part_bytes = 1 << 20;
    limits.ratio_floor_bytes = 1 << 20;
    const QString reason = excel_reason([&] { detail::read_xlsx(path, limits); });
    EXPECT_FALSE(reason.isEmpty());
    // Whatever the reader of the archive makes of the false claim, no more than the cap is read.
    EXPECT_TRUE(reason.contains("quá lớn khi giải nén") || reason.contains("bị hỏng hoặc không đầy đủ")) << reason.toStdString();
}

// ------------------------------------------------------------------ column mapping

TEST(AutoMapColumns, Cases) {
    using Std = std::vector<std::pair<QString, QStringList>>;
    using Map = std::map<QString, int>;
    // Standard names with their aliases. The result maps each standard name to a header index and
    // leaves out names with no match.
    const Std products = {
        {"Mã SP", {"mã sp", "ma sp", "masp", "mã sản phẩm", "product code", "sku", "code"}},
        {"Tên SP", {"tên sp", "ten sp", "tên sản phẩm", "tên", "product name", "name", "tên hàng"}},
        {"Giá nhập", {"giá nhập", "gia nhap", "giá mua", "gia mua", "cost", "purchase price"}},
        {"Giá bán", {"giá bán", "gia ban", "giá", "price", "selling price", "bán"}},
        {"Tồn kho", {"tồn kho", "ton kho", "tồn", "stock", "inventory", "qty", "số lượng"}},
    };
    // Decomposed accents, as some systems save file text.
    const QString nfd_name = QString("Tên sản phẩm").normalized(QString::NormalizationForm_D);
    // "Tên SP (đầy đủ)" contains the alias "tên sp", so Tên maps to 1. For Giá bán, "giá bán" is
    // tried before "giá" and finds header 1, even though "giá" would match header 0. In the
    // products case, "Giá nhập" serves Giá nhập and also Giá bán through the contained "giá". "SL"
    // matches nothing, so Tồn kho is absent.
    const struct {
        const char* name;
        QStringList headers;
        Std standard;
        Map expected;
    } cases[] = {
        {"contained alias", {"Mã SP", "Tên SP (đầy đủ)"}, {{"Tên", {"tên sp", "name"}}}, {{"Tên", 1}}},
        {"first alias that finds a header wins over an earlier header",
         {"Giá nhập", "Giá bán"}, {{"Giá bán", {"giá bán", "giá"}}}, {{"Giá bán", 1}}},
        {"leftmost header for one alias", {"Tên A", "Tên B"}, {{"Tên", {"tên"}}}, {{"Tên", 0}}},
        {"one file column may serve two; unmatched left out",
         {"Tên sản phẩm", "Giá nhập", "SL"}, products,
         {{"Tên SP", 0}, {"Giá nhập", 1}, {"Giá bán", 1}}},
        {"case and spaces ignored on both sides", {"  PRODUCT CODE ", "Tên"}, {{"Mã SP", {" Product Code"}}, {"Tên SP", {"TÊN"}}},
         {{"Mã SP", 0}, {"Tên SP", 1}}},
        {"decomposed accents match", {"SKU", nfd_name}, products, {{"Mã SP", 0}, {"Tên SP", 1}}},
        {"empty alias matches nothing", {"x"}, {{"A", {"", "  "}}}, {}},
        {"no headers", {}, products, {}},
    };
    // Empty and whitespace-only aliases match nothing, so containment cannot make them hit every
    // header.
    for (const auto& c : cases) EXPECT_EQ(auto_map_columns(c.headers, c.standard), c.expected) << c.name;
}

}  // namespace
}  // namespace kova
