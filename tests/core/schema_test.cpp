/*
 * Checks init_database against four starting points: no store, a store it has already set up, a
 * hand-built older store, and a file that is not a database at all. The hand-built store lacks the
 * later columns, has uncorrected invoice totals and keeps a clear-text password. Each test runs in
 * the temporary home given by TempHomeTest. It calls init_database, opens a handle with get_db and
 * reads the result through three static helpers that turn query results into text, so whole states
 * can be compared with EXPECT_EQ. Tests that call init_database twice check that the second run
 * changes neither data nor edits.
 */
#include <QFile>

#include "core/auth/password.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/schema.h"
#include "support/temp_home.h"

namespace kova {
namespace {

class SchemaTest : public test::TempHomeTest {
protected:
    static QStringList columns(sql::Database& db, const char* table) {
        QStringList cols;
        sql::Statement st(db, std::string("PRAGMA table_info(") + table + ")");
        while (st.executeStep()) cols << qtext(st.getColumn(1));
        return cols;
    }
    static QString one(sql::Database& db, const std::string& sql) {
        sql::Statement st(db, sql);
        return st.executeStep() ? qtext(st.getColumn(0)) : QStringLiteral("<none>");
    }
    // Every row of every table as text: a second start must leave all of it unchanged.
    static QString dump(sql::Database& db) {
        QString out;
        // Ordering sqlite_master by name makes the dump stable. Every entry's SQL text is added,
        // indexes included, so a schema change also shows up as a difference.
        sql::Statement tables(db, "SELECT name, sql FROM sqlite_master ORDER BY name");
        QStringList names;
        while (tables.executeStep()) {
            out += qtext(tables.getColumn(1)) + "\n";
            // Row data is read only from real tables. Names with the sqlite_ prefix, such as
            // sqlite_sequence, are skipped, and so are entries whose SQL is null or does not start
            // with CREATE TABLE. The null check runs before getString is called on that column.
            if (tables.getColumn(0).getString().rfind("sqlite_", 0) != 0 && !tables.getColumn(1).isNull() &&
                tables.getColumn(1).getString().rfind("CREATE TABLE", 0) == 0)
                names << qtext(tables.getColumn(0));
        }
        for (const QString& t : names) {
            // ORDER BY 1 sorts each table by its first column, so the dump does not depend on scan
            // order.
            sql::Statement rows(db, ("SELECT * FROM " + t + " ORDER BY 1").toStdString());
            while (rows.executeStep()) {
                out += t + ":";
                for (int i = 0; i < rows.getColumnCount(); ++i) out += qtext(rows.getColumn(i)) + "|";
                out += "\n";
            }
        }
        return out;
    }
};

TEST_F(SchemaTest, NewStoreHasSeedsAndOneAdminWithoutUsablePassword) {
    init_database();
    auto db = get_db();
    EXPECT_EQ(one(db, "SELECT COUNT(*) FROM users"), "1");
    EXPECT_EQ(one(db, "SELECT username || '|' || ho_ten || '|' || role || '|' || permissions || '|' || active FROM users"),
              "admin|Quản trị viên|admin|all|1");
    const QString hash = one(db, "SELECT password_hash FROM users");
    // The seeded admin has no usable password: neither an empty string nor the NO_PASSWORD_MARK
    // value itself verifies against the stored hash.
    EXPECT_TRUE(password_unset(hash));
    EXPECT_FALSE(verify_password("", hash));
    EXPECT_FALSE(verify_password(NO_PASSWORD_MARK, hash));
    EXPECT_TRUE(one(db, "SELECT gia_tri FROM cau_hinh WHERE khoa='ten_cua_hang'").startsWith("CỬA HÀNG"));
    EXPECT_EQ(one(db, "SELECT gia_tri FROM cau_hinh WHERE khoa='footer'"), "Cảm ơn quý khách! Hẹn gặp lại.");
    // A fresh store already carries the marker, which is why the second-start test's 110000 sale
    // with 10000 tax keeps its total.
    EXPECT_EQ(one(db, "SELECT gia_tri FROM cau_hinh WHERE khoa='db_migrated_vat_fix'"), "1");
    EXPECT_EQ(one(db, "SELECT group_concat(ten_loai || ':' || gia_ap_dung, ',') FROM loai_kh"),
              "Khách lẻ:gia_ban,Khách sỉ:gia_si,Đại lý:gia_dai_ly");
    EXPECT_EQ(one(db, "SELECT group_concat(ten_danh_muc) FROM danh_muc"), "Chung");
    // WAL mode is stored in the database file, so a new handle reads it back.
    EXPECT_EQ(one(db, "PRAGMA journal_mode"), "wal");
    // An empty column list means the table is missing; the table name is streamed into the failure
    // message.
    for (const char* t : {"bao_gia", "chi_tiet_bg", "phieu_tra_nhap", "chi_tiet_tra_nhap", "phieu_tra_ban",
                          "chi_tiet_tra_ban", "lich_su_gia", "audit_log", "thanh_toan", "employees"})
        EXPECT_FALSE(columns(db, t).isEmpty()) << t;
    EXPECT_TRUE(columns(db, "san_pham").contains("barcode"));
}

TEST_F(SchemaTest, SecondStartChangesNothingAndKeepsEdits) {
    init_database();
    {
        auto db = get_db();
        db.exec("UPDATE cau_hinh SET gia_tri = 'Tạp hóa Minh' WHERE khoa = 'ten_cua_hang'");
        // On an old store this sale would be reduced to 100000; here the store already has the
        // marker, so it must stay at 110000.
        db.exec("INSERT INTO hoa_don_xuat (ma_hd, tong_tien, tien_thue) VALUES ('HDX-1', 110000, 10000)");
    }
    QString before;
    {
        auto db = get_db();
        before = dump(db);
    }
    init_database();
    auto db = get_db();
    // The full dump, schema text and every row, must be identical after the second start.
    EXPECT_EQ(dump(db), before);
    // The REAL column reads back with a decimal part, as "110000.0".
    EXPECT_EQ(one(db, "SELECT tong_tien FROM hoa_don_xuat"), "110000.0");
}

// A store written by an early version: none of the later columns, taxed invoices not yet
// corrected, and an administrator password kept in clear.
void make_old_store(const QString& path) {
    // The file is opened directly with OPEN_CREATE rather than through init_database, so it holds
    // only this older layout.
    sql::Database db(path.toStdString(), sql::OPEN_READWRITE | sql::OPEN_CREATE);
    // The four sales cover the tax cases traced in the next test: tax below the total, tax above
    // it, no tax, and tax equal to the total. The handle closes when the function returns.
    db.exec(R"SQL(
        CREATE TABLE san_pham (id INTEGER PRIMARY KEY AUTOINCREMENT, ma_sp TEXT UNIQUE NOT NULL, ten_sp TEXT NOT NULL,
            danh_muc TEXT DEFAULT 'Chung', don_vi TEXT DEFAULT 'Cái', gia_nhap REAL DEFAULT 0, gia_ban REAL DEFAULT 0,
            ton_kho INTEGER DEFAULT 0, ton_toi_thieu INTEGER DEFAULT 5, ngay_tao TEXT DEFAULT (date('now')),
            ghi_chu TEXT DEFAULT '');
        CREATE TABLE nha_cung_cap (id INTEGER PRIMARY KEY AUTOINCREMENT, ten_ncc TEXT NOT NULL, sdt TEXT DEFAULT '',
            dia_chi TEXT DEFAULT '', email TEXT DEFAULT '');
        CREATE TABLE khach_hang (id INTEGER PRIMARY KEY AUTOINCREMENT, ten_kh TEXT NOT NULL, sdt TEXT DEFAULT '',
            dia_chi TEXT DEFAULT '');
        CREATE TABLE hoa_don_nhap (id INTEGER PRIMARY KEY AUTOINCREMENT, ma_hd TEXT UNIQUE NOT NULL,
            ngay_nhap TEXT DEFAULT (date('now')), ncc_id INTEGER, tong_tien REAL DEFAULT 0, ghi_chu TEXT DEFAULT '',
            thue_vat REAL DEFAULT 0, tien_thue REAL DEFAULT 0);
        CREATE TABLE hoa_don_xuat (id INTEGER PRIMARY KEY AUTOINCREMENT, ma_hd TEXT UNIQUE NOT NULL,
            ngay_ban TEXT DEFAULT (date('now')), kh_id INTEGER, tong_tien REAL DEFAULT 0, ghi_chu TEXT DEFAULT '',
            thue_vat REAL DEFAULT 0, tien_thue REAL DEFAULT 0);
        CREATE TABLE chi_tiet_xuat (id INTEGER PRIMARY KEY AUTOINCREMENT, hd_xuat_id INTEGER NOT NULL,
            sp_id INTEGER NOT NULL, so_luong INTEGER NOT NULL, don_gia REAL NOT NULL, thanh_tien REAL NOT NULL);
        CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT UNIQUE NOT NULL,
            password_hash TEXT NOT NULL, ho_ten TEXT DEFAULT '', role TEXT DEFAULT 'thu_ngan', active INTEGER DEFAULT 1);
        CREATE TABLE cau_hinh (khoa TEXT PRIMARY KEY, gia_tri TEXT DEFAULT '');
        CREATE TABLE danh_muc (id INTEGER PRIMARY KEY AUTOINCREMENT, ten_danh_muc TEXT NOT NULL UNIQUE,
            ghi_chu TEXT DEFAULT '');
        INSERT INTO cau_hinh VALUES ('ten_cua_hang', 'Tiệm Cô Ba');
        INSERT INTO san_pham (ma_sp, ten_sp, gia_ban, ton_kho) VALUES ('SP0001', 'Bút bi', 5000, 10);
        INSERT INTO khach_hang (ten_kh) VALUES ('Chị Lan');
        INSERT INTO hoa_don_xuat (ma_hd, tong_tien, tien_thue) VALUES ('HDX-A', 110000, 10000);
        INSERT INTO hoa_don_xuat (ma_hd, tong_tien, tien_thue) VALUES ('HDX-B', 5000, 8000);
        INSERT INTO hoa_don_xuat (ma_hd, tong_tien, tien_thue) VALUES ('HDX-C', 50000, 0);
        INSERT INTO hoa_don_xuat (ma_hd, tong_tien, tien_thue) VALUES ('HDX-D', 8000, 8000);
        INSERT INTO hoa_don_nhap (ma_hd, tong_tien, tien_thue) VALUES ('HDN-A', 220000, 20000);
        INSERT INTO users (username, password_hash, ho_ten, role) VALUES ('admin', 'matkhau-cu', 'Chủ tiệm', 'admin');
    )SQL");
}

TEST_F(SchemaTest, OldStoreGainsEveryColumnCorrectsTaxOnceAndHashesClearPassword) {
    const QString path = home() + "/old.db";
    make_old_store(path);
    // set_db_path points the following init_database and get_db calls at the old file instead of
    // the default store.
    set_db_path(path);
    init_database();
    init_database();  // the correction must not run twice
    auto db = get_db();

    const QStringList sp = columns(db, "san_pham");
    // Added columns are appended after the last old one in this exact order; mid() keeps
    // everything after the old ghi_chu.
    EXPECT_EQ(sp.mid(sp.indexOf("ghi_chu") + 1),
              QStringList({"gia_si", "gia_dai_ly", "gia_von", "hinh_anh", "lo_sx", "han_sd", "thue_vat", "ma_vach",
                           "barcode"}));
    // The old hoa_don_xuat had 8 columns, so mid(8) is exactly the added ones. The same reasoning
    // applies to 4, 5 and 6 below.
    EXPECT_EQ(columns(db, "hoa_don_xuat").mid(8), QStringList({"giam_gia", "da_thanh_toan", "da_in"}));
    EXPECT_EQ(columns(db, "khach_hang").mid(4),
              QStringList({"email", "ghi_chu", "loai_kh", "diem_tich_luy", "ma_so_thue"}));
    EXPECT_EQ(columns(db, "nha_cung_cap").mid(5), QStringList({"ghi_chu", "ma_so_thue"}));
    EXPECT_EQ(columns(db, "chi_tiet_xuat").mid(6), QStringList({"vat_pct", "tien_thue"}));
    EXPECT_TRUE(columns(db, "danh_muc").contains("thue_vat"));
    EXPECT_TRUE(columns(db, "users").contains("permissions"));

    // Defaults reach the rows that existed before.
    EXPECT_EQ(one(db, "SELECT gia_si || '|' || ma_vach || '|' || thue_vat || '|' || hinh_anh FROM san_pham"), "0.0||0.0|");
    EXPECT_EQ(one(db, "SELECT loai_kh || '|' || diem_tich_luy || '|' || email FROM khach_hang"), "le|0|");
    EXPECT_EQ(one(db, "SELECT giam_gia || '|' || da_thanh_toan || '|' || da_in FROM hoa_don_xuat WHERE ma_hd='HDX-C'"),
              "0.0|0.0|0");

    // Worked cases: HDX-A is 110000 minus 10000 tax, giving 100000. HDX-B keeps 5000 because its
    // 8000 tax is larger than the total. HDX-C has no tax. HDX-D is 8000 minus 8000, giving 0. The
    // second init_database did not subtract again.
    EXPECT_EQ(one(db, "SELECT group_concat(ma_hd || '=' || tong_tien, ',') FROM hoa_don_xuat"),
              "HDX-A=100000.0,HDX-B=5000.0,HDX-C=50000.0,HDX-D=0.0");
    // Purchase invoices get the same correction: 220000 minus 20000.
    EXPECT_EQ(one(db, "SELECT tong_tien FROM hoa_don_nhap"), "200000.0");

    // An existing profile value is kept; only missing keys are added.
    EXPECT_EQ(one(db, "SELECT gia_tri FROM cau_hinh WHERE khoa='ten_cua_hang'"), "Tiệm Cô Ba");
    EXPECT_EQ(one(db, "SELECT COUNT(*) FROM cau_hinh"), "7");  // six profile keys and the marker
    const QString hash = one(db, "SELECT password_hash FROM users WHERE username='admin'");
    // The clear password is replaced by an Argon2 hash that the old password still verifies
    // against. Permissions are filled in, and the existing ho_ten is kept.
    EXPECT_TRUE(is_argon2_hash(hash));
    EXPECT_TRUE(verify_password("matkhau-cu", hash));
    EXPECT_EQ(one(db, "SELECT permissions || '|' || ho_ten FROM users WHERE username='admin'"), "all|Chủ tiệm");
    // No second admin is seeded into a store that already has one.
    EXPECT_EQ(one(db, "SELECT COUNT(*) FROM users"), "1");
}

TEST_F(SchemaTest, AdminWithLegacyHashIsLeftForLoginToUpgrade) {
    init_database();
    // A bare SHA-256 hex digest, which is not an Argon2 hash.
    const QString legacy = sha256_hex("bimat");
    {
        auto db = get_db();
        // Permissions are emptied as well, to show that startup refills them while leaving the
        // digest alone.
        sql::Statement st(db, "UPDATE users SET password_hash = ?, permissions = '' WHERE username = 'admin'");
        bind_text(st, 1, legacy);
        st.exec();
    }
    init_database();
    auto db = get_db();
    // After the second start the digest is unchanged and permissions are back to "all".
    EXPECT_EQ(one(db, "SELECT password_hash || '|' || permissions FROM users"), legacy + "|all");
}

TEST_F(SchemaTest, UnusableFileIsReportedWithPathAndLeftUntouched) {
    // 200 copies of a 39-byte line, 7800 bytes of text that is not a database file.
    const QByteArray junk = QByteArray("This is a spreadsheet, not a database.\n").repeated(200);
    const QString path = write_file("nhầm.db", junk);
    set_db_path(path);
    try {
        init_database();
        // FAIL() ends the test if init_database returns instead of throwing.
        FAIL() << "expected DatabaseOpenError";
    } catch (const DatabaseOpenError& e) {
        EXPECT_EQ(e.path(), path);
        EXPECT_TRUE(e.message().contains(path));
        EXPECT_FALSE(e.error().isEmpty());
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file's bytes are unchanged and no WAL side file was created next to it.
    EXPECT_EQ(f.readAll(), junk);
    EXPECT_FALSE(QFile::exists(path + "-wal"));
}

}  // namespace
}  // namespace kova
