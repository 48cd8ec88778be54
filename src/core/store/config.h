#pragma once
#include <QRect>
#include <QString>
#include <optional>
#include <nlohmann/json_fwd.hpp>

namespace kova {

// Folders and files. Each is computed from the home folder at call time, so a test
// that points HOME elsewhere gets a fresh data folder.
QString base_dir();        // folder of the program's own files (icon.png)
QString data_dir();        // ~/.kova
QString backup_dir();      // ~/.kova/backups
QString invoice_dir();     // ~/.kova/hoa_don
QString logo_file_path();  // ~/.kova/logo.png
QString default_db_path(); // ~/.kova/kova_data.db
QString get_config_file_path();  // ~/.kova_config.json

// Creates the data, backup and invoice folders when missing; throws std::runtime_error on failure.
void ensure_data_dirs();

// A JSON object from a file; a missing, unreadable or invalid file, or one holding no object, gives {}.
nlohmann::ordered_json read_json_object(const QString& path);
// Replaces the file (through a temporary one, so a crash never leaves half of it) with the object
// written with a two-space indent; ensure_ascii writes non-ASCII characters as \u escapes.
// Throws std::runtime_error with "Không ghi được file …" when it cannot.
void write_json_file(const QString& path, const nlohmann::ordered_json& j, bool ensure_ascii);

// Where and how the main window was left: its normal (not maximized) geometry and whether it was
// maximized. Kept in DATA_DIR "window.json", apart from the settings file, whose only key is the
// database path.
struct WindowPlacement {
    QRect normal;
    bool maximized = false;
    bool operator==(const WindowPlacement&) const = default;
};
QString window_state_path();
// Nothing when the file is missing, unreadable or holds no usable size.
std::optional<WindowPlacement> read_window_placement();
// Throws std::runtime_error when the file cannot be written.
void save_window_placement(const WindowPlacement& placement);

QString get_db_path();
// Throws std::runtime_error when the folder or the settings file cannot be written.
void set_db_path(const QString& new_path);

// The update manifest's address: the settings file's "update_url" when it is a non-empty text,
// else the maker's server. Read at every call, like the database path.
QString DEFAULT_UPDATE_URL();
QString get_update_url();
// Replaces the maker's server as the default for this process; the UI tests point it at a closed
// loopback port so no window they build ever reaches the network.
void set_default_update_url(const QString& url);

}  // namespace kova
