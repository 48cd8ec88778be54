// The backup copy, the store move and the merge while another connection writes to the store:
// a copy holds one committed state, and a move or merge either waits for the writer and succeeds or
// refuses with the busy message, every file left whole.
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/maintenance/merge.h"
#include "core/store/backup.h"
#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/store_copy.h"
#include "support/store_fixture.h"

namespace kova {
namespace {

// Rows the writers add, told apart from the fixture's by their code.
constexpr const char* WRITTEN = "ma_sp GLOB 'W*'";

class UnderWriterTest : public test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        exec("INSERT INTO cau_hinh (khoa, gia_tri) VALUES ('so_lan_ghi', '0')");
    }
    static QString live() { return get_db_path(); }

    // A second connection in the middle of a write: one row added, not committed.
    static sql::Database open_writer(const QString& path) {
        sql::Database w = open_db(path);
        w.exec("BEGIN IMMEDIATE");
        w.exec("INSERT INTO san_pham (ma_sp, ten_sp) VALUES ('W-open', 'chưa lưu')");
        return w;
    }

    static void expect_whole(const QString& path) { EXPECT_NO_THROW(check_store_file(path)) << path.toStdString(); }

    // What a copy holds of the writers' work: its rows and the counter committed with them.
    static std::pair<qint64, qint64> written_in(const QString& path) {
        sql::Database db(path.toStdString(), sql::OPEN_READONLY);
        return {db.execAndGet(std::string("SELECT COUNT(*) FROM san_pham WHERE ") + WRITTEN).getInt64(),
                db.execAndGet("SELECT CAST(gia_tri AS INTEGER) FROM cau_hinh WHERE khoa = 'so_lan_ghi'").getInt64()};
    }
};

// Commits on its own connection until stopped. Each commit adds a product and sets a counter in
// another table to the number of such products, so a copy taken from one committed state holds
// both equal, and a torn one does not.
class CommittingWriter {
public:
    explicit CommittingWriter(const QString& path) : thread_([this, path] { run(path); }) {}
    ~CommittingWriter() { stop(); }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    qint64 commits() const { return commits_; }
    const std::string& failure() const { return failure_; }

private:
    void run(const QString& path) {
        try {
            sql::Database db = open_db(path);
            // Every commit folds the journal into the file, as a connection of another program
            // may: the file itself changes while copies are taken.
            db.exec("PRAGMA wal_autocheckpoint = 1");
            while (!stop_) {
                db.exec("BEGIN IMMEDIATE");
                db.exec(std::string("INSERT INTO san_pham (ma_sp, ten_sp) SELECT 'W' || (COUNT(*) + 1), 'ghi song song' "
                                    "FROM san_pham WHERE ") + WRITTEN);
                db.exec(std::string("UPDATE cau_hinh SET gia_tri = (SELECT COUNT(*) FROM san_pham WHERE ") + WRITTEN +
                        ") WHERE khoa = 'so_lan_ghi'");
                db.exec("COMMIT");
                ++commits_;
            }
        } catch (const std::exception& e) {
            failure_ = e.what();
        }
    }
    std::atomic<bool> stop_{false};
    std::atomic<qint64> commits_{0};
    std::string failure_;
    std::thread thread_;
};

TEST_F(UnderWriterTest, CopiesTakenWhileAnotherConnectionKeepsCommittingHoldOneCommittedState) {
    fill_products(3000);  // enough pages that a copy takes a while
    CommittingWriter writer(live());
    std::vector<std::pair<QString, std::pair<qint64, qint64>>> copies;  // path, commits before and after
    for (int i = 0; i < 3; ++i) {
        const QString dest = home() + QStringLiteral("/USB/sao lưu %1.db").arg(i);
        const qint64 before = writer.commits();
        copy_store(live(), dest);
        copies.push_back({dest, {before, writer.commits()}});
    }
    for (int day = 1; day <= 6; ++day) {
        set_fixed_now(QDateTime(QDate(2026, 3, day), QTime(9, 0)));
        const qint64 before = writer.commits();
        const std::optional<QString> daily = backup_database();
        ASSERT_TRUE(daily);
        copies.push_back({*daily, {before, writer.commits()}});
    }
    writer.stop();
    ASSERT_EQ(writer.failure(), "");

    for (const auto& [path, commits] : copies) {
        SCOPED_TRACE(path.toStdString());
        expect_whole(path);
        const auto [rows, counter] = written_in(path);
        EXPECT_EQ(rows, counter);
        EXPECT_GE(rows, commits.first);
        EXPECT_LE(rows, commits.second);
    }
    expect_whole(live());
    const auto [rows, counter] = written_in(live());
    EXPECT_EQ(rows, writer.commits());
    EXPECT_EQ(counter, rows);
}

// The day's copy holds what was committed, also rows still only in the write-ahead journal while
// another connection's write keeps the journal from being folded into the file, and nothing of
// that unfinished write.
TEST_F(UnderWriterTest, DailyBackupHoldsTheCommittedStateWhileAWriteIsOpen) {
    sql::Database writer = open_db(live());
    writer.exec("INSERT INTO san_pham (ma_sp, ten_sp) VALUES ('W-done', 'đã lưu')");
    ASSERT_GT(QFileInfo(live() + "-wal").size(), 0);  // the committed row is still in the journal
    const QString committed = dump_store(live());
    writer.exec("BEGIN IMMEDIATE");
    writer.exec("INSERT INTO san_pham (ma_sp, ten_sp) VALUES ('W-open', 'chưa lưu')");

    const std::optional<QString> daily = backup_database();
    writer.exec("COMMIT");
    ASSERT_TRUE(daily);
    expect_whole(*daily);
    EXPECT_EQ(dump_store(*daily), committed);
}

TEST_F(UnderWriterTest, MoveCopiesTheCommittedStateAndLeavesTheOldStoreToItsWriter) {
    const QString old_path = live(), committed = dump_store(old_path);
    sql::Database writer = open_writer(old_path);
    const QString moved = home() + "/Dữ liệu mới/kova.db";

    move_store(moved, /*copy_current=*/true);

    EXPECT_EQ(get_db_path(), moved);
    expect_whole(moved);
    EXPECT_EQ(dump_store(moved), committed);
    // The writer finishes on the file it was writing to; the move took nothing of it.
    writer.exec("COMMIT");
    expect_whole(old_path);
    EXPECT_EQ(written_in(old_path).first, 1);
    EXPECT_EQ(written_in(moved).first, 0);
}

class MergeUnderWriterTest : public UnderWriterTest {
protected:
    void SetUp() override {
        UnderWriterTest::SetUp();
        other_ = home() + "/may2.db";
        exec(QString("VACUUM INTO '%1'").arg(other_));
        sql::Database db = open_db(other_);
        db.exec("INSERT INTO khach_hang (ten_kh) VALUES ('Khách máy 2')");
    }
    QString other_;
};

TEST_F(MergeUnderWriterTest, AWriterThatKeepsTheLockGetsTheBusyRefusalAndNothingChanges) {
    const QString other_before = dump_store(other_);
    test::ShortBusyWait wait(200);
    sql::Database writer = open_writer(live());
    const QString committed = dump_store(live());  // read past the writer: its row is not committed

    try {
        merge_db(other_, {"khach_hang"}, MergeMode::Skip);
        ADD_FAILURE() << "the merge did not wait for the writer";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.text().startsWith("⚠️ Database đang bận, thử lại sau.\n")) << e.text().toStdString();
    }
    writer.exec("ROLLBACK");
    expect_whole(live());
    expect_whole(other_);
    EXPECT_EQ(dump_store(live()), committed);
    EXPECT_EQ(dump_store(other_), other_before);
}

TEST_F(MergeUnderWriterTest, AWriterThatCommitsMeanwhileIsWaitedFor) {
    test::ShortBusyWait wait(10'000);
    sql::Database writer = open_writer(live());
    std::thread finish([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        writer.exec("COMMIT");
    });
    MergeOutcome o;
    EXPECT_NO_THROW(o = merge_db(other_, {"khach_hang"}, MergeMode::Skip));
    finish.join();

    EXPECT_EQ(o.inserted, 1);
    expect_whole(live());
    expect_whole(other_);
    EXPECT_EQ(count("khach_hang", "ten_kh = 'Khách máy 2'"), 1);
    EXPECT_EQ(written_in(live()).first, 1);
}

TEST_F(MergeUnderWriterTest, OnlyWhatTheOtherFileCommittedIsMerged) {
    sql::Database their_writer = open_db(other_);
    their_writer.exec("BEGIN IMMEDIATE");
    their_writer.exec("INSERT INTO khach_hang (ten_kh) VALUES ('Chưa lưu ở máy 2')");

    const MergeOutcome o = merge_db(other_, {"khach_hang"}, MergeMode::Skip);
    their_writer.exec("COMMIT");

    EXPECT_EQ(o.inserted, 1);
    EXPECT_EQ(count("khach_hang", "ten_kh = 'Khách máy 2'"), 1);
    EXPECT_EQ(count("khach_hang", "ten_kh = 'Chưa lưu ở máy 2'"), 0);
    expect_whole(live());
    expect_whole(other_);
}

}  // namespace
}  // namespace kova
