#include "core/store/csv_writer.h"

#include <QFile>
#include <gtest/gtest.h>

#include "core/common/errors.h"
#include "core/store/spreadsheet.h"
#include "support/temp_home.h"

namespace kova {
namespace {

class CsvWriterTest : public test::TempHomeTest {
protected:
    static QByteArray bytes_of(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return f.readAll();
    }
    static QString line_of(const QStringList& fields) {
        QStringList out;
        for (const QString& f : fields) out << csv_field(f);
        return csv_join(out);
    }
};

TEST_F(CsvWriterTest, RecordsEndInCrLfAfterTheByteOrderMark) {
    const QString path = home() + "/a.csv";
    write_csv_file(path, {"Mã,Tên", line_of({"SP1", "Cà phê, sữa"})});
    EXPECT_EQ(bytes_of(path), QByteArray("\xEF\xBB\xBF") + QString("Mã,Tên\r\nSP1,\"Cà phê, sữa\"\r\n").toUtf8());

    write_csv_file(path, {});  // no lines: the mark alone
    EXPECT_EQ(bytes_of(path), QByteArray("\xEF\xBB\xBF"));
}

// Whatever a field holds comes back from the program's own CSV reader as it went in, and every
// record keeps its field count (a line break inside a field does not end the record).
TEST_F(CsvWriterTest, FieldsReadBackUnchanged) {
    const QStringList header = {"Mã HĐ", "Ghi chú", "Tổng tiền"};
    const QList<QStringList> rows = {
        {"HDX-1", "gói \"quà\", giao sau", "1,234,567 VNĐ"},
        {"HDX-2", "dòng một\ndòng hai", "0 VNĐ"},
        {"HDX-3", "dòng một\r\ndòng hai", ""},
        {"HDX-4", "\"\"", ","},
    };
    QStringList lines = {line_of(header)};
    for (const QStringList& r : rows) lines << line_of(r);
    const QString path = home() + "/b.csv";
    write_csv_file(path, lines);

    const SheetData read = read_excel_csv(path);
    EXPECT_EQ(read.header, header);
    EXPECT_EQ(read.rows, rows);
}

// A text a spreadsheet program would run as a formula is written behind an apostrophe; numbers
// and amounts are not; the program's own reader gives every text back as it was.
TEST_F(CsvWriterTest, FormulaTextsAreWrittenAsTextAndReadBackUnchanged) {
    struct Case {
        const char* value;
        const char* written;  // the field as it stands in the file
    };
    const Case cases[] = {
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"=1+2", "'=1+2"},
        {"+84 901 234", "'+84 901 234"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1:A2)", "'@SUM(A1:A2)"},
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"'=already", "''=already"},  // an apostrophe of its own survives the round trip
        {"''-x", "'''-x"},
        {"'plain", "'plain"},
        {"-5", "-5"},
        {"-2.5", "-2.5"},
        {"-1,234,567 VNĐ", "\"-1,234,567 VNĐ\""},
        {"+7%", "+7%"},
        {"a=b", "a=b"},
        {"", ""},
    };
    QStringList lines = {"Ghi chú,Cột"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(csv_field(QString::fromUtf8(c.value)), QString::fromUtf8(c.written));
        lines << csv_field(QString::fromUtf8(c.value)) + ",x";
    }
    EXPECT_EQ(csv_quoted("=1+2"), "\"'=1+2\"");
    EXPECT_EQ(csv_quoted("-5"), "\"-5\"");

    const QString path = home() + "/f.csv";
    write_csv_file(path, lines);
    const SheetData read = read_excel_csv(path);
    ASSERT_EQ(read.rows.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < read.rows.size(); ++i) {
        SCOPED_TRACE(cases[i].value);
        EXPECT_EQ(read.rows[i].value(0), QString::fromUtf8(cases[i].value));
    }
}

TEST_F(CsvWriterTest, AnUnwritablePlaceIsRefusedAndAnExistingFileIsReplacedWhole) {
    const QString missing = home() + "/khong_co/c.csv";
    try {
        write_csv_file(missing, {"a"});
        FAIL() << "no refusal";
    } catch (const UserError& e) {
        EXPECT_EQ(e.title(), "Lỗi");
        EXPECT_TRUE(e.text().contains(missing)) << e.text().toStdString();
    }
    EXPECT_FALSE(QFile::exists(missing));

    const QString path = home() + "/d.csv";
    write_csv_file(path, {"mot dong rat dai", "hai", "ba"});
    write_csv_file(path, {"x"});
    EXPECT_EQ(bytes_of(path), QByteArray("\xEF\xBB\xBFx\r\n"));
}

}  // namespace
}  // namespace kova
