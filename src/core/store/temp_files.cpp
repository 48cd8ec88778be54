/*
 * Keeps one process-wide register of temporary file paths, guarded by a mutex. make_temp_file and
 * write_temp_file create files and add them to it, and track_temp_file adds paths made elsewhere.
 * cleanup_temp_files empties the register and deletes every file in it. It also runs from an exit
 * hook that is installed the first time the register is used.
 */
#include "core/store/temp_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <cstdlib>
#include <mutex>
#include <set>

#include "core/common/errors.h"

namespace kova {

namespace {

struct Register {
    std::mutex mutex;
    std::set<QString> paths;
};

// A plain function, because std::atexit takes a function pointer.
void cleanup_at_exit() { cleanup_temp_files(); }

// Never destroyed, so the exit hook cannot outlive it; the hook works with or without a
// QCoreApplication.
Register& reg() {
    // The lambda runs once, on the first call, and thread-safe static initialisation covers it, so
    // the hook is installed only once.
    static Register* r = [] {
        auto* created = new Register;
        std::atexit(cleanup_at_exit);
        return created;
    }();
    return *r;
}

}  // namespace

QString track_temp_file(const QString& path) {
    Register& r = reg();
    std::lock_guard lock(r.mutex);
    r.paths.insert(path);
    return path;
}

QString make_temp_file(const QString& suffix) {
    // QTemporaryFile replaces XXXXXX with unique characters. With auto-remove off, the file
    // outlives this object and is handed out by path after closing.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/kova_XXXXXX") + suffix);
    file.setAutoRemove(false);
    if (!file.open())
        throw UserError(QStringLiteral("Lỗi"), QStringLiteral("❌ Không tạo được file tạm trong %1:\n%2")
                                                   .arg(QDir::toNativeSeparators(QDir::tempPath()), file.errorString()));
    const QString path = file.fileName();
    file.close();
    return track_temp_file(path);
}

QString write_temp_file(const QByteArray& utf8_content, const QString& suffix) {
    const QString path = make_temp_file(suffix);
    QFile file(path);
    // A short write or a failed flush counts as a failure; the file stays registered, so it is
    // still deleted at exit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(utf8_content) != utf8_content.size() ||
        !file.flush())
        throw UserError(QStringLiteral("Lỗi"), QStringLiteral("❌ Không ghi được file tạm %1:\n%2")
                                                   .arg(QDir::toNativeSeparators(path), file.errorString()));
    return path;
}

void cleanup_temp_files() {
    Register& r = reg();
    std::set<QString> paths;
    {
        std::lock_guard lock(r.mutex);
        // Swapping under the lock empties the register, so the deletions run without holding the
        // mutex. A path registered meanwhile waits for the next cleanup.
        paths.swap(r.paths);
    }
    for (const QString& p : paths) QFile::remove(p);
}

}  // namespace kova
