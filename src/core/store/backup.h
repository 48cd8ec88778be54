#pragma once
#include <QString>
#include <optional>

namespace kova {

// Takes the day's copy of the database file into backup_dir() as "kova_backup_YYYYMMDD.db" (the first
// copy of a day is kept), then deletes the copies this program named there (named_copy) whose
// name dates them more than 30 days back; no other file, and never the store in use.
// Returns the path of today's copy, or nothing when there is no database file or the copy failed.
// Never throws.
std::optional<QString> backup_database();

}  // namespace kova
