/*
 * Tests the register of temporary files. make_temp_file and write_temp_file create files in the
 * system temp folder and register them, track_temp_file registers a path given to it, and
 * cleanup_temp_files deletes what it can of the register and empties it. Every test cleans up
 * before and after, so one test's registered paths are never deleted by another. The last test
 * runs a child process and checks that its registered file is gone after a normal exit.
 */
#include "core/store/temp_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace kova {
namespace {

class TempFilesTest : public test::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        cleanup_temp_files();  // start from an empty register
    }
    void TearDown() override {
        cleanup_temp_files();
        TempHomeTest::TearDown();
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        // Returns a marker rather than an empty array when the file cannot be opened, so a missing
        // file is not mistaken for an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
};

TEST_F(TempFilesTest, CreatesDistinctFilesThatCleanupRemoves) {
    const QString a = make_temp_file();
    const QString b = make_temp_file(".csv");
    const QString c = write_temp_file(QString("<p>Hóa đơn</p>").toUtf8());
    EXPECT_NE(a, b);
    for (const QString& p : {a, b, c}) {
        const QFileInfo info(p);
        EXPECT_TRUE(info.isFile()) << p.toStdString();
        EXPECT_EQ(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    }
    EXPECT_TRUE(a.endsWith(".html"));
    EXPECT_TRUE(b.endsWith(".csv"));
    // With no suffix given, make_temp_file names an ".html" file and leaves it empty.
    EXPECT_EQ(QFileInfo(a).size(), 0);
    EXPECT_EQ(read(c), QString("<p>Hóa đơn</p>").toUtf8());

    cleanup_temp_files();
    for (const QString& p : {a, b, c}) EXPECT_FALSE(QFileInfo::exists(p)) << p.toStdString();
}

TEST_F(TempFilesTest, MissingAndUndeletablePathsAreSkippedAndTheRegisterEmptied) {
    const QString gone = home() + "/already_gone.html";
    const QString folder = home() + "/a_folder";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString kept = write_file("own.html", "x");
    EXPECT_EQ(track_temp_file(gone), gone);
    // A folder in the register must be left standing without stopping the cleanup, which still
    // deletes the plain file registered after it.
    track_temp_file(folder);
    track_temp_file(kept);

    cleanup_temp_files();
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // Emptied: a file that reappears at a once-registered path is no longer ours.
    write_file("own.html", "new");
    cleanup_temp_files();
    EXPECT_TRUE(QFileInfo::exists(kept));
}

TEST_F(TempFilesTest, FilesAreDeletedAtNormalExit) {
    const QString note = home() + "/child_path.txt";
    // The child registers a file, records its path and exits normally.
    EXPECT_EXIT(
        {
            const QString p = write_temp_file("bye");
            QFile f(note);
            if (f.open(QIODevice::WriteOnly)) f.write(p.toUtf8());
            f.close();
            std::exit(QFileInfo::exists(p) ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    // The path is read back from the note file because the child's memory is gone once it has
    // exited.
    const QByteArray child_file = read(note);
    ASSERT_FALSE(child_file.isEmpty());
    ASSERT_NE(child_file, "<unreadable>");
    EXPECT_FALSE(QFileInfo::exists(QString::fromUtf8(child_file)));
}

}  // namespace
}  // namespace kova
