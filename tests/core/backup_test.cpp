#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <sys/resource.h>

#include "core/common/clock.h"
#include "core/store/backup.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/store_copy.h"
#include "support/temp_home.h"

namespace kova {
namespace {

const QDateTime NOW(QDate(2025, 3, 10), QTime(9, 30));
constexpr qint64 DAY = 86'400;

class BackupTest : public test::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        set_fixed_now(NOW);
    }

    // Writes a row through a connection of its own; the file is complete once it closes.
    static void add_row(const QString& text) {
        sql::Database db = open_db(get_db_path());
        db.exec("CREATE TABLE IF NOT EXISTS t (x TEXT)");
        sql::Statement ins(db, "INSERT INTO t (x) VALUES (?)");
        bind_text(ins, 1, text);
        ins.exec();
    }

    static QStringList rows_of(const QString& path) {
        sql::Database db(path.toStdString(), sql::OPEN_READWRITE);
        sql::Statement q(db, "SELECT x FROM t ORDER BY rowid");
        QStringList rows;
        while (q.executeStep()) rows << qtext(q.getColumn(0));
        return rows;
    }

    static QByteArray bytes_of(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void set_mtime(const QString& path, const QDateTime& t) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    }

    static QStringList backup_folder() {
        return QDir(backup_dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name);
    }

    static QString day_copy(const QString& yyyymmdd) {
        return backup_dir() + "/kova_backup_" + yyyymmdd + ".db";
    }
};

TEST_F(BackupTest, NoDatabaseFileGivesNothing) {
    EXPECT_EQ(backup_database(), std::nullopt);
    EXPECT_TRUE(backup_folder().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(get_db_path()));
}

TEST_F(BackupTest, CopyIsNamedByDayAndKeepsDataTimeAndPermissions) {
    add_row("một");
    const QString db = get_db_path();
    ASSERT_TRUE(QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    set_mtime(db, NOW.addSecs(-2 * DAY));

    const auto path = backup_database();
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, day_copy("20250310"));
    EXPECT_EQ(backup_folder(), QStringList{"kova_backup_20250310.db"});  // no temporary left over
    EXPECT_NO_THROW(check_store_file(*path));
    EXPECT_EQ(QFileInfo(*path).lastModified(), QFileInfo(db).lastModified());
    EXPECT_EQ(QFileInfo(*path).permissions(), QFileInfo(db).permissions());
    EXPECT_EQ(rows_of(*path), QStringList{"một"});
}

TEST_F(BackupTest, FirstCopyOfTheDayIsKeptAndTheNextDayGetsItsOwn) {
    add_row("a");
    const auto first = backup_database();
    ASSERT_TRUE(first.has_value());
    const QByteArray first_bytes = bytes_of(*first);

    add_row("b");
    EXPECT_EQ(backup_database(), first);
    EXPECT_EQ(bytes_of(*first), first_bytes);
    EXPECT_EQ(rows_of(*first), QStringList{"a"});

    set_fixed_now(NOW.addDays(1));
    const auto second = backup_database();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, day_copy("20250311"));
    EXPECT_EQ(rows_of(*second), (QStringList{"a", "b"}));
    EXPECT_TRUE(QFileInfo::exists(*first));
}

// Only the copies this program names are ever deleted, and their age is the date in their name:
// a user's file keeps whatever time it had, a copy written today of an old name still goes.
TEST_F(BackupTest, RetentionGoesByTheNamesOfOurOwnCopiesNeverByTheFileTime) {
    add_row("a");
    struct Case {
        QString name;
        qint64 file_age_s;
        bool kept;
    };
    const QList<Case> cases = {
        {"kova_backup_20250207.db", 0, false},  // 31 days by its name, written just now
        {"kova_backup_20250208.db", 0, true},   // 30 days is not "more than"
        {"kova_backup_20250301.db", 90 * DAY, true},
        {"kova_truoc_gop_20250207_093000.db", 0, false},
        {"kova_truoc_import_20250208_092900.db", 0, false},  // thirty days and a minute
        {"kova_truoc_import_20250208_093100.db", 90 * DAY, true},
        {"kova_truoc_khoi_phuc_20241231_235959.db", 0, false},
        // The user's own files, however old.
        {"data_20250101.db", 90 * DAY, true},
        {"cua_hang_cu.db", 400 * DAY, true},
        {"ghi_chu.txt", 90 * DAY, true},
        {".hidden", 90 * DAY, true},
        {"kova_backup_2025011.db", 90 * DAY, true},
        {"kova_backup_20250230.db", 90 * DAY, true},  // no such day
        {"kova_backup_20250101.db.bak", 90 * DAY, true},
        {"kova_truoc_xoa_20250101_000000.db", 90 * DAY, true},
    };
    for (const Case& c : cases) {
        const QString p = write_file(".kova/backups/" + c.name, "x");
        set_mtime(p, NOW.addSecs(-c.file_age_s));
    }

    ASSERT_TRUE(backup_database().has_value());
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(backup_dir() + "/" + c.name), c.kept) << c.name.toStdString();
}

// A store moved into the backup folder stays, even under a name of our own copies.
TEST_F(BackupTest, RetentionNeverDeletesTheStoreInUse) {
    for (const QString name : {"kova_backup_20240101.db", "kova_truoc_gop_20240101_080000.db"}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(QDir().mkpath(backup_dir()));
        set_db_path(backup_dir() + "/" + name);
        add_row("cửa hàng");
        set_mtime(get_db_path(), NOW.addSecs(-400 * DAY));
        ASSERT_TRUE(backup_database().has_value());
        ASSERT_TRUE(QFileInfo::exists(get_db_path()));
        EXPECT_EQ(rows_of(get_db_path()), QStringList{"cửa hàng"});
    }
}

TEST_F(BackupTest, TodaysCopySurvivesWhenTheDatabaseIsUnchangedForFortyDays) {
    add_row("a");
    set_mtime(get_db_path(), NOW.addSecs(-40 * DAY));
    const QString stale = write_file(".kova/backups/kova_backup_20250101.db", "old");
    set_mtime(stale, NOW.addSecs(-40 * DAY));

    const auto path = backup_database();
    ASSERT_TRUE(path.has_value());
    EXPECT_LT(QFileInfo(*path).lastModified(), NOW.addSecs(-30 * DAY));  // it carries the old time
    EXPECT_TRUE(QFileInfo::exists(*path));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_EQ(rows_of(*path), QStringList{"a"});

    // Nor on a later call of the same day, when the copy already exists.
    EXPECT_EQ(backup_database(), path);
    EXPECT_TRUE(QFileInfo::exists(*path));
}

TEST_F(BackupTest, RowsStillInTheWriteAheadJournalReachTheCopy) {
    sql::Database open_conn = open_db(get_db_path());
    open_conn.exec("CREATE TABLE t (x TEXT)");
    open_conn.exec("INSERT INTO t (x) VALUES ('trong nhật ký')");
    // The fixture only shows something if the row is not yet in the main file.
    ASSERT_GT(QFileInfo(get_db_path() + "-wal").size(), 0);

    const auto path = backup_database();
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(rows_of(*path), QStringList{"trong nhật ký"});
    // The open connection goes on working.
    open_conn.exec("INSERT INTO t (x) VALUES ('sau')");
}

TEST_F(BackupTest, UnusableBackupFolderGivesNothingAndNextCallWorks) {
    add_row("a");
    ASSERT_TRUE(QDir(backup_dir()).removeRecursively());
    write_file(".kova/backups", "a file where the folder should be");

    EXPECT_EQ(backup_database(), std::nullopt);

    ASSERT_TRUE(QFile::remove(backup_dir()));
    const auto path = backup_database();
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(rows_of(*path), QStringList{"a"});
}

// A copy that breaks off (here: the file size limit, as a full disk would) leaves no file behind,
// neither a torn day's copy nor its temporary.
TEST_F(BackupTest, CopyThatFailsHalfwayLeavesNothingBehind) {
    {
        sql::Database db = open_db(get_db_path());
        db.exec("CREATE TABLE t (x)");
        db.exec("INSERT INTO t (x) VALUES (zeroblob(600000))");
    }
    ASSERT_GT(QFileInfo(get_db_path()).size(), 600000);

    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 128 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result = backup_database();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(result, std::nullopt);
    EXPECT_TRUE(backup_folder().isEmpty()) << backup_folder().join(", ").toStdString();

    const auto retry = backup_database();
    ASSERT_TRUE(retry.has_value());
    EXPECT_NO_THROW(check_store_file(*retry));
    EXPECT_EQ(rows_of(*retry), rows_of(get_db_path()));
}

}  // namespace
}  // namespace kova
