/*
 * Checks CalendarPopup and DatePicker with the clock fixed at 2024-05-15 10:30, so "today" is
 * known in every case. Calendars are built from a field text, shown without a parent, and examined
 * through their title, shown month, day buttons and grid cells. DatePicker tests build the popup
 * through make_calendar, click in it and read back the text written into the field. The last test
 * opens the real modal calendar from the picker's button and drives it from a timer.
 */
#include "ui/shell/datepicker.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "core/common/clock.h"

namespace kova::ui {
namespace {

const QDate kToday(2024, 5, 15);

class DatePickerTest : public ::testing::Test {
protected:
    // Every test sees the same now; TearDown clears it so later code gets the real clock.
    void SetUp() override { kova::set_fixed_now(QDateTime(kToday, QTime(10, 30))); }
    void TearDown() override { kova::set_fixed_now(std::nullopt); }

    // The popup is shown so that clicks and pixel grabs act on a visible widget.
    static std::unique_ptr<CalendarPopup> calendar(const QString& text) {
        auto cal = std::make_unique<CalendarPopup>(nullptr, text);
        cal->show();
        return cal;
    }
};

struct OpenCase {
    QString text;
    QDate month;
    QString title;
};

class CalendarOpenTest : public DatePickerTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(CalendarOpenTest, OpensOnTheMonthOfTheFieldOrOfToday) {
    auto cal = calendar(GetParam().text);
    EXPECT_EQ(cal->shown_month(), GetParam().month);
    EXPECT_EQ(cal->title(), GetParam().title);
    EXPECT_EQ(cal->windowTitle(), "Chọn ngày");
    EXPECT_EQ(cal->day_button(GetParam().month.daysInMonth())->text(),
              QString::number(GetParam().month.daysInMonth()));
    // day_button returns nullptr past the month's last day.
    EXPECT_EQ(cal->day_button(GetParam().month.daysInMonth() + 1), nullptr);
}

// An impossible date (30 February), an empty text and a day/month/year text all fall back to
// today's month, May 2024. Surrounding spaces are trimmed before parsing.
INSTANTIATE_TEST_SUITE_P(
    Texts, CalendarOpenTest,
    ::testing::Values(OpenCase{"2024-02-30", QDate(2024, 5, 1), "Tháng 5, 2024"},
                      OpenCase{"", QDate(2024, 5, 1), "Tháng 5, 2024"},
                      OpenCase{"15/03/2024", QDate(2024, 5, 1), "Tháng 5, 2024"},
                      OpenCase{"2023-11-07", QDate(2023, 11, 1), "Tháng 11, 2023"},
                      OpenCase{" 2024-02-29 ", QDate(2024, 2, 1), "Tháng 2, 2024"}));

struct StepCase {
    QString text;
    bool forward;
    QString title;
    int days;
};

class CalendarStepTest : public DatePickerTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(CalendarStepTest, ArrowsChangeTheYearOnlyAcrossDecemberAndJanuary) {
    auto cal = calendar(GetParam().text);
    QTest::mouseClick(GetParam().forward ? cal->next_button() : cal->prev_button(), Qt::LeftButton);
    EXPECT_EQ(cal->title(), GetParam().title);
    EXPECT_NE(cal->day_button(GetParam().days), nullptr);
    EXPECT_EQ(cal->day_button(GetParam().days + 1), nullptr) << "grid rebuilt for the new month";
}

// Only stepping forward from December or back from January changes the year. Stepping from the
// 31st lands on a shorter month without spilling over: January 2024 forward gives February with 29
// days (a leap year), and March 2023 back gives February with 28.
INSTANTIATE_TEST_SUITE_P(Months, CalendarStepTest,
                         ::testing::Values(StepCase{"2024-01-10", false, "Tháng 12, 2023", 31},
                                           StepCase{"2024-12-10", true, "Tháng 1, 2025", 31},
                                           StepCase{"2024-02-10", false, "Tháng 1, 2024", 31},
                                           StepCase{"2024-11-10", true, "Tháng 12, 2024", 31},
                                           StepCase{"2024-01-31", true, "Tháng 2, 2024", 29},
                                           StepCase{"2023-03-31", false, "Tháng 2, 2023", 28}));

struct CellCase {
    QString text;
    int day;
    QString heading;
    int row;  // 1 = first week row, below the headings
};

class CalendarGridTest : public DatePickerTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(CalendarGridTest, DaysStandInTheColumnOfTheirWeekday) {
    auto cal = calendar(GetParam().text);
    // grid_cell gives (row, column). Headings sit in row 0, so a day's column is compared with the
    // column of its weekday heading.
    const auto heading = cal->grid_cell(cal->weekday_heading(GetParam().heading));
    const auto cell = cal->grid_cell(cal->day_button(GetParam().day));
    EXPECT_EQ(heading.first, 0);
    EXPECT_EQ(cell.second, heading.second);
    EXPECT_EQ(cell.first, GetParam().row);
}

// April 2024 starts on a Monday, September 2024 on a Sunday.
INSTANTIATE_TEST_SUITE_P(Weekdays, CalendarGridTest,
                         ::testing::Values(CellCase{"2024-04-10", 1, "T2", 1},
                                           CellCase{"2024-04-10", 7, "CN", 1},
                                           CellCase{"2024-04-10", 8, "T2", 2},
                                           CellCase{"2024-04-10", 30, "T3", 5},
                                           CellCase{"2024-09-10", 1, "CN", 1},
                                           CellCase{"2024-09-10", 2, "T2", 2},
                                           CellCase{"2024-09-10", 30, "T2", 6},
                                           CellCase{"2024-05-01", 1, "T4", 1}));

TEST_F(DatePickerTest, WeekdayHeadingsRunMondayToSunday) {
    auto cal = calendar("2024-05-01");
    const QStringList names = {"T2", "T3", "T4", "T5", "T6", "T7", "CN"};
    for (int c = 0; c < names.size(); ++c) {
        QLabel* h = cal->weekday_heading(names[c]);
        ASSERT_NE(h, nullptr);
        // Columns 0 to 6 run from T2 to CN in order.
        EXPECT_EQ(cal->grid_cell(h), qMakePair(0, c));
    }
}

struct ColourCase {
    QString text;
    int day;
    QString bg;
    QString fg;
};

class CalendarColourTest : public DatePickerTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(CalendarColourTest, CurrentDateTodayAndOtherDaysStandApart) {
    auto cal = calendar(GetParam().text);
    QPushButton* b = cal->day_button(GetParam().day);
    ASSERT_NE(b, nullptr);
    const QImage img = b->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(1, 1)).name(), GetParam().bg);
    // The background is read from a pixel, and the text colour only from the style sheet.
    EXPECT_TRUE(b->styleSheet().contains("color: " + GetParam().fg)) << b->styleSheet().toStdString();
}

// With the field at 20 May, day 20 is the current date, 15 is today and 3 is a plain day. When the
// field date is today, or the field is empty, day 15 takes the current-date colours.
INSTANTIATE_TEST_SUITE_P(Days, CalendarColourTest,
                         ::testing::Values(ColourCase{"2024-05-20", 20, "#2563eb", "#ffffff"},
                                           ColourCase{"2024-05-20", 15, "#dbeafe", "#2563eb"},
                                           ColourCase{"2024-05-20", 3, "#ffffff", "#1e293b"},
                                           ColourCase{"2024-05-15", 15, "#2563eb", "#ffffff"},
                                           ColourCase{"", 15, "#2563eb", "#ffffff"}));

TEST_F(DatePickerTest, HeaderBarIsBlue) {
    auto cal = calendar("2024-05-20");
    const QImage img = cal->grab().toImage();
    // The top-left pixel lies in the header and the bottom-left pixel in the white body.
    EXPECT_EQ(QColor(img.pixel(2, 2)).name(), "#2563eb");
    EXPECT_EQ(QColor(img.pixel(2, img.height() - 2)).name(), "#ffffff");
}

TEST_F(DatePickerTest, ClickingADayWritesItAndCloses) {
    DatePicker picker(nullptr, "2024-05-20");
    QSignalSpy changed(&picker, &DatePicker::textChanged);
    std::unique_ptr<CalendarPopup> cal(picker.make_calendar());
    // make_calendar builds the popup from the picker's text without running it; the test shows it
    // and owns it through a unique_ptr.
    cal->show();
    // Prev moves from May to April 2024, so day 7 writes 2024-04-07, and textChanged fires once,
    // for that write.
    QTest::mouseClick(cal->prev_button(), Qt::LeftButton);
    QTest::mouseClick(cal->day_button(7), Qt::LeftButton);
    EXPECT_EQ(picker.text(), "2024-04-07");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(cal->isVisible());
    EXPECT_EQ(cal->result(), QDialog::Accepted);
}

TEST_F(DatePickerTest, TodayButtonWritesTodayAndCancelLeavesTheField) {
    DatePicker picker(nullptr, "2023-01-02");
    std::unique_ptr<CalendarPopup> cancel(picker.make_calendar());
    cancel->show();
    // Cancel rejects and leaves the text as it was.
    QTest::mouseClick(cancel->cancel_button(), Qt::LeftButton);
    EXPECT_EQ(picker.text(), "2023-01-02");
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(cancel->result(), QDialog::Rejected);

    std::unique_ptr<CalendarPopup> cal(picker.make_calendar());
    cal->show();
    // Today writes the fixed clock's date, not the field's date.
    QTest::mouseClick(cal->today_button(), Qt::LeftButton);
    EXPECT_EQ(picker.text(), "2024-05-15");
    EXPECT_FALSE(cal->isVisible());
}

TEST_F(DatePickerTest, TypedTextDecidesWhereTheCalendarOpens) {
    DatePicker picker(nullptr, "2024-05-20");
    picker.show();
    // Text typed in place, rather than passed to the constructor, decides where the next calendar
    // opens.
    picker.line_edit()->clear();
    QTest::keyClicks(picker.line_edit(), "2022-08-09");
    EXPECT_EQ(picker.text(), "2022-08-09");
    std::unique_ptr<CalendarPopup> cal(picker.make_calendar());
    EXPECT_EQ(cal->shown_month(), QDate(2022, 8, 1));
    EXPECT_EQ(cal->current_date(), QDate(2022, 8, 9));
}

TEST_F(DatePickerTest, CalendarButtonOpensAModalCalendar) {
    DatePicker picker(nullptr, "2024-05-20");
    picker.show();
    EXPECT_EQ(picker.button()->text(), "📅");
    bool seen_modal = false;
    // Clicking the button runs the calendar modally and blocks. This zero-delay timer fires inside
    // that modal loop, finds the calendar and picks day 9 of May 2024.
    QTimer::singleShot(0, [&] {
        auto* cal = qobject_cast<CalendarPopup*>(QApplication::activeModalWidget());
        if (cal) {
            seen_modal = true;
            QTest::mouseClick(cal->day_button(9), Qt::LeftButton);
        }
    });
    // Never leave a stray dialog blocking the run.
    QTimer::singleShot(5000, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<CalendarPopup*>(w)) c->reject();
    });
    // Returns only once the modal calendar has closed.
    QTest::mouseClick(picker.button(), Qt::LeftButton);
    EXPECT_TRUE(seen_modal);
    EXPECT_EQ(picker.text(), "2024-05-09");
}

}  // namespace
}  // namespace kova::ui
