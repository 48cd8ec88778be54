#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <zip.h>

#include "big_shop.h"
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

struct Files {
    QTemporaryDir dir;
    QString pristine, other, xlsx, csv;
};

void write_or_die(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
}

void zip_or_die(const QString& path, const std::vector<std::pair<const char*, QByteArray>>& parts) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) std::abort();
    for (const auto& [name, bytes] : parts) {
        zip_source_t* src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!src || zip_file_add(z, name, src, ZIP_FL_OVERWRITE) < 0) std::abort();
    }
    if (zip_close(z) != 0) std::abort();
}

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
const char* const HEADINGS[] = {"Mã SP", "Tên SP", "Danh mục", "ĐVT", "Giá nhập", "Giá bán", "Tồn kho"};
constexpr int kCols = 7;

void write_xlsx(const QString& path, int rows) {
    QHash<QByteArray, int> index;
    QByteArray sst;
    const auto shared = [&](const QByteArray& t) {
        auto it = index.find(t);
        if (it != index.end()) return *it;
        const int i = int(index.size());
        index.insert(t, i);
        sst += "<si><t>" + t + "</t></si>";
        return i;
    };
    QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (int r = 0; r <= rows; ++r) {
        const QByteArray rn = QByteArray::number(r + 1);
        sheet += "<row r=\"" + rn + "\">";
        for (int c = 0; c < kCols; ++c) {
            const QByteArray t = r == 0 ? QByteArray(HEADINGS[c]) : product_cell(r, c);
            if (t.isEmpty()) continue;
            const QByteArray ref = QByteArray(1, char('A' + c)) + rn;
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

Files& files() {
    static Files* f = [] {
        auto* f = new Files;
        f->pristine = f->dir.filePath("shop.db");
        f->other = f->dir.filePath("till2.db");
        f->xlsx = f->dir.filePath("products.xlsx");
        f->csv = f->dir.filePath("products.csv");
        {
            UseListShop shop;
            auto db = kova::get_db();
            db.exec("VACUUM INTO '" + f->pristine.toStdString() + "'");
        }
        // The second till: the shop's first 10,000 sales under their own numbers, with their
        // lines, and 10,000 debts and cash entries; everything else emptied.
        QFile::copy(f->pristine, f->other);
        {
            SQLite::Database o(f->other.toStdString(), SQLite::OPEN_READWRITE);
            o.exec("DELETE FROM chi_tiet_xuat WHERE hd_xuat_id > 10000; DELETE FROM hoa_don_xuat WHERE id > 10000;"
                   "UPDATE hoa_don_xuat SET ma_hd = 'M2-' || ma_hd;"
                   "DELETE FROM chi_tiet_nhap; DELETE FROM hoa_don_nhap; DELETE FROM thanh_toan;"
                   "DELETE FROM cong_no WHERE id NOT IN (SELECT id FROM cong_no ORDER BY id LIMIT 10000);"
                   "DELETE FROM thu_chi WHERE id NOT IN (SELECT id FROM thu_chi ORDER BY id LIMIT 10000);"
                   "VACUUM;");
        }
        write_xlsx(f->xlsx, 20'000);
        write_csv(f->csv, 100'000);
        return f;
    }();
    return *f;
}

// A fresh HOME holding a copy of the shop as its store, for one iteration.
struct FreshShop {
    QTemporaryDir home;
    QByteArray previous = qgetenv("HOME");
    FreshShop() {
        qputenv("HOME", home.path().toUtf8());
        QDir().mkpath(QFileInfo(kova::get_db_path()).absolutePath());
        if (!QFile::copy(files().pristine, kova::get_db_path())) std::abort();
    }
    ~FreshShop() { qputenv("HOME", previous); }
};

void import_file(benchmark::State& state, const QString& path) {
    files();
    const kova::ImportEntity& e = *kova::import_entity("sanpham");
    int imported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto shop = std::make_unique<FreshShop>();
        state.ResumeTiming();
        const kova::SheetData sheet = kova::read_excel_csv(path);
        const kova::ImportOutcome o = kova::import_rows(e, sheet.rows, kova::proposed_mapping(e, sheet.header));
        imported = o.imported;
        state.PauseTiming();
        shop.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = imported;
}

void BM_ImportProductsXlsx20k(benchmark::State& state) { import_file(state, files().xlsx); }
BENCHMARK(BM_ImportProductsXlsx20k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportProductsCsv100k(benchmark::State& state) { import_file(state, files().csv); }
BENCHMARK(BM_ImportProductsCsv100k)->Unit(benchmark::kMillisecond)->Iterations(2);

const QStringList MERGED = {"san_pham", "khach_hang", "hoa_don_xuat", "chi_tiet_xuat", "cong_no", "thu_chi"};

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
        auto db = kova::get_db();
        db.exec("ATTACH DATABASE '" + files().other.toStdString() + "' AS o");
        db.exec("BEGIN IMMEDIATE");
        db.exec("PRAGMA foreign_keys = OFF");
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

// Hostile workbooks: how long the reader takes to read or refuse each.
struct Hostile {
    const char* name;
    QString path;
};

std::vector<Hostile>& hostile_files() {
    static std::vector<Hostile>* list = [] {
        auto* out = new std::vector<Hostile>;
        const QString dir = files().dir.path();
        const QByteArray head = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        const QByteArray tail = "</sheetData></worksheet>";
        QByteArray sparse = head;  // text in A and XFD on every row: 16,384 cells a row if spread out
        for (int r = 1; r <= 1024; ++r) {
            const QByteArray n = QByteArray::number(r);
            sparse += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>1</v></c><c r=\"XFD" + n + "\"><v>2</v></c></row>";
        }
        zip_or_die(dir + "/sparse.xlsx", {{"xl/worksheets/sheet1.xml", sparse + tail}});
        out->push_back({"sparse far values", dir + "/sparse.xlsx"});
        const QByteArray blanks = head + "<row><c r=\"A1\"><v>1</v></c></row>" + QByteArray(200 << 20, ' ') + tail;
        zip_or_die(dir + "/blank.xlsx", {{"xl/worksheets/sheet1.xml", blanks}});
        out->push_back({"200 MB of blanks", dir + "/blank.xlsx"});
        QByteArray far = head;  // a real table and one empty far reference per row
        for (int r = 1; r <= 1024; ++r) {
            const QByteArray n = QByteArray::number(r);
            far += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"XFD1048576\"/></row>";
        }
        zip_or_die(dir + "/far.xlsx", {{"xl/worksheets/sheet1.xml", far + tail}});
        out->push_back({"empty far references", dir + "/far.xlsx"});
        return out;
    }();
    return *list;
}

void BM_HostileWorkbook(benchmark::State& state) {
    const Hostile& h = hostile_files()[size_t(state.range(0))];
    state.SetLabel(h.name);
    qint64 cells = 0;
    bool refused = false;
    for (auto _ : state) {
        try {
            const kova::SheetData d = kova::read_excel_csv(h.path);
            cells = d.header.size();
            for (const QStringList& r : d.rows) cells += r.size();
        } catch (const kova::SpreadsheetError&) {
            refused = true;
        }
    }
    state.counters["cells"] = double(cells);
    state.counters["refused"] = refused ? 1 : 0;
}
BENCHMARK(BM_HostileWorkbook)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
