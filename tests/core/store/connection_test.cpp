#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/common/errors.h"
#include "core/masterdata/categories.h"
#include "core/store/backup.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/schema.h"
#include "core/store/sqlite_store.h"
#include "core/store/store_copy.h"
#include "support/store_fixture.h"

namespace kova {
namespace {

// The file a connection has open, as SQLite names it.
QString file_of(const sql::Database& db) {
    sql::Statement st(db, "SELECT file FROM pragma_database_list WHERE name = 'main'");
    return st.executeStep() ? qtext(st.getColumn(0)) : QString();
}

QStringList category_names(const sql::Database& db) {
    sql::Statement st(db, "SELECT ten_danh_muc FROM danh_muc ORDER BY ten_danh_muc");
    QStringList out;
    while (st.executeStep()) out << qtext(st.getColumn(0));
    return out;
}

void add_category(const sql::Database& db, const QString& name) {
    sql::Statement st(db, "INSERT INTO danh_muc (ten_danh_muc) VALUES (?)");
    bind_text(st, 1, name);
    st.exec();
}

bool in_transaction(const sql::Database& db) { return db.inTransaction(); }

// Whether a statement of the connection is part-way through its rows (and so holds a read snapshot).
bool statement_in_progress(const sql::Database& db) {
    sqlite3* handle = sql::sqlite_handle(db);
    for (sqlite3_stmt* st = sqlite3_next_stmt(handle, nullptr); st; st = sqlite3_next_stmt(handle, st))
        if (sqlite3_stmt_busy(st)) return true;
    return false;
}

class ConnectionTest : public test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        exec("DELETE FROM danh_muc");
    }
    // A second store beside the first, with one category that tells it apart.
    QString other_store(const QString& name, const QString& marker) {
        const QString path = home() + "/" + name;
        init_database_at(path);
        sql::Database db = open_db(path);
        db.exec("DELETE FROM danh_muc");
        add_category(db, marker);
        return path;
    }
};

TEST_F(ConnectionTest, OneConnectionPerThreadThatClosesWithItsThread) {
    const sqlite3* first = sql::sqlite_handle(get_db());
    EXPECT_EQ(sql::sqlite_handle(get_db()), first);
    {
        auto outer = get_db();
        auto inner = get_db();
        EXPECT_EQ(sql::sqlite_handle(inner), sql::sqlite_handle(outer));
    }

    // The main thread lets go of the store, so the worker's connection is the only one; the last
    // connection to close takes the write-ahead journal with it.
    close_db();
    const sqlite3* worker_handle = nullptr;
    QStringList seen;
    bool journal_while_open = false;
    std::thread worker([&] {
        auto db = get_db();
        worker_handle = sql::sqlite_handle(db);
        add_category(db, "Từ luồng khác");
        seen = category_names(db);
        journal_while_open = QFileInfo::exists(get_db_path() + "-wal");
    });
    worker.join();
    EXPECT_NE(worker_handle, first);
    EXPECT_EQ(seen, QStringList{"Từ luồng khác"});
    EXPECT_TRUE(journal_while_open);
    EXPECT_FALSE(QFileInfo::exists(get_db_path() + "-wal"));
    EXPECT_EQ(category_names(get_db()), QStringList{"Từ luồng khác"});
}

// Whatever makes another file the store in use, the next get_db() is a connection to that file,
// while a handle taken before goes on working on the file it was opened on.
TEST_F(ConnectionTest, ConnectionFollowsTheStoreInUse) {
    const QString first_path = get_db_path();
    add_category(get_db(), "Kho đầu");

    struct Case {
        const char* what;
        std::function<QString()> change;  // returns the marker the store in use holds afterwards
    };
    QTemporaryDir other_home;
    const QByteArray home_before = qgetenv("HOME");
    const Case cases[] = {
        {"another path in the settings file",
         [&] {
             set_db_path(other_store("khac.db", "Kho khác"));
             return QStringLiteral("Kho khác");
         }},
        {"the settings file rewritten by another program",
         [&] {
             const QString path = other_store("ngoai.db", "Kho ngoài");
             write_file(".kova_config.json", "{\"db_path\": \"" + path.toUtf8() + "\"}");
             return QStringLiteral("Kho ngoài");
         }},
        {"another home folder",
         [&] {
             qputenv("HOME", other_home.path().toUtf8());
             ensure_data_dirs();
             init_database();
             auto db = open_db(get_db_path());
             db.exec("DELETE FROM danh_muc");
             add_category(db, "Nhà khác");
             return QStringLiteral("Nhà khác");
         }},
        {"the file removed and created again at the same path",
         [&] {
             const QString path = get_db_path();
             for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + suffix);
             init_database_at(path);
             auto db = open_db(path);
             db.exec("DELETE FROM danh_muc");
             add_category(db, "Tạo lại");
             return QStringLiteral("Tạo lại");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString marker;
        {
            auto before = get_db();
            const QString file_before = file_of(before);
            marker = c.change();
            auto now = get_db();
            EXPECT_EQ(QFileInfo(file_of(now)).canonicalFilePath(), QFileInfo(get_db_path()).canonicalFilePath());
            EXPECT_EQ(category_names(now), QStringList{marker});
            add_category(now, "Vừa ghi");  // still only in the new file's journal
            // The handle taken before still reads the file it was opened on.
            EXPECT_EQ(file_of(before), file_before);
            EXPECT_NO_THROW(category_names(before));
        }  // the old connection closes here without taking the new file's journal with it
        QStringList names = category_names(open_store());
        names.sort();
        EXPECT_EQ(names, (QStringList{marker, "Vừa ghi"}));
    }
    qputenv("HOME", home_before);
    set_db_path(first_path);
    EXPECT_EQ(category_names(get_db()), QStringList{"Kho đầu"});
}

// A statement that has gone out of scope holds no read snapshot: the next read sees what another
// connection wrote, and that connection can checkpoint the whole journal.
TEST_F(ConnectionTest, WriteFromAnotherConnectionIsSeenByTheNextRead) {
    auto db = get_db();
    add_category(db, "A");
    add_category(db, "B");
    {
        sql::Statement half_read(db, "SELECT ten_danh_muc FROM danh_muc ORDER BY ten_danh_muc");
        ASSERT_TRUE(half_read.executeStep());  // stops on the first of two rows
        EXPECT_TRUE(statement_in_progress(db));
    }
    EXPECT_FALSE(statement_in_progress(db));
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM danh_muc").getInt(), 2);

    sql::Database other = open_store();
    add_category(other, "C");
    EXPECT_EQ(category_names(get_db()), (QStringList{"A", "B", "C"}));

    sql::Statement checkpoint(other, "PRAGMA wal_checkpoint(TRUNCATE)");
    ASSERT_TRUE(checkpoint.executeStep());
    EXPECT_EQ(checkpoint.getColumn(0).getInt(), 0) << "a reader still holds a snapshot";
    EXPECT_EQ(QFileInfo(get_db_path() + "-wal").size(), 0);
}

// SQLite keeps a shared lock on the store while a connection is open (in WAL mode), and another
// program that closes the store takes itself for the last user, and deletes the journal, when it
// finds no such lock. Checking the store's header once opened another descriptor on the file and
// closed it, which drops every lock this process holds on it: the crash test's checker then read
// "database disk image is malformed". The lock is looked for from another process, as another
// program would see it (locks of one's own process never conflict).
TEST_F(ConnectionTest, KeptConnectionKeepsItsLockThroughTheLookups) {
    close_db();
    add_category(get_db(), "A");                            // a new connection
    EXPECT_EQ(category_names(get_db()), QStringList{"A"});  // looked up again: its header checked
    const QByteArray path = QFile::encodeName(get_db_path());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls here: SQLite's state copied from the parent must not be used.
        const int fd = open(path.constData(), O_RDONLY);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0x40000000;  // SQLite's lock bytes
        probe.l_len = 512;
        const bool locked = fd >= 0 && fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type == F_RDLCK;
        _exit(locked ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "no shared lock on the store: another program may delete its journal";
}

// However a write fails, it leaves nothing behind and the thread's connection takes the next one.
TEST_F(ConnectionTest, FailedWriteLeavesTheConnectionUsable) {
    add_category(get_db(), "Có sẵn");
    struct Case {
        const char* what;
        std::function<void(sql::Database&, WriteTx&)> fail;
    };
    const Case cases[] = {
        {"a broken rule in the middle",
         [](sql::Database& db, WriteTx&) {
             add_category(db, "Mới");
             add_category(db, "Có sẵn");
         }},
        {"a refusal after some rows were written",
         [](sql::Database& db, WriteTx&) {
             add_category(db, "Mới");
             throw UserError("Lỗi", "dừng lại");
         }},
        {"a commit the store refuses",
         [](sql::Database& db, WriteTx& tx) {
             db.exec("PRAGMA defer_foreign_keys = ON");
             add_category(db, "Mới");
             db.exec("INSERT INTO chi_tiet_xuat (hd_xuat_id, sp_id, so_luong, don_gia, thanh_tien) "
                     "VALUES (999998, 999999, 1, 1, 1)");
             tx.commit();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_ANY_THROW({
            auto db = get_db();
            WriteTx tx(db);
            c.fail(db, tx);
            tx.commit();
        });
        auto db = get_db();
        EXPECT_FALSE(in_transaction(db));
        EXPECT_EQ(category_names(db), QStringList{"Có sẵn"});
        EXPECT_EQ(count("chi_tiet_xuat"), 0);
        WriteTx tx(db);
        add_category(db, "Sau");
        tx.commit();
        EXPECT_EQ(category_names(open_store()), (QStringList{"Có sẵn", "Sau"}));
        exec("DELETE FROM danh_muc WHERE ten_danh_muc = 'Sau'");
    }
}

// An operation that begins its own transaction, called while the thread's connection is inside
// another one, is stopped before it writes anything rather than joining the outer transaction.
TEST_F(ConnectionTest, NestedWriteTransactionFailsLoudly) {
    auto db = get_db();
    WriteTx outer(db);
    add_category(db, "Ngoài");
    EXPECT_THROW(category_add("Trong", "10", ""), std::logic_error);
    EXPECT_THROW(WriteTx again(db), std::logic_error);
    EXPECT_TRUE(in_transaction(db));
    outer.commit();
    EXPECT_EQ(category_names(open_store()), QStringList{"Ngoài"});
}

class ConnectionCopyTest : public ConnectionTest {
protected:
    // Rows written on the thread's connection and still only in its write-ahead journal.
    void rows_in_journal(const QStringList& names) {
        auto db = get_db();
        for (const QString& n : names) add_category(db, n);
        ASSERT_GT(QFileInfo(get_db_path() + "-wal").size(), 0);
    }
    static QStringList names_in(const QString& path) {
        sql::Database db(path.toStdString(), sql::OPEN_READONLY);
        return category_names(db);
    }
};

TEST_F(ConnectionCopyTest, BackupWithTheConnectionOpenHoldsItsRows) {
    rows_in_journal({"A", "B"});
    auto held = get_db();
    const auto copy = backup_database();
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(names_in(*copy), (QStringList{"A", "B"}));
    add_category(held, "C");
    EXPECT_EQ(category_names(get_db()), (QStringList{"A", "B", "C"}));
}

TEST_F(ConnectionCopyTest, RestoreWithTheConnectionOpenIsWhatTheNextReadSees) {
    const QString copy = other_store("ban_sao.db", "Từ bản sao");
    rows_in_journal({"Hiện tại"});
    {
        auto held = get_db();
        restore_store(copy);
        EXPECT_EQ(category_names(held), (QStringList{"Chung", "Từ bản sao"}));
    }
    // The restored copy was brought up to date, which seeds the default category.
    auto db = get_db();
    EXPECT_EQ(category_names(db), (QStringList{"Chung", "Từ bản sao"}));
    add_category(db, "Sau khôi phục");
    EXPECT_EQ(names_in(get_db_path()), (QStringList{"Chung", "Sau khôi phục", "Từ bản sao"}));
}

// Moving back onto a file the thread's connection still had open from before replaces that file
// safely: the copy arrives whole and the next connection reads it.
TEST_F(ConnectionCopyTest, MoveOntoAStoreTheConnectionStillHolds) {
    const QString first = get_db_path();
    rows_in_journal({"Cũ"});
    const QString second = other_store("thu_hai.db", "Thứ hai");
    set_db_path(second);  // the thread's connection still holds the first file

    move_store(first, /*copy_current=*/true);
    EXPECT_EQ(get_db_path(), first);
    auto db = get_db();
    // The moved store was brought up to date, which seeds the default category.
    EXPECT_EQ(category_names(db), (QStringList{"Chung", "Thứ hai"}));
    EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
    add_category(db, "Sau khi chuyển");
    EXPECT_EQ(names_in(first), (QStringList{"Chung", "Sau khi chuyển", "Thứ hai"}));
    EXPECT_EQ(names_in(second), QStringList{"Thứ hai"});
}

}  // namespace
}  // namespace kova
