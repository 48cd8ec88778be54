#include <QStringList>
#include <cstdio>
#include <gtest/gtest.h>

#include "core/store/db.h"
#include "core/store/pg_store.h"
#include "core/store/text_fold.h"
#include "support/pg_fixture.h"

// The search and rounding functions on the server give exactly what the program's SQLite
// connection gives: the same statements run on both stores, compared value by value.
namespace kova {
namespace {

using test::Cell;
using test::Param;
using test::Rows;

// One code point as UTF-8; not through QString::fromUcs4, which drops U+FEFF as a byte order mark.
std::string utf8_of(char32_t cp) {
    if (!QChar::requiresSurrogates(cp)) return QString(QChar(char16_t(cp))).toStdString();
    const QChar pair[] = {QChar(QChar::highSurrogate(cp)), QChar(QChar::lowSurrogate(cp))};
    return QString(pair, 2).toStdString();
}

class PgFunctionsTest : public test::PgTest {
protected:
    void SetUp() override {
        test::PgTest::SetUp();
        if (IsSkipped()) return;
        pg_ = store();
    }

    // One statement's rows on the test's SQLite store, through the program's own connection (with
    // the functions open_db registers).
    static Rows sqlite_rows(const std::string& sql, const std::vector<Param>& params) {
        const DbHandle db = get_db();
        return test::rows_of(db->connection(), sql, params);
    }
    Rows server_rows(const std::string& sql, const std::vector<Param>& params) const {
        return test::rows_of(*pg_, sql, params);
    }
    // The one value of `sql` on both stores; they must agree. Returns it.
    Cell both(const std::string& sql, const std::vector<Param>& params) const {
        const Rows lite = sqlite_rows(sql, params);
        const Rows server = server_rows(sql, params);
        EXPECT_EQ(lite, server) << sql;
        return lite.empty() || lite[0].empty() ? Cell{} : lite[0][0];
    }

    std::shared_ptr<sql::Connection> pg_;
};

// Composed and decomposed Vietnamese, capitals, đ/Đ, other scripts, emoji, marks that have no
// composed form, letters whose lower case is special, NULL and empty.
const char* const TEXTS[] = {
    "Cà phê Trung Nguyên",
    "Ca\u0300 phe\u0302 Trung Nguye\u0302n",  // decomposed (NFD)
    "CÀ PHÊ SỮA ĐÁ",
    "CA\u0300 PHE\u0302 SU\u031B\u0303A \u0110A\u0301",
    "ĐIỆN THOẠI Đà Nẵng đồ",
    "NGUYỄN ĐỨC THẮNG ƠN ƯU",
    "Nguye\u0323\u0302n",      // marks in non-canonical order
    "\u0301a\u0301",           // a mark with nothing before it
    "x\u0338y\u20DD",          // marks without a composed form
    "",
    "😀 Cà phê ☕\uFE0F 👍🏽",
    "Ελληνικά ΣΟΦΙΑ ΌΛΑ",
    "Привет МИР Ёлка",
    "日本語 한국어 ไทย",
    "İstanbul ǅ ǈ ß ẞ ﬁ Ａ",
    "\u2126 \u212A \u212B",     // ohm, kelvin and angstrom signs
    "Ꭰ ᏸ Ⰰ 𐐀 𞤀",             // Cherokee, Glagolitic, Deseret, Adlam capitals
    "giá 50% _x_ 'q' \\n",
    "tab\there\nnew line",
    "zero\uFEFFwidth \u200Bspace",
};

TEST_F(PgFunctionsTest, FoldAndLowerGiveTheFilesResults) {
    for (const char* t : TEXTS) {
        both("SELECT kova_fold(?1), kova_lower(?1)", {std::string(t)});
    }
    both("SELECT kova_fold(?1), kova_lower(?1)", {std::monostate{}});
    // And the results are the ones the search relies on.
    EXPECT_EQ(both("SELECT kova_fold(?)", {std::string("CA\u0300 PHE\u0302 SU\u031B\u0303A \u0110A\u0301")}).text,
              "ca phe sua da");
    EXPECT_EQ(both("SELECT kova_lower(?)", {std::string("CA\u0300 PHE\u0302")}).text, "cà phê");
    EXPECT_EQ(both("SELECT kova_fold(?)", {std::monostate{}}).type, sql::Null);
}

struct MatchCase {
    const char* stored;
    const char* typed;
    Wildcards wildcards;
    int expected;  // 1 found, 0 not found
};

TEST_F(PgFunctionsTest, MatchingFollowsTheAccentRulesOnBothStores) {
    const MatchCase cases[] = {
        {"Cà phê", "ca phe", Wildcards::Literal, 1},
        {"CÀ PHÊ SỮA", "ca phe", Wildcards::Literal, 1},
        {"Ca\u0300 phe\u0302", "CA PHE", Wildcards::Literal, 1},
        {"Cà phê", "cà", Wildcards::Literal, 1},
        {"Ca cao", "cà", Wildcards::Literal, 0},
        {"CÀ PHÊ", "cà phe", Wildcards::Literal, 1},
        {"Cà phê", "CA PHÊ", Wildcards::Literal, 1},
        {"Ca cao", "CÀ", Wildcards::Literal, 0},
        {"Ca\u0300 cao", "cà", Wildcards::Literal, 1},
        {"Đà Nẵng", "đa", Wildcards::Literal, 1},
        {"Da bò", "đa", Wildcards::Literal, 0},
        {"Điện thoại", "dien", Wildcards::Literal, 1},
        {"Điện thoại", "điện", Wildcards::Literal, 1},
        {"Nguye\u0323\u0302n", "nguyễn", Wildcards::Literal, 0},
        {"Nguye\u0302\u0323n", "nguyện", Wildcards::Literal, 1},
        {"x\u0338y", "xy", Wildcards::Literal, 1},
        {"Giảm 50% hôm nay", "50%", Wildcards::Literal, 1},
        {"Giảm 50 hôm nay", "50%", Wildcards::Literal, 0},
        {"mã a_b", "a_b", Wildcards::Literal, 1},
        {"mã axb", "a_b", Wildcards::Literal, 0},
        {"mã áxb", "á_b", Wildcards::Literal, 0},
        {"Cà phê sữa", "cà%sữa", Wildcards::Like, 1},
        {"Cà phê sữa", "ca%sua", Wildcards::Like, 1},
        {"Cà phê sữa", "cà_phê", Wildcards::Like, 1},
        {"Ca phe sua", "cà%", Wildcards::Like, 0},
        {"Cà phê", "", Wildcards::Literal, 1},
        {"", "cà", Wildcards::Literal, 0},
        {"😀 Cà phê ☕", "☕", Wildcards::Literal, 1},
        {"Ελληνικά ΣΟΦΙΑ", "σοφια", Wildcards::Literal, 1},
        {"Привет МИР", "мир", Wildcards::Literal, 1},
        {"Ёлка", "елка", Wildcards::Literal, 1},
        {"Ёлка", "ёлка", Wildcards::Literal, 1},
        {"Елка", "ёлка", Wildcards::Literal, 0},
    };
    for (const MatchCase& c : cases) {
        const TextMatch m = fold_match_sql({"?2"}, QString::fromUtf8(c.typed), "?1", c.wildcards);
        const Cell got = both("SELECT " + m.sql.toStdString(), {m.pattern.toStdString(), std::string(c.stored)});
        EXPECT_EQ(got, (Cell{sql::INTEGER, std::to_string(c.expected)})) << c.stored << " / " << c.typed;
    }
    const TextMatch m = fold_match_sql({"?2"}, QStringLiteral("cà"), "?1");
    EXPECT_EQ(both("SELECT " + m.sql.toStdString(), {m.pattern.toStdString(), std::monostate{}}).type, sql::Null);
}

// Every letter of the planes in use, one at a time: the server's tables come from the same Unicode
// data as the C++ functions the file's SQL runs.
TEST_F(PgFunctionsTest, EveryCodePointFoldsAndLowersAlike) {
    const std::pair<int, int> ranges[] = {{1, 0x3FFFF}, {0xE0000, 0xE0FFF}};
    int differences = 0;
    for (const auto& [from, to] : ranges) {
        const Rows server = test::rows_of(*pg_,
                                          "SELECT i, kova_fold(chr(i::int)), kova_lower(chr(i::int)) FROM generate_series(?, ?) i "
                                          "WHERE i NOT BETWEEN 55296 AND 57343 ORDER BY i",
                                          {int64_t(from), int64_t(to)});
        for (const auto& row : server) {
            const char32_t cp = char32_t(std::stoll(row[0].text));
            const std::string letter = utf8_of(cp);
            std::string folded, lowered;
            fold_utf8(letter, folded);
            lower_utf8(letter, lowered);
            if ((row[1].text != folded || row[2].text != lowered) && ++differences <= 20)
                ADD_FAILURE() << "U+" << std::hex << unsigned(cp) << ": server " << row[1].text << " / " << row[2].text
                              << ", file " << folded << " / " << lowered;
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST_F(PgFunctionsTest, RoundDongGivesTheSameDoubles) {
    const double amounts[] = {0.0,   -0.0,   0.5,       1.5,        2.5,         -0.5,       -2.5,
                              0.49999999999, 1234.5, 1.005 * 1000, 0.1 + 0.2,  2.675 * 100, -1.005 * 1000,
                              4503599627370495.5, 4503599627370496.0, 4503599627370497.0, 1e300, -1e300,
                              1e-10, -1e-10, 99999999999.5, 12345678.49999999};
    for (const double a : amounts) both("SELECT kova_round_dong(?)", {a});
    both("SELECT kova_round_dong(?)", {int64_t(7)});
    both("SELECT kova_round_dong(?)", {std::monostate{}});
    EXPECT_EQ(both("SELECT kova_round_dong(?)", {2.5}).text, "3");
    EXPECT_EQ(both("SELECT kova_round_dong(?)", {-2.5}).text, "-3");
    EXPECT_EQ(both("SELECT kova_round_dong(?)", {1.005 * 1000}).text, "1005");
    EXPECT_EQ(both("SELECT kova_round_dong(?)", {std::monostate{}}).text, "0");
    // Infinity: the file reads it as 0, as the server does.
    EXPECT_EQ(server_rows("SELECT kova_round_dong('Infinity'::float8)", {})[0][0].text, "0");
    EXPECT_EQ(sqlite_rows("SELECT kova_round_dong(1e999)", {})[0][0].text, "0");
}

}  // namespace
}  // namespace kova
