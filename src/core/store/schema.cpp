/*
 * Creates the store or brings an older one up to date, all inside one immediate write transaction
 * that commits only at the end. The steps run in a fixed order: the base script, the first column
 * migrations, a one-time correction of invoice totals guarded by a marker row in cau_hinh, the
 * later columns and tables, the till and stock-count tables, the indexes, the payment-method
 * column and finally the administrator account. Every step can be repeated: tables and indexes use
 * IF NOT EXISTS, columns are added only when absent, seed rows use ON CONFLICT DO NOTHING, and the
 * correction checks its marker. Some steps swallow their own errors. Any sql::Exception that
 * escapes leaves the transaction uncommitted and is rethrown as DatabaseOpenError, carrying the
 * path and the reason.
 */
#include "core/store/schema.h"

#include <set>

#include "core/auth/password.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/dialect.h"

namespace kova {

// The runtime_error text joins the path and the reason into one line and converts it with
// toStdString. Both parts are also kept separately so that message() can lay them out on their own
// lines.
DatabaseOpenError::DatabaseOpenError(const QString& path, const QString& error)
    : std::runtime_error(("Không mở được cơ sở dữ liệu " + path + ": " + error).toStdString()),
      path_(path),
      error_(error) {}

// The two-argument arg fills %1 and %2 in a single pass, so a '%' inside the path is never read as
// the placeholder for the error text.
QString DatabaseOpenError::message() const {
    return QStringLiteral("❌ Không mở được cơ sở dữ liệu:\n%1\n\nLỗi: %2").arg(path_, error_);
}

namespace {

// Tables as the first versions created them; later columns arrive through the migrations below.
const char* const BASE_SCRIPT = R"SQL(
CREATE TABLE IF NOT EXISTS san_pham (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ma_sp TEXT UNIQUE NOT NULL,
    ten_sp TEXT NOT NULL,
    danh_muc TEXT DEFAULT 'Chung',
    don_vi TEXT DEFAULT 'Cái',
    gia_nhap REAL DEFAULT 0,
    gia_ban REAL DEFAULT 0,
    gia_si REAL DEFAULT 0,
    gia_dai_ly REAL DEFAULT 0,
    gia_von REAL DEFAULT 0,
    ton_kho INTEGER DEFAULT 0,
    ton_toi_thieu INTEGER DEFAULT 5,
    ngay_tao TEXT DEFAULT (date('now')),
    ghi_chu TEXT DEFAULT ''
);
CREATE TABLE IF NOT EXISTS nha_cung_cap (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ten_ncc TEXT NOT NULL,
    sdt TEXT DEFAULT '',
    dia_chi TEXT DEFAULT '',
    email TEXT DEFAULT '',
    ghi_chu TEXT DEFAULT ''
);
CREATE TABLE IF NOT EXISTS khach_hang (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ten_kh TEXT NOT NULL,
    sdt TEXT DEFAULT '',
    dia_chi TEXT DEFAULT '',
    email TEXT DEFAULT '',
    loai_kh TEXT DEFAULT 'le',
    diem_tich_luy INTEGER DEFAULT 0,
    ghi_chu TEXT DEFAULT ''
);
CREATE TABLE IF NOT EXISTS hoa_don_nhap (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ma_hd TEXT UNIQUE NOT NULL,
    ngay_nhap TEXT DEFAULT (date('now')),
    ncc_id INTEGER,
    tong_tien REAL DEFAULT 0,
    ghi_chu TEXT DEFAULT '',
    FOREIGN KEY (ncc_id) REFERENCES nha_cung_cap(id)
);
CREATE TABLE IF NOT EXISTS chi_tiet_nhap (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    hd_nhap_id INTEGER NOT NULL,
    sp_id INTEGER NOT NULL,
    so_luong INTEGER NOT NULL,
    don_gia REAL NOT NULL,
    thanh_tien REAL NOT NULL,
    FOREIGN KEY (hd_nhap_id) REFERENCES hoa_don_nhap(id),
    FOREIGN KEY (sp_id) REFERENCES san_pham(id)
);
CREATE TABLE IF NOT EXISTS hoa_don_xuat (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ma_hd TEXT UNIQUE NOT NULL,
    ngay_ban TEXT DEFAULT (date('now')),
    kh_id INTEGER,
    tong_tien REAL DEFAULT 0,
    ghi_chu TEXT DEFAULT '',
    FOREIGN KEY (kh_id) REFERENCES khach_hang(id)
);
CREATE TABLE IF NOT EXISTS chi_tiet_xuat (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    hd_xuat_id INTEGER NOT NULL,
    sp_id INTEGER NOT NULL,
    so_luong INTEGER NOT NULL,
    don_gia REAL NOT NULL,
    thanh_tien REAL NOT NULL,
    FOREIGN KEY (hd_xuat_id) REFERENCES hoa_don_xuat(id),
    FOREIGN KEY (sp_id) REFERENCES san_pham(id)
);
CREATE INDEX IF NOT EXISTS idx_sp_ma ON san_pham(ma_sp);
CREATE INDEX IF NOT EXISTS idx_sp_ten ON san_pham(ten_sp);
CREATE INDEX IF NOT EXISTS idx_hdn_ngay ON hoa_don_nhap(ngay_nhap);
CREATE INDEX IF NOT EXISTS idx_hdx_ngay ON hoa_don_xuat(ngay_ban);
CREATE TABLE IF NOT EXISTS cau_hinh (
    khoa TEXT PRIMARY KEY,
    gia_tri TEXT DEFAULT ''
);
INSERT INTO cau_hinh (khoa, gia_tri) VALUES ('ten_cua_hang', 'CỬA HÀNG KOVA') ON CONFLICT DO NOTHING;
INSERT INTO cau_hinh (khoa, gia_tri) VALUES ('dia_chi', '123 Nguyễn Huệ, Q.1, TP.HCM') ON CONFLICT DO NOTHING;
INSERT INTO cau_hinh (khoa, gia_tri) VALUES ('dien_thoai', '0900 123 456') ON CONFLICT DO NOTHING;
INSERT INTO cau_hinh (khoa, gia_tri) VALUES ('email', '') ON CONFLICT DO NOTHING;
INSERT INTO cau_hinh (khoa, gia_tri) VALUES ('footer', 'Cảm ơn quý khách! Hẹn gặp lại.') ON CONFLICT DO NOTHING;
INSERT INTO cau_hinh (khoa, gia_tri) VALUES ('logo_path', '') ON CONFLICT DO NOTHING;
CREATE TABLE IF NOT EXISTS cong_no (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    loai TEXT NOT NULL,
    doi_tac_id INTEGER NOT NULL,
    so_tien REAL DEFAULT 0,
    da_tra REAL DEFAULT 0,
    ngay_phat_sinh TEXT DEFAULT (date('now')),
    ngay_han TEXT,
    trang_thai TEXT DEFAULT 'chua_tra',
    ghi_chu TEXT DEFAULT ''
);
CREATE TABLE IF NOT EXISTS thu_chi (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    loai TEXT NOT NULL,
    so_tien REAL DEFAULT 0,
    ngay TEXT DEFAULT (date('now')),
    nguon TEXT DEFAULT '',
    ghi_chu TEXT DEFAULT ''
);
CREATE TABLE IF NOT EXISTS thanh_toan (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    hd_id INTEGER NOT NULL,
    loai_hd TEXT NOT NULL,
    phuong_thuc TEXT DEFAULT 'tien_mat',
    so_tien REAL DEFAULT 0,
    ngay TEXT DEFAULT (date('now'))
);
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    username TEXT UNIQUE NOT NULL,
    password_hash TEXT NOT NULL,
    ho_ten TEXT DEFAULT '',
    role TEXT DEFAULT 'thu_ngan',
    active INTEGER DEFAULT 1,
    permissions TEXT DEFAULT ''
);
CREATE TABLE IF NOT EXISTS employees (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ho_ten TEXT NOT NULL,
    ngay_sinh TEXT DEFAULT '',
    sdt TEXT DEFAULT '',
    email TEXT DEFAULT '',
    dia_chi TEXT DEFAULT '',
    chuc_vu TEXT DEFAULT 'Nhân viên',
    luong_co_ban REAL DEFAULT 0,
    hoa_hong_pct REAL DEFAULT 0,
    ngay_vao_lam TEXT DEFAULT (date('now')),
    trang_thai TEXT DEFAULT 'dang_lam',
    ghi_chu TEXT DEFAULT ''
);
CREATE TABLE IF NOT EXISTS danh_muc (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ten_danh_muc TEXT NOT NULL UNIQUE,
    ghi_chu TEXT DEFAULT ''
);
INSERT INTO danh_muc (ten_danh_muc) VALUES ('Chung') ON CONFLICT DO NOTHING;
CREATE TABLE IF NOT EXISTS loai_kh (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ten_loai TEXT NOT NULL UNIQUE,
    gia_ap_dung TEXT DEFAULT 'gia_ban',
    ghi_chu TEXT DEFAULT ''
);
INSERT INTO loai_kh (ten_loai, gia_ap_dung) VALUES ('Khách lẻ', 'gia_ban') ON CONFLICT DO NOTHING;
INSERT INTO loai_kh (ten_loai, gia_ap_dung) VALUES ('Khách sỉ', 'gia_si') ON CONFLICT DO NOTHING;
INSERT INTO loai_kh (ten_loai, gia_ap_dung) VALUES ('Đại lý', 'gia_dai_ly') ON CONFLICT DO NOTHING;
CREATE TABLE IF NOT EXISTS audit_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    username TEXT DEFAULT '',
    hanh_dong TEXT NOT NULL,
    chi_tiet TEXT DEFAULT '',
    ngay_gio TEXT DEFAULT (datetime('now', 'localtime'))
);
)SQL";

// One ADD COLUMN step. definition is the type-and-default clause, and it is pasted verbatim after
// the column name.
struct ColumnMigration {
    const char* table;
    const char* column;
    const char* definition;
};

// The order is part of the compatibility contract with stores written by older versions.
const ColumnMigration COLUMN_MIGRATIONS[] = {
    {"nha_cung_cap", "ghi_chu", "TEXT DEFAULT ''"},
    {"khach_hang", "email", "TEXT DEFAULT ''"},
    {"khach_hang", "ghi_chu", "TEXT DEFAULT ''"},
    {"san_pham", "gia_si", "REAL DEFAULT 0"},
    {"san_pham", "gia_dai_ly", "REAL DEFAULT 0"},
    {"san_pham", "gia_von", "REAL DEFAULT 0"},
    {"khach_hang", "loai_kh", "TEXT DEFAULT 'le'"},
    {"khach_hang", "diem_tich_luy", "INTEGER DEFAULT 0"},
    {"hoa_don_xuat", "giam_gia", "REAL DEFAULT 0"},
    {"hoa_don_xuat", "da_thanh_toan", "REAL DEFAULT 0"},
    {"hoa_don_nhap", "da_thanh_toan", "REAL DEFAULT 0"},
    {"hoa_don_xuat", "da_in", "INTEGER DEFAULT 0"},
    {"hoa_don_nhap", "da_in", "INTEGER DEFAULT 0"},
    {"users", "permissions", "TEXT DEFAULT ''"},
    {"khach_hang", "ma_so_thue", "TEXT DEFAULT ''"},
    {"nha_cung_cap", "ma_so_thue", "TEXT DEFAULT ''"},
    {"san_pham", "hinh_anh", "TEXT DEFAULT ''"},
    {"san_pham", "lo_sx", "TEXT DEFAULT ''"},
    {"san_pham", "han_sd", "TEXT DEFAULT ''"},
    {"hoa_don_xuat", "thue_vat", "REAL DEFAULT 0"},
    {"hoa_don_xuat", "tien_thue", "REAL DEFAULT 0"},
    {"hoa_don_nhap", "thue_vat", "REAL DEFAULT 0"},
    {"hoa_don_nhap", "tien_thue", "REAL DEFAULT 0"},
    {"san_pham", "thue_vat", "REAL DEFAULT 0"},
    {"danh_muc", "thue_vat", "REAL DEFAULT 0"},
    {"chi_tiet_xuat", "vat_pct", "REAL DEFAULT 0"},
    {"chi_tiet_xuat", "tien_thue", "REAL DEFAULT 0"},
    {"chi_tiet_nhap", "vat_pct", "REAL DEFAULT 0"},
    {"chi_tiet_nhap", "tien_thue", "REAL DEFAULT 0"},
};

// Run after the VAT correction. Both columns are indexed by EXTRA_INDEXES, so this list must run
// before that script.
const ColumnMigration SECOND_COLUMN_MIGRATIONS[] = {
    {"san_pham", "ma_vach", "TEXT DEFAULT ''"},
    {"san_pham", "barcode", "TEXT DEFAULT ''"},
};

// Each CREATE is executed on its own with its own catch, so one failing statement does not stop
// the rest. IF NOT EXISTS leaves an existing table as it is, whatever columns it holds.
const char* const SECOND_TABLES[] = {
    R"SQL(CREATE TABLE IF NOT EXISTS bao_gia (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        ma_bg TEXT UNIQUE NOT NULL,
        ngay_lap TEXT DEFAULT (date('now')),
        ngay_het_han TEXT DEFAULT '',
        kh_id INTEGER,
        kh_ten TEXT DEFAULT '',
        kh_sdt TEXT DEFAULT '',
        kh_dia_chi TEXT DEFAULT '',
        tong_tien REAL DEFAULT 0,
        giam_gia REAL DEFAULT 0,
        thue_vat REAL DEFAULT 0,
        tien_thue REAL DEFAULT 0,
        trang_thai TEXT DEFAULT 'moi',
        ghi_chu TEXT DEFAULT '',
        FOREIGN KEY (kh_id) REFERENCES khach_hang(id)
    ))SQL",
    R"SQL(CREATE TABLE IF NOT EXISTS chi_tiet_bg (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        bg_id INTEGER NOT NULL,
        sp_id INTEGER NOT NULL,
        ma_sp TEXT DEFAULT '',
        ten_sp TEXT DEFAULT '',
        so_luong INTEGER NOT NULL,
        don_gia REAL NOT NULL,
        thanh_tien REAL NOT NULL,
        vat_pct REAL DEFAULT 0,
        tien_thue REAL DEFAULT 0,
        ghi_chu TEXT DEFAULT '',
        FOREIGN KEY (bg_id) REFERENCES bao_gia(id),
        FOREIGN KEY (sp_id) REFERENCES san_pham(id)
    ))SQL",
    R"SQL(CREATE TABLE IF NOT EXISTS phieu_tra_nhap (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        ma_pt TEXT UNIQUE NOT NULL,
        ngay_tra TEXT DEFAULT (date('now')),
        hd_nhap_id INTEGER,
        ncc_id INTEGER,
        ncc_ten TEXT DEFAULT '',
        tong_tien REAL DEFAULT 0,
        ghi_chu TEXT DEFAULT '',
        FOREIGN KEY (hd_nhap_id) REFERENCES hoa_don_nhap(id),
        FOREIGN KEY (ncc_id) REFERENCES nha_cung_cap(id)
    ))SQL",
    R"SQL(CREATE TABLE IF NOT EXISTS chi_tiet_tra_nhap (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        pt_nhap_id INTEGER NOT NULL,
        sp_id INTEGER NOT NULL,
        so_luong INTEGER NOT NULL,
        don_gia REAL NOT NULL,
        thanh_tien REAL NOT NULL,
        FOREIGN KEY (pt_nhap_id) REFERENCES phieu_tra_nhap(id),
        FOREIGN KEY (sp_id) REFERENCES san_pham(id)
    ))SQL",
    R"SQL(CREATE TABLE IF NOT EXISTS phieu_tra_ban (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        ma_pt TEXT UNIQUE NOT NULL,
        ngay_tra TEXT DEFAULT (date('now')),
        hd_xuat_id INTEGER,
        kh_id INTEGER,
        kh_ten TEXT DEFAULT '',
        tong_tien REAL DEFAULT 0,
        phi_tra_hang REAL DEFAULT 0,
        ghi_chu TEXT DEFAULT '',
        FOREIGN KEY (hd_xuat_id) REFERENCES hoa_don_xuat(id),
        FOREIGN KEY (kh_id) REFERENCES khach_hang(id)
    ))SQL",
    R"SQL(CREATE TABLE IF NOT EXISTS chi_tiet_tra_ban (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        pt_ban_id INTEGER NOT NULL,
        sp_id INTEGER NOT NULL,
        so_luong INTEGER NOT NULL,
        don_gia REAL NOT NULL,
        thanh_tien REAL NOT NULL,
        FOREIGN KEY (pt_ban_id) REFERENCES phieu_tra_ban(id),
        FOREIGN KEY (sp_id) REFERENCES san_pham(id)
    ))SQL",
    R"SQL(CREATE TABLE IF NOT EXISTS lich_su_gia (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        sp_id INTEGER NOT NULL,
        truong TEXT NOT NULL,
        gia_cu REAL DEFAULT 0,
        gia_moi REAL DEFAULT 0,
        nguoi_thay_doi TEXT DEFAULT '',
        ngay_gio TEXT DEFAULT (datetime('now','localtime')),
        FOREIGN KEY (sp_id) REFERENCES san_pham(id)
    ))SQL",
};

// Till closings and stock counts. A closing covers the cash-book rows whose id lies after
// tu_thu_chi_id up to den_thu_chi_id; the next shift starts after it with the counted amount.
// A count is one kiem_kho row and one dieu_chinh_kho row per product whose stock it changed.
const char* const TILL_AND_COUNT_TABLES = R"SQL(
CREATE TABLE IF NOT EXISTS chot_ca (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ngay_gio TEXT DEFAULT (datetime('now','localtime')),
    nguoi TEXT DEFAULT '',
    ho_ten TEXT DEFAULT '',
    tu_thu_chi_id INTEGER DEFAULT 0,
    den_thu_chi_id INTEGER DEFAULT 0,
    dau_ca REAL DEFAULT 0,
    tien_thu REAL DEFAULT 0,
    tien_chi REAL DEFAULT 0,
    du_kien REAL DEFAULT 0,
    thuc_te REAL DEFAULT 0,
    chenh_lech REAL DEFAULT 0,
    dem_tien TEXT DEFAULT '',
    ghi_chu TEXT DEFAULT ''
);
CREATE TABLE IF NOT EXISTS kiem_kho (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ngay_gio TEXT DEFAULT (datetime('now','localtime')),
    nguoi TEXT DEFAULT '',
    so_sp INTEGER DEFAULT 0,
    ghi_chu TEXT DEFAULT ''
);
CREATE TABLE IF NOT EXISTS dieu_chinh_kho (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    kiem_kho_id INTEGER,
    ngay_gio TEXT DEFAULT (datetime('now','localtime')),
    nguoi TEXT DEFAULT '',
    sp_id INTEGER NOT NULL,
    ton_truoc INTEGER NOT NULL,
    ton_sau INTEGER NOT NULL,
    ly_do TEXT DEFAULT '',
    FOREIGN KEY (kiem_kho_id) REFERENCES kiem_kho(id),
    FOREIGN KEY (sp_id) REFERENCES san_pham(id)
);
CREATE INDEX IF NOT EXISTS idx_dck_sp ON dieu_chinh_kho(sp_id);
CREATE INDEX IF NOT EXISTS idx_dck_kk ON dieu_chinh_kho(kiem_kho_id);
)SQL";

// The method of a cash-book row taken by transfer or e-wallet; NULL for cash and for every older
// row, which keep their method by source (core/trading/pay_method.h).
const ColumnMigration PAY_METHOD_COLUMNS[] = {
    {"thu_chi", "phuong_thuc", "TEXT"},
};

// Speed up the joins and date filters of the lists and reports; they change no behaviour.
const char* const EXTRA_INDEXES = R"SQL(
CREATE INDEX IF NOT EXISTS idx_ctx_hd ON chi_tiet_xuat(hd_xuat_id);
CREATE INDEX IF NOT EXISTS idx_ctx_sp ON chi_tiet_xuat(sp_id);
CREATE INDEX IF NOT EXISTS idx_ctn_hd ON chi_tiet_nhap(hd_nhap_id);
CREATE INDEX IF NOT EXISTS idx_ctn_sp ON chi_tiet_nhap(sp_id);
CREATE INDEX IF NOT EXISTS idx_hdx_kh ON hoa_don_xuat(kh_id);
CREATE INDEX IF NOT EXISTS idx_hdn_ncc ON hoa_don_nhap(ncc_id);
CREATE INDEX IF NOT EXISTS idx_cn_ngay ON cong_no(ngay_phat_sinh);
CREATE INDEX IF NOT EXISTS idx_cn_doitac ON cong_no(loai, doi_tac_id);
CREATE INDEX IF NOT EXISTS idx_tc_ngay ON thu_chi(ngay);
CREATE INDEX IF NOT EXISTS idx_ctbg_bg ON chi_tiet_bg(bg_id);
CREATE INDEX IF NOT EXISTS idx_ctbg_sp ON chi_tiet_bg(sp_id);
CREATE INDEX IF NOT EXISTS idx_ptn_hd ON phieu_tra_nhap(hd_nhap_id);
CREATE INDEX IF NOT EXISTS idx_ptb_hd ON phieu_tra_ban(hd_xuat_id);
CREATE INDEX IF NOT EXISTS idx_cttn_pt ON chi_tiet_tra_nhap(pt_nhap_id);
CREATE INDEX IF NOT EXISTS idx_cttn_sp ON chi_tiet_tra_nhap(sp_id);
CREATE INDEX IF NOT EXISTS idx_cttb_pt ON chi_tiet_tra_ban(pt_ban_id);
CREATE INDEX IF NOT EXISTS idx_cttb_sp ON chi_tiet_tra_ban(sp_id);
CREATE INDEX IF NOT EXISTS idx_lsg_sp ON lich_su_gia(sp_id);
CREATE INDEX IF NOT EXISTS idx_sp_mavach ON san_pham(ma_vach);
CREATE INDEX IF NOT EXISTS idx_sp_barcode ON san_pham(barcode);
)SQL";

std::set<std::string> columns_of(sql::Database& db, const char* table) {
    std::set<std::string> cols;
    sql::Statement st(db, std::string("PRAGMA table_info(") + table + ")");
    while (st.executeStep()) cols.insert(st.getColumn(1).getString());
    return cols;
}

// Adds each missing column in order. A step that fails (the column exists, the table is odd) is
// skipped and the next one runs, so any older store passes through every step.
template <size_t N>
void run_column_migrations(sql::Database& db, const ColumnMigration (&list)[N]) {
    for (const ColumnMigration& m : list) {
        try {
            // SQLite has no ADD COLUMN IF NOT EXISTS, so presence is checked first. On a store
            // that is already current, every step ends at this continue.
            if (columns_of(db, m.table).count(m.column)) continue;
            // For example, {"san_pham", "gia_si", "REAL DEFAULT 0"} becomes "ALTER TABLE san_pham
            // ADD COLUMN gia_si REAL DEFAULT 0", and existing rows read the default.
            db.exec(std::string("ALTER TABLE ") + m.table + " ADD COLUMN " + m.column + " " + m.definition);
        } catch (const sql::Exception&) {
        }
    }
}

// This needs the tien_thue columns from COLUMN_MIGRATIONS, so it runs after them. Its statements
// are not caught here, so a failure aborts the whole initialisation and becomes DatabaseOpenError.
void run_vat_fix(sql::Database& db) {
    sql::Statement marker(db, "SELECT gia_tri FROM cau_hinh WHERE khoa = 'db_migrated_vat_fix'");
    // Only a stored value of exactly "1" counts as done. A missing row, or any other value, lets
    // the correction run.
    if (marker.executeStep() && marker.getColumn(0).getString() == "1") return;
    // Finishes the marker read before the same connection runs the UPDATEs below.
    marker.reset();
    // Invoice totals once held the tax as well; they now hold the amount before tax.
    for (const char* table : {"hoa_don_xuat", "hoa_don_nhap"}) {
        // For example, tong_tien 110 with tien_thue 10 becomes 100. Rows with no tax, or with a
        // total smaller than their tax, are left untouched. The dialect supplies the backend's
        // spelling of "the larger of 0 and the difference".
        db.exec(std::string("UPDATE ") + table +
                " SET tong_tien = " + sql::dialect::greatest(db.backend(), "0", "tong_tien - tien_thue") +
                " WHERE tien_thue > 0 AND tong_tien >= tien_thue");
    }
    // The upsert overwrites a marker row that holds some other value. Because the marker commits
    // in the same transaction as the updates, a later failing step discards both, and the
    // subtraction is never applied twice.
    db.exec("INSERT INTO cau_hinh (khoa, gia_tri) VALUES ('db_migrated_vat_fix', '1') "
            "ON CONFLICT(khoa) DO UPDATE SET gia_tri = excluded.gia_tri");
}

// Guarantees an 'admin' account, hashes a clear-text administrator password, and fills in empty
// admin permissions. Each part swallows its own errors, so seeding never blocks start-up.
void seed_admin(sql::Database& db) {
    try {
        sql::Statement ins(db,
                              "INSERT INTO users (username, password_hash, ho_ten, role, permissions, active) "
                              "VALUES ('admin', ?, 'Quản trị viên', 'admin', 'all', 1) ON CONFLICT DO NOTHING");
        // The mark is bound as a parameter rather than written into the SQL. Because username is
        // UNIQUE, an existing admin row is kept as it is, password included.
        ins.bind(1, NO_PASSWORD_MARK);
        ins.exec();
    } catch (const sql::Exception&) {
        try {
            // The same insert without the permissions column, tried only when the first form
            // throws.
            sql::Statement ins(db,
                                  "INSERT INTO users (username, password_hash, ho_ten, role, active) "
                                  "VALUES ('admin', ?, 'Quản trị viên', 'admin', 1) ON CONFLICT DO NOTHING");
            ins.bind(1, NO_PASSWORD_MARK);
            ins.exec();
        } catch (const sql::Exception&) {
        }
    }
    // An administrator password kept in clear by an old installation is hashed in place.
    try {
        // Every row named admin is visited, although the UNIQUE username allows at most one.
        sql::Statement sel(db, "SELECT id, password_hash FROM users WHERE username = 'admin'");
        while (sel.executeStep()) {
            const QString stored = qtext(sel.getColumn(1));
            // password_in_clear decides which rows to skip: stored hashes and the no-password mark
            // are not rewritten.
            if (!password_in_clear(stored)) continue;
            // Besides the new hash, the admin row gets full permissions.
            sql::Statement upd(db, "UPDATE users SET password_hash = ?, permissions = 'all' WHERE id = ?");
            // The clear-text value that was read becomes the input to hash_password, so the
            // administrator keeps the same password.
            bind_text(upd, 1, hash_password(stored));
            upd.bind(2, sel.getColumn(0).getInt64());
            upd.exec();
        }
    } catch (const sql::Exception&) {
    }
    // Only NULL or empty permissions are raised to 'all'; an admin row with its own permission
    // list keeps it.
    try {
        db.exec("UPDATE users SET permissions = 'all' WHERE username = 'admin' AND "
                "(permissions IS NULL OR permissions = '')");
    } catch (const sql::Exception&) {
    }
}

}  // namespace

// Delegates with the default location returned by get_db_path.
void init_database() { init_database_at(get_db_path()); }

void init_database_at(const QString& path) {
    try {
        // Not get_db()/WriteTx: start-up reports its own failure, with SQLite's reason, as DatabaseOpenError.
        sql::Database db = open_db(path);
        // IMMEDIATE takes the write lock before the first read, so no other writer can change the
        // schema between the column checks and the ALTERs.
        sql::Transaction tx(db, sql::TransactionBehavior::IMMEDIATE);
        // Not guarded: if the base tables cannot be created, nothing else can proceed. On an
        // existing store, IF NOT EXISTS skips the tables and ON CONFLICT DO NOTHING keeps settings
        // the user has edited.
        db.exec(BASE_SCRIPT);
        run_column_migrations(db, COLUMN_MIGRATIONS);
        run_vat_fix(db);
        run_column_migrations(db, SECOND_COLUMN_MIGRATIONS);
        // Only these creates, the EXTRA_INDEXES script and the steps inside the helpers swallow
        // their errors. Each table here stands alone.
        for (const char* sql : SECOND_TABLES) {
            try {
                db.exec(sql);
            } catch (const sql::Exception&) {
            }
        }
        // Not guarded: a failure here aborts the migration as a whole.
        db.exec(TILL_AND_COUNT_TABLES);
        try {
            // Guarded because the indexes change no results; if this script fails, start-up still
            // goes on.
            db.exec(EXTRA_INDEXES);
        } catch (const sql::Exception&) {
        }
        // Added last, to cash-book rows that already exist; those rows get NULL because the
        // definition has no default.
        run_column_migrations(db, PAY_METHOD_COLUMNS);
        // Runs after every users column is in place, so the first insert form, the one with
        // permissions, can succeed.
        seed_admin(db);
        // The only commit. If any exception propagates before this point, none of the steps above
        // is committed.
        tx.commit();
    } catch (const sql::Exception& e) {
        // Only sql::Exception is converted, with its text decoded as UTF-8. Exceptions of any
        // other type pass through unchanged.
        throw DatabaseOpenError(path, QString::fromUtf8(e.what()));
    }
}

}  // namespace kova
