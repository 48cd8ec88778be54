#include "core/store/pg_schema.h"

#include <QChar>
#include <QString>
#include <cstdio>
#include <vector>

// The search and rounding functions of text_fold.cpp and db.cpp, written for the server in SQL and
// PL/pgSQL (a shop's server is Debian's stock package: no C extension). The server's own lower()
// follows its locale and its regular expressions know no Unicode categories, so every table of
// letters here is drawn from the same Unicode data the C++ functions use (Qt's), when the SQL is
// written: the two cannot drift apart. The SQL functions are not STRICT (NULL gives NULL all the
// same): the server inlines a STRICT function only when its body is strict too, and a call that is
// not inlined costs ten times more.

namespace kova::sql {
namespace {

std::string utf8_of(char32_t cp) { return QString::fromUcs4(&cp, 1).toStdString(); }

// "\uXXXX" or "\UXXXXXXXX", the server's regular-expression escape for one code point.
std::string regex_escape(char32_t cp) {
    char buf[16];
    if (cp <= 0xFFFF) std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(cp));
    else std::snprintf(buf, sizeof buf, "\\U%08X", unsigned(cp));
    return buf;
}

bool is_surrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// A bracket expression of the code points `wanted` says yes to, in ranges.
template <class Pred>
std::string bracket_of(Pred wanted) {
    std::string out = "[";
    char32_t cp = 0;
    while (cp <= 0x10FFFF) {
        if (is_surrogate(cp) || !wanted(cp)) {
            ++cp;
            continue;
        }
        char32_t last = cp;
        while (last + 1 <= 0x10FFFF && !is_surrogate(last + 1) && wanted(last + 1)) ++last;
        out += regex_escape(cp);
        if (last > cp) out += '-' + regex_escape(last);
        cp = last + 1;
    }
    return out + "]";
}

// Letters whose lower case (Qt's simple mapping, as fold_code_point and lower_code_point use)
// is another, outside ASCII (lower(... COLLATE "C") does ASCII). Latin first, where Vietnamese is:
// translate() looks each letter up from the start of its list.
bool is_latin(char32_t cp) { return cp < 0x250 || (cp >= 0x1E00 && cp < 0x1F00); }
bool has_lower(char32_t cp) { return cp >= 0x80 && !is_surrogate(cp) && QChar::toLower(cp) != cp; }

struct CaseTable {
    std::string bracket, from, to;
};
template <class Pred>
CaseTable case_table(Pred in_group) {
    CaseTable t;
    t.bracket = bracket_of([&](char32_t cp) { return in_group(cp) && has_lower(cp); });
    for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
        if (!in_group(cp) || !has_lower(cp)) continue;
        t.from += utf8_of(cp);
        t.to += utf8_of(QChar::toLower(cp));
    }
    return t;
}

void replace_all(std::string& s, const std::string& what, const std::string& with) {
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

const char* const FUNCTIONS = R"SQL(
CREATE OR REPLACE FUNCTION kova_case_lower_rest(s text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $kova$
SELECT CASE WHEN s ~ '@REST_BRACKET@' THEN translate(s, '@REST_FROM@', '@REST_TO@') ELSE s END
$kova$;

-- Lower case outside ASCII, letter by letter, with the letters' own simple mapping.
CREATE OR REPLACE FUNCTION kova_case_lower(s text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $kova$
SELECT kova_case_lower_rest(
    CASE WHEN s ~ '@LATIN_BRACKET@' THEN translate(s, '@LATIN_FROM@', '@LATIN_TO@') ELSE s END)
$kova$;

-- kova_fold: lower case, accents and other non-spacing marks removed, đ/Đ read as d.
CREATE OR REPLACE FUNCTION kova_fold(t text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $kova$
SELECT CASE WHEN t ~ '^[\u0001-\u007F]*$' THEN lower(t COLLATE "C")
    ELSE kova_case_lower(lower(regexp_replace(normalize(translate(t, 'Đđ', 'dd'), NFD), '@MN_BRACKET@', '', 'g')
                               COLLATE "C")) END
$kova$;

-- kova_lower: lower case with the accents kept; decomposed accents composed first.
CREATE OR REPLACE FUNCTION kova_lower(t text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $kova$
SELECT kova_case_lower(lower(CASE WHEN t ~ '[\u0300-\u036F]' THEN normalize(t, NFC) ELSE t END COLLATE "C"))
$kova$;

-- One letter as the matching compares it: ASCII as it is, any other letter folded.
CREATE OR REPLACE FUNCTION kova_letter_fold(c text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $kova$
SELECT CASE WHEN octet_length(c) = 1 THEN c ELSE kova_fold(c) END
$kova$;

-- Whether lower-cased `hay` holds `pattern` letter by letter: a letter typed with an accent
-- matches only itself, one typed without matches every letter that folds to it, a non-spacing
-- mark left in the stored text belongs to the letter before it. With `like_mode` '%' is any run
-- of letters, '_' any one, and the pattern spans the whole text.
CREATE OR REPLACE FUNCTION kova_letters_match(hay text, pattern text, like_mode boolean) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $kova$
DECLARE
    hs text[] := string_to_array(hay, NULL);
    ps text[] := string_to_array(pattern, NULL);
    hn int := coalesce(cardinality(hs), 0);
    pn int := coalesce(cardinality(ps), 0);
    h int := 1;
    p int := 1;
    floating boolean := NOT like_mode;
    star_p int := 1;
    star_h int := 1;
    nh int;
    typed text;
    folded text;
    ok boolean;
BEGIN
    LOOP
        IF p > pn THEN
            IF NOT like_mode OR h > hn THEN RETURN true; END IF;
        ELSIF like_mode AND ps[p] = '%' THEN
            WHILE p <= pn AND ps[p] = '%' LOOP p := p + 1; END LOOP;
            IF p > pn THEN RETURN true; END IF;
            floating := true;
            star_p := p;
            star_h := h;
            CONTINUE;
        ELSE
            typed := ps[p];
            nh := h;
            ok := false;
            IF like_mode AND typed = '_' THEN
                IF nh <= hn THEN nh := nh + 1; ok := true; END IF;
            ELSIF kova_letter_fold(typed) <> typed THEN
                IF nh <= hn AND hs[nh] = typed THEN nh := nh + 1; ok := true; END IF;
            ELSE
                WHILE nh <= hn LOOP
                    folded := kova_letter_fold(hs[nh]);
                    IF folded = '' AND octet_length(hs[nh]) > 1 THEN
                        nh := nh + 1;
                        CONTINUE;
                    END IF;
                    IF folded = typed THEN nh := nh + 1; ok := true; END IF;
                    EXIT;
                END LOOP;
            END IF;
            IF ok THEN
                h := nh;
                p := p + 1;
                CONTINUE;
            END IF;
        END IF;
        IF NOT floating OR star_h > hn THEN RETURN false; END IF;
        star_h := star_h + 1;
        h := star_h;
        p := star_p;
    END LOOP;
END
$kova$;

-- kova_match(text, pattern, how), what fold_match_sql writes: bit 1 the pattern has accents
-- (matched letter by letter on the lower-cased text), bit 2 the pattern is a LIKE pattern.
CREATE OR REPLACE FUNCTION kova_match(t text, p text, how bigint) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $kova$
SELECT CASE
    WHEN how & 1 <> 0 THEN kova_letters_match(kova_lower(t), p, how & 2 <> 0)
    WHEN how & 2 <> 0 THEN kova_fold(t) LIKE lower(p COLLATE "C") ESCAPE ''
    ELSE strpos(kova_fold(t), p) > 0
END
$kova$;

-- kova_round_dong: round_dong (money.cpp) step by step in the same double arithmetic: halves
-- away from zero with a few units in the last place of slack; NULL and non-finite read 0.
CREATE OR REPLACE FUNCTION kova_round_dong(x double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $kova$
SELECT CASE
    WHEN x IS NULL OR x = 'NaN'::float8 OR x = 'Infinity'::float8 OR x = '-Infinity'::float8 THEN '0'::float8
    WHEN abs(x) >= '4503599627370496'::float8 THEN x
    WHEN x < '0'::float8 THEN -floor(abs(x) + '0.5'::float8
                                     + greatest('1e-9'::float8, abs(x) * '64'::float8 * '2.220446049250313e-16'::float8))
    ELSE floor(x + '0.5'::float8 + greatest('1e-9'::float8, x * '64'::float8 * '2.220446049250313e-16'::float8))
END
$kova$;
)SQL";

}  // namespace

std::string pg_function_sql() {
    static const std::string sql = [] {
        std::string s = FUNCTIONS;
        const CaseTable latin = case_table(is_latin);
        const CaseTable rest = case_table([](char32_t cp) { return !is_latin(cp); });
        // U+FEFF too: fold_code_point reads each letter through QString::fromUcs4, which takes it
        // for a byte order mark and drops it.
        replace_all(s, "@MN_BRACKET@", bracket_of([](char32_t cp) {
                        return QChar::category(cp) == QChar::Mark_NonSpacing || cp == 0xFEFF;
                    }));
        replace_all(s, "@LATIN_BRACKET@", latin.bracket);
        replace_all(s, "@LATIN_FROM@", latin.from);
        replace_all(s, "@LATIN_TO@", latin.to);
        replace_all(s, "@REST_BRACKET@", rest.bracket);
        replace_all(s, "@REST_FROM@", rest.from);
        replace_all(s, "@REST_TO@", rest.to);
        return s;
    }();
    return sql;
}

}  // namespace kova::sql
