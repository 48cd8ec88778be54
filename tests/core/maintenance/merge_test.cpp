/*
 * Tests merging another till's store file into the local one. merge_db, or a MergeJob run step by
 * step, copies the chosen tables from merge_tables under a MergeMode of Skip, Update or All. It
 * resolves every id reference through the referenced row's key, such as a product code or customer
 * name. scan_db inspects a file before a merge, identity_changes and identity_question handle the
 * shop identity settings, and text helpers format the dialogs. The fixture clones the local store
 * with VACUUM INTO, so both files share a schema and then get their own rows. The tests cover
 * references, conflict modes, settings, accounts, failures mid-way, damaged files and safety
 * copies.
 */
#include "core/maintenance/merge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/store/backup.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "support/store_fixture.h"

namespace kova {
namespace {

using test::StoreTest;

QStringList all_tables() {
    QStringList out;
    // Every table name merge_tables knows, used when a test merges everything.
    for (const MergeTable& t : merge_tables()) out << t.table;
    return out;
}

class MergeTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The clone is taken after StoreTest::SetUp, so the other file starts with the same
        // accounts and settings as the local store.
        other_path_ = home() + "/other.db";
        // The second till's store: the same schema, its own rows and ids.
        exec(QString("VACUUM INTO '%1'").arg(other_path_));
    }
    // Runs statements on the other file, without the foreign key check, as an old till might hold.
    void other(const QString& sql) const {
        // A fresh connection on each call is closed when it goes out of scope, so merge_db sees
        // the writes.
        sql::Database db(other_path_.toStdString(), sql::OPEN_READWRITE);
        db.exec(sql.toStdString());
    }
    QString other_path_;
};

// What a merge is about: local and other rows share ids 1, 2, … but mean different things.
class MergeReferencesTest : public MergeTest {
protected:
    void SetUp() override {
        MergeTest::SetUp();
        // Local ids 1 and 2 are SP0001 and SP0002; the local invoice HDX-L-1 has one line for
        // product 2 (SP0002).
        exec("INSERT INTO san_pham (id, ma_sp, ten_sp, gia_ban, ton_kho) VALUES (1, 'SP0001', 'Bút', 5, 50), "
             "(2, 'SP0002', 'Vở', 8, 40)");
        exec("INSERT INTO khach_hang (id, ten_kh) VALUES (1, 'An')");
        exec("INSERT INTO nha_cung_cap (id, ten_ncc) VALUES (1, 'NCC A')");
        exec("INSERT INTO hoa_don_xuat (id, ma_hd, kh_id, tong_tien) VALUES (1, 'HDX-L-1', 1, 16)");
        exec("INSERT INTO chi_tiet_xuat (hd_xuat_id, sp_id, so_luong, don_gia, thanh_tien) VALUES (1, 2, 2, 8, 16)");

        // In the other file, id 1 is the new SP0009 and id 2 is SP0001, which must land on local
        // id 1.
        other("INSERT INTO san_pham (id, ma_sp, ten_sp, gia_ban, ton_kho) VALUES (1, 'SP0009', 'Thước', 10, 7), "
              "(2, 'SP0001', 'Bút (máy 2)', 6, 3)");
        // The other file's customer 2 is "An", which exists locally as id 1; customer 1, "Bình",
        // is new.
        other("INSERT INTO khach_hang (id, ten_kh) VALUES (1, 'Bình'), (2, 'An')");
        other("INSERT INTO nha_cung_cap (id, ten_ncc) VALUES (1, 'NCC B')");
        other("INSERT INTO hoa_don_nhap (id, ma_hd, ncc_id, tong_tien) VALUES (1, 'HDN-O-1', 1, 30)");
        other("INSERT INTO chi_tiet_nhap (hd_nhap_id, sp_id, so_luong, don_gia, thanh_tien) VALUES (1, 1, 5, 6, 30)");
        // HDX-O-3 has no customer, and HDX-L-1 repeats a code that already exists locally.
        other("INSERT INTO hoa_don_xuat (id, ma_hd, kh_id, tong_tien) VALUES (1, 'HDX-O-1', 1, 25), "
              "(2, 'HDX-O-2', 2, 10), (3, 'HDX-O-3', NULL, 4), (4, 'HDX-L-1', 2, 99)");
        // The line pointing at product 99 refers to no row in either file.
        other("INSERT INTO chi_tiet_xuat (hd_xuat_id, sp_id, so_luong, don_gia, thanh_tien) VALUES "
              "(1, 1, 2, 10, 20), (1, 2, 1, 5, 5), (2, 1, 1, 10, 10), (3, 99, 1, 4, 4), (4, 1, 9, 11, 99)");
        other("INSERT INTO thanh_toan (hd_id, loai_hd, so_tien) VALUES (1, 'ban', 5), (1, 'nhap', 30)");
        // A doi_tac_id of 0 marks a debt without a partner.
        other("INSERT INTO cong_no (loai, doi_tac_id, so_tien, ghi_chu) VALUES ('khach_hang', 1, 20, 'HĐ HDX-O-1'), "
              "('nha_cung_cap', 1, 30, 'HĐ HDN-O-1'), ('khach_hang', 0, 4, 'HĐ HDX-O-3')");
        other("INSERT INTO phieu_tra_ban (id, ma_pt, hd_xuat_id, kh_id, tong_tien) VALUES (1, 'PTB-O-1', 1, 1, 10)");
        other("INSERT INTO chi_tiet_tra_ban (pt_ban_id, sp_id, so_luong, don_gia, thanh_tien) VALUES (1, 1, 1, 10, 10)");
        other("INSERT INTO thu_chi (loai, so_tien, nguon) VALUES ('thu', 5, 'ban_hang')");
    }
    // "invoice:code×qty" of every sales line, by invoice number and code.
    static QString sales_lines() {
        // Resolves ids through joins, so the string shows which invoice and product each line
        // actually reaches.
        return text("SELECT group_concat(x, ' ') FROM (SELECT h.ma_hd || ':' || s.ma_sp || 'x' || c.so_luong AS x "
                    "FROM chi_tiet_xuat c JOIN hoa_don_xuat h ON h.id = c.hd_xuat_id JOIN san_pham s ON s.id = c.sp_id "
                    "ORDER BY h.ma_hd, s.ma_sp)");
    }
};

TEST_F(MergeReferencesTest, EveryReferenceLandsOnTheRowItMeant) {
    // Tracing the lines: HDX-O-1's lines for other products 1 and 2 become SP0009x2 and SP0001x1,
    // and HDX-O-2 gets SP0009x1. HDX-O-3's line for product 99 is dropped. HDX-L-1's line from the
    // other file is not added, because that invoice already exists here and Skip keeps it as it
    // is.
    const MergeOutcome o = merge_db(other_path_, all_tables(), MergeMode::Skip);

    // Lines follow their invoices and products; the invoice that exists here keeps its own lines.
    EXPECT_EQ(sales_lines(), "HDX-L-1:SP0002x2 HDX-O-1:SP0001x1 HDX-O-1:SP0009x2 HDX-O-2:SP0009x1");
    EXPECT_EQ(text("SELECT group_concat(ma_hd || ':' || COALESCE(k.ten_kh, '-'), ' ') FROM "
                   "(SELECT * FROM hoa_don_xuat ORDER BY ma_hd) h LEFT JOIN khach_hang k ON k.id = h.kh_id"),
              "HDX-L-1:An HDX-O-1:Bình HDX-O-2:An HDX-O-3:-");
    // Every copied invoice's lines add up to its total (the one with the unknown product has none).
    EXPECT_EQ(count("hoa_don_xuat", "ma_hd IN ('HDX-O-1', 'HDX-O-2') AND tong_tien <> "
                                    "(SELECT SUM(thanh_tien) FROM chi_tiet_xuat WHERE hd_xuat_id = hoa_don_xuat.id)"),
              0);
    EXPECT_EQ(text("SELECT h.ma_hd || ':' || n.ten_ncc || ':' || s.ma_sp FROM hoa_don_nhap h JOIN nha_cung_cap n "
                   "ON n.id = h.ncc_id JOIN chi_tiet_nhap c ON c.hd_nhap_id = h.id JOIN san_pham s ON s.id = c.sp_id"),
              "HDN-O-1:NCC B:SP0009");
    // thanh_toan's hd_id is resolved against hoa_don_xuat when loai_hd is 'ban' and against
    // hoa_don_nhap when it is 'nhap'.
    EXPECT_EQ(text("SELECT group_concat(x, ' ') FROM (SELECT t.loai_hd || ':' || COALESCE(x.ma_hd, n.ma_hd) AS x "
                   "FROM thanh_toan t LEFT JOIN hoa_don_xuat x ON t.loai_hd = 'ban' AND x.id = t.hd_id "
                   "LEFT JOIN hoa_don_nhap n ON t.loai_hd = 'nhap' AND n.id = t.hd_id ORDER BY 1)"),
              "ban:HDX-O-1 nhap:HDN-O-1");
    // Debts name the partner they were owed by, walk-in debts stay without one.
    EXPECT_EQ(text("SELECT group_concat(x, ' ') FROM (SELECT d.ghi_chu || '=' || COALESCE(k.ten_kh, n.ten_ncc, '-') AS x "
                   "FROM cong_no d LEFT JOIN khach_hang k ON d.loai = 'khach_hang' AND k.id = d.doi_tac_id "
                   "LEFT JOIN nha_cung_cap n ON d.loai = 'nha_cung_cap' AND n.id = d.doi_tac_id ORDER BY 1)"),
              "HĐ HDN-O-1=NCC B HĐ HDX-O-1=Bình HĐ HDX-O-3=-");
    EXPECT_EQ(text("SELECT p.ma_pt || ':' || h.ma_hd || ':' || k.ten_kh || ':' || s.ma_sp FROM phieu_tra_ban p "
                   "JOIN hoa_don_xuat h ON h.id = p.hd_xuat_id JOIN khach_hang k ON k.id = p.kh_id "
                   "JOIN chi_tiet_tra_ban c ON c.pt_ban_id = p.id JOIN san_pham s ON s.id = c.sp_id"),
              "PTB-O-1:HDX-O-1:Bình:SP0009");
    // The matched product and customer stay as they are; none is copied twice.
    EXPECT_EQ(text("SELECT ten_sp || ':' || ton_kho FROM san_pham WHERE ma_sp = 'SP0001'"), "Bút:50");
    EXPECT_EQ(count("khach_hang", "ten_kh = 'An'"), 1);

    // The line pointing at a product the other file does not hold is left out and reported.
    ASSERT_EQ(o.errors.size(), 1);
    EXPECT_TRUE(o.errors[0].startsWith("  • chi_tiet_xuat: 1 dòng")) << o.errors[0].toStdString();
    EXPECT_TRUE(o.errors[0].contains("sp_id"));
    EXPECT_EQ(o.updated, 0);

    // A second merge of the same file adds no line to any invoice.
    const QString lines = sales_lines();
    // Repeating the merge must find every keyed row already present; only keyless thu_chi rows are
    // added again, giving 2.
    const MergeOutcome again = merge_db(other_path_, all_tables(), MergeMode::Skip);
    EXPECT_EQ(sales_lines(), lines);
    EXPECT_EQ(count("chi_tiet_nhap"), 1);
    EXPECT_EQ(count("chi_tiet_tra_ban"), 1);
    EXPECT_EQ(count("thu_chi"), 2);  // rows without a key are always added
}

TEST_F(MergeReferencesTest, ReferencesToTablesLeftOutFindTheLocalRowOfTheSameKey) {
    // Only the invoices and their lines: customers and products are found here by name and code.
    const MergeOutcome o = merge_db(other_path_, {"hoa_don_xuat", "chi_tiet_xuat"}, MergeMode::Skip);
    // The other file's customer 2, "An", resolves to local id 1.
    EXPECT_EQ(text("SELECT COALESCE(kh_id, '-') FROM hoa_don_xuat WHERE ma_hd = 'HDX-O-2'"), "1");
    // Bình is unknown here: that invoice is left out, and so are its lines.
    EXPECT_EQ(count("hoa_don_xuat", "ma_hd = 'HDX-O-1'"), 0);
    EXPECT_EQ(sales_lines(), "HDX-L-1:SP0002x2");  // HDX-O-2's only product (Thước) is unknown too
    // HDX-O-3 is inserted even though its only line is dropped.
    EXPECT_EQ(o.inserted, 2);                       // HDX-O-2 and HDX-O-3
    // Lines of the invoice left out cannot be placed either; each cause is reported once.
    ASSERT_EQ(o.errors.size(), 3) << o.errors.join('\n').toStdString();
    EXPECT_TRUE(o.errors[0].startsWith("  • hoa_don_xuat: 1 dòng") && o.errors[0].contains("kh_id"));
    EXPECT_TRUE(o.errors[1].startsWith("  • chi_tiet_xuat: 2 dòng") && o.errors[1].contains("hd_xuat_id"));
    EXPECT_TRUE(o.errors[2].startsWith("  • chi_tiet_xuat: 2 dòng") && o.errors[2].contains("sp_id"));
}

// Counts are inserted, updated and skipped. Skip keeps the local SP0001. Update overwrites its
// fields but keeps id 1. All tries to insert it and is refused by the unique code, so it is
// counted as skipped.
TEST_F(MergeTest, ConflictModesOnProducts) {
    const struct {
        MergeMode mode;
        MergeOutcome counts;
        const char* sp0001;
    } cases[] = {
        {MergeMode::Skip, {1, 0, 1, {}, {}}, "1:Bút:5.0:50"},
        {MergeMode::Update, {1, 1, 0, {}, {}}, "1:Bút mới:7.5:3"},
        {MergeMode::All, {1, 0, 1, {}, {}}, "1:Bút:5.0:50"},  // refused by the unique code
    };
    // The clashing row comes first: a refused row must not stop the rows after it.
    other("INSERT INTO san_pham (ma_sp, ten_sp, gia_ban, ton_kho) VALUES ('SP0001', 'Bút mới', 7.5, 3), ('SP0009', 'Thước', 1, 1)");
    for (const auto& c : cases) {
        SCOPED_TRACE(merge_mode_label(c.mode).toStdString());
        // The local rows are reset before each mode, so each case starts from the same single
        // SP0001.
        exec("DELETE FROM san_pham");
        exec("DELETE FROM thu_chi");
        exec("INSERT INTO san_pham (id, ma_sp, ten_sp, gia_ban, ton_kho) VALUES (1, 'SP0001', 'Bút', 5, 50)");
        const MergeOutcome o = merge_db(other_path_, {"san_pham", "thu_chi"}, c.mode);
        EXPECT_EQ(o.inserted, c.counts.inserted);
        EXPECT_EQ(o.updated, c.counts.updated);
        EXPECT_EQ(o.skipped, c.counts.skipped);
        EXPECT_EQ(text("SELECT id || ':' || ten_sp || ':' || gia_ban || ':' || ton_kho FROM san_pham WHERE ma_sp = 'SP0001'"),
                  c.sp0001);
        EXPECT_EQ(count("san_pham", "ma_sp = 'SP0009'"), 1);
    }
}

TEST_F(MergeTest, CashRowsKeepTheirPaymentMethodAndAFileWithoutMethodsGivesNone) {
    other("INSERT INTO thu_chi (loai, so_tien, nguon, ghi_chu, phuong_thuc) VALUES "
          "('thu', 7, 'ban_hang', 'a', 'chuyen_khoan'), ('thu', 8, 'thu_no', 'b', NULL)");
    // The first merge copies both rows, one with a method and one without.
    merge_db(other_path_, {"thu_chi"}, MergeMode::All);
    // A till that never had methods: its rows keep the method of their source.
    other("DELETE FROM thu_chi; ALTER TABLE thu_chi DROP COLUMN phuong_thuc; "
          "INSERT INTO thu_chi (loai, so_tien, nguon, ghi_chu) VALUES ('thu', 9, 'ban_hang', 'c')");
    // After the column is dropped, the other file has no phuong_thuc at all; the merge must still
    // succeed without errors, and its row gets NULL.
    const MergeOutcome o = merge_db(other_path_, {"thu_chi"}, MergeMode::All);
    EXPECT_EQ(o.errors, QStringList());
    EXPECT_EQ(text("SELECT group_concat(ghi_chu || ':' || COALESCE(phuong_thuc, '-'), ',') FROM "
                   "(SELECT * FROM thu_chi ORDER BY id)"),
              "a:chuyen_khoan,b:-,c:-");
}

// A till's file must not replace the shop's name or the account customers pay into unless the
// user agreed to that group's own question; the other settings follow the mode as before.
TEST_F(MergeTest, ShopIdentityIsWrittenOnlyForTheGroupsAgreedTo) {
    // The other file changes the shop name, adds two bank settings and adds an ordinary may_in
    // setting.
    other("UPDATE cau_hinh SET gia_tri = 'Cửa hàng 2' WHERE khoa = 'ten_cua_hang'");
    other("INSERT INTO cau_hinh (khoa, gia_tri) VALUES ('ngan_hang_bin', '970436'), ('so_tai_khoan', '0123456789'), "
          "('may_in', 'XP-58')");

    // Mode skip would only add what is missing here; mode update would also replace.
    const std::vector<IdentityChanges> skip = identity_changes(other_path_, MergeMode::Skip);
    ASSERT_EQ(skip.size(), 1u);
    EXPECT_EQ(skip[0].group, IdentityGroup::BankAccount);
    EXPECT_EQ(identity_question(skip[0]),
              "Ghi đè 🏦 Tài khoản ngân hàng bằng dữ liệu trong file?\n"
              "\nMã BIN ngân hàng:\n   Hiện tại: (chưa có)\n   Trong file: 970436"
              "\nSố tài khoản:\n   Hiện tại: (chưa có)\n   Trong file: 0123456789"
              "\n\nChọn 'Không' để giữ nguyên như hiện tại.");
    // Update also offers to replace the shop name; may_in is not an identity setting and belongs
    // to no group.
    const std::vector<IdentityChanges> update = identity_changes(other_path_, MergeMode::Update);
    ASSERT_EQ(update.size(), 2u);
    EXPECT_EQ(update[0].group, IdentityGroup::ShopProfile);
    ASSERT_EQ(update[0].changes.size(), 1u);
    EXPECT_EQ(update[0].changes[0].label, "Tên cửa hàng");
    EXPECT_EQ(update[0].changes[0].local, QString("CỬA HÀNG KOVA"));
    EXPECT_EQ(update[0].changes[0].other, "Cửa hàng 2");

    const QString settings = "SELECT group_concat(khoa || '=' || gia_tri, ' ') FROM (SELECT * FROM cau_hinh WHERE khoa IN "
                             "('ten_cua_hang', 'ngan_hang_bin', 'so_tai_khoan', 'may_in') ORDER BY khoa)";
    // Only cau_hinh is merged, so the users table is always reported as not chosen.
    const QString not_chosen = "  • 🔐 Users: không chọn, giữ nguyên như hiện tại";
    const QString kept_profile = "  • 🏪 Thông tin cửa hàng: giữ nguyên như hiện tại (không ghi đè)";
    const QString kept_bank = "  • 🏦 Tài khoản ngân hàng: giữ nguyên như hiện tại (không ghi đè)";
    const struct {
        MergeMode mode;
        std::vector<IdentityGroup> agreed;
        const char* after;
        QStringList left_out;
    } cases[] = {
        {MergeMode::Update, {}, "may_in=XP-58 ten_cua_hang=CỬA HÀNG KOVA", {kept_profile, kept_bank}},
        {MergeMode::Skip, {}, "may_in=XP-58 ten_cua_hang=CỬA HÀNG KOVA", {kept_bank}},
        {MergeMode::Update, {IdentityGroup::BankAccount},
         "may_in=XP-58 ngan_hang_bin=970436 so_tai_khoan=0123456789 ten_cua_hang=CỬA HÀNG KOVA", {kept_profile}},
        {MergeMode::Update, {IdentityGroup::ShopProfile, IdentityGroup::BankAccount},
         "may_in=XP-58 ngan_hang_bin=970436 so_tai_khoan=0123456789 ten_cua_hang=Cửa hàng 2", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(merge_mode_label(c.mode).toStdString() + " agreed " + std::to_string(c.agreed.size()));
        // The settings are reset before each case, so earlier writes do not turn a later change
        // into no change.
        exec("DELETE FROM cau_hinh WHERE khoa IN ('ngan_hang_bin', 'so_tai_khoan', 'may_in')");
        exec("UPDATE cau_hinh SET gia_tri = 'CỬA HÀNG KOVA' WHERE khoa = 'ten_cua_hang'");
        const MergeOutcome o = merge_db(other_path_, {"cau_hinh"}, c.mode, c.agreed);
        EXPECT_EQ(text(settings), c.after) << o.errors.join('\n').toStdString();
        EXPECT_EQ(o.left_out, QStringList{not_chosen} + c.left_out);
        // The result text ends with the left-out lines under their own heading.
        EXPECT_TRUE(merge_result_text(o).endsWith("\n\nℹ️ Không gộp:\n" + o.left_out.join('\n')));
    }
}

TEST_F(MergeTest, AdministratorAccountsAreNeverCopied) {
    // ' Admin ' with spaces and a capital must also count as an administrator role.
    other("INSERT INTO users (username, password_hash, role) VALUES ('chu2', 'h', 'admin'), ('sep', 'h', ' Admin '), "
          "('thu2', 'h', 'thu_ngan')");
    for (const MergeMode mode : {MergeMode::Skip, MergeMode::Update, MergeMode::All}) {
        SCOPED_TRACE(merge_mode_label(mode).toStdString());
        const MergeOutcome o = merge_db(other_path_, {"users"}, mode);
        EXPECT_EQ(count("users", "username IN ('chu2', 'sep')"), 0);
        EXPECT_EQ(count("users", "username = 'thu2'"), 1);
        // The only admin left is the local one.
        EXPECT_EQ(count("users", "role = 'admin'"), 1);
        // The other file's own admin, chu2 and sep.
        EXPECT_EQ(o.left_out, (QStringList{"  • 🔐 3 tài khoản quản trị (admin): không bao giờ được sao chép",
                                           "  • ⚙️ Cấu hình: không chọn, giữ nguyên như hiện tại"}));
    }
    // Left unticked, the settings and accounts are named as left out.
    const MergeOutcome o = merge_db(other_path_, {"thu_chi"}, MergeMode::Skip);
    EXPECT_EQ(o.left_out, (QStringList{"  • 🔐 Users: không chọn, giữ nguyên như hiện tại",
                                       "  • ⚙️ Cấu hình: không chọn, giữ nguyên như hiện tại"}));
}

TEST_F(MergeTest, AnAccountNameUsedHereIsNeverCopied) {
    const QString own = text("SELECT password_hash FROM users WHERE username = 'admin'");
    // The other file's "admin" gets a different hash; no mode may overwrite the local one with it.
    other("UPDATE users SET password_hash = 'stolen', role = 'admin' WHERE username = 'admin'");
    other("INSERT INTO users (username, password_hash, role) VALUES ('thu2', 'h', 'thu_ngan')");
    for (const MergeMode mode : {MergeMode::Update, MergeMode::All, MergeMode::Skip}) {
        SCOPED_TRACE(merge_mode_label(mode).toStdString());
        merge_db(other_path_, {"users"}, mode);
        EXPECT_EQ(text("SELECT password_hash FROM users WHERE username = 'admin'"), own);
        EXPECT_EQ(count("users", "username = 'admin'"), 1);
        // thu2 is added by the first mode and matched by name in the later ones, so it exists
        // once.
        EXPECT_EQ(count("users", "username = 'thu2'"), 1);
    }
}

// Another till's catalogue large enough to span many pages of the store.
void fill_other_catalogue(const QString& path) {
    sql::Database db(path.toStdString(), sql::OPEN_READWRITE);
    // All 600 inserts share one transaction and one prepared statement, which is reset after each
    // row.
    sql::Transaction tx(db);
    sql::Statement ins(db, "INSERT INTO san_pham (ma_sp, ten_sp, ghi_chu) VALUES (?, ?, ?)");
    for (int i = 0; i < 600; ++i) {
        ins.bind(1, "M2-" + std::to_string(i));
        ins.bind(2, "Hàng máy 2 số " + std::to_string(i) + " ");
        // 300-byte notes make each row large, so the catalogue spreads over many pages.
        ins.bind(3, std::string(300, 'x'));
        ins.exec();
        ins.reset();
    }
    // One keyless cash row is added as well, so thu_chi also has a row to copy.
    db.exec("INSERT INTO thu_chi (loai, so_tien, nguon) VALUES ('thu', 5, 'ban_hang')");
    tx.commit();
}

TEST_F(MergeTest, AFullDiskEndsTheMergeWholeAndNothingOfItIsStored) {
    fill_other_catalogue(other_path_);
    exec("INSERT INTO san_pham (ma_sp, ten_sp) VALUES ('SP0001', 'Bút')");
    const QString before = dump_store(get_db_path());
    test::StoreSizeLimit full(4);
    // Each mode gets its own job, and the store must be unchanged after each failure.
    for (const MergeMode mode : {MergeMode::Skip, MergeMode::All}) {
        SCOPED_TRACE(merge_mode_label(mode).toStdString());
        MergeJob job(other_path_, {"san_pham", "thu_chi"}, mode);
        try {
            job.commit();
            ADD_FAILURE() << "the merge went on past a full disk";
        } catch (const StoreError& err) {
            EXPECT_TRUE(err.text().startsWith("❌ Ổ đĩa đã đầy")) << err.text().toStdString();
        }
        // After the failed commit, further steps also fail instead of storing part of the merge.
        EXPECT_THROW(job.step(10), StoreError);
        EXPECT_EQ(dump_store(get_db_path()), before);
    }
}

TEST_F(MergeTest, AFileThatFailsHalfWayIsNotMergedInPart) {
    fill_other_catalogue(other_path_);
    // Damage the table page holding a product from the second half of the catalogue (its code
    // and name side by side: only the row itself, not an index, holds them so).
    QFile f(other_path_);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray bytes = f.readAll();
    // The code and name stand side by side only in the table row, so this locates the page that
    // holds the row itself.
    const qsizetype at = bytes.indexOf("M2-450Hàng máy 2 số 450 ");
    ASSERT_GT(at, 0);
    // Rounding down to a multiple of 4096 finds the start of that page (4096 bytes is SQLite's
    // default page size), which is then overwritten with 0xff bytes.
    ASSERT_TRUE(f.seek(at / 4096 * 4096));
    f.write(QByteArray(4096, '\xff'));
    f.close();
    const QString before = dump_store(get_db_path());
    // The damage is only found part-way through the catalogue; the merge must throw UserError and
    // leave the local store exactly as it was.
    EXPECT_THROW(merge_db(other_path_, {"san_pham", "thu_chi"}, MergeMode::Skip), UserError);
    EXPECT_EQ(dump_store(get_db_path()), before);
}

TEST_F(MergeTest, ScanListsKnownTablesOrRefusesTheFile) {
    {
        sql::Database db((home() + "/two.db").toStdString(), sql::OPEN_READWRITE | sql::OPEN_CREATE);
        // Only the known tables are listed: the table "la" is ignored, and san_pham comes before
        // thu_chi even though it was created after it.
        db.exec("CREATE TABLE thu_chi (id INTEGER PRIMARY KEY, loai TEXT); CREATE TABLE la (x);"
                "CREATE TABLE san_pham (id INTEGER PRIMARY KEY, ma_sp TEXT); INSERT INTO thu_chi (loai) VALUES ('thu'), ('chi')");
    }
    const MergeScan scan = scan_db(home() + "/two.db");
    ASSERT_EQ(scan.tables.size(), 2u);
    EXPECT_STREQ(scan.tables[0].table->table, "san_pham");
    EXPECT_EQ(scan.tables[0].rows, 0);
    EXPECT_EQ(scanned_key_text(scan.tables[0]), "ma_sp");
    EXPECT_EQ(scanned_rows_text(scan.tables[1]), "2 dòng");
    EXPECT_EQ(scanned_key_text(scan.tables[1]), "(không có)");
    // The size is shown in whole kilobytes, using integer division by 1024.
    EXPECT_EQ(scan_info_text(scan), QString("✅ Tìm thấy 2 bảng | Tổng 2 dòng dữ liệu | File: two.db (%1 KB)")
                                        .arg(QFile(home() + "/two.db").size() / 1024));

    const struct {
        QString path;
        const char* text;
    } refusals[] = {
        {"", "❌ File không tồn tại!"},
        {home() + "/absent.db", "❌ File không tồn tại!"},
        {write_file("notes.db", QByteArray("this is no database, just some text").repeated(200)), "❌ Lỗi đọc file: "},
    };
    for (const auto& r : refusals) {
        try {
            scan_db(r.path);
            ADD_FAILURE() << "no refusal for " << r.path.toStdString();
        } catch (const UserError& e) {
            EXPECT_TRUE(e.text().startsWith(QString::fromUtf8(r.text))) << e.text().toStdString();
            if (r.path.endsWith("notes.db")) {
                EXPECT_TRUE(e.text().contains("not a database")) << e.text().toStdString();
            }
        }
    }
}

TEST_F(MergeReferencesTest, AbandonedMergeLeavesTheStoreAsItWasAndASafetyCopyIsTaken) {
    // A fixed clock makes the safety copy's name predictable.
    set_fixed_now(QDateTime(QDate(2026, 3, 10), QTime(14, 5, 9)));
    // The day's copy exists already (start-up takes it) and is older than the store.
    ASSERT_TRUE(backup_database().has_value());
    // A row added after the day's copy, so only a copy taken when the job starts can match the
    // store.
    exec("INSERT INTO thu_chi (loai, so_tien, nguon) VALUES ('thu', 1, 'sau_ban_sao_ngay')");
    const QString before = dump_store(get_db_path());
    {
        MergeJob job(other_path_, all_tables(), MergeMode::Update);
        EXPECT_GT(job.total(), 10);
        // step returns false with rows still left; leaving the block drops the job uncommitted,
        // which must undo the six rows.
        EXPECT_FALSE(job.step(6));
        EXPECT_EQ(job.done(), 6);
    }
    EXPECT_EQ(dump_store(get_db_path()), before);
    const QString safety = backup_dir() + "/kova_truoc_gop_20260310_140509.db";
    ASSERT_TRUE(QFileInfo::exists(safety));
    // The safety copy equals the store as it was just before the job started.
    EXPECT_EQ(dump_store(safety), before);
}

// A damaged or hostile file is refused before any row is read: the scan says why, a merge does
// not start, and the store is exactly as it was (no safety copy either).
TEST_F(MergeTest, DamagedOrForeignFilesAreRefusedAndNothingChanges) {
    other("INSERT INTO san_pham (ma_sp, ten_sp) VALUES ('SP0009', 'Thước')");
    // 3,000 customers with 300-byte addresses make the file large, so cutting it in half removes
    // many pages.
    other("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
          "INSERT INTO khach_hang (ten_kh, dia_chi) SELECT 'Khách ' || i, printf('%.300c', 'x') FROM n");

    const QString broken = home() + "/hong.db";
    ASSERT_TRUE(QFile::copy(other_path_, broken));
    // A helper from the support code that damages a cash row in the copied file.
    add_unreadable_cash_row(broken);
    const QString truncated = home() + "/cut.db";
    ASSERT_TRUE(QFile::copy(other_path_, truncated));
    ASSERT_TRUE(QFile::resize(truncated, QFileInfo(other_path_).size() / 2));
    const QString foreign = home() + "/khac.db";
    {
        sql::Database db(foreign.toStdString(), sql::OPEN_READWRITE | sql::OPEN_CREATE);
        db.exec("CREATE TABLE notes (x TEXT); CREATE TABLE customers (name TEXT); INSERT INTO notes VALUES ('không phải KOVA')");
    }
    // The file starts with the SQLite header string followed by filler bytes, so it looks like a
    // database only at its start.
    const QString garbage = write_file("rac.db", QByteArray("SQLite format 3\0").append(QByteArray(20000, '\xa5')));

    const QString before = dump_store(get_db_path());
    const struct {
        const char* what;
        QString path;
    } cases[] = {{"broken overflow chain", broken}, {"truncated", truncated}, {"another schema", foreign}, {"garbage", garbage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool scan : {true, false}) {
            try {
                if (scan) scan_db(c.path);
                else MergeJob(c.path, all_tables(), MergeMode::Update);
                ADD_FAILURE() << "not refused";
            } catch (const UserError& e) {
                EXPECT_EQ(e.title(), "Lỗi");
                EXPECT_TRUE(e.text().startsWith("❌ Lỗi đọc file: ")) << e.text().toStdString();
            }
        }
        EXPECT_EQ(dump_store(get_db_path()), before);
    }
    EXPECT_TRUE(QDir(backup_dir()).entryList({"kova_truoc_gop_*"}, QDir::Files).isEmpty());
    // The good file still merges.
    EXPECT_EQ(merge_db(other_path_, {"san_pham"}, MergeMode::Skip).inserted, 1);
}

TEST(MergeTexts, ResultBox) {
    // The fields are inserted, updated, skipped, errors and left-out lines, in that order.
    MergeOutcome o{3, 0, 2, {}, {}};
    EXPECT_EQ(merge_progress_text(o), "✅ Xong! Thêm 3 | Cập nhật 0 | Bỏ qua 2");
    // Lines with a zero count are left out of the box, except the line for added rows, which stays
    // even at 0 (see the next case).
    EXPECT_EQ(merge_result_text(o), "✅ Import hoàn tất!\n\n📥 Đã thêm mới: 3 dòng\n⏭️ Đã bỏ qua: 2 dòng");
    // Seven errors are given, so the box shows five and counts the other 2.
    o = {0, 1, 0, {"  • a: 1", "  • b: 2", "  • c: 3", "  • d: 4", "  • e: 5", "  • f: 6", "  • g: 7"}, {}};
    EXPECT_EQ(merge_result_text(o), "✅ Import hoàn tất!\n\n📥 Đã thêm mới: 0 dòng\n🔄 Đã cập nhật: 1 dòng\n\n⚠️ Lỗi:\n"
                                    "  • a: 1\n  • b: 2\n  • c: 3\n  • d: 4\n  • e: 5\n  ... và 2 lỗi khác");
    // The question names the table count, the file, the mode label and a warning before asking to
    // continue.
    EXPECT_EQ(merge_question(2, "x.db", MergeMode::Skip),
              "Import 2 bảng từ:\nx.db\n\nChế độ: ⏭️ Bỏ qua nếu trùng\n\nDữ liệu hiện tại có thể bị ghi đè.\nTiếp tục?");
}

}  // namespace
}  // namespace kova
