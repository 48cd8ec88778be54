/*
 * SetUp points HOME at a fresh temporary folder and creates the data folders under it. TearDown
 * undoes this in reverse: it releases the fixed clock, closes the store, restores the old HOME and
 * only then deletes the folder.
 */
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/common/clock.h"
#include "core/store/config.h"
#include "core/store/db.h"

namespace kova::test {

void TempHomeTest::SetUp() {
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    // Kept so TearDown can put the caller's HOME back.
    old_home_ = qgetenv("HOME");
    qputenv("HOME", dir_->path().toUtf8());
    kova::ensure_data_dirs();
}

void TempHomeTest::TearDown() {
    kova::set_fixed_now(std::nullopt);
    kova::close_db();  // before the folder with the store goes
    qputenv("HOME", old_home_);
    dir_.reset();
}

QString TempHomeTest::home() const { return dir_->path(); }

QString TempHomeTest::write_file(const QString& relative, const QByteArray& bytes) const {
    const QString path = dir_->path() + "/" + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed open marks the test failed, but the path is still returned.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

}  // namespace kova::test
