#pragma once
#include <QString>
#include <SQLiteCpp/SQLiteCpp.h>

namespace kova {

// A new connection to the database in use (get_db_path at every call), foreign keys on, WAL journal,
// the search functions of text_fold.h registered. One connection per operation; it closes when it
// goes out of scope. A store that cannot be opened (missing folder, not a database, locked) throws
// StoreError.
SQLite::Database get_db();
// The same settings on a connection to an explicit file (merge, backup checkpoint, start-up
// migration, tests). Failures stay SQLite::Exception for callers with their own reporting.
SQLite::Database open_db(const QString& path, bool create = true);

// How long a connection waits for another one's write lock before it reports the store busy.
// 3 seconds unless changed; tests shorten it.
int busy_timeout_ms();
void set_busy_timeout_ms(int ms);

// The transaction every write in core runs in. BEGIN IMMEDIATE takes the write lock before
// anything is read, so a second writer waits for the first and, when the wait runs out, is
// refused with the busy StoreError before it has done anything, rather than failing half-way
// when a read would have to become a write. Rolled back unless commit() ran; failures to begin
// or commit throw StoreError.
class WriteTx {
public:
    explicit WriteTx(SQLite::Database& db);
    void commit();

private:
    SQLite::Transaction tx_;
};

inline QString qtext(const SQLite::Column& c) { return QString::fromUtf8(c.getText()); }
// The one reader of stored REAL columns: NULL, or a text left by an old import, reads as 0.
inline double real_or_zero(const SQLite::Column& c) { return c.isInteger() || c.isFloat() ? c.getDouble() : 0.0; }
inline std::string utf8(const QString& s) { return s.toStdString(); }

// Binds a QString as UTF-8 text.
inline void bind_text(SQLite::Statement& st, int index, const QString& value) {
    st.bind(index, value.toStdString());
}

}  // namespace kova
