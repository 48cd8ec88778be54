#pragma once
#include <QString>

namespace kova::detail {

// Deletes one row of a register table by id in its own transaction. A row that other rows still
// refer to is refused with UserError{fk_title, fk_text}; a busy or locked store with "Lỗi" and the
// busy message. Other store errors reach the caller. Returns whether a row was deleted.
bool delete_register_row(const char* table, qint64 id, const QString& fk_title, const QString& fk_text);

}  // namespace kova::detail
