#pragma once
#include <QFont>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/shell/theme.h"

class QLineEdit;
class QListWidget;
class QTimer;

namespace kova::ui {

// An entry field that asks a query function for suggestions while the user types and shows them
// in a small list right under the field. The list lives in a frameless window that never takes
// the keyboard focus, so typing goes on while it is open.
class AutocompleteEntry : public QWidget {
    Q_OBJECT
public:
    // (display text, value) pairs in display order.
    using Suggestions = QList<QPair<QString, QString>>;
    using QueryFn = std::function<Suggestions(const QString&)>;
    using SelectFn = std::function<void(const QString&)>;

    static constexpr int kDebounceMs = 150;
    static constexpr int kFocusCheckMs = 200;
    static constexpr int kRowHeight = 22;
    static constexpr int kMaxRows = 8;

    AutocompleteEntry(QWidget* parent, QueryFn query_fn, SelectFn on_select = {},
                      int width_chars = 25, const QFont& font = FONT_LABEL(),
                      const QString& placeholder = QString());
    ~AutocompleteEntry() override;

    // The field's text without surrounding spaces.
    QString get() const;
    void set(const QString& value);
    void focus_set();
    QLineEdit* line_edit() const;

    // When set, Enter in the field runs this instead of choosing a suggestion.
    void set_enter_handler(std::function<void()> handler);

    // Inspection, for pages and tests. The pop-up and its list are null until first shown.
    QWidget* popup() const;
    QListWidget* list() const;
    bool popup_visible() const;
    const Suggestions& results() const;
    int selected_index() const;

    QSize sizeHint() const override;

signals:
    void textChanged(const QString& text);
    // Emitted after a suggestion was chosen (after on_select).
    void chosen(const QString& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void run_query();
    void show_list();
    void hide_list();
    void move_selection(int delta);
    void choose(int row);
    void check_focus();
    bool handle_key_press(QKeyEvent* ke);
    static bool is_navigation_key(int key);

    QueryFn query_fn_;
    SelectFn on_select_;
    std::function<void()> enter_handler_;
    QString placeholder_;
    int width_chars_;
    QLineEdit* edit_ = nullptr;
    QTimer* query_timer_ = nullptr;
    QTimer* focus_timer_ = nullptr;
    QWidget* popup_ = nullptr;
    QListWidget* list_ = nullptr;
    Suggestions results_;
    int selected_index_ = -1;
};

}  // namespace kova::ui
