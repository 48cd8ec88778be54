#pragma once
#include <QFrame>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

class QLabel;
class QScrollArea;

namespace kova::ui {

// A filled circle with one white letter: the logo stand-in and the user's avatar.
class LetterCircle : public QWidget {
    Q_OBJECT
public:
    LetterCircle(QWidget* parent, int size, int inset, const QString& fill, const QString& letter, const QFont& font);
    QString letter() const { return letter_; }
    QString fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int inset_;
    QString fill_, letter_;
};

// One row of the sidebar: accent bar, icon, text (and the arrow on the System header).
class SidebarItem : public QFrame {
    Q_OBJECT
public:
    enum class Kind { Main, Header, Sub };
    SidebarItem(QWidget* parent, Kind kind, const QString& key, const QString& icon, const QString& text);

    Kind kind() const { return kind_; }
    QString key() const { return key_; }
    QLabel* icon_label() const { return icon_; }
    QLabel* text_label() const { return text_; }
    QLabel* arrow_label() const { return arrow_; }  // System header only
    QFrame* accent_bar() const { return bar_; }

    // The colours and weight shown now ("#rrggbb").
    QString background() const { return bg_; }
    QString bar_color() const { return bar_color_; }
    QString icon_color() const { return icon_color_; }
    QString text_color() const { return text_color_; }
    bool text_bold() const { return bold_; }

    void show_rest();
    void show_active();
    // Compact rows are shorter, for a screen too short for every row at its usual height.
    void set_compact(bool compact);
    static int row_height(Kind kind, bool compact);
    void set_background(const QString& bg);
    void set_bar(const QString& bar);

signals:
    void entered();
    void left();
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void repaint_parts();

    Kind kind_;
    QString key_;
    QFrame* bar_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* arrow_ = nullptr;
    QString bg_, bar_color_, icon_color_, text_color_;
    bool bold_ = false;
};

// The dark navigation column: logo and version, one item per main page, the collapsible System
// section with one sub-item per System sub-page, and the logged-in user's card. It knows nothing
// of the main window: clicks go out through the two callbacks.
class Sidebar : public QFrame {
    Q_OBJECT
public:
    using Navigate = std::function<void(const QString&)>;
    // navigate: main items, and the System header when it expands ("hethong").
    // open_sub: System sub-items. full_name empty -> "A". logo nullopt or unusable -> circle with "K".
    Sidebar(QWidget* parent, Navigate navigate, Navigate open_sub, const QString& full_name,
            const QString& role_label, std::optional<QImage> logo = std::nullopt, int width = 240);

    // Marks the item of key (main page, "hethong" or sub-page) active and every other at rest;
    // a sub-page key or "hethong" expands the System section.
    void set_active(const QString& key);
    // Hides the item(s) with that key for good; they take no space. Unknown keys are ignored.
    void disable_item(const QString& key);

    QString active_key() const { return active_key_; }
    bool system_expanded() const { return expanded_; }
    void expand_system();
    void collapse_system();
    // Whether the rows are compact now: the column is too short for all of them at full height.
    bool compact() const { return compact_; }
    // The height every row wants at full or compact height (the System list as it is now).
    int height_needed(bool compact) const;
    // Whether the key has an item that disable_item has not hidden (whatever the section's state).
    bool is_item_visible(const QString& key) const;
    // The main item / System header (nav) or sub-item of a key, or nullptr.
    SidebarItem* nav_item(const QString& key) const;
    SidebarItem* sub_item(const QString& key) const;
    SidebarItem* system_header() const { return header_; }
    QWidget* sub_frame() const { return sub_frame_; }
    QString user_name() const { return user_name_; }
    LetterCircle* logo_circle() const { return logo_circle_; }  // nullptr when the logo image is shown
    LetterCircle* avatar() const { return avatar_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Compact rows when the column is shorter than the full rows need, full rows again when not.
    void fit_rows();
    SidebarItem* add_item(QWidget* parent, SidebarItem::Kind kind, const QString& key, const QString& icon,
                          const QString& text);
    void on_enter(SidebarItem* item);
    void on_leave(SidebarItem* item);
    void on_header_click();
    bool is_active(const SidebarItem* item) const;
    void update_sub_frame();
    QWidget* build_header(std::optional<QImage> logo);
    QWidget* build_user_card(const QString& full_name, const QString& role_label);

    Navigate navigate_, open_sub_;
    std::map<QString, SidebarItem*> nav_items_;
    std::map<QString, SidebarItem*> sub_items_;
    SidebarItem* header_ = nullptr;
    QWidget* sub_frame_ = nullptr;
    QWidget* header_box_ = nullptr;
    QWidget* card_box_ = nullptr;
    QWidget* separators_[2] = {nullptr, nullptr};
    QScrollArea* scroll_ = nullptr;
    bool compact_ = false;
    LetterCircle* logo_circle_ = nullptr;
    LetterCircle* avatar_ = nullptr;
    QString active_key_;
    QString user_name_;
    bool expanded_ = false;
};

}  // namespace kova::ui
