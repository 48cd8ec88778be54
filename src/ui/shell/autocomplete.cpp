/*
 * A text field with a debounced suggestion list. Each key release other than a navigation key, and
 * each user edit, restarts a single-shot timer. When it fires, the query function runs on the
 * trimmed text and its results fill a frameless popup under the field, which is built on first
 * use. Key presses in the field and in the list go through one event filter: Up and Down move the
 * selection, Enter runs the enter handler if one is set or else takes the visible selection, and
 * Escape closes an open list. Choosing a row puts that suggestion's value in the field, hides the
 * list, calls the select callback and emits chosen. Losing focus or hiding the field hides the
 * list.
 */
#include "ui/shell/autocomplete.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <exception>

#include "ui/shell/dialogs.h"

namespace kova::ui {
namespace {

// Every suggestion row is exactly one fixed height, so the window height is rows × that height
// and the visible rows fill it without a partial row or a needless scroll bar.
class FixedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base hint keeps its width and only the height is forced to kRowHeight, which show_list
    // multiplies by the row count to get the window height.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(AutocompleteEntry::kRowHeight);
        return s;
    }
};

// The 1-px outline is painted over the list's edge instead of taking room from it; otherwise
// the rows would no longer fit the window height exactly.
class Outline : public QWidget {
public:
    // Mouse events pass through to the list beneath and no background is painted, so only the
    // drawn rectangle covers the list.
    explicit Outline(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(color("border"), 1));
        p.setBrush(Qt::NoBrush);
        // Shrinking by one pixel on the right and bottom keeps those lines inside the widget; a
        // rectangle drawn on rect() itself would put them just outside.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// The floating window that holds the list: a tooltip-type, frameless, always-on-top window that
// does not accept focus, so typing stays in the field while it shows.
class SuggestionPopup : public QWidget {
public:
    // Hands the list back through list_out so the entry can fill it and filter its events; the
    // popup is a Qt child of owner.
    SuggestionPopup(QWidget* owner, QListWidget*& list_out)
        : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        // No layout: a layout would hold the window at the list's minimum height (about three
        // rows), while one suggestion needs a window of exactly one row.
        list_ = new QListWidget(this);
        list_->setFocusPolicy(Qt::NoFocus);
        list_->setFrameShape(QFrame::NoFrame);
        list_->setFont(FONT_TABLE());
        list_->setItemDelegate(new FixedRowDelegate(list_));
        list_->setUniformItemSizes(true);
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        list_->setTextElideMode(Qt::ElideRight);
        list_->setStyleSheet(QStringLiteral("QListWidget { background: %1; color: %2; border: none; "
                                            "outline: 0; }"
                                            "QListWidget::item { padding-left: 4px; border: none; }"
                                            "QListWidget::item:selected { background: %3; color: "
                                            "#ffffff; }")
                                 .arg(color_hex("white"), color_hex("text"), color_hex("primary")));

        outline_ = new Outline(this);
        // Raised above the list so the outline is drawn over the list's edge.
        outline_->raise();
        list_out = list_;
    }

protected:
    // With no layout, the list and outline are sized here to the whole window whenever show_list
    // sets the geometry; the outline is raised again so it stays on top.
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        list_->setGeometry(rect());
        outline_->setGeometry(rect());
        outline_->raise();
    }

private:
    QListWidget* list_ = nullptr;
    Outline* outline_ = nullptr;
};

}  // namespace

// Builds the line edit and two single-shot timers; the popup is not created here but by the first
// query that returns suggestions.
AutocompleteEntry::AutocompleteEntry(QWidget* parent, QueryFn query_fn, SelectFn on_select,
                                     int width_chars, const QFont& font, const QString& placeholder)
    : QWidget(parent),
      query_fn_(std::move(query_fn)),
      on_select_(std::move(on_select)),
      placeholder_(placeholder),
      width_chars_(width_chars) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    edit_ = new QLineEdit(this);
    edit_->setFont(font);
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Text, color("text"));
    pal.setColor(QPalette::PlaceholderText, color("text_muted"));
    edit_->setPalette(pal);
    // Qt's own placeholder: shown while the field is empty, never part of the text, so get()
    // and the query never see it.
    edit_->setPlaceholderText(placeholder);
    lay->addWidget(edit_);
    // Focus given to this widget goes to the line edit, which is the widget check_focus compares
    // against.
    setFocusProxy(edit_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    query_timer_ = new QTimer(this);
    query_timer_->setSingleShot(true);
    query_timer_->setTimerType(Qt::PreciseTimer);
    query_timer_->setInterval(kDebounceMs);
    // Because each keystroke restarts this single-shot timer, the query runs only once typing
    // pauses for kDebounceMs.
    connect(query_timer_, &QTimer::timeout, this, &AutocompleteEntry::run_query);

    focus_timer_ = new QTimer(this);
    focus_timer_->setSingleShot(true);
    focus_timer_->setInterval(kFocusCheckMs);
    connect(focus_timer_, &QTimer::timeout, this, &AutocompleteEntry::check_focus);

    // Re-emits the edit's textChanged as this widget's own signal, so it also fires for text put
    // in by set() or choose().
    connect(edit_, &QLineEdit::textChanged, this, &AutocompleteEntry::textChanged);
    // Text that arrives without a key release of its own (input methods, mouse paste) still
    // asks for suggestions.
    connect(edit_, &QLineEdit::textEdited, query_timer_, qOverload<>(&QTimer::start));
    // All key, focus and mouse handling goes through eventFilter; the list and its viewport are
    // added to it when the popup is built.
    edit_->installEventFilter(this);
}

AutocompleteEntry::~AutocompleteEntry() = default;

// Trimmed, so "  ab " is queried and returned as "ab", and text of only spaces counts as empty.
QString AutocompleteEntry::get() const { return edit_->text().trimmed(); }

// Puts the text color back to the one the constructor sets, along with the new text.
void AutocompleteEntry::set(const QString& value) {
    edit_->setText(value);
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Text, color("text"));
    edit_->setPalette(pal);
}

void AutocompleteEntry::focus_set() { edit_->setFocus(Qt::OtherFocusReason); }

QLineEdit* AutocompleteEntry::line_edit() const { return edit_; }

void AutocompleteEntry::set_enter_handler(std::function<void()> handler) {
    enter_handler_ = std::move(handler);
}

QWidget* AutocompleteEntry::popup() const { return popup_; }
QListWidget* AutocompleteEntry::list() const { return list_; }
bool AutocompleteEntry::popup_visible() const { return popup_ && popup_->isVisible(); }
const AutocompleteEntry::Suggestions& AutocompleteEntry::results() const { return results_; }
int AutocompleteEntry::selected_index() const { return selected_index_; }

QSize AutocompleteEntry::sizeHint() const {
    const QFontMetrics fm(edit_->font());
    // Width is the advance of "0" times width_chars plus 12 px; for example, 8-px digits and 20
    // chars give 172 px. Height follows the line edit.
    return {fm.horizontalAdvance(QLatin1Char('0')) * width_chars_ + 12, edit_->sizeHint().height()};
}

// Keys whose release must not restart the query: moving, choosing, closing, tabbing away and
// modifiers pressed alone.
bool AutocompleteEntry::is_navigation_key(int key) {
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
            return true;
        default:
            return false;
    }
}

// Returns true when the key was consumed, so the event filter stops it from reaching the field or
// list.
bool AutocompleteEntry::handle_key_press(QKeyEvent* ke) {
    switch (ke->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
            // With no results, or no list built yet, the arrows pass on to the widget.
            if (results_.isEmpty() || !list_) return false;
            move_selection(ke->key() == Qt::Key_Down ? 1 : -1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (enter_handler_) {
                // The page takes over: the list would only cover what the handler shows next.
                query_timer_->stop();
                hide_list();
                // A copy: the handler may close the window that owns this field.
                const std::function<void()> handler = enter_handler_;
                guarded(handler);
                return true;
            }
            // Only a suggestion the user can see is taken; otherwise Enter keeps its usual
            // meaning (returnPressed, the dialog's default button).
            if (popup_visible() && selected_index_ >= 0 && selected_index_ < results_.size()) {
                choose(selected_index_);
                return true;
            }
            return false;
        case Qt::Key_Escape:
            // An open list swallows Escape; a closed one lets it reach the dialog or page.
            if (popup_visible()) {
                hide_list();
                return true;
            }
            return false;
        default:
            return false;
    }
}

bool AutocompleteEntry::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        switch (event->type()) {
            case QEvent::KeyPress:
                return handle_key_press(static_cast<QKeyEvent*>(event));
            case QEvent::KeyRelease:
                // Any other key release starts the debounce timer again.
                if (!is_navigation_key(static_cast<QKeyEvent*>(event)->key())) query_timer_->start();
                break;
            case QEvent::FocusOut:
                // Delayed by kFocusCheckMs so the check sees where focus went, not the moment it
                // left the field.
                focus_timer_->start();
                break;
            default:
                break;
        }
        // Every field event except a consumed key press still reaches the line edit.
        return false;
    }
    if (list_ && watched == list_ && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Inside the list, Enter takes the selection even when an enter handler is set, and it is
        // swallowed either way.
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            if (selected_index_ >= 0) choose(selected_index_);
            return true;
        }
        return handle_key_press(ke);
    }
    // A row is chosen on mouse release, not on press.
    if (list_ && watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton || list_->count() == 0) return false;
        const QPoint pos = me->position().toPoint();
        int row = list_->indexAt(pos).row();
        // A release below the last row falls on no row; for example, one 3 px under the last row's
        // centre picks the last row.
        if (row < 0) {
            // The row nearest to the pointer, as when released just past the last row.
            int best = INT_MAX;
            for (int r = 0; r < list_->count(); ++r) {
                const int d = std::abs(list_->visualItemRect(list_->item(r)).center().y() - pos.y());
                if (d < best) {
                    best = d;
                    row = r;
                }
            }
        }
        // Any left-button release on the viewport is consumed, even when no row is chosen.
        if (row >= 0 && row < results_.size()) choose(row);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AutocompleteEntry::hideEvent(QHideEvent* event) {
    // A field on a page that was switched away must not leave its list floating on top.
    query_timer_->stop();
    hide_list();
    QWidget::hideEvent(event);
}

void AutocompleteEntry::run_query() {
    const QString kw = get();
    // Text that exactly matches the placeholder is not queried and leaves the list as it is.
    if (!placeholder_.isEmpty() && kw == placeholder_) return;
    if (kw.isEmpty()) {
        hide_list();
        return;
    }
    Suggestions found;
    if (query_fn_) {
        // A throwing query counts as no suggestions, so the list closes and the exception does not
        // escape.
        try {
            found = query_fn_(kw);
        } catch (...) {
            found.clear();
        }
    }
    // choose later reads values from results_ by row, so results_ must match the rows the list
    // shows.
    results_ = found;
    if (results_.isEmpty()) {
        selected_index_ = -1;
        hide_list();
    } else {
        show_list();
    }
}

void AutocompleteEntry::show_list() {
    // The popup, the list's event filters and the row-tracking connection are set up only once, on
    // the first show.
    if (!popup_) {
        popup_ = new SuggestionPopup(this, list_);
        list_->installEventFilter(this);
        list_->viewport()->installEventFilter(this);
        connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
            // Row -1, reported while the list is cleared, leaves selected_index_ alone; show_list
            // then sets it to 0.
            if (row >= 0) selected_index_ = row;
        });
    }
    list_->clear();
    for (const auto& [display, value] : results_) list_->addItem(display);
    // The first suggestion starts selected, so Enter on a freshly opened list takes it.
    selected_index_ = 0;
    list_->setCurrentRow(0);
    list_->scrollToTop();

    // For example, 3 results give a 3-row window; more than kMaxRows results scroll inside a
    // window kMaxRows rows high.
    const int rows = std::min<int>(results_.size(), kMaxRows);
    // Placed just below the field in screen coordinates, because the popup is a top-level window,
    // and made as wide as the field.
    const QPoint at = edit_->mapToGlobal(QPoint(0, edit_->height()));
    popup_->setGeometry(at.x(), at.y(), edit_->width(), rows * kRowHeight);
    popup_->show();
    popup_->raise();
}

void AutocompleteEntry::hide_list() {
    if (popup_) popup_->hide();
}

void AutocompleteEntry::move_selection(int delta) {
    // Bounded by both the results and the list rows; for example, with 5 results Down at index 4
    // stays at 4, and Up at 0 stays at 0.
    const int last = std::min<int>(results_.size(), list_->count()) - 1;
    if (last < 0) return;
    selected_index_ = std::clamp(selected_index_ + delta, 0, last);
    list_->setCurrentRow(selected_index_);
    list_->scrollToItem(list_->item(selected_index_));
}

void AutocompleteEntry::choose(int row) {
    if (row < 0 || row >= results_.size()) return;
    // The value, not the display text, goes into the field and to the callbacks; it is copied
    // before they run.
    const QString value = results_.at(row).second;
    set(value);
    hide_list();
    // The select callback runs before chosen is emitted.
    if (on_select_) guarded([&] { on_select_(value); });
    emit chosen(value);
}

void AutocompleteEntry::check_focus() {
    const QWidget* fw = QApplication::focusWidget();
    // Focus on the field or anywhere inside the popup keeps the list open; focus anywhere else, or
    // no focus widget at all, hides it.
    const bool inside = fw && (fw == edit_ || (popup_ && popup_->isAncestorOf(fw)));
    if (!inside) hide_list();
}

}  // namespace kova::ui
