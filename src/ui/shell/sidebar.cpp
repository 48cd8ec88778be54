/*
 * Builds and drives the dark navigation column, which has a logo header, a scrolling list of
 * SidebarItem rows and a user card. The rows are the main pages, the System header and its hidden
 * sub-list. Each row stores its own colours and rebuilds its style sheets from them. Sidebar
 * listens to every row's entered, left and clicked signals: it sets hover colours, expands or
 * collapses the System list, and sends clicks out through navigate_ or open_sub_. set_active
 * repaints every row as active or at rest. Every resize, and every change in which rows show, ends
 * in fit_rows, which switches all rows and margins to compact height when the column is shorter
 * than height_needed(false).
 */
#include "ui/shell/sidebar.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "core/store/logo.h"
#include "ui/shell/page_tables.h"
#include "ui/shell/theme.h"

namespace kova::ui {
namespace {

// Shades of the dark column that have no entry of their own in COLORS.
const QString HOVER_BAR = QStringLiteral("#2a3a5c");
// Icon colour of the active row; the version pill's text reuses it.
const QString ACTIVE_ICON = QStringLiteral("#60a5fa");
const QString SUB_LINE = QStringLiteral("#1a2744");
const QString PILL_BG = QStringLiteral("#1a2744");
const QString PILL_OUTLINE = QStringLiteral("#2a3a5c");
const QString CARD_BG = QStringLiteral("#0d1a30");
const QString CARD_OUTLINE = QStringLiteral("#1a2744");
const QString PRODUCT_NAME = QStringLiteral("KOVA");
// Key of the System header in nav_items_, and the key navigate_ receives when the header expands.
// The main-row loop skips the TAB_CONFIG row with this key because the header is built separately.
const QString SYSTEM_KEY = QStringLiteral("hethong");

// Returns a 1 px line inset 16 px on each side, inside a holder whose 6 px top and bottom margins
// give it height; height_needed reads that holder's sizeHint.
QWidget* separator(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* lay = new QVBoxLayout(holder);
    lay->setContentsMargins(16, 6, 16, 6);
    auto* line = new QFrame(holder);
    line->setObjectName(QStringLiteral("sidebar_separator"));
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("QFrame#sidebar_separator { background: %1; border: none; }")
                            .arg(color_hex("sidebar_divider")));
    lay->addWidget(line);
    return holder;
}

// The transparent background lets the row frame's own background show through its labels.
QString label_css(const QString& fg) { return QStringLiteral("color: %1; background: transparent;").arg(fg); }

}  // namespace

// ================================================================ LetterCircle

LetterCircle::LetterCircle(QWidget* parent, int size, int inset, const QString& fill, const QString& letter,
                           const QFont& font)
    : QWidget(parent), inset_(inset), fill_(fill), letter_(letter) {
    // The widget is a fixed square and the circle is drawn inside it, so size bounds both. The
    // letter also serves as the accessible name.
    setFixedSize(size, size);
    setFont(font);
    setAccessibleName(letter);
}

void LetterCircle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(fill_));
    // The inset shrinks the circle on every side: size 42 with inset 2 gives a 38 × 38 circle at
    // (2, 2). The letter is centred in that same rectangle.
    const QRectF circle(inset_, inset_, width() - 2 * inset_, height() - 2 * inset_);
    p.drawEllipse(circle);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(circle, Qt::AlignCenter, letter_);
}

// ================================================================ SidebarItem

SidebarItem::SidebarItem(QWidget* parent, Kind kind, const QString& key, const QString& icon, const QString& text)
    : QFrame(parent), kind_(kind), key_(key) {
    // The object name carries the key, so the selector built in repaint_parts matches only this
    // frame and not the accent bar or any other child frame.
    setObjectName(QStringLiteral("sidebar_item_") + key);
    // A row with no text, such as a sub-item whose label had no space, is announced by its icon
    // instead.
    setAccessibleName(text.isEmpty() ? icon : text);
    setCursor(Qt::PointingHandCursor);
    // Starts at full height; fit_rows later calls set_compact on every row when the column is too
    // short.
    setFixedHeight(row_height(kind, false));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    bar_ = new QFrame(this);
    bar_->setObjectName(QStringLiteral("accent_bar"));
    bar_->setFixedWidth(4);
    row->addWidget(bar_);
    // Sub rows sit further in (32 px against 14) and have a smaller icon box and gap, so they read
    // as children of the System header.
    if (kind == Kind::Sub)
        row->addSpacing(32);
    else
        row->addSpacing(14);

    icon_ = new QLabel(icon, this);
    icon_->setFont(make_font(kind == Kind::Sub ? 11 : 14));
    icon_->setFixedWidth(kind == Kind::Sub ? 24 : 30);
    row->addWidget(icon_);
    row->addSpacing(kind == Kind::Sub ? 4 : 8);
    text_ = new QLabel(text, this);
    row->addWidget(text_, 1);
    // Only the System header gets the arrow. arrow_ stays null for the other kinds, and
    // repaint_parts checks for that.
    if (kind == Kind::Header) {
        arrow_ = new QLabel(QStringLiteral("▸"), this);
        arrow_->setFont(make_font(12));
        row->addWidget(arrow_);
        row->addSpacing(12);
    }
    // Sets the at-rest colours and applies the first style sheets; until this call the stored
    // colour strings are empty.
    show_rest();
}

// Heights in pixels: Main and Header rows are 48 at full height and 36 compact; Sub rows are 40
// and 30. height_needed sums these same values, so the two must stay in step.
int SidebarItem::row_height(Kind kind, bool compact) {
    if (kind == Kind::Sub) return compact ? 30 : 40;
    return compact ? 36 : 48;
}

void SidebarItem::set_compact(bool compact) { setFixedHeight(row_height(kind_, compact)); }

void SidebarItem::repaint_parts() {
    // Every sheet is rebuilt from all the stored values. set_background or set_bar therefore
    // change one value while everything else on screen stays as it was.
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: none; }").arg(objectName(), bg_));
    bar_->setStyleSheet(QStringLiteral("QFrame#accent_bar { background: %1; border: none; }").arg(bar_color_));
    icon_->setStyleSheet(label_css(icon_color_));
    text_->setStyleSheet(label_css(text_color_));
    // The font is set again on each call because bold_ differs between the active and at-rest
    // looks.
    QFont f = kind_ == Kind::Sub ? FONT_SIDEBAR_SUB() : FONT_SIDEBAR();
    f.setBold(bold_);
    text_->setFont(f);
    if (arrow_) arrow_->setStyleSheet(label_css(icon_color_));
}

void SidebarItem::show_rest() {
    // At rest the bar has the column's own background colour, so it keeps its 4 px width but
    // cannot be seen.
    bg_ = color_hex("sidebar_bg");
    bar_color_ = color_hex("sidebar_bg");
    const QString fg = color_hex(kind_ == Kind::Sub ? "sidebar_section" : "sidebar_text");
    icon_color_ = fg;
    text_color_ = fg;
    bold_ = false;
    repaint_parts();
}

void SidebarItem::show_active() {
    bg_ = color_hex("sidebar_active_bg");
    bar_color_ = color_hex("sidebar_active");
    icon_color_ = ACTIVE_ICON;
    text_color_ = color_hex("sidebar_text_active");
    bold_ = true;
    repaint_parts();
}

void SidebarItem::set_background(const QString& bg) {
    bg_ = bg;
    repaint_parts();
}

void SidebarItem::set_bar(const QString& bar) {
    bar_color_ = bar;
    repaint_parts();
}

// These handlers only forward to signals. Sidebar picks the hover colours because it knows which
// key is active.
void SidebarItem::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    emit entered();
}

void SidebarItem::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    emit left();
}

void SidebarItem::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    // A click counts only if the left button is released inside the row, so pressing and then
    // dragging off the row cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

// ================================================================ Sidebar

Sidebar::Sidebar(QWidget* parent, Navigate navigate, Navigate open_sub, const QString& full_name,
                 const QString& role_label, std::optional<QImage> logo, int width)
    : QFrame(parent), navigate_(std::move(navigate)), open_sub_(std::move(open_sub)) {
    setObjectName(QStringLiteral("sidebar"));
    // build_user_card measures against this fixed width when it shortens the user name, so the
    // width must be set before that call.
    setFixedWidth(width);
    // The palette paints the scroll area's viewport; the sheet keeps the column and its scroll bar dark.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color("sidebar_bg"));
    pal.setColor(QPalette::WindowText, color("sidebar_text"));
    setPalette(pal);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QFrame#sidebar { background: %1; border: none; }"
                                 "QScrollArea#sidebar_scroll { background: %1; border: none; }"
                                 "QWidget#sidebar_nav { background: %1; }"
                                 "QScrollBar:vertical { background: %1; width: 6px; margin: 0px; border: none; }"
                                 "QScrollBar::handle:vertical { background: %2; border: none; border-radius: 3px;"
                                 " min-height: 24px; margin: 0px; }"
                                 "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }")
                      .arg(color_hex("sidebar_bg"), color_hex("sidebar_hover")));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The column runs header, scrolling item list (stretch 1), bottom separator, user card; only
    // the middle part scrolls.
    header_box_ = build_header(std::move(logo));
    column->addWidget(header_box_);

    // Items scroll when the window is too short for all of them; header and user card stay put.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sidebar_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* nav = new QWidget(scroll);
    nav->setObjectName(QStringLiteral("sidebar_nav"));
    auto* nav_col = new QVBoxLayout(nav);
    nav_col->setContentsMargins(0, 0, 0, 0);
    nav_col->setSpacing(0);

    auto* main_col = new QVBoxLayout;
    main_col->setContentsMargins(8, 0, 8, 0);
    main_col->setSpacing(2);
    // TAB_CONFIG gives one main row per page, in its own order. Its System row is skipped here
    // because the System header is built below with its own kind and text.
    for (const PageRow& row : TAB_CONFIG()) {
        if (row.key == SYSTEM_KEY) continue;
        const auto [icon, text] = split_label(row.label);
        SidebarItem* item = add_item(nav, SidebarItem::Kind::Main, row.key, icon, text);
        // nav_items_ maps keys to rows for set_active, disable_item and height_needed; if a key
        // repeats, the map keeps only its last row.
        nav_items_[row.key] = item;
        main_col->addWidget(item);
    }
    nav_col->addLayout(main_col);
    // separators_ is kept so that height_needed can add both separator heights.
    separators_[0] = separator(nav);
    nav_col->addWidget(separators_[0]);

    auto* sys_col = new QVBoxLayout;
    sys_col->setContentsMargins(8, 0, 8, 0);
    sys_col->setSpacing(0);
    // The header sits in nav_items_ next to the main rows, so set_active, disable_item and hover
    // treat it as one of them; only its click is handled differently.
    header_ = add_item(nav, SidebarItem::Kind::Header, SYSTEM_KEY, QStringLiteral("⚙️"), QStringLiteral("Hệ Thống"));
    nav_items_[SYSTEM_KEY] = header_;
    sys_col->addWidget(header_);

    // The sub-list starts hidden; update_sub_frame shows it only once the section is expanded.
    sub_frame_ = new QWidget(nav);
    sub_frame_->setObjectName(QStringLiteral("sidebar_sub_frame"));
    auto* sub_row = new QHBoxLayout(sub_frame_);
    sub_row->setContentsMargins(26, 0, 0, 0);
    sub_row->setSpacing(0);
    auto* line = new QFrame(sub_frame_);
    line->setObjectName(QStringLiteral("sidebar_sub_line"));
    line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("QFrame#sidebar_sub_line { background: %1; border: none; }").arg(SUB_LINE));
    sub_row->addWidget(line);
    auto* sub_col = new QVBoxLayout;
    sub_col->setContentsMargins(0, 0, 0, 0);
    sub_col->setSpacing(1);
    for (const PageRow& row : SETTINGS_SUBTABS()) {
        QString icon = QStringLiteral("📄");
        QString text;
        // A sub-page label without a space keeps the default page icon and gets an empty text; a
        // label with a space is split into icon and text.
        if (row.label.contains(u' ')) std::tie(icon, text) = split_label(row.label);
        SidebarItem* item = add_item(sub_frame_, SidebarItem::Kind::Sub, row.key, icon, text);
        sub_items_[row.key] = item;
        sub_col->addWidget(item);
    }
    sub_row->addLayout(sub_col, 1);
    sub_frame_->hide();
    sys_col->addWidget(sub_frame_);
    nav_col->addLayout(sys_col);
    // The stretch keeps the rows packed at the top when the list is shorter than the scroll area.
    nav_col->addStretch(1);
    scroll->setWidget(nav);
    column->addWidget(scroll, 1);

    // This separator belongs to the outer column, not to nav, so it stays outside the scroll area
    // together with the user card.
    separators_[1] = separator(this);
    column->addWidget(separators_[1]);
    card_box_ = build_user_card(full_name, role_label);
    column->addWidget(card_box_);
    // scroll_ is set last, and update_sub_frame runs fit_rows only once it is set, that is, once
    // every part fit_rows touches exists.
    scroll_ = scroll;
}

QWidget* Sidebar::build_header(std::optional<QImage> logo) {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("sidebar_header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(18, 22, 18, 14);
    row->setSpacing(12);
    // No image, or a null one, falls back to the letter circle. logo_circle_ stays null when the
    // picture is used.
    if (logo && !logo->isNull()) {
        auto* pic = new QLabel(header);
        pic->setObjectName(QStringLiteral("sidebar_logo"));
        pic->setFixedSize(42, 42);
        pic->setAlignment(Qt::AlignCenter);
        // A logo smaller than the box keeps its own size: enlarging would only blur it.
        const QSize fit = fit_within(logo->size(), QSize(42, 42));
        pic->setPixmap(QPixmap::fromImage(
            fit == logo->size() ? *logo : logo->scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        pic->setStyleSheet(QStringLiteral("background: transparent;"));
        pic->setAccessibleName(PRODUCT_NAME);
        row->addWidget(pic);
    } else {
        // The circle shows the first letter of the product name.
        logo_circle_ = new LetterCircle(header, 42, 2, color_hex("primary"), PRODUCT_NAME.left(1), make_font(18, true));
        logo_circle_->setObjectName(QStringLiteral("sidebar_logo"));
        row->addWidget(logo_circle_);
    }
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* name = new QLabel(PRODUCT_NAME, header);
    name->setObjectName(QStringLiteral("sidebar_product"));
    name->setFont(make_font(17, true));
    name->setStyleSheet(label_css(QStringLiteral("#ffffff")));
    titles->addWidget(name);
    auto* pill_row = new QHBoxLayout;
    auto* pill = new QLabel(QStringLiteral("v") + QStringLiteral(KOVA_VERSION), header);
    pill->setObjectName(QStringLiteral("sidebar_version"));
    pill->setFont(make_font(7, true));
    pill->setStyleSheet(QStringLiteral("QLabel#sidebar_version { color: %1; background: %2; border: 1px solid %3;"
                                       " padding: 1px 6px; }")
                            .arg(ACTIVE_ICON, PILL_BG, PILL_OUTLINE));
    pill_row->addWidget(pill);
    pill_row->addStretch(1);
    titles->addLayout(pill_row);
    row->addLayout(titles, 1);
    return header;
}

QWidget* Sidebar::build_user_card(const QString& full_name, const QString& role_label) {
    // A name that is blank after trimming becomes "A", so the avatar always has a letter.
    user_name_ = full_name.trimmed().isEmpty() ? QStringLiteral("A") : full_name.trimmed();
    auto* holder = new QWidget(this);
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(10, 4, 10, 14);
    auto* card = new QFrame(holder);
    card->setObjectName(QStringLiteral("sidebar_user"));
    card->setStyleSheet(
        QStringLiteral("QFrame#sidebar_user { background: %1; border: 1px solid %2; }").arg(CARD_BG, CARD_OUTLINE));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    // The avatar letter is the first character of the trimmed name, upper-cased.
    avatar_ = new LetterCircle(card, 36, 1, color_hex("primary"), user_name_.left(1).toUpper(), make_font(14, true));
    avatar_->setObjectName(QStringLiteral("sidebar_avatar"));
    row->addWidget(avatar_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new QLabel(card);
    name->setObjectName(QStringLiteral("sidebar_user_name"));
    const QFont name_font = make_font(11, true);
    name->setFont(name_font);
    name->setStyleSheet(label_css(QStringLiteral("#ffffff")));
    // A long name is shortened with "…" to the card's width; the whole name stays in the tooltip.
    name->setText(QFontMetrics(name_font).elidedText(user_name_, Qt::ElideRight, width() - 100));
    // Plain text, so a name containing markup characters shows exactly as typed.
    name->setTextFormat(Qt::PlainText);
    name->setToolTip(user_name_);
    name->setAccessibleName(user_name_);  // the whole name, not the shortened one
    auto* role = new QLabel(role_label, card);
    role->setTextFormat(Qt::PlainText);
    role->setObjectName(QStringLiteral("sidebar_user_role"));
    role->setFont(make_font(8));
    role->setStyleSheet(label_css(color_hex("sidebar_section")));
    texts->addWidget(name);
    texts->addWidget(role);
    row->addLayout(texts, 1);
    outer->addWidget(card);
    return holder;
}

SidebarItem* Sidebar::add_item(QWidget* parent, SidebarItem::Kind kind, const QString& key, const QString& icon,
                               const QString& text) {
    // Each row is wired to this sidebar. The lambdas capture the row pointer, and with this as
    // their context the connections end when the sidebar is destroyed.
    auto* item = new SidebarItem(parent, kind, key, icon, text);
    connect(item, &SidebarItem::entered, this, [this, item] { on_enter(item); });
    connect(item, &SidebarItem::left, this, [this, item] { on_leave(item); });
    connect(item, &SidebarItem::clicked, this, [this, item] {
        // Clicks go out by kind: main rows through navigate_, sub-rows through open_sub_, and the
        // header to on_header_click. An empty callback makes the click do nothing.
        switch (item->kind()) {
        case SidebarItem::Kind::Main:
            if (navigate_) navigate_(item->key());
            break;
        case SidebarItem::Kind::Header:
            on_header_click();
            break;
        case SidebarItem::Kind::Sub:
            if (open_sub_) open_sub_(item->key());
            break;
        }
    });
    return item;
}

// The test compares keys, so after set_active the row keyed active_key_ counts as active in either
// map.
bool Sidebar::is_active(const SidebarItem* item) const { return item->key() == active_key_; }

void Sidebar::on_enter(SidebarItem* item) {
    // The active row keeps its active look while the mouse is over it.
    if (is_active(item)) return;
    item->set_background(color_hex("sidebar_hover"));
    // Sub rows get only the hover background; their bar is left unchanged.
    if (item->kind() != SidebarItem::Kind::Sub) item->set_bar(HOVER_BAR);
}

void Sidebar::on_leave(SidebarItem* item) {
    if (is_active(item)) return;
    // Resets both background and bar to the column colour, which matches the at-rest look from
    // show_rest.
    item->set_background(color_hex("sidebar_bg"));
    item->set_bar(color_hex("sidebar_bg"));
}

namespace {
// Margins of the logo header and the user card: (top, bottom) at full and compact height.
constexpr int HEADER_TOP[2] = {22, 12}, HEADER_BOTTOM[2] = {14, 8};
constexpr int CARD_BOTTOM[2] = {14, 8};
}  // namespace

// Header and card heights are read from their current sizeHint, which includes the margins in
// force now; the lambda swaps those margins for the ones of the asked-for mode. For example, when
// compact now and asked for full height, the header counts its hint minus (12 + 8) plus (22 + 14),
// which is 16 px more.
int Sidebar::height_needed(bool compact) const {
    const int c = compact ? 1 : 0;
    const auto box_height = [](QWidget* w, int now_top_bottom, int then_top_bottom) {
        return w->sizeHint().height() - now_top_bottom + then_top_bottom;
    };
    const int now = compact_ ? 1 : 0;
    int h = box_height(header_box_, HEADER_TOP[now] + HEADER_BOTTOM[now], HEADER_TOP[c] + HEADER_BOTTOM[c]);
    h += box_height(card_box_, CARD_BOTTOM[now], CARD_BOTTOM[c]);
    h += separators_[0]->sizeHint().height() + separators_[1]->sizeHint().height();
    int mains = 0;
    // Rows hidden by disable_item add nothing.
    for (const auto& [key, item] : nav_items_) {
        if (item->isHidden()) continue;
        h += SidebarItem::row_height(item->kind(), compact);
        if (item->kind() == SidebarItem::Kind::Main) ++mains;
    }
    // main_col puts 2 px between visible main rows, so five visible mains add 4 × 2 = 8 px.
    h += std::max(0, mains - 1) * 2;
    // Sub rows count only while the list is shown, each adding 1 px for the sub column's spacing.
    if (!sub_frame_->isHidden())
        for (const auto& [key, item] : sub_items_)
            if (!item->isHidden()) h += SidebarItem::row_height(SidebarItem::Kind::Sub, compact) + 1;
    return h;
}

void Sidebar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Any resize may cross the threshold, so the rows are refitted after the base handling.
    fit_rows();
}

void Sidebar::fit_rows() {
    // Compact is decided against the full-height need, so a column at least as tall as
    // height_needed(false) goes back to full rows. For example, with a need of 600 and a height of
    // 560 the rows become compact.
    const bool compact = height() < height_needed(false);
    // Work is done only when the mode changes, so a run of resizes within one mode does not
    // restyle every row.
    if (compact != compact_) {
        compact_ = compact;
        const int c = compact ? 1 : 0;
        for (const auto& [key, item] : nav_items_) item->set_compact(compact);
        for (const auto& [key, item] : sub_items_) item->set_compact(compact);
        auto* header = header_box_->layout();
        const QMargins hm = header->contentsMargins();
        // Only the top and bottom margins change; left and right keep their values.
        header->setContentsMargins(hm.left(), HEADER_TOP[c], hm.right(), HEADER_BOTTOM[c]);
        auto* card = card_box_->layout();
        const QMargins cm = card->contentsMargins();
        card->setContentsMargins(cm.left(), cm.top(), cm.right(), CARD_BOTTOM[c]);
    }
}

void Sidebar::on_header_click() {
    // A click on an expanded header only collapses it. Navigation happens only when the section
    // expands.
    if (expanded_) {
        collapse_system();  // the page shown stays
        return;
    }
    expand_system();
    if (navigate_) navigate_(SYSTEM_KEY);
}

void Sidebar::expand_system() {
    expanded_ = true;
    update_sub_frame();
    header_->arrow_label()->setText(QStringLiteral("▾"));
    // The header takes the hover background; on_leave resets it to the column colour when the
    // mouse leaves, unless the header is active.
    header_->set_background(color_hex("sidebar_hover"));
}

void Sidebar::collapse_system() {
    expanded_ = false;
    update_sub_frame();
    header_->arrow_label()->setText(QStringLiteral("▸"));
}

void Sidebar::update_sub_frame() {
    // With every sub-item hidden the list shows nothing at all, not even its guide line.
    bool any = false;
    for (const auto& [key, item] : sub_items_) any = any || !item->isHidden();
    // The list also stays hidden while the System header itself is disabled, even if expanded_ is
    // true.
    sub_frame_->setVisible(expanded_ && any && !header_->isHidden());
    // Showing or hiding the list changes height_needed, so the rows are refitted.
    if (scroll_) fit_rows();
}

void Sidebar::set_active(const QString& key) {
    // Every row in both maps is repainted, so the previously active row returns to rest without
    // being tracked. An unknown key leaves every row at rest and is still stored as active.
    for (const auto& [k, item] : nav_items_) k == key ? item->show_active() : item->show_rest();
    for (const auto& [k, item] : sub_items_) k == key ? item->show_active() : item->show_rest();
    active_key_ = key;
    // Activating a sub-page or the System page opens the section so the active row is visible; a
    // section that is already expanded is left as it is.
    if ((sub_items_.count(key) || key == SYSTEM_KEY) && !expanded_) expand_system();
    fit_rows();
}

void Sidebar::disable_item(const QString& key) {
    // A key present in both maps is hidden in both.
    if (auto it = nav_items_.find(key); it != nav_items_.end()) it->second->hide();
    if (auto it = sub_items_.find(key); it != sub_items_.end()) it->second->hide();
    // The sub-list may have lost its last visible row and the heights have changed, so list
    // visibility and row size are recomputed.
    update_sub_frame();
}

bool Sidebar::is_item_visible(const QString& key) const {
    // isHidden reports only explicit hiding, so a sub-item inside a collapsed section still counts
    // as visible.
    if (auto it = nav_items_.find(key); it != nav_items_.end() && !it->second->isHidden()) return true;
    if (auto it = sub_items_.find(key); it != sub_items_.end() && !it->second->isHidden()) return true;
    return false;
}

SidebarItem* Sidebar::nav_item(const QString& key) const {
    auto it = nav_items_.find(key);
    return it == nav_items_.end() ? nullptr : it->second;
}

SidebarItem* Sidebar::sub_item(const QString& key) const {
    auto it = sub_items_.find(key);
    return it == sub_items_.end() ? nullptr : it->second;
}

}  // namespace kova::ui
