/*
 * Reads spreadsheet rows into one of four master-data tables, each described by an ImportEntity
 * that make_entities builds once. The dialog side proposes a column mapping from heading aliases
 * (proposed_mapping), takes the user's choices (mapping_from_choices) and checks required columns
 * (unmapped_required, require_mapped); the text helpers build its messages. ImportJob takes the
 * rows and mapping, and its State opens its own connection, begins one write transaction and
 * prepares the entity's INSERT. step hands each row to run_one, which skips rows missing a
 * required value, lists rows with bad numbers or refused by a constraint, and counts the rest. A
 * store failure rolls everything back and is rethrown on every later call; commit handles the
 * remaining rows and commits once.
 */
#include "core/maintenance/import.h"

#include <QFileInfo>
#include <algorithm>

#include "core/common/errors.h"
#include "core/masterdata/form_values.h"
#include "core/masterdata/products.h"
#include "core/store/db.h"
#include "core/store/spreadsheet.h"
#include "core/store/store_copy.h"
#include "core/store/sql_errors.h"

namespace kova {

namespace {

// Alias lists shared by several entities. Each call returns a new list, so appending with << at a
// use site changes only that copy.
QStringList phone_aliases() {
    return {"sđt", "sdt", "điện thoại", "phone", "tel", "số điện thoại", "mobile"};
}
QStringList tax_code_aliases() { return {"mã số thuế", "ma so thue", "mst", "tax code", "mã thuế"}; }
QStringList email_aliases() { return {"email", "e-mail", "mail", "thư điện tử"}; }
QStringList address_aliases() { return {"địa chỉ", "dia chi", "address", "addr", "đc"}; }
QStringList vat_aliases() { return {"vat%", "vat", "thuế vat", "thue vat", "thuế", "thue", "tax"}; }
QStringList note_aliases() { return {"ghi chú", "ghi chu", "note", "remark"}; }

// Each entity's column order is the order of its mapping and of the cell list run_one builds. The
// ncc and khachhang rows bind cells by position straight into their INSERT, and bind_product reads
// product cells by fixed index (v[4] is Giá nhập, v[8] Tối thiểu), so moving a column here means
// changing those indexes too. Each name in the last list must equal a column name, because
// required columns are found by comparing names.
std::vector<ImportEntity> make_entities() {
    std::vector<ImportEntity> out;
    out.push_back({"danhmuc",
                   "📂 Import Danh mục từ Excel/CSV",
                   {{"Tên danh mục", {"tên danh mục", "ten danh muc", "danh mục", "category", "name", "tên"}},
                    {"VAT%", vat_aliases()},
                    {"Ghi chú", note_aliases() << "mô tả"}},
                   {"Tên danh mục"}});
    // Only Tên SP is required; an empty Mã SP gets a generated code in bind_product.
    out.push_back({"sanpham",
                   "📦 Import Sản phẩm từ Excel/CSV",
                   {{"Mã SP", {"mã sp", "ma sp", "masp", "mã sản phẩm", "product code", "sku", "code"}},
                    {"Tên SP", {"tên sp", "ten sp", "tên sản phẩm", "tên", "product name", "name", "tên hàng"}},
                    {"Danh mục", {"danh mục", "danh muc", "category", "nhóm", "loại", "nhóm hàng"}},
                    {"ĐVT", {"đvt", "dvt", "đơn vị tính", "đơn vị", "don vi", "unit", "uom"}},
                    {"Giá nhập", {"giá nhập", "gia nhap", "giá mua", "gia mua", "cost", "purchase price"}},
                    {"Giá bán", {"giá bán", "gia ban", "giá", "price", "selling price", "bán"}},
                    {"VAT%", vat_aliases() << "thuế gtgt"},
                    {"Tồn kho", {"tồn kho", "ton kho", "tồn", "stock", "inventory", "qty", "số lượng"}},
                    {"Tối thiểu", {"tối thiểu", "toi thieu", "min", "minimum", "tồn tối thiểu", "cảnh báo"}},
                    {"Ghi chú", note_aliases() << "mô tả"}},
                   {"Tên SP"}});
    out.push_back({"ncc",
                   "🚚 Import Nhà cung cấp từ Excel/CSV",
                   {{"Tên NCC", {"tên ncc", "ten ncc", "nhà cung cấp", "ncc", "supplier", "name", "tên"}},
                    {"SĐT", phone_aliases()},
                    {"Mã số thuế", tax_code_aliases()},
                    {"Email", email_aliases()},
                    {"Địa chỉ", address_aliases()},
                    {"Ghi chú", note_aliases()}},
                   {"Tên NCC"}});
    // Loại KH is fourth here to match the fourth parameter of the customer INSERT, where an empty
    // value is replaced with Khách lẻ.
    out.push_back({"khachhang",
                   "👥 Import Khách hàng từ Excel/CSV",
                   {{"Tên KH", {"tên kh", "ten kh", "khách hàng", "customer", "name", "tên", "họ tên"}},
                    {"SĐT", phone_aliases()},
                    {"Mã số thuế", tax_code_aliases()},
                    {"Loại KH",
                     {"loại kh", "loai kh", "loại khách hàng", "loai khach hang", "customer type", "nhóm kh"}},
                    {"Email", email_aliases()},
                    {"Địa chỉ", address_aliases()},
                    {"Ghi chú", note_aliases()}},
                   {"Tên KH"}});
    return out;
}

// A row that cannot be read as the column asks: reported as a type error.
struct BadValue {
    QString what;
};

// The thrown BadValue is caught in run_one and becomes a "Sai kiểu dữ liệu" line for the row, with
// the column name and the cell text placed in the message.
double decimal_or_fail(const QString& text, const QString& column) {
    const auto v = parse_decimal(text);
    if (!v) throw BadValue{QStringLiteral("%1 '%2' không phải số").arg(column, text)};
    return *v;
}

// if_empty is passed unchanged to parse_whole; bind_product passes 0 for stock and 5 for the
// minimum.
qint64 whole_or_fail(const QString& text, const QString& column, qint64 if_empty) {
    const auto v = parse_whole(text, if_empty);
    if (!v) throw BadValue{QStringLiteral("%1 '%2' không phải số nguyên").arg(column, text)};
    return *v;
}

// Only an empty text falls back. Cells arrive here already trimmed by values_of, so a cell of
// spaces also takes the fallback.
QString or_default(const QString& text, const QString& fallback) { return text.isEmpty() ? fallback : text; }

}  // namespace

// Built on the first call and kept for the program's life, so the returned pointer stays valid;
// ImportJob's State holds the entity by reference and relies on that. The lookup compares keys
// exactly.
const ImportEntity* import_entity(const QString& key) {
    static const std::vector<ImportEntity> entities = make_entities();
    for (const ImportEntity& e : entities)
        if (e.key == key) return &e;
    return nullptr;
}

QString import_entity_icon(const ImportEntity& entity) {
    // Example: "📦 Import Sản phẩm từ Excel/CSV" gives "📦"; a title without " Import" is returned
    // whole.
    const qsizetype at = entity.title.indexOf(QLatin1String(" Import"));
    return at < 0 ? entity.title : entity.title.left(at);
}

std::vector<int> proposed_mapping(const ImportEntity& entity, const QStringList& headers) {
    // auto_map_columns gets each standard name with its aliases and returns heading positions
    // keyed by standard name. A name missing from its result gets -1, and out keeps the entity's
    // column order whatever order the map has.
    std::vector<std::pair<QString, QStringList>> standard;
    for (const ImportColumn& c : entity.columns) standard.emplace_back(c.name, c.aliases);
    const std::map<QString, int> found = auto_map_columns(headers, standard);
    std::vector<int> out;
    for (const ImportColumn& c : entity.columns) {
        const auto it = found.find(c.name);
        out.push_back(it == found.end() ? -1 : it->second);
    }
    return out;
}

QStringList unmapped_required(const ImportEntity& entity, const std::vector<int>& mapping) {
    QStringList out;
    // A mapping shorter than the column list counts its missing tail as unmapped, so a required
    // column past its end is reported instead of being read out of range.
    for (size_t i = 0; i < entity.columns.size(); ++i)
        if (entity.required.contains(entity.columns[i].name) && (i >= mapping.size() || mapping[i] < 0))
            out << entity.columns[i].name;
    return out;
}

// The choices must come one per column in the entity's column order, because ImportJob reads
// mapping position i as column i. QStringList::indexOf gives -1 for a text that is no heading, and
// the first position when two headings share a text.
std::vector<int> mapping_from_choices(const QStringList& headers, const QStringList& choices) {
    std::vector<int> out;
    for (const QString& choice : choices)
        out.push_back(choice == QString::fromUtf8(SKIP_CHOICE) ? -1 : int(headers.indexOf(choice)));
    return out;
}

// Only the first missing column is named, even when unmapped_required lists several.
void require_mapped(const ImportEntity& entity, const std::vector<int>& mapping) {
    const QStringList missing = unmapped_required(entity, mapping);
    if (!missing.isEmpty())
        throw UserError(QStringLiteral("Lỗi"),
                        QStringLiteral("⚠️ Cột bắt buộc '%1' chưa được ánh xạ! Vui lòng chọn cột tương ứng.")
                            .arg(missing.first()));
}

void check_sheet_has_rows(const QStringList& headers, const QList<QStringList>& rows) {
    // Headings are checked before rows, so a file with neither gets the heading message.
    if (headers.isEmpty())
        throw UserError(QStringLiteral("Lỗi"), QStringLiteral("File không có dữ liệu hoặc không đọc được header!"));
    if (rows.isEmpty())
        throw UserError(QStringLiteral("Lỗi"), QStringLiteral("File chỉ có header mà không có dòng dữ liệu nào!"));
}

QString import_file_line(const QString& file_name, qsizetype rows, qsizetype columns) {
    return QStringLiteral("📄 File: %1  |  📊 %2 dòng dữ liệu  |  📋 %3 cột").arg(file_name).arg(rows).arg(columns);
}

QString missing_columns_text(const QStringList& missing, const QStringList& headers) {
    if (missing.isEmpty()) return {};
    QStringList quoted;
    // Each heading is quoted so that blank or padded ones show up: headings "Tên" and "" give
    // ['Tên', ''].
    for (const QString& h : headers) quoted << "'" + h + "'";
    return QStringLiteral("⚠️ KHÔNG TÌM THẤY CỘT BẮT BUỘC: %1\nHeader file: [%2]\nVui lòng kiểm tra lại file!")
        .arg(missing.join(QStringLiteral(", ")), quoted.join(QStringLiteral(", ")));
}

QString import_summary(const ImportOutcome& o) {
    QString text = QStringLiteral("✅ Import thành công: %1 dòng").arg(o.imported);
    if (o.skipped > 0) text += QStringLiteral("  |  ⏭️ Bỏ qua: %1 dòng (thiếu dữ liệu)").arg(o.skipped);
    if (!o.errors.isEmpty()) text += QStringLiteral("  |  ❌ Lỗi: %1 dòng").arg(o.errors.size());
    return text;
}

QString import_result_text(const ImportOutcome& o) {
    QString text = import_summary(o);
    if (o.errors.isEmpty()) return text;
    // With 20 errors, the first 15 lines are shown, followed by "... và 5 lỗi khác".
    constexpr int kShown = 15;
    text += QStringLiteral("\n\nChi tiết lỗi:\n") + o.errors.mid(0, kShown).join(u'\n');
    if (o.errors.size() > kShown) text += QStringLiteral("\n... và %1 lỗi khác").arg(o.errors.size() - kShown);
    return text;
}

QString import_status_text(const QString& key, const ImportOutcome& o) {
    return QStringLiteral("✅ Import %1: %2 dòng thành công").arg(key).arg(o.imported);
}

// ------------------------------------------------------------------ the job

struct ImportJob::State {
    // Held by reference, so the entity must outlive the job, as the ones from import_entity do.
    const ImportEntity& entity;
    QList<QStringList> rows;
    std::vector<int> mapping;
    sql::Database db;
    // Optional so that step and commit can drop the write early with reset after a failure.
    std::optional<WriteTx> tx;
    // code_taken is prepared only for products, the one entity whose rows go through
    // generated_code and bind_product.
    std::optional<sql::Statement> insert, code_taken;
    // Index of the next row not yet handled; done() reports it.
    qsizetype next = 0;
    ImportOutcome outcome;
    QString last_generated;
    std::optional<StoreError> failed;  // the store failure that ended the run, rolled back

    State(const ImportEntity& e, QList<QStringList> r, std::vector<int> m)
        : entity(e), rows(std::move(r)), mapping(std::move(m)), db(open_store()) {
        // The transaction begins before any statement is prepared. ImportJob's constructor turns
        // an sql::Exception thrown here into a StoreError.
        tx.emplace(db);
        const char* sql = nullptr;
        // Any key other than the first three falls through to the customer INSERT.
        if (entity.key == u"sanpham") {
            sql = "INSERT INTO san_pham (ma_sp, ten_sp, danh_muc, don_vi, gia_nhap, gia_ban, thue_vat, ton_kho, "
                  "ton_toi_thieu, ghi_chu) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
            code_taken.emplace(db, "SELECT 1 FROM san_pham WHERE ma_sp = ?");
        } else if (entity.key == u"danhmuc") {
            // With the conflict clause, a category that collides with an existing one ends without
            // an error, so run_one still counts it under imported.
            sql = "INSERT INTO danh_muc (ten_danh_muc, thue_vat, ghi_chu) VALUES (?, ?, ?) ON CONFLICT DO NOTHING";
        } else if (entity.key == u"ncc") {
            sql = "INSERT INTO nha_cung_cap (ten_ncc, sdt, ma_so_thue, email, dia_chi, ghi_chu) VALUES (?, ?, ?, ?, ?, ?)";
        } else {
            sql = "INSERT INTO khach_hang (ten_kh, sdt, ma_so_thue, loai_kh, email, dia_chi, ghi_chu) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?)";
        }
        insert.emplace(db, sql);
    }

    // The trimmed cell of each standard column, '' when unmapped or past the row's end.
    QStringList values_of(const QStringList& row) const {
        QStringList v;
        // v has one entry per mapping entry, and run_one reads it at the entity's column
        // positions, so the mapping must have one entry per entity column.
        for (const int at : mapping) v << (at >= 0 && at < row.size() ? row[at].trimmed() : QString());
        return v;
    }

    // A row with an empty required cell counts as skipped, with no message. A bad number or a
    // constraint refusal adds one error line. Any other store exception leaves run_one so that
    // step can roll back. Only a row that reaches exec counts as imported.
    void run_one(const QStringList& row, int line) {
        const QStringList v = values_of(row);
        for (size_t i = 0; i < entity.columns.size(); ++i)
            if (entity.required.contains(entity.columns[i].name) && v[qsizetype(i)].isEmpty()) {
                ++outcome.skipped;
                return;
            }
        try {
            sql::Statement& ins = *insert;
            // reset and clearBindings drop the previous row's run and values, so no earlier value
            // carries into a parameter this row does not bind.
            ins.reset();
            ins.clearBindings();
            if (entity.key == u"sanpham") {
                // false means the code is already taken. bind_product has already listed the
                // error, so the row counts as neither imported nor skipped.
                if (!bind_product(ins, v, line)) return;
            } else if (entity.key == u"danhmuc") {
                bind_text(ins, 1, v[0]);
                // A VAT that parse_decimal does not accept becomes 0 instead of an error, unlike
                // the product prices.
                ins.bind(2, parse_decimal(v[1]).value_or(0));
                bind_text(ins, 3, v[2]);
            } else if (entity.key == u"ncc") {
                for (int i = 0; i < 6; ++i) bind_text(ins, i + 1, v[i]);
            } else {
                for (int i = 0; i < 7; ++i) bind_text(ins, i + 1, v[i]);
                // The loop bound parameter 4 to the raw Loại KH cell; binding it again puts Khách
                // lẻ there when that cell is empty.
                bind_text(ins, 4, or_default(v[3], QStringLiteral("Khách lẻ")));
            }
            ins.exec();
            ++outcome.imported;
        } catch (const BadValue& bad) {
            outcome.errors << QStringLiteral("Dòng %1: Sai kiểu dữ liệu — %2").arg(line).arg(bad.what);
        } catch (const sql::Exception& e) {
            // refused_row_only decides whether the error concerns this row alone. When it does
            // not, the exception goes on to step, which rolls the whole import back.
            if (!refused_row_only(e, db)) throw;
            outcome.errors << QStringLiteral("Dòng %1: %2").arg(line).arg(sql_error_text(e));
        }
    }

    // After the first generated code the next one follows it, so a long file does not look
    // for the highest code again at every row; a code taken meanwhile sends it looking.
    QString generated_code() {
        // When a code was generated before, the code after it is tried first. A row from
        // code_taken means that code is already used, and free_product_code then searches the
        // store again.
        if (!last_generated.isEmpty()) {
            const QString next = code_after(last_generated);
            code_taken->reset();
            bind_text(*code_taken, 1, next);
            if (!code_taken->executeStep()) return last_generated = next;
        }
        return last_generated = free_product_code(db);
    }

    // Columns: code, name, category, unit, purchase, sale, VAT, stock, minimum, note.
    bool bind_product(sql::Statement& ins, const QStringList& v, int line) {
        // All numbers are parsed before any code is generated, so a row with a bad number throws
        // BadValue without advancing last_generated.
        const double gia_nhap = decimal_or_fail(v[4], entity.columns[4].name);
        const double gia_ban = decimal_or_fail(v[5], entity.columns[5].name);
        const qint64 ton = whole_or_fail(v[7], entity.columns[7].name, 0);
        const qint64 toi_thieu = whole_or_fail(v[8], entity.columns[8].name, 5);
        // A code from the file and a generated one are both checked against the store below, so a
        // file code that already exists is listed and its row left out.
        const QString code = v[0].isEmpty() ? generated_code() : v[0];
        code_taken->reset();
        bind_text(*code_taken, 1, code);
        if (code_taken->executeStep()) {
            outcome.errors << QStringLiteral("Dòng %1: Mã '%2' đã tồn tại — bỏ qua").arg(line).arg(code);
            return false;
        }
        bind_text(ins, 1, code);
        bind_text(ins, 2, v[1]);
        bind_text(ins, 3, or_default(v[2], QStringLiteral("Chung")));
        bind_text(ins, 4, or_default(v[3], QStringLiteral("Cái")));
        ins.bind(5, gia_nhap);
        ins.bind(6, gia_ban);
        // As for categories, a VAT that cannot be read is stored as 0.
        ins.bind(7, parse_decimal(v[6]).value_or(0));
        ins.bind(8, static_cast<int64_t>(ton));
        ins.bind(9, static_cast<int64_t>(toi_thieu));
        bind_text(ins, 10, v[9]);
        return true;
    }
};

ImportJob::ImportJob(const ImportEntity& entity, QList<QStringList> rows, std::vector<int> mapping) {
    // Order: the required-column check throws before anything is opened, then the safety copy is
    // made, then State, whose constructor begins the write.
    require_mapped(entity, mapping);
    // So that one wrong import can be undone by restoring the store as it was just before. Saved
    // before the write begins: a copy made while this connection holds uncommitted pages shows
    // nothing of them.
    if (rows.size() >= LARGE_IMPORT_ROWS) save_safety_copy(SafetyCopy::BeforeImport);
    try {
        // An sql::Exception from opening the store or preparing a statement becomes a StoreError.
        s_ = std::make_unique<State>(entity, std::move(rows), std::move(mapping));
    } catch (const sql::Exception& e) {
        throw store_error(e);
    }
}

ImportJob::~ImportJob() = default;

qsizetype ImportJob::total() const { return s_->rows.size(); }
qsizetype ImportJob::done() const { return s_->next; }

bool ImportJob::step(qsizetype max_rows) {
    // Once a run has failed, every later step throws the same StoreError, and so does commit,
    // because it calls step.
    if (s_->failed) throw *s_->failed;
    // At least one row is handled per call. Example: 10 rows, next 8 and max_rows 0 give end 9.
    const qsizetype end = std::min(s_->rows.size(), s_->next + std::max<qsizetype>(1, max_rows));
    try {
        for (; s_->next < end; ++s_->next) {
            s_->run_one(s_->rows[s_->next], int(s_->next) + 2);
            // total() keeps using rows.size(), which clearing a row does not change.
            s_->rows[s_->next] = QStringList();  // handled rows need no memory
        }
    } catch (const sql::Exception& e) {
        // The store failed, not the row: nothing of this import may stay, and no later row may go
        // in on its own should SQLite have ended the transaction already.
        s_->failed = store_error(e);
        // Dropping the transaction without a commit ends the write. tx stays empty, and commit
        // never reaches it because step throws first.
        s_->tx.reset();
        throw *s_->failed;
    }
    return s_->next >= s_->rows.size();
}

ImportOutcome ImportJob::commit() {
    // Calls step(4096) until every row is handled; a store failure inside propagates before the
    // commit is tried.
    while (!step(4096)) {
    }
    try {
        // A failed commit is kept in failed and the transaction dropped, so a further commit or
        // step throws again instead of using a spent transaction.
        s_->tx->commit();
    } catch (const StoreError& e) {
        s_->failed = e;
        s_->tx.reset();
        throw;
    }
    return s_->outcome;
}

ImportOutcome import_rows(const ImportEntity& entity, QList<QStringList> rows, std::vector<int> mapping) {
    // The job lives only for this call. If commit throws, leaving the scope destroys the job
    // together with whatever write it still holds.
    ImportJob job(entity, std::move(rows), std::move(mapping));
    return job.commit();
}

}  // namespace kova
