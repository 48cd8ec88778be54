#include "core/store/config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace kova {
namespace {
using ordered_json = nlohmann::ordered_json;

QString home() { return QDir::homePath(); }

ordered_json read_settings() { return read_json_object(get_config_file_path()); }

void make_dir(const QString& path) {
    if (!QDir().mkpath(path))
        throw std::runtime_error(("Không tạo được thư mục: " + path).toStdString());
}
}  // namespace

ordered_json read_json_object(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return ordered_json::object();
    const QByteArray bytes = f.readAll();
    ordered_json j = ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr,
                                         /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) return ordered_json::object();
    return j;
}

void write_json_file(const QString& path, const ordered_json& j, bool ensure_ascii) {
    QSaveFile f(path);
    const std::string text = j.dump(2, ' ', ensure_ascii);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !f.commit())
        throw std::runtime_error(("Không ghi được file: " + path).toStdString());
}

QString base_dir() {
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
        if (!path.isEmpty() && QFileInfo(path).absoluteDir().exists()) return path;
    }
    return default_db_path();
}

namespace {
QString& default_update_url() {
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
        const QString url = QString::fromStdString(it->get<std::string>()).trimmed();
        if (!url.isEmpty()) return url;
    }
    return DEFAULT_UPDATE_URL();
}

void set_db_path(const QString& new_path) {
    ordered_json j = read_settings();
    j["db_path"] = new_path.toStdString();
    make_dir(QFileInfo(new_path).absolutePath());
    write_json_file(get_config_file_path(), j, /*ensure_ascii=*/true);
}

}  // namespace kova
