/*
 * Builds a modal month calendar and a date field that opens it. CalendarPopup reads the field's
 * text with the given format to mark a current date, or today when the text is no date. It shows
 * that month as a grid of day buttons under fixed weekday headings, and rebuilds only the buttons
 * when the month changes. A click on a day or on the today button formats that date back into
 * text, emits date_chosen and accepts the dialog. DatePicker creates a calendar under its own
 * window, wires date_chosen to set_text, runs it modally and schedules it for deletion once exec
 * returns.
 */
#include "ui/shell/datepicker.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/common/clock.h"

namespace kova::ui {
namespace {

// The calendar keeps its own fixed light look, whatever the theme.
constexpr const char* kHeaderBg = "#2563eb";
constexpr const char* kHeadingFg = "#64748b";
constexpr const char* kCurrentBg = "#2563eb";
constexpr const char* kTodayBg = "#dbeafe";
constexpr const char* kTodayFg = "#2563eb";
constexpr const char* kDayFg = "#1e293b";
constexpr const char* kTodayBtnBg = "#10b981";
constexpr const char* kQuietBg = "#e2e8f0";
constexpr const char* kQuietFg = "#475569";

// Built once and shared by the heading row and weekday_heading(), so a heading's index here is
// both its column and its position in headings_; Monday is index 0, which matches the lead
// computed in build_grid.
const QStringList& weekday_names() {
    static const QStringList names = {"T2", "T3", "T4", "T5", "T6", "T7", "CN"};
    return names;
}

// One multi-argument arg() fills background, text colour and padding in that order.
QString flat_style(const QString& bg, const QString& fg, const QString& padding = "2px 4px") {
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: %3; }")
        .arg(bg, fg, padding);
}

// The advance of the digit zero serves as the width unit, so sizes follow the font: headings are 4
// units wide, day buttons 3 units plus 10 pixels, the field width_chars units plus 12.
int char_width(const QFont& f) { return QFontMetrics(f).horizontalAdvance(QLatin1Char('0')); }

}  // namespace

CalendarPopup::CalendarPopup(QWidget* parent, const QString& current_text, const QString& format)
    : QDialog(parent), format_(format) {
    setWindowTitle(QStringLiteral("Chọn ngày"));
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    // Text that does not match format_, such as "31/12/2024" against "yyyy-MM-dd", gives an
    // invalid QDate, and today is marked instead.
    current_ = QDate::fromString(current_text.trimmed(), format_);
    if (!current_.isValid()) current_ = kova::today();
    // shown_ is kept on the first of a month, so addMonths never has to clamp a day, and its
    // dayOfWeek is the weekday the month starts on.
    shown_ = QDate(current_.year(), current_.month(), 1);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->setSpacing(6);
    // SetFixedSize makes the dialog take its layout's size hint, so it grows or shrinks as a month
    // needs five or six rows.
    root->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("calendarHeader"));
    // Without this attribute a plain QWidget does not paint the stylesheet background set by the
    // id selector.
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#calendarHeader { background: %1; }").arg(kHeaderBg));
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(8, 6, 8, 6);
    const QString nav_style = flat_style(kHeaderBg, "#ffffff", "2px 8px");
    prev_btn_ = new QPushButton(QStringLiteral("◀"), header);
    next_btn_ = new QPushButton(QStringLiteral("▶"), header);
    for (QPushButton* b : {prev_btn_, next_btn_}) {
        b->setFont(make_font(10));
        b->setFlat(true);
        b->setStyleSheet(nav_style);
        b->setCursor(Qt::PointingHandCursor);
        // With autoDefault off, a focused navigation button is not pressed by Enter.
        b->setAutoDefault(false);
    }
    title_ = new QLabel(header);
    title_->setFont(make_font(10, true));
    title_->setStyleSheet(QStringLiteral("color: #ffffff; background: transparent;"));
    title_->setAlignment(Qt::AlignCenter);
    hl->addWidget(prev_btn_);
    hl->addWidget(title_, 1);
    hl->addWidget(next_btn_);
    root->addWidget(header);
    connect(prev_btn_, &QPushButton::clicked, this, &CalendarPopup::prev_month);
    connect(next_btn_, &QPushButton::clicked, this, &CalendarPopup::next_month);

    auto* body = new QWidget(this);
    grid_ = new QGridLayout(body);
    grid_->setContentsMargins(8, 0, 8, 0);
    grid_->setHorizontalSpacing(2);
    grid_->setVerticalSpacing(2);
    const QFont heading_font = make_font(9, true);
    // Headings occupy row 0; build_grid places day buttons from row 1 down.
    for (int c = 0; c < 7; ++c) {
        auto* h = new QLabel(weekday_names()[c], body);
        h->setFont(heading_font);
        h->setStyleSheet(QStringLiteral("color: %1;").arg(kHeadingFg));
        h->setAlignment(Qt::AlignCenter);
        h->setFixedWidth(char_width(heading_font) * 4);
        grid_->addWidget(h, 0, c, Qt::AlignCenter);
        headings_.push_back(h);
    }
    root->addWidget(body);

    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(8, 0, 8, 0);
    footer->setSpacing(6);
    today_btn_ = new QPushButton(QStringLiteral("✅ Hôm nay"), this);
    today_btn_->setStyleSheet(flat_style(kTodayBtnBg, "#ffffff", "4px 8px"));
    cancel_btn_ = new QPushButton(QStringLiteral("❌ Hủy"), this);
    cancel_btn_->setStyleSheet(flat_style(kQuietBg, kQuietFg, "4px 8px"));
    for (QPushButton* b : {today_btn_, cancel_btn_}) {
        b->setFont(make_font(9));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
        footer->addWidget(b, 1);
    }
    root->addLayout(footer);
    // Picks today even when another month is on show, and closes the dialog like a day click.
    connect(today_btn_, &QPushButton::clicked, this, [this] { pick(kova::today()); });
    connect(cancel_btn_, &QPushButton::clicked, this, &QDialog::reject);

    // Runs last, because it needs title_ and grid_ to exist already.
    build_grid();
}

QDate CalendarPopup::current_date() const { return current_; }
QDate CalendarPopup::shown_month() const { return shown_; }
QString CalendarPopup::title() const { return title_->text(); }

void CalendarPopup::prev_month() {
    shown_ = shown_.addMonths(-1);
    build_grid();
}

void CalendarPopup::next_month() {
    shown_ = shown_.addMonths(1);
    build_grid();
}

// day is 1-based, so day 31 of a 30-day month, or 0, gives null.
QPushButton* CalendarPopup::day_button(int day) const {
    if (day < 1 || day > static_cast<int>(day_buttons_.size())) return nullptr;
    return day_buttons_[day - 1];
}

QLabel* CalendarPopup::weekday_heading(const QString& text) const {
    const int i = weekday_names().indexOf(text);
    return i < 0 ? nullptr : headings_[i];
}

QPair<int, int> CalendarPopup::grid_cell(const QWidget* w) const {
    // A null widget is never looked up; indexOf gives -1 for a widget the grid does not hold.
    const int i = w ? grid_->indexOf(w) : -1;
    if (i < 0) return {-1, -1};
    int row = 0, col = 0, rs = 0, cs = 0;
    grid_->getItemPosition(i, &row, &col, &rs, &cs);
    return {row, col};
}

// Rebuilds the month on each navigation: sets the title, deletes every old day button, then
// creates one button per day of shown_. Headings are never touched.
void CalendarPopup::build_grid() {
    title_->setText(QStringLiteral("Tháng %1, %2").arg(shown_.month()).arg(shown_.year()));
    for (QPushButton* b : day_buttons_) delete b;
    day_buttons_.clear();

    const QDate today = kova::today();
    const QFont day_font = make_font(10);
    const int width = char_width(day_font) * 3 + 10;
    // Worked example: 1 March 2024 is a Friday, dayOfWeek 5, so lead is 4. Day 1 gets slot 4,
    // which is row 1, column 4. Day 31 gets slot 34, which is row 5, column 6.
    const int lead = shown_.dayOfWeek() - 1;  // Monday = column 0
    QWidget* body = grid_->parentWidget();
    for (int day = 1; day <= shown_.daysInMonth(); ++day) {
        const QDate d(shown_.year(), shown_.month(), day);
        auto* b = new QPushButton(QString::number(day), body);
        b->setFont(day_font);
        b->setFlat(true);
        b->setAutoDefault(false);
        b->setFixedWidth(width);
        QString bg = "#ffffff", fg = kDayFg;
        // When the current date is also today, the current-date colours win.
        if (d == current_) {
            bg = kCurrentBg;
            fg = "#ffffff";
        } else if (d == today) {
            bg = kTodayBg;
            fg = kTodayFg;
        }
        b->setStyleSheet(flat_style(bg, fg));
        const int slot = lead + day - 1;
        grid_->addWidget(b, 1 + slot / 7, slot % 7, Qt::AlignCenter);
        // d is captured by value, so each button picks its own date.
        connect(b, &QPushButton::clicked, this, [this, d] { pick(d); });
        day_buttons_.push_back(b);
    }
}

void CalendarPopup::pick(const QDate& d) {
    // chosen_ is set before the signal, so chosen_text() already holds the text inside a slot.
    // Cancel goes through reject and leaves chosen_ unchanged.
    chosen_ = d.toString(format_);
    emit date_chosen(chosen_);
    accept();
}

DatePicker::DatePicker(QWidget* parent, const QString& text, const QString& format,
                       int width_chars, const QFont& font)
    : QWidget(parent), format_(format) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    edit_ = new QLineEdit(text, this);
    edit_->setFont(font);
    edit_->setFixedWidth(char_width(font) * width_chars + 12);
    button_ = new QPushButton(QStringLiteral("📅"), this);
    button_->setFont(make_font(9));
    button_->setFlat(true);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setAutoDefault(false);
    button_->setStyleSheet(flat_style(kQuietBg, kQuietFg, "3px"));
    button_->setAccessibleName(QStringLiteral("Chọn ngày"));
    lay->addWidget(edit_);
    lay->addWidget(button_);
    // Giving the widget focus moves it to the text field.
    setFocusProxy(edit_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // Forwards every edit of the field, including set_text calls made by a calendar pick.
    connect(edit_, &QLineEdit::textChanged, this, &DatePicker::textChanged);
    connect(button_, &QPushButton::clicked, this, &DatePicker::open_calendar);
}

QString DatePicker::text() const { return edit_->text(); }
void DatePicker::set_text(const QString& text) { edit_->setText(text); }

CalendarPopup* DatePicker::make_calendar() {
    // The calendar is parented to the field's top-level window rather than to the field itself.
    auto* cal = new CalendarPopup(window(), edit_->text(), format_);
    // pick() emits before accept(), so the field already holds the new text when exec returns.
    connect(cal, &CalendarPopup::date_chosen, this, &DatePicker::set_text);
    return cal;
}

void DatePicker::open_calendar() {
    // The QPointer goes null if the calendar is destroyed during exec, and the check below relies
    // on that.
    QPointer<CalendarPopup> cal = make_calendar();
    cal->exec();
    // The field's window may have gone while the dialog ran; it owned the calendar then.
    if (cal) cal->deleteLater();
}

}  // namespace kova::ui
