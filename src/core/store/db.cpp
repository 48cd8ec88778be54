#include "core/store/db.h"

#include "core/store/config.h"
#include "core/store/text_fold.h"

namespace kova {

SQLite::Database open_db(const QString& path, bool create) {
    const int flags = SQLite::OPEN_READWRITE | (create ? SQLite::OPEN_CREATE : 0);
    SQLite::Database db(path.toStdString(), flags, /*busyTimeoutMs=*/3000);
    db.exec("PRAGMA foreign_keys = ON");
    db.exec("PRAGMA journal_mode = WAL");
    register_text_fold(db.getHandle());
    return db;
}

SQLite::Database get_db() { return open_db(get_db_path()); }

}  // namespace kova
