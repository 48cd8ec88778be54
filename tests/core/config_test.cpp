#include <QDir>
#include <QFile>

#include "core/store/config.h"
#include "support/temp_home.h"

namespace kova {
namespace {

class ConfigTest : public test::TempHomeTest {
protected:
    QByteArray settings_bytes() const {
        QFile f(get_config_file_path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ConfigTest, FoldersAndDefaultPath) {
    EXPECT_TRUE(QDir(home() + "/.kova/backups").exists());
    EXPECT_TRUE(QDir(home() + "/.kova/hoa_don").exists());
    EXPECT_EQ(get_config_file_path(), home() + "/.kova_config.json");
    EXPECT_EQ(get_db_path(), home() + "/.kova/kova_data.db");
}

TEST_F(ConfigTest, UnusableSettingsFallBackToDefaultAndStayUntouched) {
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
        EXPECT_EQ(settings_bytes(), content);
    }
}

TEST_F(ConfigTest, SetDbPathKeepsOtherKeysAndEscapesNonAscii) {
    write_file(".kova_config.json", R"({"theme": "x", "db_path": "/old.db", "n": [1]})");
    const QString target = home() + "/Dữ liệu/cửa hàng.db";
    set_db_path(target);
    EXPECT_TRUE(QDir(home() + "/Dữ liệu").exists());
    EXPECT_EQ(get_db_path(), target);
    const QByteArray expected = "{\n  \"theme\": \"x\",\n  \"db_path\": \"" + home().toUtf8() +
                                "/D\\u1eef li\\u1ec7u/c\\u1eeda h\\u00e0ng.db\",\n  \"n\": [\n    1\n  ]\n}";
    EXPECT_EQ(settings_bytes(), expected);
}

TEST_F(ConfigTest, SetDbPathOverCorruptFileStartsFresh) {
    write_file(".kova_config.json", "garbage");
    set_db_path(home() + "/a.db");
    EXPECT_EQ(settings_bytes(), "{\n  \"db_path\": \"" + home().toUtf8() + "/a.db\"\n}");
}

}  // namespace
}  // namespace kova
