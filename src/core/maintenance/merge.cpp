/*
 * Copies rows from another store file, opened read-only, into the local store within one write
 * transaction, table by table in merge_tables order. scan_db and identity_changes only read, to
 * fill the dialog. MergeJob's constructor checks the file, saves a safety copy, opens both
 * connections, begins the transaction, sets the row filters and the list of tables to copy, and
 * writes the identity settings the user accepted. step then copies rows within a budget, putting
 * the local id in place of each reference through per-table IdMaps filled by rows copied now or by
 * key matches. A failure reading the file or of the store rolls the whole run back and is rethrown
 * on every later call; commit finishes the rows and commits.
 */
#include "core/maintenance/merge.h"

#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/common/errors.h"
#include "core/store/db.h"
#include "core/store/sql_errors.h"
#include "core/store/store_copy.h"
#include "core/trading/vietqr.h"

namespace kova {

namespace {

// A column that holds the id of a row of `parent`. With a kind column, the reference applies
// only to rows whose kind has that value (a debt's partner is a customer or a supplier). An
// owned row (an invoice line, a payment) belongs to its document: it is copied only with a
// document copied now, never added to a local document that matched.
struct Reference {
    const char* table;
    const char* column;
    const char* parent;
    // With owner set, translate skips the row when the parent it points to was not inserted by
    // this merge.
    bool owner = false;
    // kind_column names a column of `table`; the reference applies only when that column's text
    // equals kind_value.
    const char* kind_column = nullptr;
    const char* kind_value = nullptr;
};

// Several entries for one column (thanh_toan.hd_id, cong_no.doi_tac_id) are grouped in start and
// told apart by their kind column. Every parent here comes before its children in merge_tables, so
// its id map is filled before the children are copied.
const Reference REFERENCES[] = {
    {"lich_su_gia", "sp_id", "san_pham", true},
    {"hoa_don_nhap", "ncc_id", "nha_cung_cap"},
    {"chi_tiet_nhap", "hd_nhap_id", "hoa_don_nhap", true},
    {"chi_tiet_nhap", "sp_id", "san_pham"},
    {"hoa_don_xuat", "kh_id", "khach_hang"},
    {"chi_tiet_xuat", "hd_xuat_id", "hoa_don_xuat", true},
    {"chi_tiet_xuat", "sp_id", "san_pham"},
    {"thanh_toan", "hd_id", "hoa_don_xuat", true, "loai_hd", "ban"},
    {"thanh_toan", "hd_id", "hoa_don_nhap", true, "loai_hd", "nhap"},
    {"phieu_tra_nhap", "hd_nhap_id", "hoa_don_nhap"},
    {"phieu_tra_nhap", "ncc_id", "nha_cung_cap"},
    {"chi_tiet_tra_nhap", "pt_nhap_id", "phieu_tra_nhap", true},
    {"chi_tiet_tra_nhap", "sp_id", "san_pham"},
    {"phieu_tra_ban", "hd_xuat_id", "hoa_don_xuat"},
    {"phieu_tra_ban", "kh_id", "khach_hang"},
    {"chi_tiet_tra_ban", "pt_ban_id", "phieu_tra_ban", true},
    {"chi_tiet_tra_ban", "sp_id", "san_pham"},
    {"bao_gia", "kh_id", "khach_hang"},
    {"chi_tiet_bg", "bg_id", "bao_gia", true},
    {"chi_tiet_bg", "sp_id", "san_pham"},
    {"cong_no", "doi_tac_id", "khach_hang", false, "loai", "khach_hang"},
    {"cong_no", "doi_tac_id", "nha_cung_cap", false, "loai", "nha_cung_cap"},
};

// Wraps a table or column name in double quotes so it can be used as an SQL identifier.
std::string quote_id(const std::string& name) { return '"' + name + '"'; }

// Copies a read value into a parameter with its stored type: INTEGER stays an integer and BLOB
// keeps its byte count. The remaining case, NULL, calls bind with the index alone.
void bind_column(sql::Statement& st, int index, const sql::Column& c) {
    switch (c.getType()) {
    case sql::INTEGER: st.bind(index, static_cast<int64_t>(c.getInt64())); break;
    case sql::FLOAT: st.bind(index, c.getDouble()); break;
    case sql::TEXT: st.bind(index, c.getString()); break;
    case sql::BLOB: st.bind(index, c.getBlob(), c.getBytes()); break;
    default: st.bind(index); break;
    }
}

std::set<std::string> table_names(sql::Database& db) {
    std::set<std::string> out;
    // The underscore is escaped because _ is a LIKE wildcard. Without ESCAPE, a table such as
    // sqliteXdata would also be left out.
    sql::Statement q(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    while (q.executeStep()) out.insert(q.getColumn(0).getString());
    return out;
}

std::set<std::string> local_columns(sql::Database& db, const char* table) {
    std::set<std::string> out;
    sql::Statement q(db, "PRAGMA table_info(" + quote_id(table) + ")");
    while (q.executeStep()) out.insert(q.getColumn(1).getString());
    return out;
}

qint64 row_count(sql::Database& db, const char* table) {
    sql::Statement q(db, "SELECT COUNT(*) FROM " + quote_id(table));
    q.executeStep();
    return q.getColumn(0).getInt64();
}

// Being noreturn lets callers end a function that returns a value with it, as open_other and
// identity_changes do.
[[noreturn]] void unreadable(const QString& error) {
    throw UserError(QStringLiteral("Lỗi"), QStringLiteral("❌ Lỗi đọc file: %1").arg(error));
}

sql::Database open_other(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile())
        throw UserError(QStringLiteral("Lỗi"), QStringLiteral("❌ File không tồn tại!"));
    try {
        // Opened read-only, so a scan or a merge never changes the other file.
        return sql::Database(path.toStdString(), sql::OPEN_READONLY);
    } catch (const sql::Exception& e) {
        unreadable(QString::fromUtf8(e.what()));
    }
}

// A failure reading the other file, told apart from a failure of the local store.
struct OtherFileFailure {
    QString what;
};

template <class F>
auto reading_other(F&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const sql::Exception& e) {
        throw OtherFileFailure{QString::fromUtf8(e.what())};
    }
}

// A damaged or hostile file is refused before any of its rows is read, as a restore refuses one:
// it must pass SQLite's own check and hold at least one of the tables a merge copies.
void check_other(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile())
        throw UserError(QStringLiteral("Lỗi"), QStringLiteral("❌ File không tồn tại!"));
    try {
        // check_store_file runs first, so open_other and the table check only ever see a file that
        // passed it.
        check_store_file(path);
    } catch (const StoreCopyError& e) {
        unreadable(e.reason());
    }
    sql::Database db = open_other(path);
    try {
        const std::set<std::string> present = table_names(db);
        const bool known = std::any_of(merge_tables().begin(), merge_tables().end(),
                                       [&](const MergeTable& t) { return present.count(t.table) > 0; });
        // A file holding none of the merge tables is refused here with its own message.
        if (!known) unreadable(QStringLiteral("File này không phải dữ liệu của KOVA."));
    } catch (const sql::Exception& e) {
        unreadable(QString::fromUtf8(e.what()));
    }
}

struct IdentityKey {
    IdentityGroup group;
    const char* key;
    const char* label;
};
// Within a group, this order is the order in which changes are shown. These keys are also the
// settings rows that the cau_hinh row copy filters out.
const IdentityKey IDENTITY_KEYS[] = {
    {IdentityGroup::ShopProfile, "ten_cua_hang", "Tên cửa hàng"},
    {IdentityGroup::ShopProfile, "dia_chi", "Địa chỉ"},
    {IdentityGroup::ShopProfile, "dien_thoai", "Điện thoại"},
    {IdentityGroup::ShopProfile, "email", "Email"},
    {IdentityGroup::ShopProfile, "footer", "Footer HĐ"},
    {IdentityGroup::ShopProfile, "logo_path", "Logo"},
    {IdentityGroup::BankAccount, SHOP_BANK_BIN_KEY, "Mã BIN ngân hàng"},
    {IdentityGroup::BankAccount, SHOP_BANK_ACCOUNT_KEY, "Số tài khoản"},
};

QString identity_title(IdentityGroup g) {
    return g == IdentityGroup::ShopProfile ? QStringLiteral("🏪 Thông tin cửa hàng") : QStringLiteral("🏦 Tài khoản ngân hàng");
}

// Returns nullopt when the key has no row, which identity_changes_on tells apart from an empty
// value.
std::optional<QString> setting(sql::Database& db, const char* key) {
    sql::Statement q(db, "SELECT gia_tri FROM cau_hinh WHERE khoa = ?");
    q.bind(1, key);
    if (!q.executeStep()) return std::nullopt;
    return qtext(q.getColumn(0));
}

// A file whose cau_hinh lacks khoa or gia_tri yields no changes. For each key the file holds: when
// the local store has the key, it changes only in Update mode and only if the values differ; when
// the local store lacks it, any non-empty file value is a change. Example: in Skip mode, local "A"
// and file "B" give nothing, while a missing local key and file "B" give a change in every mode.
std::vector<IdentityChanges> identity_changes_on(sql::Database& other, sql::Database& local, MergeMode mode) {
    std::vector<IdentityChanges> out;
    const std::set<std::string> columns = local_columns(other, "cau_hinh");
    if (!columns.count("khoa") || !columns.count("gia_tri")) return out;
    for (const IdentityGroup g : {IdentityGroup::ShopProfile, IdentityGroup::BankAccount}) {
        IdentityChanges group{g, identity_title(g), {}};
        for (const IdentityKey& k : IDENTITY_KEYS) {
            if (k.group != g) continue;
            const std::optional<QString> theirs = setting(other, k.key);
            if (!theirs) continue;
            const std::optional<QString> ours = setting(local, k.key);
            const bool change = ours ? mode == MergeMode::Update && *ours != *theirs : !theirs->isEmpty();
            if (change) group.changes.push_back({QString::fromLatin1(k.key), QString::fromUtf8(k.label), ours, *theirs});
        }
        // Groups with no change are left out, so the user is asked only about groups that would
        // write something.
        if (!group.changes.empty()) out.push_back(std::move(group));
    }
    return out;
}

// Joins texts as quoted SQL literals: {a, b} gives 'a', 'b'; an empty list gives an empty string.
std::string sql_list(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "'" : ", '") + t + "'";
    return out;
}

// Because of trim and lower-case, " Admin " counts as an administrator; a NULL role counts as not
// one.
const char* const ADMIN_ROW = "lower(trim(COALESCE(role, ''))) = 'admin'";

// Which other ids stand for which local rows, for one table.
struct IdMap {
    // Maps the other file's id to the local id, for rows inserted, matched by key or updated.
    std::unordered_map<qint64, qint64> local;
    std::unordered_set<qint64> copied;  // other ids whose row was inserted by this merge
    bool ready = false;                 // filled (by copying the table or by matching its keys)
};

}  // namespace

// Till closings (chot_ca) and stock counts (kiem_kho, dieu_chinh_kho) are not copied: a closing
// covers a range of this store's cash-book ids, and an adjustment explains this store's stock.
const std::vector<MergeTable>& merge_tables() {
    // This order is the copy order: each parent table comes before every table whose rows point at
    // it. The third field is the key used to match a row; with nullptr a row is never matched and
    // always goes to the INSERT. The fourth field, set for users and cau_hinh, makes a table
    // opt-in: it is not ticked by default and is noted when left out.
    static const std::vector<MergeTable> tables = {
        {"san_pham", QStringLiteral("📦 Sản phẩm"), "ma_sp"},
        {"lich_su_gia", QStringLiteral("📈 Lịch sử giá"), nullptr},
        {"nha_cung_cap", QStringLiteral("🚚 Nhà cung cấp"), "ten_ncc"},
        {"khach_hang", QStringLiteral("👥 Khách hàng"), "ten_kh"},
        {"hoa_don_nhap", QStringLiteral("📥 Hóa đơn nhập"), "ma_hd"},
        {"chi_tiet_nhap", QStringLiteral("🧾 Chi tiết nhập"), nullptr},
        {"hoa_don_xuat", QStringLiteral("📤 Hóa đơn bán"), "ma_hd"},
        {"chi_tiet_xuat", QStringLiteral("🧾 Chi tiết bán"), nullptr},
        {"thanh_toan", QStringLiteral("💳 Thanh toán"), nullptr},
        {"phieu_tra_nhap", QStringLiteral("↩️ Phiếu trả NCC"), "ma_pt"},
        {"chi_tiet_tra_nhap", QStringLiteral("🧾 Chi tiết trả NCC"), nullptr},
        {"phieu_tra_ban", QStringLiteral("↩️ Phiếu khách trả"), "ma_pt"},
        {"chi_tiet_tra_ban", QStringLiteral("🧾 Chi tiết khách trả"), nullptr},
        {"bao_gia", QStringLiteral("📝 Báo giá"), "ma_bg"},
        {"chi_tiet_bg", QStringLiteral("🧾 Chi tiết báo giá"), nullptr},
        {"cong_no", QStringLiteral("💰 Công nợ"), nullptr},
        {"thu_chi", QStringLiteral("💵 Thu chi"), nullptr},
        {"employees", QStringLiteral("🧑💼 Nhân viên"), "ho_ten"},
        {"users", QStringLiteral("🔐 Users"), "username", true},
        {"cau_hinh", QStringLiteral("⚙️ Cấu hình"), "khoa", true},
    };
    return tables;
}

const MergeTable* merge_table(const QString& table) {
    for (const MergeTable& t : merge_tables())
        if (table == QLatin1String(t.table)) return &t;
    return nullptr;
}

const std::vector<MergeModeInfo>& merge_modes() {
    static const std::vector<MergeModeInfo> modes = {
        {MergeMode::Skip, QStringLiteral("⏭️ Bỏ qua nếu trùng")},
        {MergeMode::Update, QStringLiteral("🔄 Cập nhật nếu trùng")},
        {MergeMode::All, QStringLiteral("📥 Import tất cả (có thể trùng)")},
    };
    return modes;
}

QString merge_mode_label(MergeMode mode) {
    for (const MergeModeInfo& m : merge_modes())
        if (m.mode == mode) return m.label;
    // Returns an empty text for a mode that merge_modes does not list.
    return {};
}

MergeScan scan_db(const QString& path) {
    // check_other opens and closes its own connection, so the file is opened again here. These
    // counts cover all rows, not the filtered ones that rows_to_copy counts later.
    check_other(path);
    sql::Database other = open_other(path);
    MergeScan scan;
    try {
        const std::set<std::string> present = table_names(other);
        for (const MergeTable& t : merge_tables()) {
            if (!present.count(t.table)) continue;
            const qint64 n = row_count(other, t.table);
            scan.tables.push_back({&t, n});
            scan.total_rows += n;
        }
    } catch (const sql::Exception& e) {
        unreadable(QString::fromUtf8(e.what()));
    }
    const QFileInfo info(path);
    scan.file_name = info.fileName();
    scan.file_bytes = info.size();
    return scan;
}

// A table with no rows, or one marked opt-in, starts unticked.
bool ticked_by_default(const ScannedTable& t) { return t.rows > 0 && !t.table->opt_in; }

// A few settings rows only; the job checks the whole file before it copies anything.
std::vector<IdentityChanges> identity_changes(const QString& path, MergeMode mode) {
    sql::Database other = open_other(path);
    // A failure to open the local store becomes a StoreError. Anything sql throws while the
    // settings are read is reported as a file read error.
    sql::Database local = [] {
        try {
            return open_store();
        } catch (const sql::Exception& e) {
            throw store_error(e);
        }
    }();
    try {
        return identity_changes_on(other, local, mode);
    } catch (const sql::Exception& e) {
        unreadable(QString::fromUtf8(e.what()));
    }
}

QString identity_question(const IdentityChanges& c) {
    QString text = QStringLiteral("Ghi đè %1 bằng dữ liệu trong file?\n").arg(c.title);
    for (const IdentityChange& ch : c.changes)
        text += QStringLiteral("\n%1:\n   Hiện tại: %2\n   Trong file: %3")
                    .arg(ch.label, ch.local ? (ch.local->isEmpty() ? QStringLiteral("(trống)") : *ch.local) : QStringLiteral("(chưa có)"),
                         ch.other.isEmpty() ? QStringLiteral("(trống)") : ch.other);
    return text + QStringLiteral("\n\nChọn 'Không' để giữ nguyên như hiện tại.");
}

QString scan_info_text(const MergeScan& s) {
    return QStringLiteral("✅ Tìm thấy %1 bảng | Tổng %2 dòng dữ liệu | File: %3 (%4 KB)")
        .arg(s.tables.size())
        .arg(s.total_rows)
        .arg(s.file_name)
        .arg(s.file_bytes / 1024);
}

QString scanned_rows_text(const ScannedTable& t) { return QStringLiteral("%1 dòng").arg(t.rows); }
QString scanned_key_text(const ScannedTable& t) {
    return t.table->key ? QString::fromLatin1(t.table->key) : QStringLiteral("(không có)");
}

QString merge_question(int tables, const QString& file_name, MergeMode mode) {
    return QStringLiteral("Import %1 bảng từ:\n%2\n\nChế độ: %3\n\nDữ liệu hiện tại có thể bị ghi đè.\nTiếp tục?")
        .arg(tables)
        .arg(file_name, merge_mode_label(mode));
}

QString merge_progress_text(const MergeOutcome& o) {
    return QStringLiteral("✅ Xong! Thêm %1 | Cập nhật %2 | Bỏ qua %3").arg(o.inserted).arg(o.updated).arg(o.skipped);
}

QString merge_result_text(const MergeOutcome& o) {
    QString text = QStringLiteral("✅ Import hoàn tất!\n\n📥 Đã thêm mới: %1 dòng").arg(o.inserted);
    if (o.updated > 0) text += QStringLiteral("\n🔄 Đã cập nhật: %1 dòng").arg(o.updated);
    if (o.skipped > 0) text += QStringLiteral("\n⏭️ Đã bỏ qua: %1 dòng").arg(o.skipped);
    if (!o.errors.isEmpty()) {
        constexpr int kShown = 5;
        text += QStringLiteral("\n\n⚠️ Lỗi:\n") + o.errors.mid(0, kShown).join(u'\n');
        if (o.errors.size() > kShown) text += QStringLiteral("\n  ... và %1 lỗi khác").arg(o.errors.size() - kShown);
    }
    // left_out is filled by leave_out_identity_and_administrators and take_identity, one line
    // each.
    if (!o.left_out.isEmpty()) text += QStringLiteral("\n\nℹ️ Không gộp:\n") + o.left_out.join(u'\n');
    return text;
}

// ------------------------------------------------------------------ the job

struct MergeJob::State {
    MergeMode mode;
    sql::Database other;
    sql::Database local;
    std::optional<WriteTx> tx;
    // Tables both chosen and present in the file, in merge_tables order, each with its filtered
    // row count.
    std::vector<std::pair<const MergeTable*, qint64>> todo;  // chosen tables present in the file
    size_t current = 0;
    // done counts rows read, whatever became of them; total is the sum of the filtered counts.
    qint64 total = 0, done = 0;
    MergeOutcome outcome;
    // Id maps by table name: copy_row fills them for tables copied now, matched_map for the rest.
    std::map<std::string, IdMap> maps;
    std::exception_ptr failed;  // what ended the run; everything it wrote is rolled back

    template <class E>
    [[noreturn]] void fail(const E& e) {
        // Keeps the error so later calls rethrow it, then drops the current table's statements and
        // the transaction, so nothing this run wrote remains.
        failed = std::make_exception_ptr(e);
        copy.reset();
        tx.reset();
        std::rethrow_exception(failed);
    }
    // operator[] gives an empty string for a table with no entry, which adds no WHERE clause.
    std::map<std::string, std::string> filters;  // table -> " WHERE …" for rows never copied

    // The table being copied.
    struct Copy {
        const MergeTable* table = nullptr;
        std::unique_ptr<sql::Statement> rows;  // on the other file
        int id_at = -1;                            // the other row's id column
        std::vector<int> kept;                     // other columns that the local table also has
        std::vector<std::string> names;            // their names
        int key_at = -1;                           // position of the key in kept
        struct Ref {
            int kept_at;
            int kind_at;  // other column of the kind, -1 when the reference has no kind
            // A column has several choices when it points at different parents depending on a kind
            // column.
            std::vector<const Reference*> choices;
        };
        std::vector<Ref> refs;
        std::vector<std::optional<qint64>> overrides;  // translated ids by kept position
        std::unique_ptr<sql::Statement> match, insert, update;
        std::map<std::string, qint64> unresolved;  // column -> rows left out
    };
    std::optional<Copy> copy;

    // open_other reports its own failure as UserError. A failure of open_store reaches MergeJob's
    // constructor, which turns it into a StoreError.
    State(const QString& path, MergeMode m) : mode(m), other(open_other(path)), local(open_store()) {}

    qint64 rows_to_copy(const MergeTable& t) {
        // Uses the same filter that start applies, so total matches the rows step will read.
        sql::Statement q(other, "SELECT COUNT(*) FROM " + quote_id(t.table) + filters[t.table]);
        q.executeStep();
        return q.getColumn(0).getInt64();
    }

    // The rows of the shop's identity and the administrator accounts are never part of the row
    // copy; what they leave out is noted.
    void leave_out_identity_and_administrators(const QStringList& tables) {
        const std::set<std::string> present = table_names(other);
        if (present.count("cau_hinh")) {
            const std::set<std::string> columns = local_columns(other, "cau_hinh");
            std::vector<std::string> keys;
            for (const IdentityKey& k : IDENTITY_KEYS) keys.push_back(k.key);
            // Without a khoa column, every settings row is kept out by WHERE 0.
            filters["cau_hinh"] = columns.count("khoa") ? " WHERE COALESCE(khoa, '') NOT IN (" + sql_list(keys) + ")" : " WHERE 0";
        }
        if (present.count("users") && local_columns(other, "users").count("role")) {
            filters["users"] = std::string(" WHERE NOT ") + ADMIN_ROW;
            sql::Statement admins(other, std::string("SELECT COUNT(*) FROM users WHERE ") + ADMIN_ROW);
            admins.executeStep();
            // The filter is set either way, but the administrator count is noted only when users
            // was chosen.
            if (const qint64 n = admins.getColumn(0).getInt64(); n > 0 && tables.contains(QStringLiteral("users")))
                outcome.left_out << QStringLiteral("  • 🔐 %1 tài khoản quản trị (admin): không bao giờ được sao chép").arg(n);
        }
        for (const MergeTable& t : merge_tables())
            if (t.opt_in && present.count(t.table) && !tables.contains(QLatin1String(t.table)) && row_count(other, t.table) > 0)
                outcome.left_out << QStringLiteral("  • %1: không chọn, giữ nguyên như hiện tại").arg(t.label);
    }

    // Writes the identity groups the user agreed to; the others stay and are noted.
    void take_identity(const std::vector<IdentityGroup>& agreed) {
        std::vector<IdentityChanges> groups;
        try {
            // The changes are computed again on the job's own connections, inside its transaction.
            groups = identity_changes_on(other, local, mode);
        } catch (const sql::Exception& e) {
            unreadable(QString::fromUtf8(e.what()));
        }
        sql::Statement put(local, "INSERT INTO cau_hinh (khoa, gia_tri) VALUES (?, ?) "
                                     "ON CONFLICT(khoa) DO UPDATE SET gia_tri = excluded.gia_tri");
        for (const IdentityChanges& g : groups) {
            if (std::find(agreed.begin(), agreed.end(), g.group) == agreed.end()) {
                outcome.left_out << QStringLiteral("  • %1: giữ nguyên như hiện tại (không ghi đè)").arg(g.title);
                continue;
            }
            for (const IdentityChange& c : g.changes) {
                put.reset();
                bind_text(put, 1, c.key);
                bind_text(put, 2, c.other);
                put.exec();
                // A key the local store already had counts as updated; a new one counts as
                // inserted.
                ++(c.local ? outcome.updated : outcome.inserted);
            }
        }
    }

    // operator[] creates an empty map, not yet ready, on first use.
    IdMap& map_of(const char* table) { return maps[table]; }

    // The map of a table not copied now: its rows in the other file stand for the local rows
    // with the same key.
    IdMap& matched_map(const char* table) {
        IdMap& m = map_of(table);
        // ready is set before the work, so each table is key-matched at most once. A table copied
        // earlier in this run was marked ready in start and is returned with the ids its copy
        // recorded.
        if (m.ready) return m;
        m.ready = true;
        const MergeTable* t = merge_table(QString::fromLatin1(table));
        // A table without a key, such as lich_su_gia, leaves an empty map, so references to its
        // rows are unresolved unless those rows were copied now.
        if (!t || !t->key) return m;
        const bool has_key = reading_other([&] {
            return table_names(other).count(table) && local_columns(other, table).count(t->key);
        });
        if (!has_key) return m;
        sql::Statement theirs = reading_other([&] {
            return sql::Statement(other, "SELECT id, " + quote_id(t->key) + " FROM " + quote_id(table));
        });
        // When several local rows share one key value, the one with the lowest id stands for the
        // other row.
        sql::Statement ours(local, "SELECT id FROM " + quote_id(table) + " WHERE " + quote_id(t->key) + " = ? ORDER BY id LIMIT 1");
        while (reading_other([&] { return theirs.executeStep(); })) {
            // A NULL key matches nothing.
            if (theirs.getColumn(1).isNull()) continue;
            ours.reset();
            bind_column(ours, 1, theirs.getColumn(1));
            if (ours.executeStep()) m.local[theirs.getColumn(0).getInt64()] = ours.getColumn(0).getInt64();
        }
        return m;
    }

    void start(const MergeTable* t) {
        // Sets up one table's copy: the other file's rows in rowid order under the table's filter,
        // the columns both stores have, the reference columns, and the local statements.
        Copy c;
        c.table = t;
        c.rows = reading_other([&] {
            return std::make_unique<sql::Statement>(other, "SELECT * FROM " + quote_id(t->table) + filters[t->table] + " ORDER BY rowid");
        });
        const std::set<std::string> ours = local_columns(local, t->table);
        for (int i = 0; i < c.rows->getColumnCount(); ++i) {
            const std::string name = c.rows->getColumnName(i);
            // The other row's id is never copied. The local store assigns its own, and copy_row
            // records the pair in the id map.
            if (name == "id") {
                c.id_at = i;
                continue;
            }
            if (!ours.count(name)) continue;
            if (t->key && name == t->key) c.key_at = int(c.kept.size());
            c.kept.push_back(i);
            c.names.push_back(name);
        }
        c.overrides.resize(c.kept.size());
        for (const Reference& r : REFERENCES) {
            if (std::string(r.table) != t->table) continue;
            const auto at = std::find(c.names.begin(), c.names.end(), r.column);
            if (at == c.names.end()) continue;
            int kind_at = -1;
            // If the file lacks the kind column, kind_at stays -1, translate finds no matching
            // kinded choice, and such rows are unresolved.
            if (r.kind_column)
                for (int i = 0; i < c.rows->getColumnCount(); ++i)
                    if (c.rows->getColumnName(i) == std::string(r.kind_column)) kind_at = i;
            const int kept_at = int(at - c.names.begin());
            // References on the same kept column are gathered into one Ref with several choices.
            auto same = std::find_if(c.refs.begin(), c.refs.end(), [&](const Copy::Ref& x) { return x.kept_at == kept_at; });
            if (same == c.refs.end()) {
                c.refs.push_back({kept_at, kind_at, {}});
                same = c.refs.end() - 1;
            }
            same->choices.push_back(&r);
        }
        // With no shared column, no statement is prepared and copy_row skips every row.
        if (!c.kept.empty()) {
            std::string cols, marks, sets;
            for (size_t i = 0; i < c.names.size(); ++i) {
                cols += std::string(i ? ", " : "") + quote_id(c.names[i]);
                marks += i ? ", ?" : "?";
                // sets leaves the key out, because the UPDATE binds the key last, in its WHERE.
                if (int(i) != c.key_at) sets += std::string(sets.empty() ? "" : ", ") + quote_id(c.names[i]) + " = ?";
            }
            c.insert = std::make_unique<sql::Statement>(
                local, "INSERT INTO " + quote_id(t->table) + " (" + cols + ") VALUES (" + marks + ")");
            // match exists only when the key is among the kept columns, and update only when there
            // is also a column other than the key. In Update mode, copy_row skips a matched row
            // when there is no update statement.
            if (c.key_at >= 0) {
                const std::string key = quote_id(t->key);
                c.match = std::make_unique<sql::Statement>(
                    local, "SELECT rowid FROM " + quote_id(t->table) + " WHERE " + key + " = ? ORDER BY rowid LIMIT 1");
                if (!sets.empty())
                    c.update = std::make_unique<sql::Statement>(
                        local, "UPDATE " + quote_id(t->table) + " SET " + sets + " WHERE " + key + " = ?");
            }
        }
        // References to tables not copied in this run go to the local rows of the same key.
        for (const Copy::Ref& r : c.refs)
            for (const Reference* choice : r.choices) matched_map(choice->parent);
        // Marked ready after its parents are matched, so tables that point here later use the ids
        // this copy records instead of key-matching this table.
        map_of(t->table).ready = true;
        copy.emplace(std::move(c));
    }

    void finish_table() {
        // One line per column whose references could not be resolved, such as "  • chi_tiet_xuat:
        // 3 dòng bỏ qua vì sp_id …".
        for (const auto& [column, n] : copy->unresolved)
            outcome.errors << QStringLiteral("  • %1: %2 dòng bỏ qua vì %3 không trỏ tới dòng nào có ở đây")
                                  .arg(QLatin1String(copy->table->table))
                                  .arg(n)
                                  .arg(QString::fromStdString(column));
        copy.reset();
        ++current;
    }

    void bind_row(sql::Statement& st, int from, bool skip_key) {
        // Binds the kept columns from parameter `from` on, a translated id taking the place of the
        // file value. Example: kept {ma_sp, ten_sp, gia}, key_at 0 and skip_key put ten_sp at 1
        // and gia at 2, and copy_row then binds the key at 3, which is kept.size().
        int at = from;
        for (size_t i = 0; i < copy->kept.size(); ++i) {
            if (skip_key && int(i) == copy->key_at) continue;
            if (copy->overrides[i]) st.bind(at, static_cast<int64_t>(*copy->overrides[i]));
            else bind_column(st, at, copy->rows->getColumn(copy->kept[i]));
            ++at;
        }
    }

    enum class Refs { Ok, Owned, Unresolved };

    // Puts the local ids of the row's references into overrides.
    Refs translate() {
        // Unresolved when a reference has no fitting choice, is not an integer, or names an id its
        // parent map lacks; Owned when an owned row's parent was not inserted by this merge. The
        // first such reference ends the check.
        Copy& c = *copy;
        for (Copy::Ref& r : c.refs) {
            // Cleared for every row, so a translated id from the previous row never stays.
            c.overrides[size_t(r.kept_at)].reset();
            const sql::Column v = c.rows->getColumn(c.kept[size_t(r.kept_at)]);
            // A NULL or a non-positive integer is kept as the file has it.
            if (v.isNull() || (v.getType() == sql::INTEGER && v.getInt64() <= 0)) continue;  // no partner
            const Reference* ref = nullptr;
            // The last fitting choice wins: one without a kind column, or one whose kind value
            // equals the row's kind text.
            for (const Reference* choice : r.choices)
                if (!choice->kind_column || (r.kind_at >= 0 && c.rows->getColumn(r.kind_at).getString() == choice->kind_value))
                    ref = choice;
            if (!ref || v.getType() != sql::INTEGER) {
                ++c.unresolved[ref ? ref->column : c.names[size_t(r.kept_at)]];
                return Refs::Unresolved;
            }
            const IdMap& m = map_of(ref->parent);
            const auto found = m.local.find(v.getInt64());
            if (found == m.local.end()) {
                ++c.unresolved[ref->column];
                return Refs::Unresolved;
            }
            // Example: a payment with loai_hd 'ban' and hd_id 7 is copied only if invoice 7 was
            // inserted now. If 7 only matched an existing local invoice, the payment is skipped
            // without an error line.
            if (ref->owner && !m.copied.count(v.getInt64())) return Refs::Owned;
            c.overrides[size_t(r.kept_at)] = found->second;
        }
        return Refs::Ok;
    }

    // The local row holding the current row's key value, if the table is matched by a key.
    std::optional<qint64> local_match() {
        Copy& c = *copy;
        if (!c.match) return std::nullopt;
        // key_at is valid here, because match is prepared only when key_at >= 0.
        const sql::Column key = c.rows->getColumn(c.kept[size_t(c.key_at)]);
        if (key.isNull()) return std::nullopt;
        c.match->reset();
        bind_column(*c.match, 1, key);
        if (!c.match->executeStep()) return std::nullopt;
        return c.match->getColumn(0).getInt64();
    }

    void copy_row() {
        Copy& c = *copy;
        // Every row read ends as exactly one of skipped, updated or inserted.
        if (c.kept.empty()) {
            ++outcome.skipped;
            return;
        }
        if (translate() != Refs::Ok) {
            ++outcome.skipped;
            return;
        }
        const std::optional<qint64> other_id =
            c.id_at >= 0 && c.rows->getColumn(c.id_at).getType() == sql::INTEGER
                ? std::optional<qint64>(c.rows->getColumn(c.id_at).getInt64())
                : std::nullopt;
        IdMap& m = map_of(c.table->table);

        // In All mode a matched row goes on to the INSERT below, where a refusal on a unique key
        // takes the refused path.
        if (const std::optional<qint64> existing = local_match()) {
            // An account of a name already used here is never copied: it could replace the
            // owner's password.
            const bool is_user = std::string(c.table->table) == "users";
            if (mode == MergeMode::Skip || is_user || (mode == MergeMode::Update && !c.update)) {
                // A skipped matched row still maps its other id to the local row, so its children
                // are attached there.
                if (other_id) m.local[*other_id] = *existing;
                ++outcome.skipped;
                return;
            }
            if (mode == MergeMode::Update) {
                c.update->tryReset();  // reset() would throw again the refusal of the last row
                c.update->clearBindings();
                bind_row(*c.update, 1, true);
                // The key is bound last, for the WHERE, which updates every local row holding that
                // key value.
                bind_column(*c.update, int(c.kept.size()), c.rows->getColumn(c.kept[size_t(c.key_at)]));
                try {
                    c.update->exec();
                } catch (const sql::Exception& e) {
                    if (!refused_row_only(e, local)) throw;
                    // A refused update leaves the other id unmapped, so rows pointing at it are
                    // unresolved.
                    ++outcome.skipped;
                    return;
                }
                if (other_id) m.local[*other_id] = *existing;
                ++outcome.updated;
                return;
            }
        }
        c.insert->tryReset();  // reset() would throw again the refusal of the last row
        c.insert->clearBindings();
        bind_row(*c.insert, 1, false);
        try {
            c.insert->exec();
        } catch (const sql::Exception& e) {
            if (!refused_row_only(e, local)) throw;
            // Refused (a code already used here): rows referring to it go to the local row of
            // that code, as a matched row's would.
            ++outcome.skipped;
            if (other_id)
                if (const std::optional<qint64> found = local_match()) m.local[*other_id] = *found;
            return;
        }
        if (other_id) {
            // Only inserted rows enter copied, and that is what lets their owned rows follow them.
            m.local[*other_id] = local.getLastInsertRowid();
            m.copied.insert(*other_id);
        }
        ++outcome.inserted;
    }
};

MergeJob::MergeJob(const QString& path, const QStringList& tables, MergeMode mode,
                   const std::vector<IdentityGroup>& identity) {
    // Order: the file check, then the safety copy while the store has no uncommitted pages, then
    // the connections and the transaction. The filters are set before the counts so the counts
    // match what step copies. Identity settings are written last, in the same transaction, and
    // only when cau_hinh was chosen.
    check_other(path);
    // So that a wrong merge can be undone by restoring it; saved before the write begins, when
    // the file still shows the store as it is.
    save_safety_copy(SafetyCopy::BeforeMerge);
    try {
        s_ = std::make_unique<State>(path, mode);
    } catch (const sql::Exception& e) {
        throw store_error(e);
    }
    s_->tx.emplace(s_->local);
    try {
        s_->leave_out_identity_and_administrators(tables);
        const std::set<std::string> present = table_names(s_->other);
        for (const MergeTable& t : merge_tables()) {
            if (!tables.contains(QLatin1String(t.table)) || !present.count(t.table)) continue;
            const qint64 n = s_->rows_to_copy(t);
            s_->todo.emplace_back(&t, n);
            s_->total += n;
        }
    } catch (const sql::Exception& e) {
        // A throw from the constructor destroys s_, and with it the open transaction, before any
        // row is copied.
        unreadable(QString::fromUtf8(e.what()));
    }
    if (tables.contains(QStringLiteral("cau_hinh"))) {
        try {
            s_->take_identity(identity);
        } catch (const sql::Exception& e) {
            throw store_error(e);
        }
    }
}

MergeJob::~MergeJob() = default;

qint64 MergeJob::total() const { return s_->total; }
qint64 MergeJob::done() const { return s_->done; }

bool MergeJob::step(qint64 max_rows) {
    State& s = *s_;
    if (s.failed) std::rethrow_exception(s.failed);
    // At least one row is read per call.
    qint64 budget = std::max<qint64>(1, max_rows);
    try {
        while (s.current < s.todo.size() && budget > 0) {
            // Each table is set up when its turn comes. Reaching its end uses no budget, so
            // several small tables can finish within one call.
            if (!s.copy) s.start(s.todo[s.current].first);
            while (budget > 0) {
                if (!reading_other([&] { return s.copy->rows->executeStep(); })) {
                    s.finish_table();
                    break;
                }
                s.copy_row();
                ++s.done;
                --budget;
            }
        }
    } catch (const OtherFileFailure& f) {
        // Half a file merged is no merge: the run stops whole, as for a failure of the store.
        s.fail(UserError(QStringLiteral("Lỗi"), QStringLiteral("❌ Lỗi đọc file: %1").arg(f.what)));
    } catch (const sql::Exception& e) {
        // Not a row refused (those are counted where they happen) but the store failing: going on
        // could write later rows outside the transaction SQLite may already have rolled back.
        s.fail(store_error(e));
    }
    // Once every table is done, done is set to total, so the progress shown ends exactly at total.
    if (s.current >= s.todo.size()) s.done = s.total;
    return s.current >= s.todo.size();
}

MergeOutcome MergeJob::commit() {
    // Calls step(8192) until every table is done; a failure inside propagates before the commit is
    // tried.
    while (!step(8192)) {
    }
    try {
        s_->tx->commit();
    } catch (const StoreError& e) {
        // fail keeps the commit error, so any later call throws it again.
        s_->fail(e);
    }
    return s_->outcome;
}

MergeOutcome merge_db(const QString& path, const QStringList& tables, MergeMode mode,
                      const std::vector<IdentityGroup>& identity) {
    // The job lives only for this call; if commit throws, leaving the scope destroys it along with
    // its transaction.
    MergeJob job(path, tables, mode, identity);
    return job.commit();
}

}  // namespace kova
