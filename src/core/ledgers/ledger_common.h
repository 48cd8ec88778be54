#pragma once
#include <QDate>
#include <QString>
#include <optional>

#include <SQLiteCpp/Database.h>

// Pieces the money ledgers share: reading a typed amount, writing a cash entry, matching a
// search text, escaping text for the printed pages.

namespace kova {

// An amount typed as a plain decimal number ("150000", "1500.5"): empty counts 0; thousands
// separators, words, NaN and infinities are unreadable (nothing).
std::optional<double> read_plain_amount(const QString& text);

// A date typed as YYYY-MM-DD that is a real calendar day; anything else is refused with
// "Lỗi" / "⚠️ Ngày không hợp lệ: '{text}'\nNhập ngày dạng YYYY-MM-DD (ví dụ 2025-03-31).".
QDate checked_iso_date(const QString& text);

// Inserts one thu_chi row on the caller's connection and transaction.
void insert_cash_entry(SQLite::Database& db, const QString& loai, double amount, const QString& ngay,
                       const QString& nguon, const QString& ghi_chu);

// A search text as typed, matched against stored texts the way every list searches.
class TextQuery {
public:
    explicit TextQuery(const QString& typed);
    bool empty() const { return typed_.isEmpty(); }
    bool matches(const QString& stored) const;

private:
    QString typed_;
};

// The text with &, <, >, " and ' escaped for HTML.
QString html_escape(const QString& text);

}  // namespace kova
