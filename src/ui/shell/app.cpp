/*
 * The main window. It is built during login, holds a sidebar and a stack of page frames, and has a
 * status bar with a ticking clock. Feature units register named operations on it, and page rows
 * from TAB_CONFIG and SETTINGS_SUBTABS name the build and refresh operations it runs by name.
 * Navigating to a key checks permission, builds the page once on first use, shows its frame and
 * header title, resets the status line and runs its refresh. The settings page "hethong" has a
 * second stack with a button grid, and its sub-pages follow the same build-then-refresh path.
 * Operations must be registered before apply_permissions shows the first page, and the status bar
 * must exist before any set_status call has effect.
 */
#include "ui/shell/app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <iostream>

#include "core/auth/auth.h"
#include "core/common/clock.h"
#include "core/store/backup.h"
#include "core/store/config.h"
#include "core/store/store_stamp.h"
#include "core/store/logo.h"
#include "core/store/shop_info.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/function_keys.h"
#include "ui/shell/modal.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/page_tables.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/theme.h"
#include "ui/shell/widget_kit.h"

namespace kova::ui {
namespace {

// The status line with no message: at start and whenever a page is shown that writes none.
const QString READY = QStringLiteral("🟢 Sẵn sàng");
// The same grey as the clock label, so a ready status line matches the clock.
const QString READY_COLOR = QStringLiteral("#cbd5e1");

// Page frame object names, as the page builders know them.
const std::map<QString, QString>& frame_names() {
    // Each key of TAB_CONFIG and SETTINGS_SUBTABS must be present here, because the builders look
    // keys up with at(), which throws on a missing key.
    static const std::map<QString, QString> names = {
        {"dashboard", "tab_dashboard"}, {"sanpham", "tab_sanpham"}, {"khachhang", "tab_kh"},
        {"nhap", "tab_nhap"}, {"ban", "tab_ban"}, {"inventory", "tab_inventory"},
        {"returns", "tab_returns"}, {"quotation", "tab_quotation"}, {"debt", "tab_debt"},
        {"cashbook", "tab_cashbook"}, {"reconciliation", "tab_reconciliation"}, {"hethong", "tab_hethong"},
        {"thongke", "tab_thongke"}, {"ncc", "tab_ncc"}, {"employees", "tab_employees"}, {"users", "tab_users"},
        {"customer_types", "tab_customer_types"}, {"categories", "tab_categories"}, {"shopinfo", "tab_shopinfo"},
        {"backup", "tab_backup"}, {"guide", "tab_guide"}, {"capnhat", "tab_capnhat"},
        {"mayin", "tab_mayin"},
    };
    return names;
}

// A page frame in a scroll area of the stack: where the window is too small for a page, the page
// scrolls instead of squeezing its fields.
QWidget* add_scrolling_frame(QStackedWidget* stack, const QString& name) {
    // The scroll area is named after its frame, so "tab_ncc" sits in "tab_ncc_scroll".
    // widgetResizable lets the frame grow with the viewport, and the transparent viewport lets the
    // window background show through.
    auto* scroll = new QScrollArea(stack);
    scroll->setObjectName(name + QStringLiteral("_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#%1 { background: transparent; border: none; }").arg(scroll->objectName()));
    scroll->viewport()->setAutoFillBackground(false);
    auto* frame = new QWidget(scroll);
    frame->setObjectName(name);
    scroll->setWidget(frame);
    stack->addWidget(scroll);
    return frame;
}

// The frame shown by a stack of frames (some held in a scroll area).
QWidget* frame_in(QWidget* shown) {
    // A plain frame added straight to the stack is returned as it is.
    if (auto* scroll = qobject_cast<QScrollArea*>(shown)) return scroll->widget();
    return shown;
}

// What a stack holds for a frame: the frame, or the scroll area around it.
QWidget* holder_of(QWidget* frame) {
    // Climbs from the frame until the parent is a stack. A frame inside a QScrollArea sits in its
    // viewport, so the climb goes frame, viewport, scroll area. Without a stack above it, the
    // topmost ancestor is returned.
    QWidget* w = frame;
    while (w->parentWidget() && !qobject_cast<QStackedWidget*>(w->parentWidget())) w = w->parentWidget();
    return w;
}

QString db_file_label() { return QStringLiteral("💾 ") + QFileInfo(get_db_path()).fileName(); }

QString label_style(const QString& color) { return QStringLiteral("color: %1; background: transparent;").arg(color); }

// The selected sub-button is drawn in primary with white text, the rest in card colours; a
// disabled one uses muted colours either way.
QString sub_button_style(bool selected) {
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: none; padding: 4px 8px; }"
               "QPushButton:disabled { background: %3; color: %4; }")
        .arg(selected ? color_hex("primary") : color_hex("bg_card"), selected ? QStringLiteral("#ffffff") : color_hex("text"),
             color_hex("bg_main"), color_hex("text_muted"));
}

}  // namespace

App::App(QWidget* parent) : QWidget(parent) {
    setObjectName("kova_main_window");
    setWindowTitle(QStringLiteral("KOVA v%1").arg(KOVA_VERSION));
}

App::~App() = default;

// The window is prepared while the login dialog is still open, as soon as a user is known. Only a
// successful exec keeps it, and window is set only when Ready is returned.
App::Start App::start(std::unique_ptr<App>& window) {
    std::unique_ptr<App> app;
    std::exception_ptr failure;
    // Clears the prepared window, any captured failure and the current user, so a rejected
    // password or an abandoned login leaves nothing behind.
    const auto discard = [&] {
        app.reset();
        failure = nullptr;
        CURRENT_USER().reset();
    };
    LoginDialog login;
    login.set_preparation(
        [&](const User& user) {
            // A second preparation, for example a retry as another user, first drops everything
            // the previous one built.
            discard();
            CURRENT_USER() = user;  // what the window is built for; reset if the password is wrong
            try {
                app = std::make_unique<App>();
                app->build_window();
            } catch (...) {
                app.reset();
                // The exception is kept rather than thrown, so the dialog's own loop is never
                // unwound; it is rethrown after exec.
                failure = std::current_exception();
            }
        },
        discard);
    if (login.exec() != QDialog::Accepted) {
        discard();
        return Start::LoginAbandoned;
    }
    try {
        // Rethrowing here sends a failed preparation through the same catch as a failure during
        // the late build below.
        if (failure) std::rethrow_exception(failure);
        if (!app) {  // the answer came before there was time to prepare
            app = std::make_unique<App>();
            app->build_window();
        }
        // Background services start only for the window that will really be shown.
        app->start_services();
    } catch (const std::exception& e) {
        app.reset();
        show_failure(e);
        return Start::Failed;
    }
    window = std::move(app);
    return Start::Ready;
}

void App::build_after_login() {
    build_window();
    start_services();
}

// The title falls back to a fixed shop name when the shop info has no name, and to an empty user
// name when nobody is logged in.
void App::build_window() {
    const auto info = get_shop_info();
    const QString shop = info.count("ten_cua_hang") ? info.at("ten_cua_hang") : QStringLiteral("CỬA HÀNG");
    const QString who = CURRENT_USER() ? CURRENT_USER()->ho_ten : QString();
    setWindowTitle(QStringLiteral("🏪 %1 v%2 - %3").arg(shop, KOVA_VERSION, who));
    // The minimum size is capped by the usable screen size, so on a small screen the minimum never
    // exceeds what fits.
    setMinimumSize(QSize(1100, 700).boundedTo(usable_window_size(this)));
    fit_window(this, QSize(1400, 850));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QWidget#kova_main_window { background: %1; }").arg(color_hex("bg_main")));
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) setup_styles(*app);

    // One refresh name runs the two return-page refreshes one after the other, then writes its own
    // status.
    register_operation("refresh_returns", [this] {
        run_operation("_refresh_ret_nhap");
        run_operation("_refresh_ret_ban");
        set_status(QStringLiteral("🔄 Đã làm mới trả hàng"), color_hex("success"));
    });
    register_operation("refresh_quotation", [this] {
        run_operation("_bg_refresh");
        set_status(QStringLiteral("📋 Đã làm mới báo giá"), color_hex("success"));
    });
    // Every unit registers its operations before build_ui, because apply_permissions below
    // navigates and runs page build operations by name.
    units_ = make_feature_units();
    for (auto& unit : units_) unit->register_operations(*this);

    build_ui();
    build_statusbar();
    bind_shortcuts();
    // Showing the first page (the dashboard for whoever may open it) has refreshed it; a second
    // refresh here would read everything again and write over the user line of the status bar.
    apply_permissions();
    // Set last, so closeEvent saves window placement only for a window that was built in full.
    built_ = true;
}

void App::start_services() {
    // Not over a dialog the user is already in (a quick sale right after login): the box would run
    // its own event loop inside which that dialog can close and be destroyed.
    QTimer::singleShot(500, this, [this] {
        // The doubled parentheses pass the lambda to guarded as one argument.
        when_no_modal_open(this, [this] { guarded(([this] { run_operation("_alert_low_stock"); })); });
    });
    // Runs now, inside guarded, so a failing update check is reported and does not stop startup.
    guarded([this] { run_operation("auto_check_update"); });
}

// ---------------------------------------------------------------- layout

void App::build_ui() {
    // Row 0 of this grid holds the main area; build_statusbar later puts the status bar in row 1
    // of the same grid.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto* main = new QWidget(this);
    grid->addWidget(main, 0, 0);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    auto* row = new QHBoxLayout(main);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // With no user, an empty User lets the sidebar still be built with a blank name.
    const User user = CURRENT_USER().value_or(User{});
    const int width = color_number("sidebar_width");
    // Sidebar clicks run through guarded, so a failing page build or refresh is reported instead
    // of escaping the event handler.
    sidebar_ = new Sidebar(
        main, [this](const QString& key) { guarded([&] { navigate_to(key); }); },
        [this](const QString& key) { guarded([&] { on_settings_sub_click(key); }); }, user.ho_ten,
        role_label(user.role), get_logo_tk_image(QSize(42, 42)), width);
    sidebar_->setFixedWidth(width);
    row->addWidget(sidebar_);

    auto* content = new QWidget(main);
    content->setObjectName("content_column");
    content->setStyleSheet(QStringLiteral("QWidget#content_column { background: %1; }").arg(color_hex("bg_main")));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(build_content_header(content));
    pages_ = new QStackedWidget(content);
    column->addWidget(pages_, 1);
    row->addWidget(content, 1);

    // The blank page is shown for a key that has no main frame.
    blank_page_ = new QWidget(pages_);
    pages_->addWidget(blank_page_);
    // Every page row gets an empty frame now; its contents come later from its build operation, on
    // first use.
    for (const PageRow& page : TAB_CONFIG()) {
        QWidget* frame = nullptr;
        if (page.key == QLatin1String("hethong")) {  // its sub-pages scroll, not its button bar
            frame = new QWidget(pages_);
            frame->setObjectName(frame_names().at(page.key));
            pages_->addWidget(frame);
        } else {
            frame = add_scrolling_frame(pages_, frame_names().at(page.key));
        }
        tab_frames_[page.key] = frame;
    }
    build_system_page();
}

QWidget* App::build_content_header(QWidget* parent) {
    auto* header = new QFrame(parent);
    header->setObjectName("content_header");
    header->setFixedHeight(48);
    header->setStyleSheet(QStringLiteral("QFrame#content_header { background: %1; border: 1px solid %2; }")
                              .arg(color_hex("white"), color_hex("border_light")));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 0, 16, 0);
    header_title_ = new QLabel(header);
    header_title_->setObjectName("header_title");
    header_title_->setFont(FONT_HEADER());
    header_title_->setStyleSheet(label_style(color_hex("text")));
    // Plain text, so a page label is never read as rich text.
    header_title_->setTextFormat(Qt::PlainText);
    row->addWidget(header_title_);
    row->addStretch(1);

    auto make_icon_button = [&](const QString& text, const QString& color, const QString& pressed_fg,
                                const QString& tip) {
        auto* b = new QPushButton(text, header);
        b->setFont(make_font(14));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 2px 8px; }"
                                        "QPushButton:pressed { background: %2; color: %3; }")
                             .arg(color_hex(color), color_hex("accent"), color_hex(pressed_fg)));
        row->addWidget(b);
        return b;
    };
    auto* export_btn = make_icon_button(QStringLiteral("📤"), "info", "info_dark", QStringLiteral("Xuất dữ liệu"));
    auto* refresh_btn = make_icon_button(QStringLiteral("🔄"), "primary", "primary_dark", QStringLiteral("Làm mới"));
    export_btn->setObjectName("header_export");
    refresh_btn->setObjectName("header_refresh");
    connect(export_btn, &QPushButton::clicked, this, [this] { guarded([this] { export_current(); }); });
    connect(refresh_btn, &QPushButton::clicked, this, [this] { guarded([this] { header_refresh(); }); });

    // The date is read once, when the header is built; the clock timer does not update it.
    auto* date = new QLabel(kova::today().toString(QStringLiteral("dd/MM/yyyy")), header);
    date->setObjectName("header_date");
    date->setFont(FONT_LABEL());
    date->setStyleSheet(label_style(color_hex("text_muted")));
    row->addSpacing(8);
    row->addWidget(date);
    return header;
}

void App::build_system_page() {
    QWidget* system = tab_frames_.at("hethong");
    auto* column = new QVBoxLayout(system);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(system);
    bar->setObjectName("settings_button_bar");
    auto* bar_grid = new QGridLayout(bar);
    bar_grid->setContentsMargins(8, 8, 8, 4);
    bar_grid->setSpacing(4);
    const auto& subs = SETTINGS_SUBTABS();
    // Five buttons to a grid row: sub-page 7 goes to row 1, column 2.
    for (int i = 0; i < int(subs.size()); ++i) {
        auto* b = new QPushButton(subs[size_t(i)].label, bar);
        b->setObjectName("sub_btn_" + subs[size_t(i)].key);
        b->setFont(make_font(9));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(b, &QPushButton::clicked, this, [this, i] { guarded([this, i] { select_sub(i); }); });
        bar_grid->addWidget(b, i / 5, i % 5);
        sub_btns_.push_back(b);
    }
    for (int c = 0; c < 5; ++c) bar_grid->setColumnStretch(c, 1);
    column->addWidget(bar);

    sub_pages_ = new QStackedWidget(system);
    blank_sub_page_ = new QWidget(sub_pages_);
    sub_pages_->addWidget(blank_sub_page_);
    // Every settings sub-page scrolls inside its own frame in the sub-stack.
    for (const PageRow& page : subs) sub_frames_[page.key] = add_scrolling_frame(sub_pages_, frame_names().at(page.key));
    column->addWidget(sub_pages_, 1);
    // The first sub-page is selected to start with; apply_permissions moves away from it when this
    // user may not open it.
    current_sub_idx_ = 0;
    sub_pages_->setCurrentWidget(holder_of(sub_frames_.at(subs.front().key)));
    for (int i = 0; i < int(sub_btns_.size()); ++i) sub_btns_[size_t(i)]->setStyleSheet(sub_button_style(i == 0));
}

// A fixed-height dark bar with the message, the database file name and the clock.
void App::build_statusbar() {
    auto* bar = new QFrame(this);
    bar->setObjectName("status_bar");
    bar->setFixedHeight(32);
    bar->setStyleSheet(QStringLiteral("QFrame#status_bar { background: #1e293b; border: 1px solid %1; }")
                           .arg(color_hex("border")));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 0, 14, 0);
    status_left_ = new QLabel(bar);
    status_left_->setObjectName("status_left");
    status_left_->setFont(make_font(9));
    status_left_->setTextFormat(Qt::PlainText);
    set_status(READY, READY_COLOR);
    row->addWidget(status_left_, 1);
    status_db_ = new QLabel(bar);
    set_live_text(status_db_, db_file_label());
    status_db_->setObjectName("status_db");
    status_db_->setFont(FONT_SMALL());
    status_db_->setTextFormat(Qt::PlainText);
    status_db_->setStyleSheet(label_style("#64748b"));
    row->addWidget(status_db_);
    row->addSpacing(16);
    status_clock_ = new QLabel(bar);
    status_clock_->setObjectName("status_clock");
    status_clock_->setFont(FONT_SMALL());
    status_clock_->setStyleSheet(label_style("#cbd5e1"));
    row->addWidget(status_clock_);
    // Assumes build_ui has already given this widget its QGridLayout.
    static_cast<QGridLayout*>(layout())->addWidget(bar, 1, 0);

    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &App::tick_clock);
    // Ticks once at once, so the clock is not blank for the first second.
    tick_clock();
    clock_->start();
}

void App::tick_clock() {
    if (status_clock_) status_clock_->setText(kova::now().toString(QStringLiteral("HH:mm:ss  dd/MM/yyyy")));
}

bool App::clock_running() const { return clock_ && clock_->isActive(); }

void App::bind_shortcuts() {
    for (const FunctionKey& f : FUNCTION_KEYS()) {
        const QString key = f.page_key;
        // Function key number n maps to F(n): number 3 gives F3. Permission is checked on each
        // press, not when the key is bound.
        auto* sc = new QShortcut(QKeySequence(Qt::Key_F1 + f.number - 1), this);
        connect(sc, &QShortcut::activated, this, [this, key] {
            if (permitted(key)) guarded([&] { navigate_to(key); });
        });
    }
    // Binds a shortcut to a member function run inside guarded.
    auto bind = [this](QKeySequence seq, void (App::*fn)()) {
        auto* sc = new QShortcut(seq, this);
        connect(sc, &QShortcut::activated, this, [this, fn] { guarded([&] { (this->*fn)(); }); });
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_B), &App::do_backup);
    bind(QKeySequence(Qt::CTRL | Qt::Key_S), &App::export_current);
    bind(QKeySequence(Qt::CTRL | Qt::Key_F), &App::quick_search);
}

// ---------------------------------------------------------------- operations

void App::register_operation(const QString& name, Operation op) { operations_[name] = std::move(op); }

bool App::has_operation(const QString& name) const { return operations_.count(name) != 0; }

// Returns false for an unknown name, so callers can fall back to something else.
bool App::run_operation(const QString& name) {
    auto it = operations_.find(name);
    if (it == operations_.end()) return false;
    Operation op = it->second;  // the operation may re-register itself
    op();
    return true;
}

void App::set_field(const QString& name, QWidget* widget) { fields_[name] = widget; }

// nullptr for a name never registered.
QWidget* App::field(const QString& name) const {
    auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : it->second;
}

// An empty name is a no-op, and an unregistered name does nothing. Failures are only printed, so
// one broken page refresh does not stop the others.
void App::guarded_refresh(const QString& operation) {
    if (operation.isEmpty()) return;
    try {
        run_operation(operation);
    } catch (const std::exception& e) {
        std::cout << "[WARN] refresh " << operation.toStdString() << " failed: " << e.what() << std::endl;
    } catch (...) {
        std::cout << "[WARN] refresh " << operation.toStdString() << " failed: unknown error" << std::endl;
    }
}

// Refreshes only pages already built, through their row's refresh operation.
void App::refresh_of(const QString& key) {
    // A page not built yet has nothing to re-read: it reads fresh when it is built.
    if (!page_built(key)) return;
    if (const PageRow* page = find_page(key)) guarded_refresh(page->refresh);
}

// True only when the page on screen has its row's refresh set to this operation; false when no
// page key is current.
bool App::page_in_view_refreshed_by(const QString& refresh) const {
    const PageRow* page = current_tab_key_.isEmpty() ? nullptr : find_page(current_tab_key_);
    return page && page->refresh == refresh;
}

void App::set_status(const QString& message, const QString& color) {
    // While status_holds_ is above zero every message is dropped, and before the status bar exists
    // there is no label to write.
    if (!status_left_ || status_holds_ > 0) return;
    set_live_text(status_left_, message);
    // Setting a style sheet re-polishes the label even when it is the same one.
    const QString style = label_style(color);
    if (status_left_->styleSheet() != style) status_left_->setStyleSheet(style);
}

// ---------------------------------------------------------------- navigation

bool App::permitted(const QString& key) const {
    // The settings page itself is always allowed; each of its sub-pages is checked on its own.
    return key == QLatin1String("hethong") || can_access(CURRENT_USER(), key);
}

// The index of the first settings sub-page this user may open, or -1 when there is none.
int App::first_permitted_sub() const {
    const auto& subs = SETTINGS_SUBTABS();
    for (int i = 0; i < int(subs.size()); ++i)
        if (permitted(subs[size_t(i)].key)) return i;
    return -1;
}

// Main page frames are searched before settings sub-page frames.
QWidget* App::page_frame(const QString& key) const {
    if (auto it = tab_frames_.find(key); it != tab_frames_.end()) return it->second;
    if (auto it = sub_frames_.find(key); it != sub_frames_.end()) return it->second;
    return nullptr;
}

// An unbuilt page is built and then refreshed once, as its first showing would do. nullptr is
// returned for an unknown key, a key not permitted, or a window without pages.
QWidget* App::page(const QString& key) {
    const bool was_built = page_built(key);
    if (!ensure_built(key)) return nullptr;
    if (!was_built) refresh_of(key);  // as its first showing would
    return page_frame(key);
}

bool App::ensure_built(const QString& key) {
    const PageRow* row = find_page(key);
    if (!row || !pages_ || !permitted(key)) return false;
    // insert returns false for a key already present, which means the page is already built.
    if (!built_pages_.insert(key).second) return true;
    // Marked first: a build that fails half-way is not run a second time into the same frame.
    if (!row->build.isEmpty()) guarded([&] { run_operation(row->build); });
    return true;
}

QWidget* App::shown_page() const {
    QWidget* w = pages_ ? pages_->currentWidget() : nullptr;
    return w == blank_page_ ? nullptr : frame_in(w);
}

QWidget* App::shown_sub_page() const {
    QWidget* w = sub_pages_ ? sub_pages_->currentWidget() : nullptr;
    return w == blank_sub_page_ ? nullptr : frame_in(w);
}

// An unknown key shows the blank page; a known one is built before it is shown.
void App::show_main_frame(const QString& key) {
    auto it = tab_frames_.find(key);
    if (it != tab_frames_.end()) ensure_built(key);
    pages_->setCurrentWidget(it == tab_frames_.end() ? blank_page_ : holder_of(it->second));
}

void App::navigate_to(const QString& key) {
    if (!pages_ || !permitted(key)) return;
    show_main_frame(key);
    sidebar_->set_active(key);
    current_tab_key_ = key;
    if (const PageRow* page = find_page(key))
        set_live_text(header_title_, is_settings_key(key) ? QStringLiteral("⚙️ ") + page->label : page->label);
    // Another page's message would read as this one's: the page shown sets its own, or none shows.
    set_status(READY, READY_COLOR);
    // Only a permitted sub-page is shown here, and each one is built before it is shown and
    // refreshed after.
    if (key == QLatin1String("hethong")) {
        // The sub-page last selected there, or the first one this user may open.
        int idx = current_sub_idx_;
        // A negative index, or one this user may not open, falls back to the first permitted
        // sub-page.
        if (idx < 0 || !permitted(settings_key_by_index(idx))) idx = first_permitted_sub();
        if (idx < 0) {
            sub_pages_->setCurrentWidget(blank_sub_page_);
            return;
        }
        ensure_built(settings_key_by_index(idx));
        show_sub(idx);
        refresh_of(settings_key_by_index(idx));
        return;
    }
    refresh_of(key);
}

// find_settings_index gives no value for a key outside the settings sub-pages; such a click does
// nothing.
void App::on_settings_sub_click(const QString& key) {
    const auto idx = find_settings_index(key);
    if (!pages_ || !idx || !permitted(key)) return;
    show_main_frame("hethong");
    select_sub(*idx);
}

// The index is checked against the buttons made by build_system_page, one for each sub-page.
void App::select_sub(int index) {
    if (index < 0 || index >= int(sub_btns_.size())) return;
    if (!permitted(settings_key_by_index(index))) return;
    const QString key = settings_key_by_index(index);
    show_main_frame("hethong");
    ensure_built(key);
    show_sub(index);
    sidebar_->set_active(key);
    current_tab_key_ = key;
    set_live_text(header_title_, QStringLiteral("⚙️ ") + find_page(key)->label);
    set_status(READY, READY_COLOR);
    refresh_of(key);
}

void App::show_sub(int index) {
    sub_pages_->setCurrentWidget(holder_of(sub_frames_.at(settings_key_by_index(index))));
    current_sub_idx_ = index;
    // All buttons are restyled, so exactly one shows as selected.
    for (int i = 0; i < int(sub_btns_.size()); ++i) sub_btns_[size_t(i)]->setStyleSheet(sub_button_style(i == index));
}

void App::set_sub_tab_state(int index, bool enabled) {
    if (index < 0 || index >= int(sub_btns_.size())) return;
    QPushButton* b = sub_btns_[size_t(index)];
    b->setEnabled(enabled);
    // A disabled button also drops the pointing-hand cursor.
    b->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QPushButton* App::sub_button(int index) const {
    return index >= 0 && index < int(sub_btns_.size()) ? sub_btns_[size_t(index)] : nullptr;
}

// Without a logged-in user nothing is disabled and no page is shown.
void App::apply_permissions() {
    if (!CURRENT_USER()) return;
    const auto keys = get_user_permissions(CURRENT_USER());
    for (const auto& [key, _] : PERM_TAB_MAP())
        if (!keys.count(key)) sidebar_->disable_item(key);
    const auto& subs = SETTINGS_SUBTABS();
    for (int i = 0; i < int(subs.size()); ++i) set_sub_tab_state(i, keys.count(subs[size_t(i)].key) != 0);
    // The sub-page left selected by build_system_page may be forbidden; then the first permitted
    // one is shown, or the blank page.
    if (!permitted(settings_key_by_index(current_sub_idx_))) {
        const int first = first_permitted_sub();
        if (first >= 0)
            show_sub(first);
        else
            sub_pages_->setCurrentWidget(blank_sub_page_);
    }
    // The first page: the dashboard, or the first main page this user may open.
    QString first = QStringLiteral("hethong");
    // The first main page in TAB_CONFIG order that is permitted, skipping "hethong"; only when
    // none is permitted does the settings page open.
    for (const PageRow& page : TAB_CONFIG())
        if (page.key != QLatin1String("hethong") && permitted(page.key)) {
            first = page.key;
            break;
        }
    navigate_to(first);

    // Written after the first page's refresh, so the user line is what the status bar shows.
    const User& u = *CURRENT_USER();
    // Counts the user's keys against every entry of PERM_TAB_MAP: 12 keys out of 20 entries reads
    // "Quyền: 12/20".
    set_status(QStringLiteral("👤 %1 (%2) | Quyền: %3/%4 chức năng")
                   .arg(u.ho_ten, role_label(u.role))
                   .arg(keys.size())
                   .arg(PERM_TAB_MAP().size()),
               color_hex("primary"));
}

// After the data store is replaced, the file label is rewritten and every built page re-reads;
// unbuilt pages read fresh when they are built.
void App::store_changed() {
    note_store_replaced();
    if (status_db_) set_live_text(status_db_, db_file_label());
    for (const auto* rows : {&TAB_CONFIG(), &SETTINGS_SUBTABS()})
        for (const PageRow& page : *rows) refresh_of(page.key);
}

// ---------------------------------------------------------------- header and shortcuts

void App::header_refresh() {
    // No current page, a row without a refresh, or an unregistered refresh leaves the status
    // untouched.
    if (current_tab_key_.isEmpty()) return;
    const PageRow* page = find_page(current_tab_key_);
    if (!page || page->refresh.isEmpty() || !has_operation(page->refresh)) return;
    try {
        run_operation(page->refresh);
        // Reached only when the refresh did not throw; a failure is printed and the earlier
        // message stays.
        set_status(QStringLiteral("✅ Đã làm mới"), color_hex("success"));
    } catch (const std::exception& e) {
        std::cout << "[WARN] refresh " << page->refresh.toStdString() << " failed: " << e.what() << std::endl;
    }
}

// The info box appears when the page has no export action or its operation is not registered.
void App::export_current() {
    auto it = EXPORT_ACTIONS().find(current_tab_key_);
    if (it != EXPORT_ACTIONS().end() && run_operation(it->second)) return;
    dialogs().info(QStringLiteral("Xuất dữ liệu"), QStringLiteral("Dùng nút 'Xuất CSV' trong tab tương ứng để xuất."));
}

void App::quick_search() {
    auto it = SEARCH_ACTIONS().find(current_tab_key_);
    if (it == SEARCH_ACTIONS().end()) return;
    // Focuses the page's search field only when that field was registered with set_field.
    if (QWidget* w = field(it->second)) w->setFocus(Qt::ShortcutFocusReason);
}

void App::do_backup() {
    // No path means the backup failed, and only a warning status is shown.
    const auto path = backup_database();
    if (path)
        set_status(QStringLiteral("💾 Đã backup: %1").arg(QFileInfo(*path).fileName()), color_hex("success"));
    else
        set_status(QStringLiteral("⚠️ Backup thất bại"), color_hex("warning"));
}

void App::show_window() {
    const QRect area = available_area(this);
    const auto left = read_window_placement();
    // The saved normal size is used when there is one; otherwise the 1400×850 default. fits tells
    // whether that size fit the screen.
    const bool fits = fit_window(this, left ? left->normal.size() : QSize(1400, 850));
    // The saved place is the content's; its frame (title bar above, borders) must be on screen too.
    const int side = WINDOW_FRAME_WIDTH / 2;
    const QRect content(left ? left->normal.topLeft() : QPoint(), size());
    // The content rectangle is widened by half the frame width on the left, right and bottom, and
    // by the frame height minus that half above. With a frame width of 16 and height of 38, that
    // is 8 px on three sides and 30 px above. The whole framed window must lie in the area.
    if (left && area.contains(content.adjusted(-side, side - WINDOW_FRAME_HEIGHT, side, side)))
        setGeometry(content);
    else
        move(area.topLeft() + QPoint((area.width() - width()) / 2, std::max(0, (area.height() - height()) / 2 - 20)));
    // The saved maximized state wins; without a saved placement, the window maximizes only when
    // the default size did not fit.
    if (left ? left->maximized : !fits)
        showMaximized();
    else
        show();
}

// Closing always succeeds: the clock stops, placement is saved only for a built window, and a
// backup is attempted every time with its errors ignored.
void App::closeEvent(QCloseEvent* event) {
    if (clock_) clock_->stop();
    if (built_) {
        try {
            save_window_placement({normalGeometry(), isMaximized()});
        } catch (...) {
            // Only the next start's size is lost.
        }
    }
    try {
        backup_database();
    } catch (...) {
    }
    event->accept();
}

QString App::console_banner() {
    // The banner is framed by two rules of 55 '=' characters, with each shortcut's keys padded to
    // 16 characters so the descriptions line up.
    const QString rule(55, '=');
    QString out = "\n" + rule + "\n" + QStringLiteral("  KOVA - PHẦN MỀM QUẢN LÝ BÁN HÀNG v%1\n").arg(KOVA_VERSION) + rule +
                  "\n  Phím tắt:\n";
    for (const auto& [keys, description] : SHORTCUTS()) out += "    " + keys.leftJustified(16) + " = " + description + "\n";
    return out + rule + "\n\n";
}

}  // namespace kova::ui
