/*
 * Writes a 100,000-row, 10-column product-like table once, as a UTF-8 CSV with a byte-order mark
 * and as a minimal xlsx archive, into a temporary directory. Then it times kova::read_excel_csv on
 * each file. Fixture builds both files in its constructor, and fixture() keeps it as a
 * function-local static, so the first benchmark to run pays for the writing and both reuse the
 * files. Each timed read checks that the reader returns kRows data rows under a kCols-wide header.
 */
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <zip.h>

#include "core/store/spreadsheet.h"

namespace {

constexpr int kRows = 100'000;
constexpr int kCols = 10;

// Only correct for c below 26, which kCols keeps.
QByteArray col_letter(int c) { return QByteArray(1, char('A' + c)); }

// A product-list-like table: codes, names with accents, categories, units, prices, notes.
QByteArray cell_text(int r, int c) {
    switch (c) {
    // Zero-padded code, e.g. r = 42 gives "SP000042"; the letters keep it out of the xlsx numeric
    // path.
    case 0: return "SP" + QByteArray::number(r).rightJustified(6, '0');
    case 1: return QString("Sản phẩm số %1 loại tốt").arg(r).toUtf8();
    case 2: return QString("Nhóm hàng %1").arg(r % 40).toUtf8();
    case 3: return r % 3 ? QString("Cái").toUtf8() : QString("Hộp").toUtf8();
    // Empty in four rows of five. Every fifth row (r % 5 == 0) holds a comma and double quotes, so
    // both the CSV quoting and the xlsx empty-cell skip get exercised.
    case 9: return r % 5 ? QByteArray() : QString("Ghi chú, có dấu phẩy \"và ngoặc\"").toUtf8();
    // Columns 4 to 8 are plain integers, e.g. r = 2, c = 4 gives 74 + 4000 = 4074.
    default: return QByteArray::number((r * 37 + c * 1000) % 500000);
    }
}

struct Fixture {
    QTemporaryDir dir;
    QString csv, xlsx;

    Fixture() {
        csv = dir.filePath("big.csv");
        xlsx = dir.filePath("big.xlsx");
        write_csv();
        write_xlsx();
    }

    void write_csv() const {
        QByteArray out = "\xEF\xBB\xBF";
        // The header row is "Cột 0,Cột 1,…,Cột 9", which matches the xlsx header row.
        for (int c = 0; c < kCols; ++c) out += (c ? ",Cột " : "Cột ") + QByteArray::number(c);
        out += "\r\n";
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kCols; ++c) {
                QByteArray t = cell_text(r, c);
                // Doubles each quote and wraps the field, so a field with a comma or quote stays
                // one field.
                if (t.contains(',') || t.contains('"')) t = '"' + t.replace("\"", "\"\"") + '"';
                if (c) out += ',';
                out += t;
            }
            out += "\r\n";
        }
        QFile f(csv);
        // Any failure to write the whole buffer aborts, since the benchmark would be meaningless
        // on a partial file.
        if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size()) std::abort();
    }

    void write_xlsx() const {
        // Text columns go through the shared-string table, numbers stay inline values.
        QHash<QByteArray, int> index;
        QByteArray sst_items;
        // Returns the index of a text in the shared-string table, in first-seen order. Repeated
        // texts such as category names reuse one entry. Only & and < are escaped.
        const auto shared = [&](const QByteArray& t) {
            auto it = index.find(t);
            if (it != index.end()) return *it;
            const int i = int(index.size());
            index.insert(t, i);
            sst_items += "<si><t>" + QByteArray(t).replace("&", "&amp;").replace("<", "&lt;") + "</t></si>";
            return i;
        };
        QByteArray sheet =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        const auto add_row = [&](int rownum, const auto& text_of) {
            const QByteArray rn = QByteArray::number(rownum);
            sheet += "<row r=\"" + rn + "\">";
            for (int c = 0; c < kCols; ++c) {
                const QByteArray t = text_of(c);
                // Empty texts produce no <c> element at all, as spreadsheet writers leave blank
                // cells out.
                if (t.isEmpty()) continue;
                const QByteArray ref = col_letter(c) + rn;
                bool numeric = false;
                // A text that parses as a whole integer is stored inline as a number; anything
                // else goes through the shared strings.
                t.toLongLong(&numeric);
                if (numeric)
                    sheet += "<c r=\"" + ref + "\"><v>" + t + "</v></c>";
                else
                    sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(shared(t)) + "</v></c>";
            }
            sheet += "</row>";
        };
        add_row(1, [](int c) { return QString("Cột %1").arg(c).toUtf8(); });
        // Data rows are numbered from 2 because row 1 is the header.
        for (int r = 0; r < kRows; ++r) add_row(r + 2, [r](int c) { return cell_text(r, c); });
        sheet += "</sheetData></worksheet>";
        const QByteArray sst = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                               "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                               sst_items + "</sst>";

        int err = 0;
        zip_t* z = zip_open(QFile::encodeName(xlsx).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        if (!z) std::abort();
        for (const auto& [name, data] : {std::pair<const char*, const QByteArray*>{"xl/worksheets/sheet1.xml", &sheet},
                                         std::pair{"xl/sharedStrings.xml", &sst}}) {
            // With freep 0 libzip does not own the buffers. sheet and sst must stay alive until
            // zip_close, which reads them then.
            zip_source_t* src = zip_source_buffer(z, data->constData(), zip_uint64_t(data->size()), 0);
            if (!src || zip_file_add(z, name, src, 0) < 0) std::abort();
        }
        if (zip_close(z) != 0) std::abort();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void read_and_check(benchmark::State& state, const QString& path) {
    for (auto _ : state) {
        const kova::SheetData d = kova::read_excel_csv(path);
        // The reader is expected to take the first row as the header, hence kRows data rows, not
        // kRows + 1.
        if (d.rows.size() != kRows || d.header.size() != kCols) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(d);
    }
    // An iteration-invariant rate multiplies kRows by the iteration count and divides by elapsed
    // time, giving rows per second.
    state.counters["rows/s"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadCsv100k(benchmark::State& state) { read_and_check(state, fixture().csv); }
void BM_ReadXlsx100k(benchmark::State& state) { read_and_check(state, fixture().xlsx); }

BENCHMARK(BM_ReadCsv100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXlsx100k)->Unit(benchmark::kMillisecond);

}  // namespace
