#pragma once
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "core/auth/auth.h"
#include "core/common/clock.h"
#include "support/store_fixture.h"
#include "support/strict_dialogs.h"
#include "ui/shell/app.h"
#include "ui/shell/page_tables.h"

namespace kova::test {

// The real main window, logged in as the administrator, with scripted dialogs; helpers find
// a page's widgets the way a screen reader does: by accessible name.
class PageTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        set_fixed_now(QDateTime(QDate(2026, 3, 9), QTime(10, 0, 0)));
    }
    void TearDown() override {
        app_.reset();
        CURRENT_USER().reset();
        StoreTest::TearDown();
    }

    // Builds the window (after the test has set up its rows) and shows the page.
    ui::App& open(const QString& key, const User& user = User{1, "admin", "Quản trị viên", "admin", "all"}) {
        CURRENT_USER() = user;
        app_ = std::make_unique<ui::App>();
        app_->build_after_login();
        app_->show();
        QApplication::setActiveWindow(app_.get());
        if (ui::is_settings_key(key))
            app_->on_settings_sub_click(key);
        else
            app_->navigate_to(key);
        key_ = key;
        dialogs_->clear_calls();
        return *app_;
    }
    ui::App& app() { return *app_; }
    QWidget* page() const { return app_->page_frame(key_); }

    template <typename T>
    T* named(const QString& name) const {
        for (T* w : page()->findChildren<T*>())
            if (w->accessibleName() == name) return w;
        ADD_FAILURE() << "no widget named " << name.toStdString();
        return nullptr;
    }
    QLineEdit* field(const QString& name) const { return named<QLineEdit>(name); }
    QComboBox* combo(const QString& name) const { return named<QComboBox>(name); }
    QAbstractItemView* table(const QString& name) const { return named<QAbstractItemView>(name); }
    void set(const QString& name, const QString& text) const { field(name)->setText(text); }
    QString get(const QString& name) const { return field(name)->text(); }

    void click(const QString& button_text) const {
        QPushButton* b = named<QPushButton>(button_text);
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // The text of a cell as the table shows it.
    static QString cell(QAbstractItemView* view, int row, int column) {
        return view->model()->index(row, column).data().toString();
    }
    static int rows(QAbstractItemView* view) { return view->model()->rowCount(); }
    // Every row as the table shows it, cells joined by '|'.
    static QStringList shown(QAbstractItemView* view) {
        QStringList out;
        for (int r = 0; r < rows(view); ++r) {
            QStringList cells;
            for (int c = 0; c < view->model()->columnCount(); ++c) cells << cell(view, r, c);
            out << cells.join('|');
        }
        return out;
    }
    // Selects the rows (display positions) like a user clicking with Ctrl held.
    static void select(QAbstractItemView* view, std::initializer_list<int> positions) {
        view->clearSelection();
        for (int r : positions)
            view->selectionModel()->select(view->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Display position of the row whose column holds text, or -1.
    static int find_row(QAbstractItemView* view, int column, const QString& text) {
        for (int r = 0; r < rows(view); ++r)
            if (cell(view, r, column) == text) return r;
        return -1;
    }
    QString status_text() const { return app_->status_left()->text(); }

    // The entries a user can pick in a read-only drop-down: the arrow keys walk them from Home, and
    // the open list must show the same ones. The shown entry is put back afterwards.
    static QStringList offered(QComboBox* c) {
        const int shown = c->currentIndex();
        QStringList keys;
        QTest::keyClick(c, Qt::Key_Home);
        while (keys.isEmpty() || keys.last() != c->currentText()) {
            keys << c->currentText();
            QTest::keyClick(c, Qt::Key_Down);
        }
        QStringList listed;
        auto* list = qobject_cast<QListView*>(c->view());
        for (int i = 0; i < c->count(); ++i)
            if (!list || !list->isRowHidden(i)) listed << c->itemText(i);
        EXPECT_EQ(listed, keys) << "the open list and the arrow keys disagree";
        c->setCurrentIndex(shown);
        return keys;
    }

    // A widget of that accessible name inside root (dialogs over the page), as a screen reader finds it.
    template <typename T>
    static T* named_in(QWidget* root, const QString& name) {
        for (T* w : root->findChildren<T*>())
            if (w->accessibleName() == name) return w;
        ADD_FAILURE() << "no widget named " << name.toStdString();
        return nullptr;
    }
    static void press(QWidget* root, const QString& button_text) {
        QPushButton* b = named_in<QPushButton>(root, button_text);
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // The last box shown: "kind|title|text", or "" when none.
    QString last_box() const {
        const auto* c = dialogs_->last();
        return c ? c->kind + "|" + c->title + "|" + c->text : QString();
    }
    // The last visible dialog of that type over the window, or nullptr.
    template <typename T>
    T* visible_dialog() {
        T* found = nullptr;
        for (T* d : app().findChildren<T*>())
            if (d->isVisible()) found = d;
        return found;
    }
    // Runs the event loop until done() holds (work done in steps between turns); false on time-out.
    template <typename Pred>
    static bool wait_until(Pred done, int ms = 30000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) QTest::qWait(2);
        return done();
    }
    // Lets closed dialogs be deleted, as the event loop would.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    StrictDialogs dialogs_;

private:
    std::unique_ptr<ui::App> app_;
    QString key_;
};

}  // namespace kova::test
