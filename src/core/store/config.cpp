/*
 * Works out the program's folders and files from the home folder at each call, reads the settings
 * file through a shared cache, and writes JSON files by replacing them whole. get_db_path and
 * get_update_url both go through read_settings, which serves the cached object until the file's
 * stamp changes or the read is not yet settled. set_db_path writes the file and then calls
 * forget_settings, so the next read cannot return the old path. The window placement lives in a
 * separate file and is read fresh each time, with no cache.
 */
#include "core/store/config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <nlohmann/json.hpp>
#include <chrono>
#include <mutex>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace kova {
namespace {
using ordered_json = nlohmann::ordered_json;

QString home() { return QDir::homePath(); }

// The settings file as last read, kept until the file changes: every store connection asks for
// the path, so it must not cost a file read. A change is told by the file's identity, size and
// modification time, or by this process writing it. File times tick coarsely, so a file changed
// within a moment of being read could keep its time through a second change; such a read is not
// kept.
struct SettingsCache {
    QString file;
    bool exists = false;
    // A value of -1 means the file was not found, or that the platform gives no inode.
    qint64 size = -1, inode = -1, mtime_ns = -1;
    qint64 read_at_ns = 0;
    ordered_json json;
    bool valid = false;

    // 50 ms. For example, a file changed at t and read at t+10 ms is not settled, so the next call
    // reads it again even if its stamp looks the same.
    static constexpr qint64 SETTLED_NS = 50'000'000;
    bool settled() const { return !exists || read_at_ns - mtime_ns >= SETTLED_NS; }

    bool same_file(const SettingsCache& o) const {
        // On non-Unix platforms both inodes stay -1, so only existence, size and time can tell two
        // files apart.
        return file == o.file && exists == o.exists && size == o.size && inode == o.inode && mtime_ns == o.mtime_ns;
    }
};

SettingsCache stamp_of(const QString& file) {
    SettingsCache c;
    c.file = file;
    // The time is taken before the stat and the read, so read_at_ns is never later than the
    // content it stands for.
    c.read_at_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) == 0) {
        c.exists = true;
        c.size = st.st_size;
        c.inode = qint64(st.st_ino);
        c.mtime_ns = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    }
#else
    const QFileInfo info(file);
    if (info.exists()) {
        c.exists = true;
        c.size = info.size();
        // This path has only millisecond resolution, scaled to nanoseconds to match the Unix
        // stamp.
        c.mtime_ns = info.lastModified().toMSecsSinceEpoch() * 1'000'000;
    }
#endif
    return c;
}

std::mutex g_settings_mutex;
SettingsCache g_settings;

ordered_json read_settings() {
    // The stamp is taken outside the lock; the read and the swap of the shared cache happen inside
    // it.
    SettingsCache now = stamp_of(get_config_file_path());
    std::lock_guard lock(g_settings_mutex);
    // A change between the stat and the read leaves newer content under an older stamp. The next
    // call then sees a different stamp and reads the file again.
    if (!g_settings.valid || !g_settings.settled() || !g_settings.same_file(now)) {
        now.json = read_json_object(now.file);
        now.valid = true;
        g_settings = std::move(now);
    }
    // Returns a copy, so callers keep no reference into the shared cache after the lock is
    // released.
    return g_settings.json;
}

void forget_settings() {
    std::lock_guard lock(g_settings_mutex);
    // A write by this process can land in the same time tick with the same size, which the stamp
    // alone would miss.
    g_settings.valid = false;
}

void make_dir(const QString& path) {
    if (!QDir().mkpath(path))
        throw std::runtime_error(("Không tạo được thư mục: " + path).toStdString());
}
}  // namespace

ordered_json read_json_object(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return ordered_json::object();
    const QByteArray bytes = f.readAll();
    // With exceptions off, a parse error gives a discarded value instead of throwing.
    ordered_json j = ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr,
                                         /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) return ordered_json::object();
    return j;
}

void write_json_file(const QString& path, const ordered_json& j, bool ensure_ascii) {
    QSaveFile f(path);
    const std::string text = j.dump(2, ' ', ensure_ascii);
    // A short write or a failed commit throws, and commit is never reached, so the old file stays
    // as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !f.commit())
        throw std::runtime_error(("Không ghi được file: " + path).toStdString());
}

QString base_dir() {
    // Falls back to the working folder when no application object exists yet.
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}
QString data_dir() { return home() + QStringLiteral("/.kova"); }
QString backup_dir() { return data_dir() + QStringLiteral("/backups"); }
QString invoice_dir() { return data_dir() + QStringLiteral("/hoa_don"); }
QString logo_file_path() { return data_dir() + QStringLiteral("/logo.png"); }
QString default_db_path() { return data_dir() + QStringLiteral("/kova_data.db"); }
QString get_config_file_path() { return home() + QStringLiteral("/.kova_config.json"); }

void ensure_data_dirs() {
    make_dir(data_dir());
    make_dir(backup_dir());
    make_dir(invoice_dir());
}

QString get_db_path() {
    const ordered_json j = read_settings();
    auto it = j.find("db_path");
    if (it != j.end() && it->is_string()) {
        const QString path = QString::fromStdString(it->get<std::string>());
        // A path whose folder has gone is dropped without a word, and the default store is used
        // instead.
        if (!path.isEmpty() && QFileInfo(path).absoluteDir().exists()) return path;
    }
    return default_db_path();
}

namespace {
QString& default_update_url() {
    // A function-local static, so the value exists before any caller uses it.
    static QString url = QStringLiteral("https://update.kova.vn/file/version.json");
    return url;
}
}  // namespace

QString DEFAULT_UPDATE_URL() { return default_update_url(); }
void set_default_update_url(const QString& url) { default_update_url() = url; }

QString get_update_url() {
    const ordered_json j = read_settings();
    auto it = j.find("update_url");
    if (it != j.end() && it->is_string()) {
        // Text that is only whitespace falls back to the default address.
        const QString url = QString::fromStdString(it->get<std::string>()).trimmed();
        if (!url.isEmpty()) return url;
    }
    return DEFAULT_UPDATE_URL();
}

QString window_state_path() { return data_dir() + QStringLiteral("/window.json"); }

std::optional<WindowPlacement> read_window_placement() {
    const ordered_json j = read_json_object(window_state_path());
    const auto number = [&](const char* key) -> std::optional<int> {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_number_integer()) return std::nullopt;
        const auto v = it->get<long long>();
        // Rejects values outside ±100000 before narrowing them to int.
        if (v < -100000 || v > 100000) return std::nullopt;
        return int(v);
    };
    const auto x = number("x"), y = number("y"), w = number("width"), h = number("height");
    if (!x || !y || !w || !h || *w <= 0 || *h <= 0) return std::nullopt;
    const auto m = j.find("maximized");
    return WindowPlacement{QRect(*x, *y, *w, *h), m != j.end() && m->is_boolean() && m->get<bool>()};
}

void save_window_placement(const WindowPlacement& placement) {
    make_dir(data_dir());
    ordered_json j = ordered_json::object();
    j["x"] = placement.normal.x();
    j["y"] = placement.normal.y();
    j["width"] = placement.normal.width();
    j["height"] = placement.normal.height();
    j["maximized"] = placement.maximized;
    write_json_file(window_state_path(), j, /*ensure_ascii=*/true);
}

void set_db_path(const QString& new_path) {
    // Reads the file directly, not the cache, so the other keys and their order are kept.
    ordered_json j = read_json_object(get_config_file_path());
    j["db_path"] = new_path.toStdString();
    // Creates the new folder first, so get_db_path's check that the folder exists accepts the
    // path.
    make_dir(QFileInfo(new_path).absolutePath());
    write_json_file(get_config_file_path(), j, /*ensure_ascii=*/true);
    forget_settings();
}

}  // namespace kova
