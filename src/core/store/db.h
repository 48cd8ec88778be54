#pragma once
#include <QString>
#include <SQLiteCpp/SQLiteCpp.h>

namespace kova {

// A new connection to the database in use (get_db_path at every call), foreign keys on, WAL journal,
// the search functions of text_fold.h registered.
// One connection per operation; it closes when it goes out of scope.
SQLite::Database get_db();
// The same settings on a connection to an explicit file (merge, backup checkpoint, tests).
SQLite::Database open_db(const QString& path, bool create = true);

inline QString qtext(const SQLite::Column& c) { return QString::fromUtf8(c.getText()); }
// The one reader of stored REAL columns: NULL, or a text left by an old import, reads as 0.
inline double real_or_zero(const SQLite::Column& c) { return c.isInteger() || c.isFloat() ? c.getDouble() : 0.0; }
inline std::string utf8(const QString& s) { return s.toStdString(); }

// Binds a QString as UTF-8 text.
inline void bind_text(SQLite::Statement& st, int index, const QString& value) {
    st.bind(index, value.toStdString());
}

}  // namespace kova
