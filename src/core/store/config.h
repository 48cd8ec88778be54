#pragma once
#include <QString>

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

QString get_db_path();
// Throws std::runtime_error when the folder or the settings file cannot be written.
void set_db_path(const QString& new_path);

}  // namespace kova
