#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "core/store/config.h"
#include "ui/ledgers/till_dialog.h"
#include "ui/masterdata/page_fixture.h"
#include "ui/reports/stock_count_dialog.h"
#include "ui/shell/screen_size.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/widget_kit.h"
#include "ui/trading/edit_dialog.h"
#include "ui/trading/trading_parts.h"

namespace kova {
namespace {

// The screens of the counters the program must serve whole.
const QSize COUNTER_SCREENS[] = {{1366, 768}, {1280, 720}};

std::string name_of(QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

std::string describe(const QWidget* w) {
    QString name = w->accessibleName();
    if (name.isEmpty()) name = w->objectName();
    if (name.isEmpty())
        if (auto* l = qobject_cast<const QLabel*>(w)) name = l->text().left(30);
    return std::string(w->metaObject()->className()) + " '" + name.toStdString() + "'";
}

// A widget the user reads or works with, as opposed to the frames that hold them.
bool is_field(const QWidget* w) {
    if (qobject_cast<const QComboBox*>(w->parentWidget()) || qobject_cast<const QAbstractSpinBox*>(w->parentWidget()))
        return false;  // the edit inside a drop-down or spin box is measured as the whole
    if (auto* l = qobject_cast<const QLabel*>(w)) return !l->text().isEmpty();
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

// The height a widget needs to show what it holds: what its layout may not go below.
int needed_height(const QWidget* w) {
    if (w->hasHeightForWidth()) return w->heightForWidth(w->width());
    const QSizePolicy::Policy p = w->sizePolicy().verticalPolicy();
    const bool may_shrink = p & QSizePolicy::ShrinkFlag;
    const int hint = may_shrink ? w->minimumSizeHint().height() : w->sizeHint().height();
    return std::max(w->minimumHeight(), hint);
}

// Everything wrong with how `root` (a page or a dialog) shows in its window on the screen: fields
// squeezed below the height they need, a window or a field beyond the screen's edge, a page that
// only fits by scrolling sideways. One line per fault.
QStringList fit_problems(QWidget* root) {
    QStringList out;
    QWidget* window = root->window();
    const QRect area = window->screen()->availableGeometry();
    if (!area.contains(window->frameGeometry()))
        out << QStringLiteral("window %1 lies beyond the screen %2")
                   .arg(QString::fromStdString(describe(window)))
                   .arg(QStringLiteral("%1,%2 %3x%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height()));
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || !is_field(w)) continue;
        if (w->height() < needed_height(w))
            out << QString::fromStdString(describe(w)) + QStringLiteral(" is %1 px high, needs %2").arg(w->height()).arg(needed_height(w));
        // Inside a scrolling area the widget is reached by scrolling: the area must be on screen.
        QWidget* reach = w;
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(p)) reach = p;
        const QRect on_screen(reach->mapToGlobal(QPoint(0, 0)), reach->size());
        if (!area.contains(on_screen)) out << QString::fromStdString(describe(w)) + QStringLiteral(" lies beyond the screen");
    }
    for (QWidget* p = root; p && p != window; p = p->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(p); scroll && scroll->horizontalScrollBar()->isVisible())
            out << QString::fromStdString(describe(root)) + QStringLiteral(" only fits by scrolling sideways");
    return out;
}

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

class ScreenFitTest : public test::PageTest {
protected:
    // The main window on a screen of that size, shown as the program shows it at start.
    ui::App& start_on(QSize screen) {
        screen_.reset();  // back to the desktop before the next size, never after it
        screen_ = std::make_unique<test::ScreenSize>(screen);
        open("dashboard");
        app().show_window();
        settle();
        return app();
    }
    void TearDown() override {
        PageTest::TearDown();
        screen_.reset();
    }
    std::unique_ptr<test::ScreenSize> screen_;
};

// Every page of both page tables, walked as the sidebar opens them, on each counter screen.
TEST_F(ScreenFitTest, EveryPageFitsTheCounterScreens) {
    add_product("SP01", "Bút bi xanh loại tốt", 5000, 3);
    exec("INSERT INTO khach_hang (ten_kh, sdt) VALUES ('Nguyễn Văn An', '0901234567')");
    for (const QSize screen : COUNTER_SCREENS) {
        SCOPED_TRACE(name_of(screen));
        ui::App& a = start_on(screen);
        QStringList keys;
        for (const ui::PageRow& row : ui::TAB_CONFIG())
            if (row.key != QLatin1String("hethong")) keys << row.key;
        for (const ui::PageRow& row : ui::SETTINGS_SUBTABS()) keys << row.key;
        for (const QString& key : keys) {
            ui::is_settings_key(key) ? a.on_settings_sub_click(key) : a.navigate_to(key);
            settle();
            QWidget* shown = ui::is_settings_key(key) ? a.shown_sub_page() : a.shown_page();
            ASSERT_EQ(shown, a.page_frame(key)) << key.toStdString();
            const QStringList problems = fit_problems(shown);
            EXPECT_TRUE(problems.isEmpty()) << key.toStdString() << ":\n  " << problems.join("\n  ").toStdString();
        }
    }
}

// The dialogs a day at the counter opens, each over the main window on each counter screen.
TEST_F(ScreenFitTest, MainDialogsOpenWholeOnTheCounterScreens) {
    add_product("SP01", "Bút bi xanh loại tốt", 5000, 30);
    exec("INSERT INTO hoa_don_xuat (ma_hd, ngay_ban, tong_tien, da_thanh_toan) VALUES ('HDX-1', '2026-03-09 09:00:00', "
         "10000, 10000)");
    exec("INSERT INTO chi_tiet_xuat (hd_xuat_id, sp_id, so_luong, don_gia, thanh_tien) VALUES (1, 1, 2, 5000, 10000)");
    struct Opener {
        const char* name;
        std::function<QWidget*(ui::App&)> open;
    };
    const auto by_operation = [](const char* op, const char* object_name) {
        return [op, object_name](ui::App& a) -> QWidget* {
            a.run_operation(QString::fromLatin1(op));
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->objectName() == QLatin1String(object_name)) return w;
            return nullptr;
        };
    };
    const Opener openers[] = {
        {"sales", by_operation("_open_ban_popup", "ban_popup")},
        {"purchase", by_operation("_open_nhap_popup", "nhap_popup")},
        {"stock count", [](ui::App& a) -> QWidget* { return ui::open_stock_count_dialog(a); }},
        {"till", [](ui::App& a) -> QWidget* { return ui::open_till_dialog(a); }},
        {"edit sale", [](ui::App& a) -> QWidget* { return ui::open_invoice_edit_dialog(a, InvoiceKind::Sales, "HDX-1"); }},
    };
    for (const QSize screen : COUNTER_SCREENS) {
        SCOPED_TRACE(name_of(screen));
        ui::App& a = start_on(screen);
        for (const Opener& o : openers) {
            QWidget* dlg = o.open(a);
            ASSERT_NE(dlg, nullptr) << o.name;
            settle();
            const QStringList problems = fit_problems(dlg);
            EXPECT_TRUE(problems.isEmpty()) << o.name << ":\n  " << problems.join("\n  ").toStdString();
            dlg->close();
            settle();
        }
    }
}

// The sales dialog keeps its usual size where the screen has room, and what finishes a sale is on
// screen where it has not.
TEST_F(ScreenFitTest, SalesDialogTakesItsUsualSizeWhereItFitsAndTheScreenWhereNot) {
    add_product("SP01", "Bút bi", 5000, 30);
    for (const QSize screen : {QSize(1920, 1080), QSize(1366, 768), QSize(1280, 720)}) {
        SCOPED_TRACE(name_of(screen));
        ui::App& a = start_on(screen);
        a.run_operation("_open_ban_popup");
        ui::KeyDialog* dlg = visible_dialog<ui::KeyDialog>();
        ASSERT_NE(dlg, nullptr);
        settle();
        if (screen.width() >= 1400 + ui::WINDOW_FRAME_WIDTH) {
            EXPECT_EQ(dlg->size(), QSize(1400, 900));
        } else {
            EXPECT_LE(dlg->frameGeometry().height(), screen.height());
        }
        const QRect area = dlg->screen()->availableGeometry();
        for (const char* text : {"💾 Lưu", "💵 Thanh Toán", "KH"}) {
            QWidget* w = named_in<QWidget>(dlg, QString::fromUtf8(text));
            ASSERT_NE(w, nullptr) << text;
            EXPECT_TRUE(w->isVisible()) << text;
            EXPECT_TRUE(area.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()))) << text;
        }
        dlg->close();
    }
}

// "⚙️ Hệ Thống" is on screen without scrolling the sidebar; a tall screen keeps the usual rows.
TEST_F(ScreenFitTest, SidebarShowsTheSystemEntryOnEveryScreen) {
    for (const QSize screen : {QSize(1920, 1080), QSize(1366, 768), QSize(1280, 720)}) {
        SCOPED_TRACE(name_of(screen));
        ui::App& a = start_on(screen);
        ui::Sidebar* bar = a.sidebar();
        ui::SidebarItem* system = bar->system_header();
        auto* scroll = bar->findChild<QScrollArea*>("sidebar_scroll");
        ASSERT_NE(scroll, nullptr);
        const QRect view(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
        for (ui::SidebarItem* item : {a.sidebar()->nav_item("dashboard"), a.sidebar()->nav_item("reconciliation"), system}) {
            const QRect at(item->mapToGlobal(QPoint(0, 0)), item->size());
            EXPECT_TRUE(view.contains(at)) << item->accessibleName().toStdString();
        }
        EXPECT_EQ(system->height(), screen.height() >= 1000 ? 48 : 36);
        EXPECT_EQ(bar->compact(), screen.height() < 1000);
    }
}

// The main window opens on the screen, and as the user left it: size, place, maximized.
TEST_F(ScreenFitTest, MainWindowFitsTheScreenAndOpensAsTheUserLeftIt) {
    {
        ui::App& a = start_on({1920, 1080});
        EXPECT_EQ(a.size(), QSize(1400, 850));
        EXPECT_FALSE(a.isMaximized());
        a.resize(1500, 900);
        a.move(100, 60);
        settle();
        a.close();
    }
    ASSERT_TRUE(read_window_placement());
    EXPECT_EQ(read_window_placement()->normal.size(), QSize(1500, 900));
    {
        ui::App& a = start_on({1920, 1080});
        EXPECT_EQ(a.size(), QSize(1500, 900));
        EXPECT_EQ(a.pos(), QPoint(100, 60));
        a.showMaximized();
        settle();
        a.close();
    }
    EXPECT_TRUE(read_window_placement()->maximized);
    {
        ui::App& a = start_on({1920, 1080});
        EXPECT_TRUE(a.isMaximized());
    }
    // A size left on a larger monitor is fitted to the small one.
    save_window_placement({QRect(0, 0, 1800, 1000), false});
    {
        ui::App& a = start_on({1366, 768});
        const QRect area = a.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(a.frameGeometry()));
        EXPECT_LE(a.minimumHeight(), area.height());
    }
    // A first start on a small screen uses all of it.
    QFile::remove(window_state_path());
    {
        ui::App& a = start_on({1280, 720});
        EXPECT_TRUE(a.isMaximized());
        EXPECT_TRUE(a.screen()->availableGeometry().contains(a.frameGeometry()));
    }
}

}  // namespace
}  // namespace kova
