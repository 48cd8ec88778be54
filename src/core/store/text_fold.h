#pragma once
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

struct sqlite3;

namespace kova {

// Search folding: lower case over all of Unicode, accents and other non-spacing marks removed,
// "đ"/"Đ" read as "d"; composed (NFC) and decomposed (NFD) text fold alike.
// "Cà phê Trung Nguyên" -> "ca phe trung nguyen", "ĐIỆN THOẠI" -> "dien thoai".
QString fold_text(const QString& text);
// Plain ASCII with the case kept, for systems that take nothing else (bank transfer notes): accents
// removed, "Đ"/"đ" read as "D"/"d", any other character outside printable ASCII dropped.
// "Thanh toán Đơn 5" -> "Thanh toan Don 5".
QString ascii_fold(const QString& text);
// Lower case with the accents kept, composed: "CÀ PHÊ" -> "cà phê".
QString lower_text(const QString& text);

// The same on UTF-8 bytes, appended to `out` (what the SQL functions run per row). Bytes that are
// not valid UTF-8 pass through unchanged.
void fold_utf8(std::string_view in, std::string& out);
void lower_utf8(std::string_view in, std::string& out);

// Registers kova_fold(x) and kova_lower(x), the two functions above, and kova_match, which
// fold_match_sql writes, on a connection (NULL stays NULL). open_db does it for every connection.
void register_text_fold(sqlite3* db);

enum class Wildcards {
    Literal,  // '%' and '_' typed by the user are plain characters
    Like,     // '%' and '_' keep their LIKE meaning
};

// A "contains" condition over one or more columns, ready for a WHERE clause, and the pattern to
// bind to its placeholder.
struct TextMatch {
    QString sql;      // "(kova_match(a, ?1, 0) OR kova_match(b, ?1, 0))"
    QString pattern;  // bind to the placeholder given
};

// The one way every list and suggestion matches typed text. The rule, letter by letter and with
// case always free: a letter typed without an accent matches that letter with any accents ("ca
// phe", "CA PHE" find "Cà phê"; "dien" finds "Điện"); a letter typed with an accent (đ included)
// matches only that accent ("cà" finds "Cà phê" and "CÀ PHÊ" but not "Ca cao"; "đa" finds "Đà"
// not "Da"). So "CA PHÊ" and "cà phe" both find "Cà phê", but "CÀ" does not find "Ca cao".
// Typed and stored text may each be NFC or NFD. `columns` are SQL expressions from our own
// schema, `placeholder` the parameter they share (e.g. "?1"). Usage:
//   const TextMatch m = fold_match_sql({"ten_kh", "sdt"}, kw, "?1");
//   ... "WHERE " + m.sql ...;  bind_text(st, 1, m.pattern);
TextMatch fold_match_sql(const QStringList& columns, const QString& typed, const QString& placeholder,
                         Wildcards wildcards = Wildcards::Literal);

// The same rule for texts already in memory (a list filtered without going back to the store);
// '%' and '_' are plain characters.
class TextQuery {
public:
    explicit TextQuery(const QString& typed);
    bool empty() const { return needle_.empty(); }
    bool matches(const QString& stored) const;

private:
    std::string needle_;
    bool accented_ = false;
};

}  // namespace kova
