/*
 * Tests where settings and data live under the home folder. It checks the default folders and
 * paths, and the fallback to the default database path when the settings file is unreadable or
 * names an unusable place. It also checks that set_db_path rewrites the file while keeping its
 * other keys, that every change to the file shows at the next read, and that the window's size is
 * stored in its own file. Each test gets a fresh temporary home, and write_file places content
 * relative to it.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "core/store/config.h"
#include "support/temp_home.h"

namespace kova {
namespace {

class ConfigTest : public test::TempHomeTest {
protected:
    // Raw bytes let tests compare exact file contents, including key order, indentation and
    // escapes. A missing file gives empty bytes.
    QByteArray settings_bytes() const {
        QFile f(get_config_file_path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ConfigTest, FoldersAndDefaultPath) {
    // Both folders already exist after setup, before anything writes into them.
    EXPECT_TRUE(QDir(home() + "/.kova/backups").exists());
    EXPECT_TRUE(QDir(home() + "/.kova/hoa_don").exists());
    EXPECT_EQ(get_config_file_path(), home() + "/.kova_config.json");
    EXPECT_EQ(get_db_path(), home() + "/.kova/kova_data.db");
}

TEST_F(ConfigTest, UnusableSettingsFallBackToDefaultAndStayUntouched) {
    // The cases are text that is not JSON, a JSON array, an empty path, a number, and a path whose
    // folder does not exist.
    const QList<QByteArray> cases = {
        "{not json",
        "[1,2]",
        R"({"db_path": ""})",
        R"({"db_path": 42})",
        R"({"db_path": "/no/such/folder/kova.db"})",
    };
    for (const QByteArray& content : cases) {
        write_file(".kova_config.json", content);
        EXPECT_EQ(get_db_path(), default_db_path()) << content.constData();
        // Reading never repairs or rewrites a bad file, so its bytes stay exactly as written.
        EXPECT_EQ(settings_bytes(), content);
    }
}

TEST_F(ConfigTest, SetDbPathKeepsOtherKeysAndEscapesNonAscii) {
    write_file(".kova_config.json", R"({"theme": "x", "db_path": "/old.db", "n": [1]})");
    const QString target = home() + "/Dữ liệu/cửa hàng.db";
    // Creates the missing parent folder as well as storing the path.
    set_db_path(target);
    EXPECT_TRUE(QDir(home() + "/Dữ liệu").exists());
    EXPECT_EQ(get_db_path(), target);
    const QByteArray expected = "{\n  \"theme\": \"x\",\n  \"db_path\": \"" + home().toUtf8() +
                                "/D\\u1eef li\\u1ec7u/c\\u1eeda h\\u00e0ng.db\",\n  \"n\": [\n    1\n  ]\n}";
    EXPECT_EQ(settings_bytes(), expected);
}

TEST_F(ConfigTest, SetDbPathOverCorruptFileStartsFresh) {
    // A file that is not JSON is replaced by one holding only db_path.
    write_file(".kova_config.json", "garbage");
    set_db_path(home() + "/a.db");
    EXPECT_EQ(settings_bytes(), "{\n  \"db_path\": \"" + home().toUtf8() + "/a.db\"\n}");
}

// The settings are read once and kept, yet every way the file can change shows at the next call.
// The file's time is set an hour back before each read, so only a real change can tell it apart.
TEST_F(ConfigTest, DbPathFollowsEveryChangeOfTheSettingsFile) {
    const QString a = home() + "/a/kho.db", b = home() + "/b/kho.db";
    QDir().mkpath(home() + "/a");
    QDir().mkpath(home() + "/b");
    // Setting the file time back an hour before each read means no check can lean on the time
    // changing.
    const QDateTime hour_ago = QDateTime::currentDateTime().addSecs(-3600);
    const auto settings_of = [](const QString& path) { return "{\"db_path\": \"" + path.toUtf8() + "\"}"; };
    const auto age = [&] {
        QFile f(get_config_file_path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(hour_ago, QFileDevice::FileModificationTime));
    };

    struct Case {
        const char* what;
        std::function<void()> change;
        QString expected;
    };
    // The cases are: a rewrite of equal size, a rename over the file with equal size and time,
    // this program's own write, removal, and recreation.
    const Case cases[] = {
        {"rewritten in place with the same size", [&] { write_file(".kova_config.json", settings_of(b)); }, b},
        {"replaced by a file of the same size and time",
         [&] {
             const QString next = write_file("next.json", settings_of(a));
             QFile f(next);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.setFileTime(hour_ago, QFileDevice::FileModificationTime));
             f.close();
             // The rename puts a different file in the old one's place with identical size and
             // time, so only the file's identity has changed.
             ASSERT_EQ(::rename(QFile::encodeName(next).constData(),
                                QFile::encodeName(get_config_file_path()).constData()),
                       0);
         },
         a},
        {"written by this program", [&] { set_db_path(b); }, b},
        {"removed", [&] { QFile::remove(get_config_file_path()); }, default_db_path()},
        {"created again", [&] { write_file(".kova_config.json", settings_of(a)); }, a},
    };
    write_file(".kova_config.json", settings_of(a));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is missing only after the "removed" case, so age() would fail its open there.
        if (QFile::exists(get_config_file_path())) age();
        // This read fills any cached value before the change, so the next read has to notice the
        // change.
        get_db_path();
        c.change();
        EXPECT_EQ(get_db_path(), c.expected);
    }

    // Another home folder has its own settings.
    QTemporaryDir other;
    const QByteArray before = qgetenv("HOME");
    // Looking up settings follows HOME at the time of the call. Once HOME is restored, the value
    // from the last case, a, comes back.
    qputenv("HOME", other.path().toUtf8());
    EXPECT_EQ(get_db_path(), other.path() + "/.kova/kova_data.db");
    qputenv("HOME", before);
    EXPECT_EQ(get_db_path(), a);
}

// The window's size is kept beside the settings file, which keeps its one key; a damaged or
// foreign file gives nothing to restore rather than a window of nonsense size.
TEST_F(ConfigTest, WindowPlacementRoundTripsAndLeavesTheSettingsFileAlone) {
    set_db_path(home() + "/shop.db");
    const QByteArray settings = settings_bytes();
    // Nothing has been saved yet, so there is nothing to restore.
    EXPECT_EQ(read_window_placement(), std::nullopt);
    save_window_placement({QRect(10, 20, 1300, 700), true});
    EXPECT_EQ(read_window_placement(), (WindowPlacement{QRect(10, 20, 1300, 700), true}));
    // Saving the window placement leaves the settings file byte for byte unchanged.
    EXPECT_EQ(settings_bytes(), settings);
    EXPECT_EQ(window_state_path(), home() + "/.kova/window.json");

    // The cases are an empty file, non-JSON, an array, zero width, width as a string, missing
    // height, and a width outside the int range.
    const QList<QByteArray> unusable = {
        "", "not json", "[1, 2]", R"({"x": 0, "y": 0, "width": 0, "height": 700})",
        R"({"x": 0, "y": 0, "width": "1300", "height": 700})", R"({"x": 0, "y": 0, "width": 1300})",
        R"({"x": 0, "y": 0, "width": 99999999999, "height": 700})",
    };
    for (const QByteArray& bytes : unusable) {
        write_file(".kova/window.json", bytes);
        EXPECT_EQ(read_window_placement(), std::nullopt) << bytes.toStdString();
    }
    write_file(".kova/window.json", R"({"x": -5, "y": 0, "width": 1300, "height": 700})");
    // A negative x is accepted as a real placement. A missing flag reads as false.
    EXPECT_EQ(read_window_placement(), (WindowPlacement{QRect(-5, 0, 1300, 700), false}));
}

}  // namespace
}  // namespace kova
