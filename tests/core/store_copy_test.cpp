/*
 * Exercises store copying, backup listing, safety copies, restore and store moves against a real
 * store file from the StoreTest fixture. Each test creates files under the fixture's home folder
 * and calls one of these functions. It then compares whole-store dumps, folder listings, or the
 * text of the thrown UserError or StoreCopyError. SetUp fixes the clock, so file names that carry
 * a safety copy's time are predictable, while file modification times still follow the real clock.
 * RestoreTest and MoveStoreTest build on the same fixture and helpers.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/store_copy.h"
#include "support/store_fixture.h"

namespace kova {
namespace {

// Fixed current time whose date and time digits reappear in the expected safety-copy names below,
// so changing it means changing those names too.
const QDateTime NOW(QDate(2026, 3, 10), QTime(9, 30, 15));

class StoreCopyTest : public test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // Set after the base SetUp so every call in a test body sees the fixed clock.
        set_fixed_now(NOW);
    }
    QString live() const { return get_db_path(); }
    static QStringList folder(const QString& dir) {
        // Lists every entry, hidden and system ones included, sorted by name, so a leftover
        // journal or scratch file beside a copy shows up as an extra name and fails the
        // comparison.
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // ASSERT macros here return only from this void helper, so a failed open or seek stops the
    // write while the calling test is still marked failed.
    static void overwrite(const QString& path, qint64 offset, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(offset));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // Overwrites the first page of the product table's b-tree with garbage.
    static void damage(const QString& path) {
        // Read in a scope of their own so the read-only connection is closed before the raw
        // overwrite touches the file.
        qint64 root = 0, page = 0;
        {
            sql::Database db(path.toStdString(), sql::OPEN_READONLY);
            root = db.execAndGet("SELECT rootpage FROM sqlite_master WHERE name = 'san_pham'").getInt64();
            page = db.execAndGet("PRAGMA page_size").getInt64();
        }
        // SQLite numbers pages from 1, so page N starts at byte (N - 1) * page_size; with a root
        // page of 3 and 4096-byte pages the fill starts at byte 8192 and covers the whole page.
        overwrite(path, (root - 1) * page, QByteArray(int(page), '\x5a'));
    }
};

// Another connection is in the middle of a write: the copy holds what was committed, including
// rows still only in the write-ahead journal, and none of the unfinished write.
TEST_F(StoreCopyTest, CopyDuringAnOpenWriteTransactionHoldsTheCommittedState) {
    // A connection of its own, so its transaction stays open while copy_store runs on the same
    // file.
    sql::Database writer = open_db(live());
    add_product("A", "đã lưu");
    ASSERT_GT(QFileInfo(live() + "-wal").size(), 0);  // the committed row is still in the journal
    // Dumped before the transaction begins, so this is exactly the committed state the copy must
    // equal.
    const QString committed = dump_store(live());
    // BEGIN IMMEDIATE takes the write lock at once; the insert and update after it stay
    // uncommitted until after the copy.
    writer.exec("BEGIN IMMEDIATE");
    writer.exec("INSERT INTO san_pham (ma_sp, ten_sp) VALUES ('B', 'chưa lưu')");
    writer.exec("UPDATE cau_hinh SET gia_tri = 'đang sửa' WHERE khoa = 'ten_cua_hang'");

    const QString dest = home() + "/USB/sao lưu.db";
    copy_store(live(), dest);

    // Committing only after copy_store has returned shows the copy did not need the writer to
    // finish first.
    writer.exec("COMMIT");
    EXPECT_EQ(dump_store(dest), committed);
    EXPECT_NO_THROW(check_store_file(dest));
    EXPECT_EQ(folder(home() + "/USB"), QStringList{"sao lưu.db"});  // self-contained, no scratch left
    sql::Database copy(dest.toStdString(), sql::OPEN_READONLY);
    // The copy is expected in rollback-journal mode rather than WAL, so it stands alone with no
    // -wal or -shm companions.
    EXPECT_EQ(copy.execAndGet("PRAGMA journal_mode").getString(), "delete");
}

TEST_F(StoreCopyTest, CopyKeepsPermissionsAndTheLastChangeAndReplacesOnlyWhenAsked) {
    add_product("A", "một");
    // A mode set here, so the next check compares the copy against it rather than against whatever
    // mode the file was created with.
    ASSERT_TRUE(QFile::setPermissions(live(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString dest = home() + "/copy.db";
    copy_store(live(), dest);
    EXPECT_EQ(QFileInfo(dest).permissions(), QFileInfo(live()).permissions());
    // A one-second tolerance, allowing for file systems that keep modification times at coarse
    // resolution.
    EXPECT_LE(qAbs(QFileInfo(dest).lastModified().secsTo(QFileInfo(live()).lastModified())), 1);

    add_product("B", "hai");
    // With replace false and a destination already there, copy_store returns without throwing and
    // leaves the old copy: the live store now has two products, yet the copy still lacks the
    // second.
    copy_store(live(), dest, /*replace=*/false);
    EXPECT_EQ(text("SELECT COUNT(*) FROM san_pham"), "2");
    EXPECT_FALSE(dump_store(dest).contains("hai"));
    copy_store(live(), dest, /*replace=*/true);
    EXPECT_EQ(dump_store(dest), dump_store(live()));
}

TEST_F(StoreCopyTest, FailedCopiesLeaveTheDestinationAsItWas) {
    // Plain repeated characters, so the source exists but is not a database.
    const QString junk = write_file("junk.db", QByteArray(8192, 'x'));
    write_file("target/data.db", "giữ nguyên");
    // A plain file named blocked, so a destination under blocked/ has a file where its folder
    // should be.
    write_file("blocked", "a file where a folder should be");
    const struct {
        const char* what;
        QString src, dest;
    } cases[] = {
        {"missing source", home() + "/none.db", home() + "/target/data.db"},
        {"not a database", junk, home() + "/target/data.db"},
        {"destination folder is a file", live(), home() + "/blocked/data.db"},
        {"onto itself", live(), live()},
    };
    // After every refused copy the target folder must still hold only the original data.db, with
    // no scratch or journal file next to it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(copy_store(c.src, c.dest), StoreCopyError);
        EXPECT_EQ(folder(home() + "/target"), QStringList{"data.db"});
    }
    QFile kept(home() + "/target/data.db");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(kept.readAll()), "giữ nguyên");
    // The onto-itself case must also leave the live store whole and passing the check.
    EXPECT_NO_THROW(check_store_file(live()));
}

TEST_F(StoreCopyTest, DamagedFileFailsTheCheck) {
    fill_products(400);
    const QString copy = home() + "/copy.db";
    copy_store(live(), copy);
    EXPECT_NO_THROW(check_store_file(copy));
    damage(copy);
    EXPECT_THROW(check_store_file(copy), StoreCopyError);
    // A few bytes of text fail the check as well, not only a damaged database.
    EXPECT_THROW(check_store_file(write_file("text.db", "hello")), StoreCopyError);
}

TEST_F(StoreCopyTest, SizeTexts) {
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {{0, "0 KB"}, {1536, "2 KB"}, {1'048'575, "1024 KB"}, {1'048'576, "1.0 MB"}, {1'572'864, "1.5 MB"}};
    // 1536 / 1024 = 1.5 shows as 2 KB; 1,048,575 bytes is about 1023.999 KB, shown as 1024 KB
    // because it is one byte under 1,048,576, the first value shown in MB with one decimal;
    // 1,572,864 / 1,048,576 gives 1.5 MB.
    for (const auto& c : cases) EXPECT_EQ(size_text(c.bytes), c.text) << c.bytes;
}

TEST_F(StoreCopyTest, BackupListShowsTheTenNewestDatabaseFiles) {
    // Twelve daily backups with a zero-padded day from 01 to 12 in their names, each one byte
    // long, so the listed size is 1.
    for (int day = 1; day <= 12; ++day)
        write_file(QStringLiteral(".kova/backups/kova_backup_202603%1.db").arg(day, 2, 10, QChar('0')), "x");
    write_file(".kova/backups/ghi_chu.txt", "not listed");
    const auto files = list_backups();
    // Only ten of the twelve are listed, newest first, from day 12 down to day 03, so days 01 and
    // 02 fall off; the .txt file is not listed at all.
    ASSERT_EQ(files.size(), 10u);
    EXPECT_EQ(files.front().name, "kova_backup_20260312.db");
    EXPECT_EQ(files.back().name, "kova_backup_20260303.db");
    EXPECT_EQ(files.front().size, 1);
    // For a backup name the date comes out of the name; the next check shows a name without a date
    // falls back to the file's modification date.
    EXPECT_EQ(copy_date(files.front().path), QDate(2026, 3, 12));
    const QString other = write_file("x/tay.db", "x");
    EXPECT_EQ(copy_date(other), QFileInfo(other).lastModified().date());
}

// Safety copies are listed apart from the daily ones, newest first whatever they preceded.
TEST_F(StoreCopyTest, SafetyCopiesAreListedApartNewestFirst) {
    for (int day = 1; day <= 11; ++day)
        write_file(QStringLiteral(".kova/backups/kova_backup_202603%1.db").arg(day, 2, 10, QChar('0')), "x");
    for (const char* name : {"kova_truoc_import_20260309_080000.db", "kova_truoc_gop_20260309_170000.db",
                             "kova_truoc_khoi_phuc_20260301_120000.db", "tu_luu.db"})
        write_file(QStringLiteral(".kova/backups/") + name, "x");
    QStringList safety, daily;
    for (const BackupFile& f : list_safety_copies()) safety << f.name;
    for (const BackupFile& f : list_backups()) daily << f.name;
    // Safety copies come out by the timestamp in their names, newest first, whatever the kind
    // prefix: the 17:00 merge copy, then the 08:00 import copy of the same day, then the restore
    // copy from an earlier day.
    EXPECT_EQ(safety, (QStringList{"kova_truoc_gop_20260309_170000.db", "kova_truoc_import_20260309_080000.db",
                                   "kova_truoc_khoi_phuc_20260301_120000.db"}));
    // The daily list leaves out the three safety copies: tu_luu.db plus days 11 down to 03 make
    // the ten entries.
    ASSERT_EQ(daily.size(), 10);
    EXPECT_EQ(daily[0], "tu_luu.db");  // the user's file, listed as before
    EXPECT_EQ(daily[1], "kova_backup_20260311.db");
    EXPECT_EQ(daily[9], "kova_backup_20260303.db");
    EXPECT_EQ(copy_date(backup_dir() + "/kova_truoc_gop_20260309_170000.db"), QDate(2026, 3, 9));
}

// Saved before the write, named after the time of now and carrying it (not the store's last change).
TEST_F(StoreCopyTest, SafetyCopyHoldsTheStoreAsItIsAndTheTimeItWasMade) {
    add_product("SP1", "Bút bi");
    {
        QFile f(live());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Moving the store's modification time 40 days back lets the later check tell a copy
        // stamped with its own creation time from one carrying the source's time.
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-40), QFileDevice::FileModificationTime));
    }
    const struct {
        SafetyCopy kind;
        const char* name;
    } cases[] = {{SafetyCopy::BeforeMerge, "kova_truoc_gop_20260310_093015.db"},
                 {SafetyCopy::BeforeImport, "kova_truoc_import_20260310_093015.db"},
                 {SafetyCopy::BeforeRestore, "kova_truoc_khoi_phuc_20260310_093015.db"}};
    // All three kinds are saved within the same fixed second; only their different prefixes keep
    // them from overwriting each other.
    for (const auto& c : cases) {
        const QString path = save_safety_copy(c.kind);
        EXPECT_EQ(path, backup_dir() + "/" + c.name);
        EXPECT_EQ(dump_store(path), dump_store(live()));
        // Unlike copy_store, which keeps the source's modification time, a safety copy is stamped
        // with the real current time, hence the real-clock comparison and its 300 s tolerance.
        EXPECT_LT(qAbs(QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime())), 300);
    }
    ASSERT_TRUE(QDir(backup_dir()).removeRecursively());
    // A file where the backup folder should be makes the save fail with a UserError carrying the
    // import-specific refusal line, not a StoreCopyError.
    write_file(".kova/backups", "a file where the folder should be");
    try {
        save_safety_copy(SafetyCopy::BeforeImport);
        ADD_FAILURE() << "saved";
    } catch (const UserError& e) {
        EXPECT_EQ(e.title(), "Lỗi");
        EXPECT_TRUE(e.text().startsWith("❌ Không lưu được bản an toàn của dữ liệu hiện tại, chưa import.\n"))
            << e.text().toStdString();
    }
}

class RestoreTest : public StoreCopyTest {
protected:
    // Yesterday's state as a copy in the backup folder; the store then goes on.
    QString yesterday_copy() {
        add_product("SP1", "Bút bi", 5000, 10);
        exec("UPDATE cau_hinh SET gia_tri = 'Cửa hàng Hôm qua' WHERE khoa = 'ten_cua_hang'");
        // Placed in the backup folder under a daily backup name, like a copy the program makes
        // itself.
        const QString copy = backup_dir() + "/kova_backup_20260309.db";
        copy_store(live(), copy);
        // After the copy the store gains SP2 and SP1's stock drops from 10 to 3, so the store and
        // the copy differ in both row count and stock.
        add_product("SP2", "Vở", 12000, 4);
        exec("UPDATE san_pham SET ton_kho = 3 WHERE ma_sp = 'SP1'");
        return copy;
    }
};

TEST_F(RestoreTest, RestoredStoreEqualsTheCopyAndTheSafetyCopyEqualsTheStoreBefore) {
    const QString copy = yesterday_copy();
    const QString before = dump_store(live());
    const QString copy_dump = dump_store(copy);
    // Guards the premise: if the two dumps matched, every equality below would pass without
    // proving anything.
    ASSERT_NE(before, copy_dump);

    // restore_store returns the path of the safety copy it saved of the store as it stood before
    // the restore.
    const QString safety = restore_store(copy);

    EXPECT_EQ(dump_store(live()), copy_dump);
    EXPECT_EQ(safety, backup_dir() + "/kova_truoc_khoi_phuc_20260310_093015.db");
    EXPECT_EQ(dump_store(safety), before);
    EXPECT_EQ(text("SELECT COUNT(*) FROM san_pham"), "1");
    // One product with stock 10 is exactly what yesterday_copy captured, before SP2 and the stock
    // change.
    EXPECT_EQ(text("SELECT ton_kho FROM san_pham WHERE ma_sp = 'SP1'"), "10");
    // The copy itself is untouched, and no scratch file stays beside the store.
    EXPECT_EQ(dump_store(copy), copy_dump);
    for (const QString& name : folder(data_dir())) EXPECT_FALSE(name.endsWith(".tmp")) << name.toStdString();
}

TEST_F(RestoreTest, BadCopiesAreRefusedAndNothingChanges) {
    const QString good = yesterday_copy();
    const QString damaged = home() + "/hong.db";
    // A byte-for-byte copy of a good backup, then damaged, so only the overwritten root page
    // separates it from a valid store.
    ASSERT_TRUE(QFile::copy(good, damaged));
    damage(damaged);
    const QString foreign = home() + "/khac.db";
    {
        sql::Database db(foreign.toStdString(), sql::OPEN_READWRITE | sql::OPEN_CREATE);
        // A valid SQLite database with none of the store's tables, so it should be refused as
        // foreign rather than as damaged.
        db.exec("CREATE TABLE notes (x TEXT); INSERT INTO notes VALUES ('không phải KOVA')");
    }
    // Every case is compared with these snapshots, so a refusal must leave both the store and the
    // backup folder unchanged.
    const QString before = dump_store(live());
    const QStringList backups_before = folder(backup_dir());
    const struct {
        const char* what;
        QString path;
        // Expected end of the message; an empty reason makes endsWith always true, so the damaged
        // and text-file cases check only the opening line.
        QString reason;
    } cases[] = {
        {"damaged", damaged, ""},
        {"text file", write_file("ghi_chu.db", "chỉ là chữ"), ""},
        {"another program's database", foreign, "File này không phải dữ liệu của KOVA."},
        {"missing", home() + "/mat.db", "Không tìm thấy file: " + home() + "/mat.db"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            restore_store(c.path);
            ADD_FAILURE() << "restored";
        } catch (const UserError& e) {
            EXPECT_EQ(e.title(), "Lỗi");
            // Every refusal opens with the same line naming the file, then a blank line, before
            // the specific reason.
            EXPECT_TRUE(e.text().startsWith("❌ Không thể khôi phục từ file:\n" + c.path + "\n\n")) << e.text().toStdString();
            EXPECT_TRUE(e.text().endsWith(c.reason)) << e.text().toStdString();
        }
        EXPECT_EQ(dump_store(live()), before);
        EXPECT_EQ(folder(backup_dir()), backups_before);  // no safety copy either
    }
    for (const QString& name : folder(data_dir())) EXPECT_FALSE(name.endsWith(".tmp")) << name.toStdString();
}

TEST_F(RestoreTest, CopyOfAnOlderStoreIsBroughtUpToDate) {
    const QString old = home() + "/cu.db";
    {
        sql::Database db(old.toStdString(), sql::OPEN_READWRITE | sql::OPEN_CREATE);
        // Sets a 1024-byte page size for the old file, with VACUUM making it apply, so the
        // restored file carries a page size of its own choosing.
        db.exec("PRAGMA page_size = 1024; VACUUM;");
        // Older layouts: san_pham lacks columns the current store uses, users has no permissions
        // column, and no admin row exists.
        db.exec("CREATE TABLE san_pham (id INTEGER PRIMARY KEY AUTOINCREMENT, ma_sp TEXT UNIQUE, ten_sp TEXT NOT NULL,"
                " gia_ban REAL DEFAULT 0, ton_kho INTEGER DEFAULT 0)");
        db.exec("CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT UNIQUE NOT NULL,"
                " password_hash TEXT NOT NULL, ho_ten TEXT DEFAULT '', role TEXT DEFAULT 'thu_ngan',"
                " active INTEGER DEFAULT 1)");
        db.exec("CREATE TABLE cau_hinh (khoa TEXT PRIMARY KEY, gia_tri TEXT)");
        db.exec("INSERT INTO san_pham (ma_sp, ten_sp, ton_kho) VALUES ('CU1', 'Hàng cũ', 7)");
    }
    restore_store(old);
    // Restoring brings the old file up to date: its product row survives unchanged, an admin
    // account is added and users gains its permissions column.
    EXPECT_EQ(text("SELECT ten_sp || '|' || ton_kho FROM san_pham"), "Hàng cũ|7");
    EXPECT_EQ(text("SELECT COUNT(*) FROM users WHERE username = 'admin'"), "1");
    EXPECT_NO_THROW(exec("SELECT permissions FROM users"));  // a column the old store lacked
    EXPECT_NO_THROW(check_store_file(live()));
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

class MoveStoreTest : public StoreCopyTest {};

TEST_F(MoveStoreTest, MoveWithCopyCarriesTheDataAndLeavesTheOldFile) {
    add_product("SP1", "Bút bi");
    const QString old = live();
    const QString before = dump_store(old);
    const QString target = home() + "/Ổ D/kova.db";
    // copy_current true copies the present store to the target before get_db_path switches to it.
    move_store(target, /*copy_current=*/true);
    EXPECT_EQ(get_db_path(), target);
    EXPECT_EQ(dump_store(target), before);
    // The old file stays where it was with its content unchanged.
    EXPECT_EQ(dump_store(old), before);
}

TEST_F(MoveStoreTest, MoveToAnEmptyFolderStartsASeededStore) {
    add_product("SP1", "Bút bi");
    const QString target = home() + "/mới/kova.db";
    // With copy_current false and nothing at the target, a fresh store is created and seeded: no
    // products, an admin account and the default shop name.
    move_store(target, /*copy_current=*/false);
    EXPECT_EQ(get_db_path(), target);
    EXPECT_EQ(count("san_pham"), 0);
    EXPECT_EQ(text("SELECT role FROM users WHERE username = 'admin'"), "admin");
    EXPECT_EQ(text("SELECT gia_tri FROM cau_hinh WHERE khoa = 'ten_cua_hang'"), "CỬA HÀNG KOVA");
}

TEST_F(MoveStoreTest, ExistingOlderStoreAtTheTargetIsBroughtUpToDate) {
    const QString target = home() + "/cu.db";
    {
        sql::Database db(target.toStdString(), sql::OPEN_READWRITE | sql::OPEN_CREATE);
        db.exec("CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT UNIQUE NOT NULL,"
                " password_hash TEXT NOT NULL, ho_ten TEXT DEFAULT '', role TEXT DEFAULT 'thu_ngan', active INTEGER DEFAULT 1)");
        db.exec("CREATE TABLE san_pham (id INTEGER PRIMARY KEY AUTOINCREMENT, ma_sp TEXT UNIQUE, ten_sp TEXT NOT NULL)");
        db.exec("CREATE TABLE cau_hinh (khoa TEXT PRIMARY KEY, gia_tri TEXT)");
        db.exec("INSERT INTO users (username, password_hash, role) VALUES ('chu', 'x', 'admin')");
    }
    move_store(target, /*copy_current=*/false);
    // The old admin-role account does not stop the seeded admin from being added while the store
    // is brought up to date.
    EXPECT_EQ(text("SELECT COUNT(*) FROM users"), "2");  // the old account and the seeded admin
    EXPECT_NO_THROW(exec("SELECT permissions FROM users"));
}

// Another program's database at the chosen place, used as it is: refused, and not a byte of it
// changes (no table added, no journal left beside it).
TEST_F(MoveStoreTest, AnotherProgramsDatabaseIsLeftUntouched) {
    const QString old = live();
    const QString foreign = home() + "/khac/so_tay.db";
    ASSERT_TRUE(QDir().mkpath(home() + "/khac"));
    {
        sql::Database db(foreign.toStdString(), sql::OPEN_READWRITE | sql::OPEN_CREATE);
        db.exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, x TEXT); INSERT INTO notes (x) VALUES ('của chương trình khác')");
        // A users table without the store's columns, so a matching table name alone must not make
        // the file count as the store.
        db.exec("CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT)");  // a common name, still not ours
    }
    // Raw bytes are read before the attempt so the file can be compared byte for byte afterwards.
    QFile f(foreign);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();

    try {
        move_store(foreign, /*copy_current=*/false);
        ADD_FAILURE() << "moved";
    } catch (const UserError& e) {
        EXPECT_EQ(e.title(), "Lỗi");
        EXPECT_TRUE(e.text().startsWith("❌ File đã chọn là cơ sở dữ liệu khác, không phải dữ liệu của KOVA:\n" + foreign))
            << e.text().toStdString();
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    EXPECT_EQ(folder(home() + "/khac"), QStringList{"so_tay.db"});
    EXPECT_EQ(get_db_path(), old);

    // An empty file there is no other program's data: it becomes a new store.
    const QString empty = write_file("trong.db", "");
    move_store(empty, /*copy_current=*/false);
    EXPECT_EQ(get_db_path(), empty);
    EXPECT_EQ(text("SELECT role FROM users WHERE username = 'admin'"), "admin");
}

TEST_F(MoveStoreTest, RefusedMoveChangesNothing) {
    add_product("SP1", "Bút bi");
    const QString old = live();
    const QString before = dump_store(old);
    write_file("blocked", "a file where a folder should be");
    // A file that is not a database sits at the target with copy_current false; only the refusal's
    // leading mark is checked for it.
    const QString junk = write_file("rac.db", QByteArray(8192, 'r'));
    const struct {
        const char* what;
        QString target;
        bool copy;
        QString text_start;
    } cases[] = {
        {"copy fails", home() + "/blocked/kova.db", true, "Không thể copy dữ liệu: "},
        {"target is no database", junk, false, "❌"},
    };
    // For both refusals the store path stays the old one and the old store's content is unchanged,
    // whichever step failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            move_store(c.target, c.copy);
            ADD_FAILURE() << "moved";
        } catch (const UserError& e) {
            EXPECT_EQ(e.title(), "Lỗi");
            EXPECT_TRUE(e.text().startsWith(c.text_start)) << e.text().toStdString();
        }
        EXPECT_EQ(get_db_path(), old);
        EXPECT_EQ(dump_store(old), before);
    }
}

}  // namespace
}  // namespace kova
