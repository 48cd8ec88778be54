#pragma once
#include <QDate>
#include <QDialog>
#include <QFont>
#include <QPair>
#include <QString>
#include <QWidget>
#include <vector>

#include "ui/shell/theme.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kova::ui {

inline const QString kDefaultDateFormat = QStringLiteral("yyyy-MM-dd");

// The small month calendar "Chọn ngày". It starts on the month of the date held by the text it
// was given (today when that text is no date) and reports a chosen day as text in `format`.
class CalendarPopup : public QDialog {
    Q_OBJECT
public:
    CalendarPopup(QWidget* parent, const QString& current_text,
                  const QString& format = kDefaultDateFormat);

    // The date the calendar marks as current: the given text read as a date, else today.
    QDate current_date() const;
    // First day of the month on show.
    QDate shown_month() const;
    void prev_month();
    void next_month();
    // Month title, e.g. "Tháng 3, 2024".
    QString title() const;

    // The button of a day of the shown month, or null.
    QPushButton* day_button(int day) const;
    // The weekday heading "T2" … "CN", or null.
    QLabel* weekday_heading(const QString& text) const;
    // (row, column) of a day button or heading in the month grid; (-1, -1) when not in it.
    QPair<int, int> grid_cell(const QWidget* w) const;

    QPushButton* prev_button() const { return prev_btn_; }
    QPushButton* next_button() const { return next_btn_; }
    QPushButton* today_button() const { return today_btn_; }
    QPushButton* cancel_button() const { return cancel_btn_; }

    // The text chosen by the last click of a day or "Hôm nay"; empty when none.
    QString chosen_text() const { return chosen_; }

signals:
    void date_chosen(const QString& text);

private:
    void build_grid();
    void pick(const QDate& d);

    QString format_;
    QDate current_;
    QDate shown_;
    QString chosen_;
    QLabel* title_ = nullptr;
    QPushButton* prev_btn_ = nullptr;
    QPushButton* next_btn_ = nullptr;
    QPushButton* today_btn_ = nullptr;
    QPushButton* cancel_btn_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<QLabel*> headings_;
    std::vector<QPushButton*> day_buttons_;
};

// A date field: freely editable text followed by a "📅" button that opens the calendar.
class DatePicker : public QWidget {
    Q_OBJECT
public:
    DatePicker(QWidget* parent, const QString& text = QString(),
               const QString& format = kDefaultDateFormat, int width_chars = 10,
               const QFont& font = FONT_LABEL());

    QString text() const;
    void set_text(const QString& text);
    QString format() const { return format_; }
    QLineEdit* line_edit() const { return edit_; }
    QPushButton* button() const { return button_; }

    // A calendar wired to write the chosen date into this field; the caller shows it.
    CalendarPopup* make_calendar();
    // Opens the calendar modally (what the "📅" button does).
    void open_calendar();

signals:
    void textChanged(const QString& text);

private:
    QString format_;
    QLineEdit* edit_ = nullptr;
    QPushButton* button_ = nullptr;
};

}  // namespace kova::ui
