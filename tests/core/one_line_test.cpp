/*
 * Checks one_line, which folds text onto a single line: each run of control characters, whether CR
 * LF, tabs, a bell, DEL, the C1 line break or the Unicode line and paragraph separators, becomes
 * one space. Direction marks, emoji joiners and flag pairs pass through unchanged, and runs at
 * either end become spaces rather than being trimmed.
 */
#include "core/common/one_line.h"

#include <gtest/gtest.h>

namespace kova {
namespace {

TEST(OneLineTest, ControlCharactersBecomeOneSpacePerRunAndFormatCharactersStay) {
    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        {"Cà phê sữa", "Cà phê sữa"},
        {"dòng một\ndòng hai", "dòng một dòng hai"},
        {"dòng một\r\ndòng hai", "dòng một dòng hai"},
        {"A\tB\t\tC", "A B C"},
        {QString("chuông") + QChar(0x07) + "reo", "chuông reo"},
        {QString("x") + QChar(0x7f) + QChar(0x85) + "y", "x y"},  // DEL and a C1 line break
        {QString("a") + QChar(0x2028) + "b" + QChar(0x2029) + "c", "a b c"},
        {"\nở đầu và cuối\n", " ở đầu và cuối "},  // trimming is the caller's rule
        {QString(QChar(0x202e)) + "txt.exe" + QChar(0x200f), QString(QChar(0x202e)) + "txt.exe" + QChar(0x200f)},
        {QString::fromUtf8("👨‍👩‍👧 🇻🇳"), QString::fromUtf8("👨‍👩‍👧 🇻🇳")},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(one_line(c.in), c.out);
    }
}

}  // namespace
}  // namespace kova
