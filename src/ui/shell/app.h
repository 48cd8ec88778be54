#pragma once
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace kova::ui {

class App;
class Sidebar;

// A family of pages (products, sales, debts, ...). It builds its pages into the App's frames and
// registers its operations under the names the page tables use.
class FeatureUnit {
public:
    virtual ~FeatureUnit() = default;
    virtual void register_operations(App& app) = 0;
};

// Every feature unit of the program, in order of precedence. Defined next to the units.
std::vector<std::unique_ptr<FeatureUnit>> make_feature_units();

// The main window: sidebar, header bar, page area and status bar. A page is built the first time
// it is shown (never when the user may not open it) and then kept; every page operation is looked
// up by name at run time.
class App : public QWidget {
    Q_OBJECT
public:
    explicit App(QWidget* parent = nullptr);
    ~App() override;

    // Shows the login and builds the window while the password is checked; `window` gets it
    // when the login succeeds. A wrong password throws away what was built before the message
    // shows (nothing of it is shown, nothing started). When the login is abandoned there is no
    // window; when the store fails while the window is built (locked by another program,
    // unreadable) the failure is shown as "Lỗi" with its reason and there is no window either.
    enum class Start { Ready, LoginAbandoned, Failed };
    static Start start(std::unique_ptr<App>& window);
    // Everything that follows a successful login (CURRENT_USER is set): build_window, then
    // start_services.
    void build_after_login();
    // The window for CURRENT_USER with its first page, ready to show; reads the store, changes
    // nothing and starts nothing that outlives the window.
    void build_window();
    // What runs once the login is certain: the start-up warning and the update check.
    void start_services();
    // Shows the window as the user left it (size, place, maximized), fitted to the screen it opens
    // on; the first time at its usual size where the screen has room for it, else maximized.
    void show_window();

    // The status line; ignored until the status bar exists, and while a StatusHold is alive.
    void set_status(const QString& message, const QString& color = QStringLiteral("#94a3b8"));
    // While it lives, `refresh` (a page's refresh operation, run after a posting) leaves the status
    // line alone unless it re-reads the page in view: the dashboard re-read behind the sales page
    // must not say "✅ Dashboard đã được làm mới" there.
    class StatusHold {
    public:
        StatusHold(App& app, const QString& refresh) : app_(app), held_(!app.page_in_view_refreshed_by(refresh)) {
            if (held_) ++app_.status_holds_;
        }
        ~StatusHold() {
            if (held_) --app_.status_holds_;
        }
        StatusHold(const StatusHold&) = delete;
        StatusHold& operator=(const StatusHold&) = delete;

    private:
        App& app_;
        bool held_;
    };
    bool page_in_view_refreshed_by(const QString& refresh) const;

    void navigate_to(const QString& key);
    void on_settings_sub_click(const QString& key);
    // The System page's sub-page selector.
    void select_sub(int index);
    int sub_index() const { return current_sub_idx_; }
    void set_sub_tab_state(int index, bool enabled);
    QPushButton* sub_button(int index) const;

    void header_refresh();
    void export_current();
    void quick_search();
    void do_backup();
    void apply_permissions();
    // The store in use was moved or replaced: the status bar's file label follows at once and
    // every page re-reads its data.
    void store_changed();

    using Operation = std::function<void()>;
    void register_operation(const QString& name, Operation op);
    bool has_operation(const QString& name) const;
    // Runs the named operation; false when it does not exist.
    bool run_operation(const QString& name);
    // Named widgets that other operations use (search fields for Ctrl+F, ...).
    void set_field(const QString& name, QWidget* widget);
    QWidget* field(const QString& name) const;

    // The frame of a main page or System sub-page key, or nullptr. Empty until the page is built.
    QWidget* page_frame(const QString& key) const;
    // Whether the page of that key has been built.
    bool page_built(const QString& key) const { return built_pages_.count(key) != 0; }
    // The frame of a page with the page built in it (now, and read as when first shown, when it
    // was not yet), without showing it; nullptr for an unknown key or a page this user may not open.
    QWidget* page(const QString& key);
    // The feature unit of type U, or nullptr.
    template <typename U>
    U* unit() const {
        for (const auto& u : units_)
            if (auto* found = dynamic_cast<U*>(u.get())) return found;
        return nullptr;
    }
    // The page's own widget of type T (DebtPage, InvoiceListPage, ...) in page(key), or nullptr.
    template <typename T>
    T* page_as(const QString& key) {
        QWidget* frame = page(key);
        return frame ? frame->findChild<T*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }
    QString current_tab_key() const { return current_tab_key_; }
    Sidebar* sidebar() const { return sidebar_; }
    QLabel* header_title() const { return header_title_; }
    QLabel* status_left() const { return status_left_; }
    QLabel* status_db() const { return status_db_; }
    QLabel* status_clock() const { return status_clock_; }
    bool clock_running() const;
    // The page widget shown in the page area now (nullptr when none).
    QWidget* shown_page() const;
    QWidget* shown_sub_page() const;

    static QString console_banner();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    int status_holds_ = 0;
    void build_ui();
    QWidget* build_content_header(QWidget* parent);
    void build_system_page();
    void build_statusbar();
    void bind_shortcuts();
    void tick_clock();
    // Builds the page once, unless the user may not open it; false when it is not there.
    bool ensure_built(const QString& key);
    void show_main_frame(const QString& key);
    void show_sub(int index);
    bool permitted(const QString& key) const;
    int first_permitted_sub() const;
    // Runs a page's refresh; a failure only prints a warning on the console.
    void guarded_refresh(const QString& operation);
    void refresh_of(const QString& key);

    std::vector<std::unique_ptr<FeatureUnit>> units_;
    std::map<QString, Operation> operations_;
    std::map<QString, QWidget*> fields_;
    std::map<QString, QWidget*> tab_frames_;
    std::map<QString, QWidget*> sub_frames_;
    std::set<QString> built_pages_;
    std::vector<QPushButton*> sub_btns_;
    QStackedWidget* pages_ = nullptr;
    QStackedWidget* sub_pages_ = nullptr;
    QWidget* blank_page_ = nullptr;
    QWidget* blank_sub_page_ = nullptr;
    Sidebar* sidebar_ = nullptr;
    QLabel* header_title_ = nullptr;
    QLabel* status_left_ = nullptr;
    QLabel* status_db_ = nullptr;
    QLabel* status_clock_ = nullptr;
    QTimer* clock_ = nullptr;
    QString current_tab_key_;
    int current_sub_idx_ = 0;
    bool built_ = false;
};

}  // namespace kova::ui
