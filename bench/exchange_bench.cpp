/*
 * Benchmarks bulk data entry into copies of the big list shop, and measures how the spreadsheet
 * reader copes with hostile workbooks. files() builds its inputs once per process: a pristine shop
 * copy, a trimmed second store to merge from, and a generated workbook and CSV. hostile_files()
 * adds generated workbooks in the same temporary directory. Each import or merge iteration builds
 * a FreshShop and tears it down with timing paused, so only the read, import or merge is measured.
 * BM_HostileWorkbook restarts the resident-set peak before each read and reports the rise in that
 * peak against a memory goal.
 */
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <zip.h>

#include "big_shop.h"
#include "goals.h"
#include "core/maintenance/import.h"
#include "core/maintenance/merge.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/spreadsheet.h"

// Moving data in on the big shop: 20,000 products from a workbook and 100,000 from CSV (reading
// included), and merging a second till's store of 10,000 sales with their lines, debts and cash
// entries, beside the same rows copied by plain INSERT … SELECT over an attached file. Every
// iteration starts from a fresh copy of the shop, in its own HOME, so the safety copy taken before
// a merge or a large import is paid as it would be.

namespace {

using kova::bench::UseListShop;

// Fixture paths for the whole run: the pristine shop, the trimmed second store, and the generated
// workbook and CSV, all inside one temporary directory.
struct Files {
    QTemporaryDir dir;
    QString pristine, other, xlsx, csv;
};

// A failure to open, or a write that falls short of every byte, aborts the process, so no
// benchmark runs on a half-written input.
void write_or_die(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
}

// Writes each (name, bytes) pair as a zip entry and replaces any existing file. Any libzip failure
// aborts.
void zip_or_die(const QString& path, const std::vector<std::pair<const char*, QByteArray>>& parts) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) std::abort();
    for (const auto& [name, bytes] : parts) {
        // libzip reads each buffer only at zip_close, so the QByteArrays in parts must outlive
        // that call, which they do because the caller holds parts.
        zip_source_t* src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!src || zip_file_add(z, name, src, ZIP_FL_OVERWRITE) < 0) std::abort();
    }
    if (zip_close(z) != 0) std::abort();
}

// Cell text for product row r (counted from 1) and column c (0 to 6). Odd rows get an empty code,
// so the importer has to make one. For r = 2: code NK000002, group 2, cost 1002, price 1502, stock
// 2.
QByteArray product_cell(int r, int c) {
    switch (c) {
    case 0: return r % 2 ? QByteArray() : "NK" + QByteArray::number(r).rightJustified(6, '0');  // half get codes made
    case 1: return QString("Hàng nhập số %1").arg(r).toUtf8();
    case 2: return QString("Nhóm %1").arg(r % 30).toUtf8();
    case 3: return QString("Cái").toUtf8();
    case 4: return QByteArray::number(1000 + r % 900);
    case 5: return QByteArray::number(1500 + r % 900);
    default: return QByteArray::number(r % 50);
    }
}
// Headings in the same order as product_cell's columns; kCols must equal their count.
const char* const HEADINGS[] = {"Mã SP", "Tên SP", "Danh mục", "ĐVT", "Giá nhập", "Giá bán", "Tồn kho"};
constexpr int kCols = 7;

void write_xlsx(const QString& path, int rows) {
    QHash<QByteArray, int> index;
    QByteArray sst;
    // Returns t's shared-string index and appends t to sst the first time it is seen. The index is
    // the hash's size before insertion, so indices run 0, 1, 2 in order of first use and match
    // each string's position in sst.
    const auto shared = [&](const QByteArray& t) {
        auto it = index.find(t);
        if (it != index.end()) return *it;
        const int i = int(index.size());
        index.insert(t, i);
        sst += "<si><t>" + t + "</t></si>";
        return i;
    };
    QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    // Row 0 is the heading row, so the loop runs rows + 1 times and sheet row numbers go from 1 to
    // rows + 1.
    for (int r = 0; r <= rows; ++r) {
        const QByteArray rn = QByteArray::number(r + 1);
        sheet += "<row r=\"" + rn + "\">";
        for (int c = 0; c < kCols; ++c) {
            const QByteArray t = r == 0 ? QByteArray(HEADINGS[c]) : product_cell(r, c);
            // Empty texts (the odd rows' codes) leave the cell out entirely, so column A is absent
            // on those rows rather than blank.
            if (t.isEmpty()) continue;
            // The column letter is 'A' + c, which covers the seven columns A to G; row 3's price,
            // for example, is F3.
            const QByteArray ref = QByteArray(1, char('A' + c)) + rn;
            // Data cells in columns 4 to 6 are written as plain numbers. Headings and text cells
            // go through the shared strings with t="s".
            if (r > 0 && c >= 4) sheet += "<c r=\"" + ref + "\"><v>" + t + "</v></c>";
            else sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(shared(t)) + "</v></c>";
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    const QByteArray sst_xml =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + sst + "</sst>";
    zip_or_die(path, {{"xl/worksheets/sheet1.xml", sheet}, {"xl/sharedStrings.xml", sst_xml}});
}

// Carries the same headings and cells as the workbook, with CRLF line ends. No field is quoted,
// which holds because no generated cell contains a comma. Odd rows have an empty first field.
void write_csv(const QString& path, int rows) {
    QByteArray out = "\xEF\xBB\xBF";
    for (int c = 0; c < kCols; ++c) out += QByteArray(c ? "," : "") + HEADINGS[c];
    out += "\r\n";
    for (int r = 1; r <= rows; ++r) {
        for (int c = 0; c < kCols; ++c) out += (c ? "," : "") + product_cell(r, c);
        out += "\r\n";
    }
    write_or_die(path, out);
}

// Builds every input on first call and keeps it for the rest of the process. The Files object is
// never deleted, so its directory stays while benchmarks run. Benchmarks call this before their
// loops so the slow build is never timed.
Files& files() {
    static Files* f = [] {
        auto* f = new Files;
        f->pristine = f->dir.filePath("shop.db");
        f->other = f->dir.filePath("till2.db");
        f->xlsx = f->dir.filePath("products.xlsx");
        f->csv = f->dir.filePath("products.csv");
        {
            // The shop is open only inside this block. VACUUM INTO writes a compacted copy that
            // every FreshShop later copies from.
            UseListShop shop;
            auto db = kova::get_db();
            db.exec("VACUUM INTO '" + f->pristine.toStdString() + "'");
        }
        // The second till: the shop's first 10,000 sales under their own numbers, with their
        // lines, and 10,000 debts and cash entries; everything else emptied.
        QFile::copy(f->pristine, f->other);
        {
            kova::sql::Database o(f->other.toStdString(), kova::sql::OPEN_READWRITE);
            // Drops the hoa_don_xuat rows past id 10000 and their chi_tiet_xuat lines, and
            // prefixes the remaining ma_hd with M2- so they differ from the shop's own. Empties
            // chi_tiet_nhap, hoa_don_nhap and thanh_toan, keeps the 10,000 lowest ids of cong_no
            // and thu_chi, and shrinks the file with VACUUM. san_pham and khach_hang are left as
            // they are.
            o.exec("DELETE FROM chi_tiet_xuat WHERE hd_xuat_id > 10000; DELETE FROM hoa_don_xuat WHERE id > 10000;"
                   "UPDATE hoa_don_xuat SET ma_hd = 'M2-' || ma_hd;"
                   "DELETE FROM chi_tiet_nhap; DELETE FROM hoa_don_nhap; DELETE FROM thanh_toan;"
                   "DELETE FROM cong_no WHERE id NOT IN (SELECT id FROM cong_no ORDER BY id LIMIT 10000);"
                   "DELETE FROM thu_chi WHERE id NOT IN (SELECT id FROM thu_chi ORDER BY id LIMIT 10000);"
                   "VACUUM;");
        }
        // 20,000 data rows in the workbook and 100,000 in the CSV, matching the benchmark names.
        write_xlsx(f->xlsx, 20'000);
        write_csv(f->csv, 100'000);
        return f;
    }();
    return *f;
}

// A fresh HOME holding a copy of the shop as its store, for one iteration.
struct FreshShop {
    // Declared first, so it is destroyed after the destructor body has restored HOME, and the copy
    // is removed with it.
    QTemporaryDir home;
    QByteArray previous = qgetenv("HOME");
    // The database path is asked for only after HOME points at the new directory. Its folder is
    // made first because QFile::copy does not create folders, and a failed copy aborts.
    FreshShop() {
        qputenv("HOME", home.path().toUtf8());
        QDir().mkpath(QFileInfo(kova::get_db_path()).absolutePath());
        if (!QFile::copy(files().pristine, kova::get_db_path())) std::abort();
    }
    ~FreshShop() { qputenv("HOME", previous); }
};

// Each iteration makes a fresh shop untimed, then times reading the file, proposing a mapping from
// its header, and importing the rows; teardown is untimed too. The rows counter holds the last
// iteration's imported count.
void import_file(benchmark::State& state, const QString& path) {
    // Builds the fixtures before the loop so their cost stays out of the measurement.
    files();
    const kova::ImportEntity& e = *kova::import_entity("sanpham");
    int imported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Pausing around construction keeps the file copy and the HOME switch out of the time.
        auto shop = std::make_unique<FreshShop>();
        state.ResumeTiming();
        const kova::SheetData sheet = kova::read_excel_csv(path);
        // The mapping handed to import_rows is derived from the file's header row alone, with
        // nothing adjusted by hand.
        const kova::ImportOutcome o = kova::import_rows(e, sheet.rows, kova::proposed_mapping(e, sheet.header));
        imported = o.imported;
        state.PauseTiming();
        // Destroying the shop restores HOME and deletes its directory, also untimed.
        shop.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = imported;
}

void BM_ImportProductsXlsx20k(benchmark::State& state) { import_file(state, files().xlsx); }
BENCHMARK(BM_ImportProductsXlsx20k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportProductsCsv100k(benchmark::State& state) { import_file(state, files().csv); }
BENCHMARK(BM_ImportProductsCsv100k)->Unit(benchmark::kMillisecond)->Iterations(2);

// Tables handed to merge_db. The second till keeps san_pham and khach_hang unchanged, since its
// setup deletes from neither.
const QStringList MERGED = {"san_pham", "khach_hang", "hoa_don_xuat", "chi_tiet_xuat", "cong_no", "thu_chi"};

// Same shape as import_file: an untimed fresh shop, a timed merge of the second till's store in
// Skip mode, and an untimed teardown. inserted reports the last merge's count.
void BM_MergeTill10kSales(benchmark::State& state) {
    files();
    qint64 inserted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto shop = std::make_unique<FreshShop>();
        state.ResumeTiming();
        inserted = kova::merge_db(files().other, MERGED, kova::MergeMode::Skip).inserted;
        state.PauseTiming();
        shop.reset();
        state.ResumeTiming();
    }
    state.counters["inserted"] = double(inserted);
}
BENCHMARK(BM_MergeTill10kSales)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same rows by plain INSERT … SELECT, ids and references copied untranslated.
void BM_MergeTill10kSalesRawInsertSelect(benchmark::State& state) {
    files();
    for (auto _ : state) {
        state.PauseTiming();
        auto shop = std::make_unique<FreshShop>();
        state.ResumeTiming();
        // This connection lives until the end of the iteration, so the attachment as o lasts only
        // for this iteration's shop.
        auto db = kova::get_db();
        db.exec("ATTACH DATABASE '" + files().other.toStdString() + "' AS o");
        // BEGIN IMMEDIATE takes the write lock at once, and all four inserts then commit together
        // as one write.
        db.exec("BEGIN IMMEDIATE");
        db.exec("PRAGMA foreign_keys = OFF");
        // Each INSERT leaves out id, so the shop assigns new ids. Unlike the merge, san_pham and
        // khach_hang are not copied here.
        db.exec("INSERT INTO hoa_don_xuat (ma_hd, ngay_ban, kh_id, tong_tien, ghi_chu, giam_gia, da_thanh_toan, da_in, "
                "thue_vat, tien_thue) SELECT ma_hd, ngay_ban, kh_id, tong_tien, ghi_chu, giam_gia, da_thanh_toan, da_in, "
                "thue_vat, tien_thue FROM o.hoa_don_xuat;"
                "INSERT INTO chi_tiet_xuat (hd_xuat_id, sp_id, so_luong, don_gia, thanh_tien, vat_pct, tien_thue) "
                "SELECT hd_xuat_id, sp_id, so_luong, don_gia, thanh_tien, vat_pct, tien_thue FROM o.chi_tiet_xuat;"
                "INSERT INTO cong_no (loai, doi_tac_id, so_tien, da_tra, ngay_phat_sinh, ngay_han, trang_thai, ghi_chu) "
                "SELECT loai, doi_tac_id, so_tien, da_tra, ngay_phat_sinh, ngay_han, trang_thai, ghi_chu FROM o.cong_no;"
                "INSERT INTO thu_chi (loai, so_tien, ngay, nguon, ghi_chu) SELECT loai, so_tien, ngay, nguon, ghi_chu "
                "FROM o.thu_chi;");
        db.exec("COMMIT");
        state.PauseTiming();
        shop.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MergeTill10kSalesRawInsertSelect)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

namespace {

// Hostile workbooks: how long the reader takes to read or refuse each, and the most memory it took
// meanwhile (the resident set's peak above where it stood before the read). Every input, read or
// refused, must stay under 300 MB.

long long status_kb(const char* field) {
    // Returns the number after "field:" in the process status file, in kB. For example, "VmRSS:
    // 51234 kB" gives 51234, since atoll skips the spaces and stops at " kB". Returns -1 when the
    // file cannot be opened or the field is absent.
    long long kb = -1;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t n = std::strlen(field);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atoll(line + n + 1);
        std::fclose(f);
    }
    return kb;
}

// Starts the peak of the resident set again from what is resident now (Linux: clear_refs 5),
// after handing freed memory back, so an earlier read's pages are not silently reused.
void reset_peak() {
    // Trims first so freed heap is handed back before the peak restarts. A failure to open
    // clear_refs is ignored, which leaves the old peak in place.
    malloc_trim(0);
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// A part made as it is compressed, so a workbook inflating to hundreds of megabytes is written
// without holding them: `piece(i)` for i = 1…times between `head` and `tail`.
struct RepeatedPart {
    // at counts the parts already appended to buffer: 0 is head, 1 to times are the pieces, times
    // + 1 is the tail.
    QByteArray head;
    std::function<QByteArray(qint64)> piece;
    QByteArray tail;
    qint64 times = 0;
    qint64 at = 0, emitted = 0;
    QByteArray buffer{};

    // libzip source callback; self is the RepeatedPart passed to zip_source_function.
    static zip_int64_t callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        auto* p = static_cast<RepeatedPart*>(self);
        switch (cmd) {
        // OPEN restarts from the head, so the part can be read again from its start.
        case ZIP_SOURCE_OPEN: p->at = 0; p->emitted = 0; p->buffer.clear(); return 0;
        case ZIP_SOURCE_READ: return p->read(static_cast<char*>(data), qint64(len));
        case ZIP_SOURCE_CLOSE: return 0;
        // The stat is left with no valid fields, so libzip knows neither size nor checksum in
        // advance and learns them by reading.
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            return sizeof(*st);
        }
        // Reports no error: both the libzip code and the system code are zero.
        case ZIP_SOURCE_ERROR: {
            auto* codes = static_cast<int*>(data);
            codes[0] = codes[1] = 0;
            return 2 * sizeof(int);
        }
        case ZIP_SOURCE_FREE: return 0;
        // Only the six commands listed are claimed; any other command returns -1.
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default: return -1;
        }
    }
    // Appends whole parts until len bytes are waiting or the tail is in, hands out at most len
    // bytes, and keeps the rest for the next call. Once everything is handed out it returns 0,
    // which ends the data. For example, with 1 MiB pieces, a 64 KiB read buffers the head and
    // piece 1, returns 64 KiB, and keeps the remainder.
    qint64 read(char* out, qint64 len) {
        while (buffer.size() < len && at <= times + 1) {
            buffer += at == 0 ? head : at <= times ? piece(at) : tail;
            ++at;
        }
        const qint64 n = std::min<qint64>(len, buffer.size());
        std::memcpy(out, buffer.constData(), size_t(n));
        buffer.remove(0, n);
        emitted += n;
        return n;
    }
};

// part is taken by value and its address is given to libzip. That holds because zip_close, which
// reads the source, runs before this function returns.
void zip_repeated(const QString& path, RepeatedPart part, const std::vector<std::pair<const char*, QByteArray>>& others = {}) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) std::abort();
    zip_source_t* src = zip_source_function(z, &RepeatedPart::callback, &part);
    // If the source cannot be made, index is -1 and the process aborts like on any other failure.
    const zip_int64_t index = src ? zip_file_add(z, "xl/worksheets/sheet1.xml", src, ZIP_FL_OVERWRITE) : -1;
    if (index < 0) std::abort();
    // Only the generated sheet gets level-1 deflate; the other entries keep libzip's default.
    zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);  // quick to make, still a few MB
    for (const auto& [name, bytes] : others) {
        zip_source_t* o = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!o || zip_file_add(z, name, o, ZIP_FL_OVERWRITE) < 0) std::abort();
    }
    if (zip_close(z) != 0) std::abort();
}

struct Hostile {
    const char* name;
    QString path;
};

// Builds every hostile workbook once, in files()' directory (which also builds the shop fixtures).
// Lists them in the order BM_HostileWorkbook indexes with state.range(0).
std::vector<Hostile>& hostile_files() {
    static std::vector<Hostile>* list = [] {
        auto* out = new std::vector<Hostile>;
        const QString dir = files().dir.path();
        const QByteArray head = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        const QByteArray tail = "</sheetData></worksheet>";
        // 1024 rows, each with cells in A and in XFD, the last column (number 16,384).
        QByteArray sparse = head;  // text in A and XFD on every row: 16,384 cells a row if spread out
        for (int r = 1; r <= 1024; ++r) {
            const QByteArray n = QByteArray::number(r);
            sparse += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>1</v></c><c r=\"XFD" + n + "\"><v>2</v></c></row>";
        }
        zip_or_die(dir + "/sparse.xlsx", {{"xl/worksheets/sheet1.xml", sparse + tail}});
        out->push_back({"sparse far values", dir + "/sparse.xlsx"});
        zip_repeated(dir + "/blank.xlsx",
                     {head + "<row><c r=\"A1\"><v>1</v></c></row>", [](qint64) { return QByteArray(1 << 20, ' '); }, tail, 200});
        out->push_back({"200 MB of blanks", dir + "/blank.xlsx"});
        QByteArray far = head;  // a real table and one empty far reference per row
        for (int r = 1; r <= 1024; ++r) {
            const QByteArray n = QByteArray::number(r);
            // Each row also carries an empty cell at XFD1048576, the last cell a sheet can
            // address.
            far += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"XFD1048576\"/></row>";
        }
        zip_or_die(dir + "/far.xlsx", {{"xl/worksheets/sheet1.xml", far + tail}});
        out->push_back({"empty far references", dir + "/far.xlsx"});

        // 13 million cells in 500 MB of XML, a file of a few MB: refused as the inflated part passes
        // its cap.
        const auto same = [](const QByteArray& piece) { return [piece](qint64) { return piece; }; };
        QByteArray eight = "<row>";
        // Eight cells, A to H, all addressed on row 100000. 1,650,000 copies give 13.2 million
        // cells.
        for (char c = 'A'; c <= 'H'; ++c) eight += QByteArray("<c r=\"") + c + "100000\"><v>12345</v></c>";
        eight += "</row>";
        zip_repeated(dir + "/cells13m.xlsx", {head, same(eight), tail, 1'650'000});
        out->push_back({"13 million cells, 500 MB of XML", dir + "/cells13m.xlsx"});
        // Just under every ceiling, with contents that compress as real ones do: the most a sheet
        // may cost and still be read.
        zip_repeated(dir + "/cells2m.xlsx",
                     {head,
                      [](qint64 i) {
                          QByteArray row = "<row>";
                          // Values i*7 + c*13 change from row to row, so the deflated size is
                          // nearer real data than repeated text would be. Four unaddressed cells
                          // over 499,000 rows give 1,996,000 cells.
                          for (int c = 0; c < 4; ++c) row += "<c><v>" + QByteArray::number(i * 7 + c * 13) + "</v></c>";
                          return row + "</row>";
                      },
                      tail, 499'000});
        out->push_back({"2 million short cells (read)", dir + "/cells2m.xlsx"});
        zip_repeated(dir + "/text24m.xlsx",
                     {head, same("<row><c t=\"inlineStr\"><is><t>" + QByteArray(30'000, 'x') + "</t></is></c></row>"), tail, 790});
        out->push_back({"24 million characters in long cells (read)", dir + "/text24m.xlsx"});
        QByteArray sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        // 990,000 shared strings, s0 to s989999, built whole in memory and stored as an ordinary
        // buffer entry.
        for (int i = 0; i < 990'000; ++i) sst += "<si><t>s" + QByteArray::number(i) + "</t></si>";
        sst += "</sst>";
        zip_repeated(dir + "/shared.xlsx",
                     {head,
                      [](qint64 i) {
                          QByteArray row = "<row>";
                          for (int c = 0; c < 3; ++c)
                              row += "<c t=\"s\"><v>" + QByteArray::number((i * 31 + c * 977) % 990'000) + "</v></c>";
                          return row + "</row>";
                      },
                      tail, 600'000},
                     {{"xl/sharedStrings.xml", sst}});
        out->push_back({"a million shared strings, 1.8 million cells (read)", dir + "/shared.xlsx"});
        // One cell whose value is 30 pieces of 1 MiB of the digit 9, a number about 31 million
        // digits long.
        zip_repeated(dir + "/onecell.xlsx", {head + "<row><c><v>", same(QByteArray(1 << 20, '9')), "</v></c></row>" + tail, 30});
        out->push_back({"one cell of 30 MB", dir + "/onecell.xlsx"});
        return out;
    }();
    return *list;
}

void BM_HostileWorkbook(benchmark::State& state) {
    // state.range(0) picks the workbook by its position in hostile_files().
    const Hostile& h = hostile_files()[size_t(state.range(0))];
    state.SetLabel(h.name);
    qint64 cells = 0;
    bool refused = false;
    long long peak_kb = 0;
    for (auto _ : state) {
        // Each iteration restarts the peak and takes the resident size as its baseline. A
        // high-water mark of 410,000 kB over a 100,000 kB baseline gives 310,000 kB, shown as
        // about 302.7 MB against the 300 MB goal.
        reset_peak();
        const long long before = status_kb("VmRSS");
        try {
            const kova::SheetData d = kova::read_excel_csv(h.path);
            // Counts the header plus every row's cells from the last read.
            cells = d.header.size();
            for (const QStringList& r : d.rows) cells += r.size();
            peak_kb = std::max(peak_kb, status_kb("VmHWM") - before);  // while the sheet is still held
        } catch (const kova::SpreadsheetError&) {
            // Once any iteration throws SpreadsheetError, refused stays set. Other exceptions are
            // not caught.
            refused = true;
        }
        // Read again after the try, so a refused read, which never reaches the first reading,
        // still has its peak recorded.
        peak_kb = std::max(peak_kb, status_kb("VmHWM") - before);
    }
    state.counters["cells"] = double(cells);
    state.counters["refused"] = refused ? 1 : 0;
    // peak_kb is the largest rise seen across iterations, converted to MB.
    kova::bench::set_goal_mb(state, double(peak_kb) / 1024, 300);
}
BENCHMARK(BM_HostileWorkbook)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

}  // namespace
