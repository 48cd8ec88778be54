#pragma once
#include <QString>
#include <future>
#include <optional>

#include "core/store/store_copy.h"

namespace kova {

// Takes the day's copy of the database file into backup_dir() as "kova_backup_YYYYMMDD.db" (the first
// copy of a day is kept), then deletes the copies this program named there (named_copy) whose
// name dates them more than 30 days back; no other file, and never the store in use.
// Returns the path of today's copy, or nothing when there is no database file or the copy failed.
// One copy is taken at a time: a call while the day's copy is being taken in the background
// waits for it. With a `pace`, the pages are copied in steps (see CopyPace). Never throws.
std::optional<QString> backup_database(const std::optional<CopyPace>& pace = std::nullopt);

// The day's first copy, taken on a thread of its own while start-up, login and the counter go on:
// backup_database() in steps of `pages_per_step` pages with a short pause between them, so the
// copy of a store of years holds up neither the disk nor the shop's own writes.
class BackgroundBackup {
public:
    explicit BackgroundBackup(int pages_per_step = 256);
    // Waits for the copy to end: a program closed at the login still leaves the day's copy.
    ~BackgroundBackup();
    BackgroundBackup(const BackgroundBackup&) = delete;
    BackgroundBackup& operator=(const BackgroundBackup&) = delete;

    bool finished() const;
    // Waits for the copy to end; backup_database()'s result.
    std::optional<QString> wait();

private:
    std::future<std::optional<QString>> result_;
    std::optional<std::optional<QString>> taken_;
};

}  // namespace kova
