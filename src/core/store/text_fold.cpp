#include "core/store/text_fold.h"

#include <array>
#include <sqlite3.h>

#include "core/store/sqlite_store.h"

namespace kova {
namespace {

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The code point that starts at in[i] (not ASCII) and its length in bytes; 0 for bytes that are not
// valid UTF-8 (a stray continuation byte, an overlong form, a surrogate, a cut-off sequence).
int decode(std::string_view in, size_t i, char32_t& cp) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(in[k]); };
    const auto cont = [&](size_t k) { return k < in.size() && (byte(k) & 0xC0) == 0x80; };
    const unsigned char lead = byte(i);
    if (lead < 0xC2) return 0;
    if (lead < 0xE0) {
        if (!cont(i + 1)) return 0;
        cp = char32_t(lead & 0x1F) << 6 | (byte(i + 1) & 0x3F);
        return 2;
    }
    if (lead < 0xF0) {
        if (!cont(i + 1) || !cont(i + 2)) return 0;
        cp = char32_t(lead & 0x0F) << 12 | char32_t(byte(i + 1) & 0x3F) << 6 | (byte(i + 2) & 0x3F);
        return cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? 3 : 0;
    }
    if (lead < 0xF5) {
        if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
        cp = char32_t(lead & 0x07) << 18 | char32_t(byte(i + 1) & 0x3F) << 12 | char32_t(byte(i + 2) & 0x3F) << 6 |
             (byte(i + 3) & 0x3F);
        return cp >= 0x10000 && cp <= 0x10FFFF ? 4 : 0;
    }
    return 0;
}

// The general rules, one code point at a time through Qt's Unicode data. Slow; the tables below
// hold their results for the letters a shop's texts are made of.
void fold_code_point(char32_t cp, std::string& out) {
    if (cp == 0x0110 || cp == 0x0111) {  // Đ đ: a letter of its own, no decomposition to d
        out += 'd';
        return;
    }
    const QString nfd = QString::fromUcs4(&cp, 1).normalized(QString::NormalizationForm_D);
    for (const char32_t c : nfd.toUcs4())
        if (QChar::category(c) != QChar::Mark_NonSpacing) append_utf8(out, QChar::toLower(c));
}

void lower_code_point(char32_t cp, std::string& out) { append_utf8(out, QChar::toLower(cp)); }

// Cached results for all two-byte code points (Latin-1, Latin Extended A/B, combining marks, Greek,
// Cyrillic) and Latin Extended Additional, where the Vietnamese letters with two marks live.
struct Tables {
    static constexpr char32_t TWO_BYTE_FROM = 0x80, TWO_BYTE_TO = 0x800;
    static constexpr char32_t EXTENDED_FROM = 0x1E00, EXTENDED_TO = 0x1F00;
    std::array<std::string, TWO_BYTE_TO - TWO_BYTE_FROM> two_byte[2];
    std::array<std::string, EXTENDED_TO - EXTENDED_FROM> extended[2];

    Tables() {
        for (char32_t cp = TWO_BYTE_FROM; cp < TWO_BYTE_TO; ++cp) fill(two_byte, cp - TWO_BYTE_FROM, cp);
        for (char32_t cp = EXTENDED_FROM; cp < EXTENDED_TO; ++cp) fill(extended, cp - EXTENDED_FROM, cp);
    }
    template <size_t N>
    static void fill(std::array<std::string, N> (&table)[2], size_t at, char32_t cp) {
        fold_code_point(cp, table[1][at]);
        lower_code_point(cp, table[0][at]);
    }
    const std::string* find(bool fold, char32_t cp) const {
        if (cp < TWO_BYTE_TO) return &two_byte[fold][cp - TWO_BYTE_FROM];
        if (cp >= EXTENDED_FROM && cp < EXTENDED_TO) return &extended[fold][cp - EXTENDED_FROM];
        return nullptr;
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

bool is_combining_accent(char32_t cp) { return cp >= 0x0300 && cp < 0x0370; }

// Maps `in` code point by code point onto `out`. With `stop_at_accent`, gives up (false) at the
// first combining accent, for the caller to compose the text first.
bool map_utf8(std::string_view in, std::string& out, bool fold, bool stop_at_accent) {
    const Tables& t = tables();
    out.reserve(out.size() + in.size());
    size_t i = 0;
    while (i < in.size()) {
        size_t ascii_end = i;
        while (ascii_end < in.size() && static_cast<unsigned char>(in[ascii_end]) < 0x80) ++ascii_end;
        if (ascii_end > i) {
            const size_t at = out.size();
            out.resize(at + (ascii_end - i));
            for (char* o = out.data() + at; i < ascii_end; ++i, ++o)
                *o = in[i] >= 'A' && in[i] <= 'Z' ? char(in[i] + ('a' - 'A')) : in[i];
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(in[i]);
        char32_t cp = 0;
        const int len = decode(in, i, cp);
        if (len == 0) {
            out += char(c);
            ++i;
            continue;
        }
        i += size_t(len);
        if (stop_at_accent && is_combining_accent(cp)) return false;
        if (const std::string* known = t.find(fold, cp)) out += *known;
        else if (fold) fold_code_point(cp, out);
        else lower_code_point(cp, out);
    }
    return true;
}

// ---------------------------------------------------------------- letter by letter

// One code point of UTF-8 text, or one byte that is not valid UTF-8.
struct Letter {
    std::string_view bytes;
    char32_t cp = 0;
};

Letter letter_at(std::string_view s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return {s.substr(i, 1), c};
    char32_t cp = 0;
    const int len = decode(s, i, cp);
    if (len == 0) return {s.substr(i, 1), c};
    return {s.substr(i, size_t(len)), cp};
}

// The folded form of one letter of lower-cased text: from the tables, else worked out once into a
// small cache whose slots are reused, so matching allocates nothing for the letters a shop writes
// and asks Qt's Unicode data about any other letter only now and then. The view holds until the
// next call.
std::string_view folded_letter(const Letter& l) {
    if (l.cp < 0x80 || l.bytes.size() == 1) return l.bytes;
    if (const std::string* known = tables().find(true, l.cp)) return *known;
    struct Slot {
        char32_t cp = 0;
        std::string folded;
    };
    thread_local std::array<Slot, 64> cache;
    Slot& slot = cache[l.cp % cache.size()];
    if (slot.cp != l.cp) {
        slot.cp = l.cp;
        slot.folded.clear();
        fold_code_point(l.cp, slot.folded);
    }
    return slot.folded;
}

// Whether a letter typed (lower-cased) carries an accent: its folded form differs from it.
bool accented(const Letter& typed) { return folded_letter(typed) != typed.bytes; }

// Whether the stored letter at `h` is what the typed letter `p` asks for: the same letter when it
// was typed with an accent, any letter that folds to it when typed without one. On a match `h`
// and `p` move past both. A combining mark left in the stored text (no composed form exists)
// belongs to the letter before it, so a letter typed without accents skips it.
bool same_letter(std::string_view hay, size_t& h, std::string_view pattern, size_t& p, bool like) {
    const Letter typed = letter_at(pattern, p);
    if (like && typed.bytes == "_") {
        if (h >= hay.size()) return false;
        h += letter_at(hay, h).bytes.size();
        p += 1;
        return true;
    }
    if (accented(typed)) {
        if (hay.substr(h, typed.bytes.size()) != typed.bytes) return false;
        h += typed.bytes.size();
        p += typed.bytes.size();
        return true;
    }
    while (h < hay.size()) {
        const Letter stored = letter_at(hay, h);
        const std::string_view folded = folded_letter(stored);
        if (folded.empty() && stored.bytes.size() > 1) {
            h += stored.bytes.size();
            continue;
        }
        if (folded != typed.bytes) return false;
        h += stored.bytes.size();
        p += typed.bytes.size();
        return true;
    }
    return false;
}

// Whether `hay` holds `pattern`, both lower-cased and composed, letter by letter (same_letter).
// Without `like` the pattern may stand anywhere; with it '%' is any run of letters, '_' any one,
// and the pattern spans the whole text, as LIKE does. One backtracking point, as in the classic
// wildcard match: no recursion, no allocation.
bool letters_match(std::string_view hay, std::string_view pattern, bool like) {
    size_t h = 0, p = 0;
    // Where to go on after a mismatch: retry the pattern after its last '%' one letter further on.
    // Without `like` the whole pattern floats as if it began with one.
    bool floating = !like;
    size_t star_p = 0, star_h = 0;
    while (true) {
        if (p == pattern.size()) {
            if (!like || h == hay.size()) return true;
        } else if (like && pattern[p] == '%') {
            while (p < pattern.size() && pattern[p] == '%') ++p;
            if (p == pattern.size()) return true;
            floating = true;
            star_p = p;
            star_h = h;
            continue;
        } else {
            size_t nh = h, np = p;
            if (same_letter(hay, nh, pattern, np, like)) {
                h = nh;
                p = np;
                continue;
            }
        }
        if (!floating || star_h >= hay.size()) return false;
        star_h += letter_at(hay, star_h).bytes.size();
        h = star_h;
        p = star_p;
    }
}

template <void (*Map)(std::string_view, std::string&)>
void sql_text_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!text) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    // One buffer per thread, reused row after row; SQLite copies the result.
    thread_local std::string buffer;
    buffer.clear();
    Map(std::string_view(text, size_t(sqlite3_value_bytes(argv[0]))), buffer);
    sqlite3_result_text(ctx, buffer.data(), int(buffer.size()), SQLITE_TRANSIENT);
}

QString through_utf8(const QString& text, void (*map)(std::string_view, std::string&)) {
    const QByteArray bytes = text.toUtf8();
    std::string out;
    map(std::string_view(bytes.constData(), size_t(bytes.size())), out);
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

enum MatchHow { MATCH_LETTERS = 1, MATCH_LIKE = 2 };

// kova_match(text, pattern, how): whether text holds the pattern: as a substring, or with
// MATCH_LIKE as a LIKE pattern. A pattern without accents is matched on the folded text; with
// MATCH_LETTERS (the pattern has an accent somewhere, lower-cased with its accents) on the
// lower-cased text letter by letter (letters_match). One pass without an intermediate SQL value,
// which a fold() LIKE ? pair would create for every row.
void sql_match(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    if (!text || !pattern) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    const int how = sqlite3_value_int(argv[2]);
    thread_local std::string buffer;
    buffer.clear();
    const std::string_view in(text, size_t(sqlite3_value_bytes(argv[0])));
    const std::string_view needle(pattern, size_t(sqlite3_value_bytes(argv[1])));
    bool hit = false;
    if (how & MATCH_LETTERS) {
        lower_utf8(in, buffer);
        hit = letters_match(buffer, needle, how & MATCH_LIKE);
    } else {
        fold_utf8(in, buffer);
        hit = how & MATCH_LIKE ? sqlite3_strlike(pattern, buffer.c_str(), 0) == 0
                               : std::string_view(buffer).find(needle) != std::string_view::npos;
    }
    sqlite3_result_int(ctx, hit);
}

}  // namespace

void fold_utf8(std::string_view in, std::string& out) { map_utf8(in, out, true, false); }

void lower_utf8(std::string_view in, std::string& out) {
    const size_t start = out.size();
    if (map_utf8(in, out, false, true)) return;
    // Decomposed text (as some keyboards and other systems write it): compose, then lower.
    out.resize(start);
    const QByteArray nfc =
        QString::fromUtf8(in.data(), qsizetype(in.size())).normalized(QString::NormalizationForm_C).toUtf8();
    map_utf8(std::string_view(nfc.constData(), size_t(nfc.size())), out, false, false);
}

QString fold_text(const QString& text) { return through_utf8(text, &fold_utf8); }
QString lower_text(const QString& text) { return through_utf8(text, &lower_utf8); }

void register_text_fold(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    const struct {
        const char* name;
        int arguments;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    } functions[] = {{"kova_fold", 1, &sql_text_function<&fold_utf8>},
                     {"kova_lower", 1, &sql_text_function<&lower_utf8>},
                     {"kova_match", 3, &sql_match}};
    for (const auto& f : functions) {
        const int rc =
            sqlite3_create_function_v2(db, f.name, f.arguments, flags, nullptr, f.fn, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) throw sql::sqlite_error(db, rc);
    }
}

TextMatch fold_match_sql(const QStringList& columns, const QString& typed, const QString& placeholder,
                         Wildcards wildcards) {
    const QString lowered = lower_text(typed);
    const QString folded = fold_text(typed);
    const bool accented = folded != lowered;
    const bool like = wildcards == Wildcards::Like;
    const QString how = QString::number((accented ? MATCH_LETTERS : 0) | (like ? MATCH_LIKE : 0));
    QStringList terms;
    for (const QString& column : columns)
        terms << QStringLiteral("kova_match(%1, %2, %3)").arg(column, placeholder, how);
    const QString& body = accented ? lowered : folded;
    return {'(' + terms.join(QLatin1String(" OR ")) + ')', like ? '%' + body + '%' : body};
}

TextQuery::TextQuery(const QString& typed) {
    const QString t = typed.trimmed();
    const QString lowered = lower_text(t);
    const QString folded = fold_text(t);
    accented_ = folded != lowered;
    needle_ = (accented_ ? lowered : folded).toStdString();
}

bool TextQuery::matches(const QString& stored) const {
    const QByteArray bytes = stored.toUtf8();
    std::string hay;
    const std::string_view in(bytes.constData(), size_t(bytes.size()));
    if (!accented_) {
        fold_utf8(in, hay);
        return hay.find(needle_) != std::string::npos;
    }
    lower_utf8(in, hay);
    return letters_match(hay, needle_, false);
}

QString ascii_fold(const QString& text) {
    QString out;
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c == QChar(0x0110)) out += u'D';
        else if (c == QChar(0x0111)) out += u'd';
        else if (c.unicode() >= 0x20 && c.unicode() < 0x7F) out += c;
    }
    return out;
}

}  // namespace kova
