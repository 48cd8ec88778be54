/*
 * Provides the shared widget kit built on the theme tables: window sizing against the screen's
 * free area, hex colour arithmetic, the application palette and style sheet, and composite widgets
 * (a hover-animated button, a one-line entry, a grouped amount entry, a quantity stepper and a
 * summary card). Every colour is copied out of COLORS() when a widget or style sheet is built, so
 * a later theme change reaches only what is built afterwards. setup_styles runs once on the
 * QApplication, installing font substitutions, palette, font and sheet in that order. The entry
 * validators rewrite input in place, so the fields always hold normalised text, and the make_*
 * functions are plain factories returning parent-owned widgets.
 */
#include "ui/shell/widget_kit.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/common/one_line.h"
#include "core/store/money.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/figure_label.h"

namespace kova::ui {

// ================================================================ window size

QRect available_area(const QWidget* near) {
    // A null widget, or one not yet placed on a screen, falls back to the primary screen; with no
    // screen at all a fixed 1366x768 area is used.
    QScreen* screen = near ? near->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
}

QSize usable_window_size(const QWidget* near) {
    // Subtracts the frame allowance from the free area and keeps each side at least 1, so a very
    // small area never yields a zero or negative size.
    const QSize area = available_area(near).size();
    return {std::max(1, area.width() - WINDOW_FRAME_WIDTH), std::max(1, area.height() - WINDOW_FRAME_HEIGHT)};
}

bool fit_window(QWidget* window, QSize preferred) {
    // A parented window is measured against its parent's screen; a top-level one against its own.
    const QSize room = usable_window_size(window->parentWidget() ? window->parentWidget() : window);
    // The minimum is lowered first because resize cannot go below it; without this a large minimum
    // would push the window past the screen.
    if (window->minimumWidth() > room.width() || window->minimumHeight() > room.height())
        window->setMinimumSize(window->minimumSize().boundedTo(room));
    window->resize(preferred.boundedTo(room));
    // True only when the preferred size fitted unshrunk; boundedTo has already cut each side
    // separately.
    return preferred.width() <= room.width() && preferred.height() <= room.height();
}

// ================================================================ colour helpers

std::array<int, 3> hex_to_rgb(const QString& hex) {
    // Accepts the digits with or without a leading '#'; any length other than six, or a pair that
    // is not hex, gives black. Example: "#1a2b3c" -> {26, 43, 60}.
    const QString digits = hex.startsWith(u'#') ? hex.mid(1) : hex;
    if (digits.size() != 6) return {0, 0, 0};
    std::array<int, 3> out{};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        out[size_t(i)] = digits.mid(i * 2, 2).toInt(&ok, 16);
        if (!ok) return {0, 0, 0};
    }
    return out;
}

QString rgb_to_hex(double r, double g, double b) {
    const auto channel = [](double v) {
        // NaN and infinities become 0; finite values are truncated toward zero and clamped, so
        // 127.9 -> 127 -> "7f" and 300 -> "ff".
        if (!std::isfinite(v)) return 0;
        return std::clamp(int(std::trunc(v)), 0, 255);
    };
    return QStringLiteral("#%1%2%3")
        .arg(channel(r), 2, 16, QChar(u'0'))
        .arg(channel(g), 2, 16, QChar(u'0'))
        .arg(channel(b), 2, 16, QChar(u'0'));
}

QString interpolate_color(const QString& c1, const QString& c2, double t) {
    const auto a = hex_to_rgb(c1);
    const auto b = hex_to_rgb(c2);
    // t is not clamped; channel clamping in rgb_to_hex keeps the result valid. Example: #000000 to
    // #ffffff at t = 0.5 gives 127.5 per channel, truncated to #7f7f7f.
    return rgb_to_hex(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t);
}

QString resolve_color(const QString& name_or_hex, const QString& fallback) {
    // A value starting with '#' is passed through unchecked; otherwise a theme name is looked up,
    // and an unknown name gets the fallback.
    if (name_or_hex.startsWith(u'#')) return name_or_hex;
    if (has_color(name_or_hex)) return color_hex(name_or_hex);
    return fallback;
}

// ================================================================ styles

namespace {

// The enum value is written into the arrow file name as a number, so each direction gets its own
// file.
enum class Arrow { Up, Down, Left, Right };

// Style sheets take arrow pictures only from files; draw them in our colours once per process.
QString arrow_file(Arrow dir, const QString& hex, int w, int h) {
    // One temporary folder for the process; if it cannot be created, an empty path is returned and
    // the style sheet's url() points at nothing.
    static QTemporaryDir folder;
    if (!folder.isValid()) return {};
    // Direction, colour digits and size all go into the name, so each combination is drawn once
    // and later calls reuse the file; hex.mid(1) expects a leading '#'.
    const QString name = QStringLiteral("%1/arrow_%2_%3_%4x%5.png")
                             .arg(folder.path())
                             .arg(int(dir))
                             .arg(hex.mid(1))
                             .arg(w)
                             .arg(h);
    if (QFileInfo::exists(name)) return name;
    const int scale = 2;  // crisp on high-density screens too
    // Drawn at twice the requested size; the style sheet's width and height scale it back down.
    QImage img(w * scale, h * scale, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(hex));
    const double W = img.width(), H = img.height();
    QPainterPath path;
    switch (dir) {
    // Each case is a triangle whose base lies along one edge and whose tip touches the middle of
    // the opposite edge.
    case Arrow::Down: path.moveTo(0, 0); path.lineTo(W, 0); path.lineTo(W / 2, H); break;
    case Arrow::Up: path.moveTo(0, H); path.lineTo(W, H); path.lineTo(W / 2, 0); break;
    case Arrow::Right: path.moveTo(0, 0); path.lineTo(0, H); path.lineTo(W, H / 2); break;
    case Arrow::Left: path.moveTo(W, 0); path.lineTo(W, H); path.lineTo(0, H / 2); break;
    }
    path.closeSubpath();
    p.drawPath(path);
    p.end();
    img.save(name, "PNG");
    return name;
}

}  // namespace

// Built from the current COLORS table, so after a theme change it must be rebuilt and applied
// again to show the new colours.
QString app_style_sheet() {
    const auto c = [](const char* name) { return color_hex(QString::fromLatin1(name)); };
    // The scroll-bar arrows are painted in text_light; the combo-box arrow is painted in primary.
    const QString muted = c("text_light");
    QString css;
    // Tabs: flat, the selected one in primary and slightly larger than its neighbours.
    css += QStringLiteral(
               "QTabWidget::pane { border: none; background: %1; }"
               "QTabBar::tab { background: %2; color: %3; padding: 10px 20px; margin-top: 4px;"
               " font: bold 10pt \"Segoe UI\"; border: none; }"
               "QTabBar::tab:selected { background: %4; color: #ffffff; margin-top: 0px; padding-top: 14px;"
               " margin-left: -4px; margin-right: -4px; }"
               "QTabBar::tab:first:selected { margin-left: 0px; }"
               "QTabBar::tab:last:selected { margin-right: 0px; }")
               .arg(c("bg_main"), c("bg_card"), c("text_light"), c("primary"));
    // Tables: rows in FONT_TABLE on white, bold flat headings, selection in the tree colours.
    css += QStringLiteral(
               "QTableView { background: %1; color: %2; border: none; font: 9pt \"Segoe UI\";"
               " gridline-color: %3; selection-background-color: %4; selection-color: %5; outline: 0; }"
               "QHeaderView { background: %6; border: none; }"
               "QHeaderView::section { background: %6; color: %7; font: bold 10pt \"Segoe UI\";"
               " padding: 10px 12px; border: none; border-bottom: 1px solid %3; border-right: 1px solid %3; }"
               "QTableCornerButton::section { background: %6; border: none; }")
               .arg(c("white"), c("text"), c("tree_border"), c("tree_selected_bg"), c("tree_selected_fg"),
                    c("tree_header_bg"), c("tree_header_fg"));
    // Scroll bars: trough in bg_main, 14-px arrows, `border` under the mouse or pressed.
    css += QStringLiteral(
               "QScrollBar:vertical { background: %1; width: 14px; margin: 14px 0px 14px 0px; border: none; }"
               "QScrollBar:horizontal { background: %1; height: 14px; margin: 0px 14px 0px 14px; border: none; }"
               "QScrollBar::handle { background: %2; border: 1px solid %3; border-radius: 3px; margin: 1px; }"
               "QScrollBar::handle:vertical { min-height: 24px; }"
               "QScrollBar::handle:horizontal { min-width: 24px; }"
               "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %3; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"
               "QScrollBar::add-line, QScrollBar::sub-line { background: %1; border: none;"
               " subcontrol-origin: margin; }"
               "QScrollBar::add-line:hover, QScrollBar::sub-line:hover,"
               " QScrollBar::add-line:pressed, QScrollBar::sub-line:pressed { background: %3; }"
               "QScrollBar::add-line:vertical { height: 14px; subcontrol-position: bottom; }"
               "QScrollBar::sub-line:vertical { height: 14px; subcontrol-position: top; }"
               "QScrollBar::add-line:horizontal { width: 14px; subcontrol-position: right; }"
               "QScrollBar::sub-line:horizontal { width: 14px; subcontrol-position: left; }"
               "QScrollBar::up-arrow { image: url(%4); width: 8px; height: 5px; }"
               "QScrollBar::down-arrow { image: url(%5); width: 8px; height: 5px; }"
               "QScrollBar::left-arrow { image: url(%6); width: 5px; height: 8px; }"
               "QScrollBar::right-arrow { image: url(%7); width: 5px; height: 8px; }")
               .arg(c("bg_main"), c("border_light"), c("border"), arrow_file(Arrow::Up, muted, 8, 5),
                    arrow_file(Arrow::Down, muted, 8, 5), arrow_file(Arrow::Left, muted, 5, 8),
                    arrow_file(Arrow::Right, muted, 5, 8));
    // Drop-down lists: FONT_LABEL, 4 x 2 padding, the arrow in primary.
    css += QStringLiteral(
               "QComboBox { font: 10pt \"Segoe UI\"; padding: 2px 4px; border: 1px solid %1; background: %2;"
               " color: %3; min-height: 22px; }"
               "QComboBox:focus, QComboBox:on { border: 1px solid %4; }"
               "QComboBox:disabled { color: %5; background: %6; }"
               "QComboBox::drop-down { border: none; width: 20px; subcontrol-origin: padding;"
               " subcontrol-position: center right; }"
               "QComboBox::down-arrow { image: url(%7); width: 10px; height: 6px; }"
               "QComboBox QAbstractItemView { background: %2; color: %3; border: 1px solid %1;"
               " selection-background-color: %8; selection-color: %9; outline: 0; }")
               .arg(c("border"), c("white"), c("text"), c("primary"), c("text_muted"), c("bg_main"),
                    arrow_file(Arrow::Down, c("primary"), 10, 6), c("tree_selected_bg"), c("tree_selected_fg"));
    // Section frames (group boxes) in FONT_SUBTITLE.
    css += QStringLiteral(
               "QGroupBox { font: bold 11pt \"Segoe UI\"; color: %1; border: 1px solid %2; margin-top: 14px;"
               " padding-top: 8px; }"
               "QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0px 4px; }"
               "QToolTip { color: %1; background: %3; border: 1px solid %2; }")
               .arg(c("text"), c("border"), c("white"));
    // Sections are appended in a fixed order; because a later rule for the same selector overrides
    // an earlier one, order matters when two sections overlap.
    return css;
}

void setup_styles(QApplication& app) {
    // Substitutions are installed before any font is set, so FONT_LABEL below already resolves to
    // the substitute family.
    install_font_substitutions();
    // If Fusion cannot be created, the current style is kept and the palette below is built from
    // it.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    // Labels and frames draw no background of their own: they sit on bg_main (window colour)
    // on a page and on white inside a card, as each place needs.
    QPalette pal = app.style()->standardPalette();
    pal.setColor(QPalette::Window, color("bg_main"));
    pal.setColor(QPalette::WindowText, color("text"));
    pal.setColor(QPalette::Base, color("white"));
    pal.setColor(QPalette::AlternateBase, color("row_even"));
    pal.setColor(QPalette::Text, color("text"));
    pal.setColor(QPalette::Button, color("bg_card"));
    pal.setColor(QPalette::ButtonText, color("text"));
    pal.setColor(QPalette::Highlight, color("tree_selected_bg"));
    pal.setColor(QPalette::HighlightedText, color("tree_selected_fg"));
    pal.setColor(QPalette::PlaceholderText, color("text_muted"));
    pal.setColor(QPalette::ToolTipBase, color("white"));
    pal.setColor(QPalette::ToolTipText, color("text"));
    // Only the three text roles get a disabled colour; the other roles keep the style's defaults
    // when disabled.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, color("text_muted"));
    app.setPalette(pal);
    app.setFont(FONT_LABEL());
    // The sheet is applied last, so its rules win over the palette wherever both set the same
    // thing.
    app.setStyleSheet(app_style_sheet());
}

// ================================================================ captions and live text

QString caption_name(const QString& caption) {
    // Strips surrounding space and one trailing colon, then trims again: "  Name :  " -> "Name".
    QString name = caption.trimmed();
    if (name.endsWith(':')) name.chop(1);
    return name.trimmed();
}

QLabel* link_caption(QLabel* caption, QWidget* field) {
    QWidget* target = field;
    while (target->focusProxy()) target = target->focusProxy();
    caption->setBuddy(target);
    target->setAccessibleName(caption_name(caption->text()));
    return caption;
}

void set_live_text(QLabel* label, const QString& text) {
    label->setText(text);
    // The accessible name mirrors the text so that assistive tools read the updated value, not the
    // one set at construction.
    label->setAccessibleName(text);
}

// ================================================================ button

KButton::KButton(QWidget* parent, const QString& text, std::function<void()> command, const QString& color_name,
                 int width_chars, const QFont& font, const QString& variant)
    : QWidget(parent), command_(std::move(command)) {
    // An unknown colour name falls back to primary; the optional "_dark" and "_hover" entries fall
    // back in a chain, hover -> dark -> base. Example: a family with a "_dark" entry but no
    // "_hover" one hovers in its dark shade.
    const QString family = has_color(color_name) ? color_name : QStringLiteral("primary");
    const QString base = color_hex(family);
    const QString dark = has_color(family + "_dark") ? color_hex(family + "_dark") : base;
    const QString hover = has_color(family + "_hover") ? color_hex(family + "_hover") : dark;
    // Three looks: outlined (white with a border in the base colour), ghost (bg_main, no border)
    // and, for any other variant string, filled with white text.
    if (variant == QLatin1String("outlined")) {
        rest_ = color_hex("white");
        fg_ = base;
        pressed_bg_ = color_hex("accent");
        pressed_fg_ = dark;
        hover_ = color_hex("accent");
        border_ = base;
    } else if (variant == QLatin1String("ghost")) {
        rest_ = color_hex("bg_main");
        fg_ = base;
        pressed_bg_ = color_hex("hover");
        pressed_fg_ = dark;
        hover_ = color_hex("hover");
    } else {
        rest_ = base;
        fg_ = QStringLiteral("#ffffff");
        pressed_bg_ = dark;
        pressed_fg_ = QStringLiteral("#ffffff");
        hover_ = hover;
    }
    // Starts at rest with no animation pending; current_ is the colour shown and target_ the one
    // being faded towards.
    current_ = target_ = rest_;

    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    // "&" is shown as typed ("Lưu & Thêm"), not taken as a keyboard mnemonic.
    button_ = new QPushButton(QString(text).replace(QLatin1Char('&'), QLatin1String("&&")), this);
    button_->setFont(font);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setFlat(true);
    // Enter in a dialog's field must never press a kit button by surprise.
    button_->setAutoDefault(false);
    button_->setDefault(false);
    button_->setAccessibleName(text);
    // The minimum fits width_chars zero digits plus 28 px, which is the 14-px left and right
    // padding of the button style. Example: 10 chars at 8 px each -> 108 px.
    button_->setMinimumWidth(QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) * width_chars + 28);
    lay->addWidget(button_);
    // Focus given to the KButton lands on the inner push button, which is the one that reacts to
    // keys.
    setFocusProxy(button_);

    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &KButton::run_step);
    // The raw pointer is kept only for identity comparison in eventFilter; button_ is the guarded
    // handle checked before each use.
    watched_ = button_.data();
    button_->installEventFilter(this);
    connect(button_, &QPushButton::clicked, this, [this] {
        // A copy: the command may close the window that owns this button.
        const std::function<void()> cmd = command_;
        if (cmd) guarded(cmd);
    });
    apply_style();
}

QString KButton::text() const {
    // Undoes the "&&" escaping so callers get back the text they passed in; an empty string once
    // the button is gone.
    return button_.isNull() ? QString() : button_->text().replace(QLatin1String("&&"), QLatin1String("&"));
}

void KButton::set_text(const QString& text) {
    if (button_.isNull()) return;
    // The same escaping as the constructor, so a later label shows "&" literally as well.
    button_->setText(QString(text).replace(QLatin1Char('&'), QLatin1String("&&")));
    button_->setAccessibleName(text);
}

void KButton::set_command(std::function<void()> command) { command_ = std::move(command); }

// True while a fade step is queued on the single-shot timer.
bool KButton::animation_pending() const { return timer_->isActive(); }

// Runs the queued step at once instead of waiting for the timer; returns false when nothing is
// queued, so a caller can loop until the fade ends.
bool KButton::advance_animation() {
    if (!timer_->isActive()) return false;
    timer_->stop();
    run_step();
    return true;
}

bool KButton::eventFilter(QObject* watched, QEvent* event) {
    // While the button is being torn down (it still gets a last Leave) it is no longer a
    // QPushButton: qobject_cast says so, and the animation leaves it alone.
    if (watched == watched_ && qobject_cast<QPushButton*>(watched)) {
        if (event->type() == QEvent::Enter)
            animate_to(hover_);
        else if (event->type() == QEvent::Leave)
            animate_to(rest_);
    }
    // The base filter returns false, so the button still receives every event it watches here.
    return QWidget::eventFilter(watched, event);
}

void KButton::animate_to(const QString& target) {
    // Each new fade starts from current_, so leaving mid-hover fades back from the part-way colour
    // rather than jumping.
    timer_->stop();  // the pending step of the previous animation never runs
    target_ = target;
    step_ = 0;
    run_step();
}

void KButton::run_step() {
    if (button_.isNull()) return;
    // Each step covers a growing share of what remains: 1/5, 2/5, ... 5/5, landing on the target.
    current_ = interpolate_color(current_, target_, double(step_ + 1) / ANIMATION_STEPS);
    apply_style();
    ++step_;
    // The timer is restarted only while steps remain; after the last one nothing is queued and
    // animation_pending turns false.
    if (step_ < ANIMATION_STEPS) timer_->start(ANIMATION_STEP_MS);
}

void KButton::apply_style() {
    if (button_.isNull()) return;
    // Only the outlined variant sets border_; the others get no border.
    const QString border = border_.isEmpty() ? QStringLiteral("none") : QStringLiteral("1px solid ") + border_;
    // The whole sheet is rebuilt for every fade step, and the disabled colours are re-read from
    // the theme each time.
    button_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: %3; padding: 7px 14px; }"
                       "QPushButton:pressed { background: %4; color: %5; }"
                       "QPushButton:disabled { background: %6; color: %7; }")
            .arg(current_, fg_, border, pressed_bg_, pressed_fg_, color_hex("border_light"), color_hex("text_muted")));
}

KButton* make_btn(QWidget* parent, const QString& text, std::function<void()> command, const QString& color,
                  int width_chars, const QFont& font, const QString& variant) {
    return new KButton(parent, text, std::move(command), color, width_chars, font, variant);
}

// ================================================================ entry field

namespace {

// Keeps the field on one line whatever is pasted or set into it (see one_line); the line edit
// takes the mended text in place of what arrived.
class OneLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Always Acceptable: the text is replaced by one_line's version, and the cursor is pulled back
    // only when the length changed, so it never lies past the end.
    State validate(QString& input, int& pos) const override {
        const QString mended = one_line(input);
        if (mended.size() != input.size()) pos = int(std::min<qsizetype>(pos, mended.size()));
        input = mended;
        return Acceptable;
    }
};

}  // namespace

StyledEntry::StyledEntry(QWidget* parent, int width_chars, const QFont& font, const QString& placeholder)
    : QLineEdit(parent), width_chars_(std::max(width_chars, 1)) {
    // The validator is parented to the field and is deleted with it.
    setValidator(new OneLineValidator(this));
    setFont(font);
    // Text colours through the palette: a style-sheet colour would also repaint the placeholder.
    setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; padding: 3px 4px; }"
                                 "QLineEdit:focus { border: 1px solid %3; }"
                                 "QLineEdit:disabled { background: %4; }")
                      .arg(color_hex("white"), color_hex("border"), color_hex("primary"), color_hex("bg_main")));
    QPalette pal = palette();
    pal.setColor(QPalette::Text, color("text"));
    pal.setColor(QPalette::Disabled, QPalette::Text, color("text_muted"));
    pal.setColor(QPalette::PlaceholderText, color("text_muted"));
    setPalette(pal);
    // An empty placeholder is left unset rather than set to an empty string.
    if (!placeholder.isEmpty()) setPlaceholderText(placeholder);
}

QSize StyledEntry::sizeHint() const {
    QSize s = QLineEdit::sizeHint();
    // Only the width is replaced: width_chars zero digits plus 12 px; the height is QLineEdit's
    // own.
    s.setWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * width_chars_ + 12);
    return s;
}

QSize StyledEntry::minimumSizeHint() const {
    QSize s = QLineEdit::minimumSizeHint();
    // The minimum width never exceeds the hint width, so the layout may shrink the field but is
    // never made to widen it.
    s.setWidth(std::min(s.width(), sizeHint().width()));
    return s;
}

StyledEntry* make_entry_styled(QWidget* parent, int width_chars, const QFont& font, const QString& placeholder) {
    return new StyledEntry(parent, width_chars, font, placeholder);
}

// ================================================================ amount field

namespace {

// Leading zeros are counted rather than lost because the validator needs them to place the cursor.
struct AmountDigits {
    QString digits;        // "" for an empty text
    qsizetype zeros = 0;   // leading zeros dropped
};

// The digits of a whole amount written in `text`, leading zeros dropped; nullopt when the text
// is no whole amount. Commas anywhere are the field's own separators (or ones typed between
// them); dots group thousands only in full groups ("1.250.000"); a fraction of zeros is dropped
// ("117000.00") and any other fraction refused.
std::optional<AmountDigits> amount_digits(const QString& text) {
    // Spaces anywhere are dropped first, so "1 250 000" is read as "1250000".
    QString t;
    for (const QChar ch : text)
        if (!ch.isSpace()) t += ch;
    // At most one trailing currency unit is removed, matched case-insensitively; "VNĐ" is tried
    // before "đ" so that its "VN" is not left behind.
    for (const QString& unit : {QStringLiteral("VNĐ"), QStringLiteral("VND"), QStringLiteral("đ"), QStringLiteral("₫")})
        if (t.endsWith(unit, Qt::CaseInsensitive)) {
            t.chop(unit.size());
            break;
        }
    // One to three digits followed by full groups of ".ddd": "1.250.000" -> 1250000. Because this
    // is tried first, "1.000" means 1000 and not one with a fraction.
    static const QRegularExpression dot_groups(QStringLiteral("^\\d{1,3}(\\.\\d{3})+$"));
    // Digits and commas in any order, optionally ending in a dot and zeros only: "117,000.00" ->
    // "117000"; "1.25" matches neither pattern and is refused. The empty string matches too, which
    // allows an empty field.
    static const QRegularExpression comma_digits(QStringLiteral("^[\\d,]*(\\.0*)?$"));
    AmountDigits a;
    if (dot_groups.match(t).hasMatch()) {
        a.digits = t.remove(QLatin1Char('.'));
    } else if (comma_digits.match(t).hasMatch()) {
        const qsizetype dot = t.indexOf(QLatin1Char('.'));
        a.digits = (dot < 0 ? t : t.left(dot)).remove(QLatin1Char(','));
        // A lone "." or ".00" matches the pattern above but has no digits before the dot, so it is
        // refused.
        if (dot >= 0 && a.digits.isEmpty()) return std::nullopt;  // ".0" is no amount
    } else {
        return std::nullopt;
    }
    while (a.zeros + 1 < a.digits.size() && a.digits[a.zeros] == QLatin1Char('0')) ++a.zeros;
    a.digits.remove(0, a.zeros);
    // The digit cap is checked after the zeros are dropped, so leading zeros never count against
    // MAX_DIGITS.
    if (a.digits.size() > AmountEntry::MAX_DIGITS) return std::nullopt;
    return a;
}

QString group_thousands(const QString& digits) {
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit whose remaining count is a multiple of three: "1250000"
        // -> "1,250,000"; "125" gets none.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

// Rewrites what arrives as grouped digits; the cursor stays after the same digit it followed.
class AmountValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        const auto a = amount_digits(input);
        // Invalid makes the line edit reject the keystroke or paste and keep its previous text.
        if (!a) return Invalid;
        qsizetype before = 0;
        // Counts the digits before the cursor in the raw text, removes the dropped zeros from that
        // count, then moves the cursor past the same number of digits in the grouped text.
        // Example: "1,250" with "0" typed at the end -> "1,2500", 5 digits before the cursor ->
        // "12,500", cursor at 6.
        for (qsizetype i = 0; i < std::min<qsizetype>(pos, input.size()); ++i)
            if (input[i].isDigit()) ++before;
        before = std::clamp<qsizetype>(before - a->zeros, 0, a->digits.size());
        input = group_thousands(a->digits);
        pos = 0;
        for (qsizetype seen = 0; pos < input.size() && seen < before; ++pos)
            if (input[pos].isDigit()) ++seen;
        return Acceptable;
    }
};

}  // namespace

AmountEntry::AmountEntry(QWidget* parent, int width_chars, const QFont& font)
    : StyledEntry(parent, width_chars, font, {}) {
    // Replaces the one-line validator set by StyledEntry; this one accepts only amounts and
    // already removes spaces.
    setValidator(new AmountValidator(this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setInputMethodHints(Qt::ImhDigitsOnly);
}

// The empty field and any text that is not a whole amount both give nullopt; otherwise the
// separators are removed, "1,250,000" -> 1250000.0.
std::optional<double> AmountEntry::value() const {
    const auto a = amount_digits(text());
    if (!a || a->digits.isEmpty()) return std::nullopt;
    return a->digits.toDouble();
}

void AmountEntry::set_value(double amount) {
    const double whole = round_dong(amount);
    // A negative or non-finite amount clears the field; otherwise the rounded value is written as
    // plain digits with no fraction.
    setText(std::isfinite(amount) && whole >= 0 ? QString::number(whole, 'f', 0) : QString());
}

void AmountEntry::keyPressEvent(QKeyEvent* event) {
    // A separator is the field's own: the key takes the digit beyond it instead.
    if (!hasSelectedText()) {
        const QString t = text();
        const int at = cursorPosition();
        // Backspace just after a comma first steps back over it, so the digit before it goes:
        // "1,250" with the cursor after the comma deletes "1", and the validator regroups to
        // "250". Delete mirrors this going forward.
        if (event->key() == Qt::Key_Backspace && at > 0 && t[at - 1] == QLatin1Char(',')) cursorBackward(false);
        else if (event->key() == Qt::Key_Delete && at < t.size() && t[at] == QLatin1Char(',')) cursorForward(false);
    }
    StyledEntry::keyPressEvent(event);
}

AmountEntry* make_amount_entry(QWidget* parent, int width_chars, const QFont& font) {
    return new AmountEntry(parent, width_chars, font);
}

// ================================================================ quantity field

namespace {

QPushButton* qty_button(QWidget* parent, const QString& text, const QString& bg, const QString& pressed,
                        const QFont& font) {
    auto* b = new QPushButton(text, parent);
    b->setFont(font);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    // The steppers never take focus, so a click keeps the cursor and the keyboard in the field.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAccessibleName(text);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #ffffff; border: none; padding: 1px 5px; }"
                                    "QPushButton:pressed { background: %2; }")
                         .arg(bg, pressed));
    // Wide enough for two zero digits plus 10 px of padding.
    b->setMinimumWidth(QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) * 2 + 10);
    return b;
}

}  // namespace

QtySpinBox::QtySpinBox(QWidget* parent, int min_val, int max_val, int step, int width_chars, const QFont& font,
                       const QFont& btn_font)
    : QWidget(parent), min_(std::min(min_val, max_val)), max_(std::max(min_val, max_val)), step_(std::max(step, 1)) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    minus_ = qty_button(this, QStringLiteral("−"), color_hex("danger"), QStringLiteral("#dc2626"), btn_font);
    field_ = new StyledEntry(this, width_chars, font, {});
    field_->setAlignment(Qt::AlignCenter);
    // The field starts at 1 whatever min_ is.
    field_->setText(QStringLiteral("1"));
    field_->setAccessibleName(QStringLiteral("Số lượng"));
    plus_ = qty_button(this, QStringLiteral("+"), color_hex("success"), QStringLiteral("#059669"), btn_font);
    lay->addWidget(minus_);
    lay->addWidget(field_);
    lay->addWidget(plus_);
    connect(minus_, &QPushButton::clicked, this, &QtySpinBox::step_down);
    connect(plus_, &QPushButton::clicked, this, &QtySpinBox::step_up);
    // Filtering all three children lets the wheel step the value wherever the pointer is over the
    // control.
    for (QWidget* w : {static_cast<QWidget*>(minus_), static_cast<QWidget*>(field_), static_cast<QWidget*>(plus_)})
        w->installEventFilter(this);
    setFocusProxy(field_);
}

QString QtySpinBox::text() const { return field_->text(); }
void QtySpinBox::set_text(const QString& text) { field_->setText(text); }

long long QtySpinBox::value() const {
    bool ok = false;
    const long long v = field_->text().trimmed().toLongLong(&ok);
    // Empty or unreadable text counts as 1, not min_; a typed value outside the range is returned
    // as it stands.
    return ok ? v : 1;
}

// Both directions keep the result within [min, max], even with a step above 1 or a typed value
// outside the range.
void QtySpinBox::step_down() {
    const long long v = value();
    // Example: range 1..10, step 3. From 9, step_up gives 12, clamped to 10; from a typed 50,
    // step_up does nothing (50 is not below 10) and step_down gives 47, clamped to 10.
    if (v > min_) set_text(QString::number(std::clamp<long long>(v - step_, min_, max_)));
}

void QtySpinBox::step_up() {
    const long long v = value();
    if (v < max_) set_text(QString::number(std::clamp<long long>(v + step_, min_, max_)));
}

bool QtySpinBox::eventFilter(QObject* watched, QEvent* event) {
    // One step per wheel event, whatever the size of the delta; a horizontal-only wheel changes
    // nothing.
    if (event->type() == QEvent::Wheel) {
        const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (dy > 0)
            step_up();
        else if (dy < 0)
            step_down();
        // Every wheel event is consumed, so it never reaches an enclosing scroll area.
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QtySpinBox* make_qty_spinbox(QWidget* parent, int min_val, int max_val, int step, int width_chars, const QFont& font,
                             const QFont& btn_font) {
    return new QtySpinBox(parent, min_val, max_val, step, width_chars, font, btn_font);
}

// ================================================================ card

Card::Card(QWidget* parent, const QString& icon, const QString& title, const QString& value, const QString& color_name,
           const std::map<QString, QString>& colormap)
    : QWidget(parent) {
    // The map's "bg", "fg" and "border" entries may be theme names or "#" colours; a missing key
    // or an unknown name takes the fallback.
    const auto pick = [&](const char* key, const QString& fallback) {
        auto it = colormap.find(QString::fromLatin1(key));
        return it == colormap.end() ? fallback : resolve_color(it->second, fallback);
    };
    const QString accent = resolve_color(color_name, color_hex("primary"));
    const QString bg = pick("bg", color_hex("white"));
    // Without an "fg" entry the value is drawn in the accent colour.
    const QString fg = pick("fg", accent);
    const QString border = pick("border", color_hex("border"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 4, 6, 4);
    inner_ = new QFrame(this);
    // The object-name selector confines the background and border to this frame; a bare rule would
    // cascade into the child labels.
    inner_->setObjectName(QStringLiteral("cardInner"));
    inner_->setStyleSheet(QStringLiteral("QFrame#cardInner { background: %1; border: 1px solid %2; }").arg(bg, border));
    outer->addWidget(inner_);

    auto* col = new QVBoxLayout(inner_);
    // The 1-px inset keeps the frame's border visible around the accent strip.
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);
    auto* bar = new QFrame(inner_);
    bar->setObjectName(QStringLiteral("cardBar"));
    // A 4-px strip in the accent colour along the card's top edge.
    bar->setFixedHeight(4);
    bar->setStyleSheet(QStringLiteral("QFrame#cardBar { background: %1; border: none; }").arg(accent));
    col->addWidget(bar);

    auto* head = new QHBoxLayout;
    head->setContentsMargins(14, 10, 14, 0);
    head->setSpacing(0);
    icon_ = new QLabel(icon, inner_);
    icon_->setFont(make_font(20));
    // The two leading spaces put a gap between icon and title, as the layout spacing is zero.
    title_ = new QLabel(QStringLiteral("  ") + title, inner_);
    title_->setFont(FONT_CARD());
    title_->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color_hex("text_light")));
    icon_->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    head->addWidget(icon_);
    // Stretch 1 gives the title all spare width, keeping the icon at its natural size.
    head->addWidget(title_, 1);
    col->addLayout(head);

    value_ = new FigureLabel(value, inner_);
    value_->setFont(FONT_BIG());
    value_->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(fg));
    value_->setContentsMargins(16, 2, 16, 12);
    value_->setAccessibleName(value);
    value_->setAccessibleDescription(title);  // the name follows the value; the title says what it is
    col->addWidget(value_);
    // The trailing stretch keeps the contents at the top when the grid row is taller than the
    // card.
    col->addStretch(1);

    // Cards of a row share its width equally, whatever their texts.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // With the Ignored policy the hint is disregarded, so this minimum is what stops a card
    // shrinking to nothing.
    setMinimumWidth(140);
}

// Updates the shown value and its accessible name together; the title and the description are left
// unchanged.
void Card::set_value(const QString& text) { set_live_text(value_, text); }

Card* make_card(QGridLayout* grid, const QString& icon, const QString& title, const QString& value,
                const QString& color, int row, int col, const std::map<QString, QString>& colormap) {
    // The card is parented to the grid's widget, so the grid must already be installed on one.
    auto* card = new Card(grid->parentWidget(), icon, title, value, color, colormap);
    grid->addWidget(card, row, col);
    // Equal stretch on every column used makes the cards of a row share its width.
    grid->setColumnStretch(col, 1);
    return card;
}

Card* make_card(QWidget* parent, const QString& icon, const QString& title, const QString& value,
                const QString& color, int row, int col, const std::map<QString, QString>& colormap) {
    // A parent without a layout gets a grid with no margins or spacing, so the cards' own margins
    // set the gaps.
    if (!parent->layout()) {
        auto* grid = new QGridLayout(parent);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
    }
    if (auto* grid = qobject_cast<QGridLayout*>(parent->layout()))
        return make_card(grid, icon, title, value, color, row, col, colormap);
    // With any other layout the card is simply appended and row and col are not used.
    auto* card = new Card(parent, icon, title, value, color, colormap);
    parent->layout()->addWidget(card);
    return card;
}

}  // namespace kova::ui
