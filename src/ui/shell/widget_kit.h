#pragma once
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "ui/shell/table_view.h"
#include "ui/shell/theme.h"

class QApplication;
class QGridLayout;
class QLabel;
class QTimer;

namespace kova::ui {

// ---------------------------------------------------------------- styles

// Sets the application's look once at start-up: Fusion as the flat base style, the palette
// (window background bg_main, text `text`, selection colours) and one style sheet for tabs, tables,
// headings, scroll bars, drop-down lists and group boxes. Colours are read from COLORS now.
void setup_styles(QApplication& app);
// The style sheet setup_styles installs (built from the current COLORS).
QString app_style_sheet();

// ---------------------------------------------------------------- window size

// What a window's frame (title bar, borders) takes around its content, allowed for before the
// window manager tells.
inline constexpr int WINDOW_FRAME_WIDTH = 12;
inline constexpr int WINDOW_FRAME_HEIGHT = 40;

// The part of the screen a window may use (without panels and docks): the screen `near` is on,
// else the primary screen.
QRect available_area(const QWidget* near = nullptr);
// The largest content size of a window that opens whole, frame included, within that area.
QSize usable_window_size(const QWidget* near = nullptr);
// Sizes a window (before it is shown) to open within the available area: `preferred` where it
// fits, else as large as the area allows. A minimum size set on the window is lowered to the area
// too, so that nothing of it lies beyond the screen's edge. True when `preferred` fitted.
bool fit_window(QWidget* window, QSize preferred);

// ---------------------------------------------------------------- colour helpers

// "#rrggbb" (the "#" may be missing) -> {r, g, b}; malformed text gives {0, 0, 0}.
std::array<int, 3> hex_to_rgb(const QString& hex);
// Each channel truncated towards zero to an integer (and kept within 0..255): 127.5 -> "7f".
QString rgb_to_hex(double r, double g, double b);
// c1 + (c2 - c1) * t per channel; t = 0 gives c1, t = 1 gives c2.
QString interpolate_color(const QString& c1, const QString& c2, double t);

// ---------------------------------------------------------------- captions and live text

// "Mã SP:" -> "Mã SP": the accessible name of the field a caption belongs to.
QString caption_name(const QString& caption);

// Links a caption to its field: the caption becomes the field's buddy (its "labelled by" for a
// screen reader, and the target of a mnemonic) and the field is named after it. A composite field
// (quantity box, date picker, autocomplete, a cell holding a field and a button) is linked through
// the widget its focus goes to. Returns the caption.
QLabel* link_caption(QLabel* caption, QWidget* field);

// Sets the text of a label that changes (a message line, a total, a status) together with its
// accessible name, so a screen reader reads the message itself rather than a fixed name.
void set_live_text(QLabel* label, const QString& text);

// ---------------------------------------------------------------- button

// The container that make_btn returns; it keeps the button (button()) and animates its
// background on hover: 5 steps of 25 ms, each event cancelling the pending step.
class KButton : public QWidget {
    Q_OBJECT
public:
    KButton(QWidget* parent, const QString& text, std::function<void()> command, const QString& color,
            int width_chars, const QFont& font, const QString& variant);

    QPushButton* button() const { return button_.data(); }
    QString text() const;
    void set_text(const QString& text);
    void set_command(std::function<void()> command);

    // The variant's colours ("#rrggbb").
    QString rest_color() const { return rest_; }
    QString hover_color() const { return hover_; }
    QString text_color() const { return fg_; }
    QString pressed_background() const { return pressed_bg_; }
    QString pressed_text() const { return pressed_fg_; }
    QString border_color() const { return border_; }  // empty: no outline
    QString current_background() const { return current_; }
    bool animation_pending() const;
    // Runs the pending step now instead of when its timer fires, so a test can walk the animation
    // step by step without sleeping; false when no step is pending.
    bool advance_animation();

    static constexpr int ANIMATION_STEPS = 5;
    static constexpr int ANIMATION_STEP_MS = 25;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void animate_to(const QString& target);
    void run_step();
    void apply_style();

    QPointer<QPushButton> button_;  // may be deleted on its own; the animation then stops
    const QObject* watched_ = nullptr;  // the button, for identity checks only (never dereferenced)
    QTimer* timer_ = nullptr;
    std::function<void()> command_;
    QString rest_, hover_, fg_, pressed_bg_, pressed_fg_, border_, current_, target_;
    int step_ = 0;
};

// color: a COLORS family ("primary", "success", "pink", ...); variant: "filled", "outlined", "ghost".
// The command runs through guarded(): an exception becomes a message box, never a crash.
KButton* make_btn(QWidget* parent, const QString& text, std::function<void()> command,
                  const QString& color = QStringLiteral("primary"), int width_chars = 15,
                  const QFont& font = FONT_BUTTON(), const QString& variant = QStringLiteral("filled"));

// ---------------------------------------------------------------- entry field

// An outlined line edit (`border` outline, `primary` when focused; Qt's own placeholder, so text()
// is truly empty under it). One line: control characters typed, pasted or set become spaces.
class StyledEntry : public QLineEdit {
    Q_OBJECT
public:
    StyledEntry(QWidget* parent, int width_chars, const QFont& font, const QString& placeholder);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int width_chars_;
};

StyledEntry* make_entry_styled(QWidget* parent, int width_chars = 22, const QFont& font = FONT_LABEL(),
                               const QString& placeholder = {});

// ---------------------------------------------------------------- amount field

// An amount of whole đồng, right-aligned: only digits go in, and they show with comma thousands
// as they are typed ("1250000" shows "1,250,000"). A paste of a written amount ("1.250.000 đ",
// "1,250,000 VNĐ", "117000.00") is taken as that amount; text that is no whole amount is refused
// and the field keeps what it had. Backspace or Delete next to a separator removes the digit
// beyond it. text() is what shows; value() the number.
class AmountEntry : public StyledEntry {
    Q_OBJECT
public:
    AmountEntry(QWidget* parent, int width_chars, const QFont& font);
    // nullopt while the field is empty.
    std::optional<double> value() const;
    // Whole đồng (rounded); a negative or non-finite amount empties the field.
    void set_value(double amount);

    // Enough for any shop's amount and still exact in a double.
    static constexpr int MAX_DIGITS = 15;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

AmountEntry* make_amount_entry(QWidget* parent, int width_chars = 14, const QFont& font = FONT_LABEL());

// ---------------------------------------------------------------- quantity field

// "−" field "+": the buttons and the mouse wheel step the number in the field within
// [min, max]; text that is no integer counts as 1. Typed text itself is not checked here.
class QtySpinBox : public QWidget {
    Q_OBJECT
public:
    QtySpinBox(QWidget* parent, int min_val, int max_val, int step, int width_chars, const QFont& font,
               const QFont& btn_font);

    QLineEdit* field() const { return field_; }
    QPushButton* minus_button() const { return minus_; }
    QPushButton* plus_button() const { return plus_; }
    QString text() const;
    void set_text(const QString& text);
    // The field read as an integer; empty or not an integer gives 1.
    long long value() const;
    void step_down();
    void step_up();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* field_ = nullptr;
    QPushButton* minus_ = nullptr;
    QPushButton* plus_ = nullptr;
    int min_, max_, step_;
};

QtySpinBox* make_qty_spinbox(QWidget* parent, int min_val = 1, int max_val = 9999, int step = 1,
                             int width_chars = 5, const QFont& font = FONT_LABEL(),
                             const QFont& btn_font = make_font(10, true));

// ---------------------------------------------------------------- card

// A statistic card: colour bar on top, icon and title, big value. value_label() is the label
// pages update later; inner() is the outlined frame.
class Card : public QWidget {
    Q_OBJECT
public:
    Card(QWidget* parent, const QString& icon, const QString& title, const QString& value, const QString& color,
         const std::map<QString, QString>& colormap);
    QLabel* value_label() const { return value_; }
    QLabel* title_label() const { return title_; }
    QLabel* icon_label() const { return icon_; }
    QFrame* inner() const { return inner_; }
    void set_value(const QString& text);

private:
    QFrame* inner_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* value_ = nullptr;
};

// Places the card at (row, col) of the grid; every card column gets stretch 1 and the cards
// ignore their natural width, so the cards of a row share it equally.
// colormap may override "bg" (default white), "fg" (default the color) and "border" (default border);
// values are COLORS names or "#rrggbb".
Card* make_card(QGridLayout* grid, const QString& icon, const QString& title, const QString& value,
                const QString& color, int row, int col, const std::map<QString, QString>& colormap = {});
// The same on a widget: uses its grid layout, giving it one when it has no layout.
Card* make_card(QWidget* parent, const QString& icon, const QString& title, const QString& value,
                const QString& color, int row, int col, const std::map<QString, QString>& colormap = {});

// A COLORS name or a literal "#rrggbb" -> "#rrggbb" (unknown names: fallback).
QString resolve_color(const QString& name_or_hex, const QString& fallback = QStringLiteral("#000000"));

}  // namespace kova::ui
