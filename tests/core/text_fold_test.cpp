/*
 * Checks the text folding used by search. ascii_fold keeps case and drops every mark, fold_text
 * lowers case and drops accents, and lower_text only lowers. The byte-level fold_utf8 and
 * lower_utf8 pass invalid UTF-8 through unchanged. TextMatchTest stores names in a table and
 * requires the SQL built by fold_match_sql and the in-memory TextQuery to pick the same names for
 * each typed text, including decomposed input, LIKE wildcards and a NULL row.
 */
#include <gtest/gtest.h>

#include "core/store/config.h"
#include "core/store/db.h"
#include "core/store/text_fold.h"
#include "support/temp_home.h"

namespace kova {
namespace {

// Decomposed spellings, as some keyboards and other systems send them.
const QString HOA_NFD = QString::fromUtf8("Ho\xcc\x80" "a B\xc3\xacnh").normalized(QString::NormalizationForm_D);

// Spaces survive while characters with no ASCII form vanish: "Tab\there 📦 ✓ Øre" loses the tab,
// the emoji, the check mark and "Ø", which leaves "Tabhere" followed by three spaces and "re".
TEST(TextFold, AsciiFoldKeepsCaseAndDropsWhatIsNotPlainAscii) {
    const std::pair<QString, QString> cases[] = {
        {"Thanh toán ĐƠN đặc biệt", "Thanh toan DON dac biet"},
        {"ƯU ĐÃI Ấm ỷ", "UU DAI Am y"},
        {HOA_NFD, "Hoa Binh"},
        {"HDX-2026-03-09-0001", "HDX-2026-03-09-0001"},
        {"Tab\there 📦 ✓ Øre", "Tabhere   re"},  // control characters, emoji and letters without ASCII form go
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ascii_fold(in), out) << in.toStdString();
}

// Letters without a decomposition, such as "Ø" and "ß", are only lowered by fold_text, so
// "STRASSE" and "Straße" stay different. Greek letters lose their accents in the fold but keep
// them in lower_text.
TEST(TextFold, FoldsCaseAndAccentsOfEveryLetter) {
    struct Case {
        QString in, folded, lowered;
    };
    const QList<Case> cases = {
        {"Cà phê Trung Nguyên", "ca phe trung nguyen", "cà phê trung nguyên"},
        {"ĐIỆN THOẠI", "dien thoai", "điện thoại"},
        {"Ưu đãi Ơn Ấm Ỷ Ỵ", "uu dai on am y y", "ưu đãi ơn ấm ỷ ỵ"},
        {HOA_NFD, "hoa binh", "hòa bình"},  // lower case comes out composed
        {"Crème Brûlée Ñandú", "creme brulee nandu", "crème brûlée ñandú"},
        {"Øre STRASSE Straße", "øre strasse straße", "øre strasse straße"},  // no decomposition: lower case only
        {"ΑΘΉΝΑ Ὰ", "αθηνα α", "αθήνα ὰ"},  // Greek, and a letter outside the cached ranges
        {"SP-001 (x) 📦", "sp-001 (x) 📦", "sp-001 (x) 📦"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fold_text(c.in), c.folded) << c.in.toStdString();
        EXPECT_EQ(lower_text(c.in), c.lowered) << c.in.toStdString();
    }
}

TEST(TextFold, BytesThatAreNotUtf8PassThrough) {
    // Each input holds bytes that are not valid UTF-8. The expected result lowers only ASCII A to
    // Z, so both functions must copy every other byte unchanged rather than replace or drop it.
    for (const std::string& in : {std::string("\xff" "A\xc3"), std::string("\xed\xa0\x80Z"), std::string("\xc0\xaf")}) {
        std::string folded, lowered;
        fold_utf8(in, folded);
        lower_utf8(in, lowered);
        std::string expected = in;
        for (char& ch : expected)
            if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
        EXPECT_EQ(folded, expected);
        EXPECT_EQ(lowered, expected);
    }
}

// Fills table t with NAMES in order, then one NULL name, so found() runs the generated WHERE
// clause against real rows.
class TextMatchTest : public test::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        ensure_data_dirs();
        auto db = get_db();
        db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)");
        sql::Statement ins(db, "INSERT INTO t (name) VALUES (?)");
        for (const QString& name : NAMES) {
            ins.reset();
            bind_text(ins, 1, name);
            ins.exec();
        }
        db.exec("INSERT INTO t (name) VALUES (NULL)");
    }
    // Names found by `typed`, in insertion order.
    QStringList found(const QString& typed, Wildcards w = Wildcards::Literal) {
        // fold_match_sql returns a WHERE fragment over the listed columns that reads its pattern
        // from ?1, together with the pattern to bind there. ORDER BY id keeps the results in
        // insertion order, so they compare directly with the expected lists.
        const TextMatch m = fold_match_sql({"name"}, typed, "?1", w);
        auto db = get_db();
        sql::Statement st(db, ("SELECT name FROM t WHERE " + m.sql + " ORDER BY id").toStdString());
        bind_text(st, 1, m.pattern);
        QStringList out;
        while (st.executeStep()) out << qtext(st.getColumn(0));
        return out;
    }
    const QStringList NAMES = {"Cà phê Trung Nguyên", "Ca cao Việt",     "Chị Lan",      "Điện thoại Nokia",
                               "ĐẶNG VĂN DŨNG",       "Nước mắm Phú Quốc", "Bánh mì 100% bơ", "Dầu ăn",
                               HOA_NFD};
};

// A letter typed bare matches that letter with any mark, and a letter typed with a mark matches
// only that mark. So "ca" finds both "Cà phê" and "Ca cao" while "cà" finds one, and "d" finds
// three names while "đ" finds two. Under Literal, "%" is an ordinary character and finds only the
// name that contains it.
TEST_F(TextMatchTest, TypedWithoutAccentsFindsAnyAccentTypedWithAccentsOnlyThatAccent) {
    const QString CA_PHE = "Cà phê Trung Nguyên", CA_CAO = "Ca cao Việt", LAN = "Chị Lan", DIEN = "Điện thoại Nokia",
                  DUNG = "ĐẶNG VĂN DŨNG", MAM = "Nước mắm Phú Quốc", BANH = "Bánh mì 100% bơ", DAU = "Dầu ăn";
    struct Case {
        QString typed;
        QStringList shown;
    };
    const QList<Case> cases = {
        {"ca phe", {CA_PHE}},
        {"CA PHE", {CA_PHE}},
        {"ca", {CA_PHE, CA_CAO}},
        {"cà", {CA_PHE}},  // not "Ca cao"
        {"CÀ", {CA_PHE}},
        {"CÀ PHÊ", {CA_PHE}},
        // Letter by letter: the accents typed must be there, the letters typed bare match any.
        {"cà phe", {CA_PHE}},
        {"CA PHÊ", {CA_PHE}},
        {"ca phề", {}},
        {"cá", {}},
        {"cao viêt", {}},  // "ệ" is not "ê"
        {"cao viet", {CA_CAO}},
        {"dặng", {DUNG}},
        {"đang", {DUNG}},
        {"đâng", {}},
        {"nuoc mắm", {MAM}},
        {"bánh mi 100%", {BANH}},
        {"bành", {}},
        {"CHỊ LAN", {LAN}},
        {"chi lan", {LAN}},
        {"dien thoai", {DIEN}},
        {"d", {DIEN, DUNG, DAU}},
        {"đ", {DIEN, DUNG}},  // not "Dầu ăn"
        {"Đ", {DIEN, DUNG}},
        {"dung", {DUNG}},
        {"dũng", {DUNG}},
        {"dụng", {}},
        {"mam", {MAM}},
        {"mắm", {MAM}},
        {"mâm", {}},
        {"hoa binh", {HOA_NFD}},  // stored decomposed
        {"hòa", {HOA_NFD}},
        {QString::fromUtf8("ho\xcc\x80" "a"), {HOA_NFD}},  // typed decomposed
        {QString::fromUtf8("CA\xcc\x80 PHE\xcc\x82"), {CA_PHE}},
        {QString::fromUtf8("CA\xcc\x80 PHE"), {CA_PHE}},
        {"hoa bình", {HOA_NFD}},  // stored decomposed, typed in part with accents
        {"hóa", {}},
        {"100%", {BANH}},
        {"%", {BANH}},
        {"_", {}},
        {"không có", {}},
        {"", NAMES},  // everything but the empty (NULL) name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(found(c.typed), c.shown) << c.typed.toStdString();
        // Lists filtered in memory follow the same rule.
        const TextQuery query(c.typed);
        QStringList in_memory;
        for (const QString& name : NAMES)
            if (query.matches(name)) in_memory << name;
        EXPECT_EQ(in_memory, c.shown) << "in memory: " << c.typed.toStdString();
    }
}

// Under Like, "_" stands for one character and "%" for any run, and letters are still matched
// accent by accent: "c_ phê" finds "Cà phê" but "c_ phề" finds nothing. Under Literal, an
// underscore must appear in the name itself.
TEST_F(TextMatchTest, LikeWildcardsKeepTheirMeaningWhenAsked) {
    EXPECT_EQ(found("b_nh m", Wildcards::Like), QStringList{"Bánh mì 100% bơ"});
    EXPECT_EQ(found("cà%nguyên", Wildcards::Like), QStringList{"Cà phê Trung Nguyên"});
    EXPECT_EQ(found("1%0", Wildcards::Like), QStringList{"Bánh mì 100% bơ"});
    EXPECT_EQ(found("b_nh m", Wildcards::Literal), QStringList{});
    // With accents typed, each letter still as typed, each wildcard still a wildcard.
    EXPECT_EQ(found("ca%nguyên", Wildcards::Like), QStringList{"Cà phê Trung Nguyên"});
    EXPECT_EQ(found("c_ phê", Wildcards::Like), QStringList{"Cà phê Trung Nguyên"});
    EXPECT_EQ(found("c_ phề", Wildcards::Like), QStringList{});
    EXPECT_EQ(found("đ%ng", Wildcards::Like), QStringList{"ĐẶNG VĂN DŨNG"});
    EXPECT_EQ(found("bánh%100%%", Wildcards::Like), QStringList{"Bánh mì 100% bơ"});
    EXPECT_EQ(found("bánh_", Wildcards::Like), QStringList{"Bánh mì 100% bơ"});
    EXPECT_EQ(found("mì 1_0%", Wildcards::Literal), QStringList{});
}

TEST_F(TextMatchTest, EveryConnectionHasTheFunctionsAndNullStaysNull) {
    // NULL must stay NULL rather than turn into empty text, and a number given to kova_fold comes
    // back as its digits.
    const auto check = [](const sql::Database& db) {
        sql::Statement st(db, "SELECT kova_fold('Đà Nẵng'), kova_lower('Đà NẴNG'), kova_fold(NULL) IS NULL, "
                                 "kova_fold(90123)");
        ASSERT_TRUE(st.executeStep());
        EXPECT_EQ(qtext(st.getColumn(0)), "da nang");
        EXPECT_EQ(qtext(st.getColumn(1)), "đà nẵng");
        EXPECT_EQ(st.getColumn(2).getInt(), 1);
        EXPECT_EQ(qtext(st.getColumn(3)), "90123");
    };
    check(get_db());
    // A connection opened on another file must get the functions too, not only the one returned by
    // get_db.
    check(open_db(home() + "/other.db"));
}

}  // namespace
}  // namespace kova
