/*
 * Thin wrappers over a backend Connection and Cursor. Statement tracks whether a row is at hand
 * and whether stepping finished. Column reads from the cursor it shares. Transaction begins when
 * built and rolls back in its destructor unless finished. Statements and transactions share the
 * connection, so it stays open after its Database goes.
 */
#include "core/store/sql.h"

namespace kova::sql {

std::string Column::getString() const {
    // Through the blob: the length is exact and no terminating zero is needed.
    const auto* data = static_cast<const char*>(cursor_->blob(index_));
    const int size = cursor_->bytes(index_);
    // A null pointer, as for NULL, gives an empty string.
    return data ? std::string(data, size_t(size)) : std::string();
}

Database::Database(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

Column Database::execAndGet(const std::string& sql) {
    Statement st(*this, sql);
    st.executeStep();  // without a row, getColumn throws
    // The Column shares the cursor, so it stays readable after `st` is gone.
    return st.getColumn(0);
}

Column Database::execAndGet(const char* sql) { return execAndGet(std::string(sql)); }

Statement::Statement(const Database& db, const std::string& sql)
    : connection_(db.shared_connection()), cursor_(connection_->prepare(sql)), sql_(sql) {}

void Statement::bind(int index, const char* value) {
    // A null pointer binds NULL rather than text.
    if (value) cursor_->bind_text(index, value, std::char_traits<char>::length(value));
    else cursor_->bind_null(index);
}

void Statement::bind(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    cursor_->bind_text(index, utf8.constData(), size_t(utf8.size()));
}

bool Statement::executeStep() {
    if (done_) throw Exception(ErrorKind::Other, "Statement needs to be reseted");
    // Cleared first so that if step throws, getColumn refuses the old row.
    has_row_ = false;
    has_row_ = cursor_->step();
    // Once no row comes, further steps throw until reset.
    done_ = !has_row_;
    return has_row_;
}

int Statement::exec() {
    // A statement that returns no rows leaves done_ set, so running it again needs reset().
    if (executeStep()) throw Exception(ErrorKind::Other, "exec() does not expect results. Use executeStep.");
    return connection_->changes();
}

void Statement::reset() {
    has_row_ = done_ = false;
    cursor_->reset();
}

int Statement::tryReset() noexcept {
    has_row_ = done_ = false;
    return cursor_->try_reset();
}

void Statement::check_index(int index) const {
    if (index < 0 || index >= cursor_->column_count()) throw Exception(ErrorKind::Other, "Column index out of range.");
}

Column Statement::getColumn(int index) const {
    if (!has_row_)
        throw Exception(ErrorKind::Other, "No row to get a column from. executeStep() was not called, or returned false.");
    check_index(index);
    return Column(cursor_, index);
}

Column Statement::getColumn(const char* name) const {
    if (!has_row_)
        throw Exception(ErrorKind::Other, "No row to get a column from. executeStep() was not called, or returned false.");
    return Column(cursor_, getColumnIndex(name));
}

const char* Statement::getColumnName(int index) const {
    check_index(index);
    return cursor_->column_name(index);
}

int Statement::getColumnIndex(const char* name) const {
    // emplace keeps the first index when two columns share a name.
    if (names_.empty())
        for (int i = 0, n = cursor_->column_count(); i < n; ++i) names_.emplace(cursor_->column_name(i), i);
    const auto it = names_.find(name);
    if (it == names_.end()) throw Exception(ErrorKind::Other, "Unknown column name.");
    return it->second;
}

Transaction::Transaction(Database& db, TransactionBehavior behavior) : connection_(db.shared_connection()) {
    connection_->begin(behavior);
}

Transaction::~Transaction() {
    if (done_) return;
    try {
        connection_->rollback();
    } catch (const std::exception&) {
    }
}

void Transaction::commit() {
    if (done_) throw Exception(ErrorKind::Other, "Transaction already committed.");
    connection_->commit();
    // Set only after success, so a failing commit leaves the destructor to roll back.
    done_ = true;
}

void Transaction::rollback() {
    if (done_) throw Exception(ErrorKind::Other, "Transaction already committed.");
    // Set before rolling back, so a rollback that throws is not tried again by the destructor.
    done_ = true;
    connection_->rollback();
}

}  // namespace kova::sql
