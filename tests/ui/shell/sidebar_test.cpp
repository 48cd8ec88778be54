/*
 * Tests the Sidebar against the page tables. It covers which items are built, how marking an item
 * active expands or collapses the system section, which callback a click reaches, hover colours,
 * hidden items, and the user card and logo. The fixture records keys passed to the navigate
 * callback in `navigated` and to the sub-page callback in `opened`, so tests assert on what the
 * sidebar asked for. Enter and leave events are sent straight to items, so no real pointer is
 * involved.
 */
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/shell/page_tables.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/theme.h"

namespace kova::ui {
namespace {

class SidebarTest : public ::testing::Test {
protected:
    // Builds a sidebar with the two recording callbacks, the given name, the role "Admin" and an
    // optional logo. It waits for the window to be exposed, so size and visibility checks read
    // laid-out values.
    std::unique_ptr<Sidebar> make(const QString& name = "Quản trị viên", std::optional<QImage> logo = std::nullopt) {
        auto s = std::make_unique<Sidebar>(
            nullptr, [this](const QString& k) { navigated << k; }, [this](const QString& k) { opened << k; }, name,
            "Admin", std::move(logo));
        s->resize(240, 1400);  // tall enough for every item without scrolling
        s->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(s.get()));
        return s;
    }
    // Clicks 20 px from the left at half height, a point inside the item's row whatever its
    // height.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(20, w->height() / 2)); }
    static void enter(QWidget* w) {
        // Enter and leave are sent as events rather than by moving the cursor, so hover styling is
        // tested without a real pointer.
        QEnterEvent ev(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(w, &ev);
    }
    static void leave(QWidget* w) {
        QEvent ev(QEvent::Leave);
        QApplication::sendEvent(w, &ev);
    }
    // An item counts as active only when all five parts match the active style: background, bar,
    // text colour, icon colour and bold text.
    static bool looks_active(const SidebarItem* i) {
        return i->background() == color_hex("sidebar_active_bg") && i->bar_color() == color_hex("sidebar_active") &&
               i->text_color() == color_hex("sidebar_text_active") && i->icon_color() == "#60a5fa" && i->text_bold();
    }
    QStringList navigated, opened;
};

TEST_F(SidebarTest, ItemsFollowThePageTables) {
    auto s = make();
    for (const PageRow& r : TAB_CONFIG()) {
        ASSERT_NE(s->nav_item(r.key), nullptr) << r.key.toStdString();
        EXPECT_TRUE(s->is_item_visible(r.key));
    }
    EXPECT_EQ(s->nav_item("dashboard")->icon_label()->text(), QString::fromUtf8("📊"));
    EXPECT_EQ(s->nav_item("dashboard")->text_label()->text(), QString::fromUtf8("Tổng quan"));
    EXPECT_EQ(s->nav_item("dashboard")->accessibleName(), QString::fromUtf8("Tổng quan"));
    EXPECT_EQ(s->system_header()->text_label()->text(), QString::fromUtf8("Hệ Thống"));
    EXPECT_EQ(s->system_header()->arrow_label()->text(), QString::fromUtf8("▸"));
    for (const PageRow& r : SETTINGS_SUBTABS()) ASSERT_NE(s->sub_item(r.key), nullptr);
    EXPECT_EQ(s->sub_item("users")->text_label()->text(), "Users");
    EXPECT_EQ(s->nav_item("thongke"), nullptr);
    EXPECT_FALSE(s->system_expanded());
    EXPECT_FALSE(s->sub_frame()->isVisible());
    EXPECT_EQ(s->width(), 240);
    auto* version = s->findChild<QLabel*>("sidebar_version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), "v5.0");
}

TEST_F(SidebarTest, ActiveSubPageExpandsTheSectionAndIsTheOnlyActiveItem) {
    auto s = make();
    s->set_active("dashboard");
    // Marking a sub-page active expands the section by itself and takes the active look off
    // "dashboard", which was marked just before.
    s->set_active("thongke");
    EXPECT_TRUE(s->system_expanded());
    EXPECT_TRUE(s->sub_frame()->isVisible());
    EXPECT_EQ(s->system_header()->arrow_label()->text(), QString::fromUtf8("▾"));
    EXPECT_TRUE(looks_active(s->sub_item("thongke")));
    for (const PageRow& r : SETTINGS_SUBTABS()) {
        if (r.key == "thongke") continue;
        EXPECT_FALSE(looks_active(s->sub_item(r.key))) << r.key.toStdString();
        EXPECT_EQ(s->sub_item(r.key)->text_color(), color_hex("sidebar_section"));
    }
    for (const PageRow& r : TAB_CONFIG()) EXPECT_FALSE(looks_active(s->nav_item(r.key))) << r.key.toStdString();
    EXPECT_TRUE(navigated.isEmpty());  // marking is not navigating
}

TEST_F(SidebarTest, HeaderClickedTwiceOpensSystemOnceThenCollapses) {
    auto s = make();
    s->set_active("ban");
    // The first click, while another page is active, navigates to "hethong" and expands the
    // section. The second click, once "hethong" is active, only collapses it and sends nothing
    // more.
    click(s->system_header());
    EXPECT_EQ(navigated, QStringList({"hethong"}));
    EXPECT_TRUE(s->system_expanded());
    EXPECT_TRUE(s->sub_frame()->isVisible());
    s->set_active("hethong");  // what the shell does on navigate
    click(s->system_header());
    EXPECT_EQ(navigated, QStringList({"hethong"}));
    EXPECT_FALSE(s->system_expanded());
    EXPECT_FALSE(s->sub_frame()->isVisible());
    EXPECT_EQ(s->active_key(), "hethong");
    EXPECT_TRUE(looks_active(s->system_header()));
}

TEST_F(SidebarTest, ClicksGoToTheirCallbacks) {
    auto s = make();
    click(s->nav_item("debt"));
    // Expanded first, because sub-items sit in the sub-frame, which is hidden while the section is
    // collapsed.
    s->expand_system();
    click(s->sub_item("backup"));
    EXPECT_EQ(navigated, QStringList({"debt"}));
    EXPECT_EQ(opened, QStringList({"backup"}));
}

TEST_F(SidebarTest, HoverColoursAndTheActiveItemStaysPut) {
    auto s = make();
    s->set_active("sanpham");
    SidebarItem* khach = s->nav_item("khachhang");
    enter(khach);
    EXPECT_EQ(khach->background(), color_hex("sidebar_hover"));
    EXPECT_EQ(khach->bar_color(), "#2a3a5c");
    leave(khach);
    EXPECT_EQ(khach->background(), color_hex("sidebar_bg"));
    EXPECT_EQ(khach->bar_color(), color_hex("sidebar_bg"));

    SidebarItem* active = s->nav_item("sanpham");
    enter(active);
    // Hovering over the active item must not leave hover colours behind when the pointer goes.
    leave(active);
    EXPECT_TRUE(looks_active(active));

    s->expand_system();
    SidebarItem* sub = s->sub_item("ncc");
    enter(sub);
    EXPECT_EQ(sub->background(), color_hex("sidebar_hover"));
    EXPECT_EQ(sub->bar_color(), color_hex("sidebar_bg"));  // the bar of a sub-item stays
    leave(sub);
    EXPECT_EQ(sub->background(), color_hex("sidebar_bg"));
}

TEST_F(SidebarTest, DisabledItemsVanishAndFreeTheirSpace) {
    auto s = make();
    const int ban_y = s->nav_item("ban")->y();
    s->disable_item("ban");
    s->disable_item("nothing_like_this");  // ignored
    QApplication::processEvents();
    EXPECT_FALSE(s->is_item_visible("ban"));
    EXPECT_FALSE(s->nav_item("ban")->isVisible());
    // The next item moves up to the disabled item's old y, so no gap is left.
    EXPECT_EQ(s->nav_item("inventory")->y(), ban_y);
    EXPECT_TRUE(s->is_item_visible("inventory"));

    // With every sub-item hidden, expanding shows no empty list.
    for (const PageRow& r : SETTINGS_SUBTABS()) s->disable_item(r.key);
    // With every sub-item disabled, activating "hethong" still reports the section expanded but
    // keeps the empty sub-frame hidden.
    s->set_active("hethong");
    EXPECT_TRUE(s->system_expanded());
    EXPECT_FALSE(s->sub_frame()->isVisible());
    EXPECT_TRUE(s->is_item_visible("hethong"));
    EXPECT_FALSE(s->is_item_visible("capnhat"));
}

TEST_F(SidebarTest, UserCardNameAndInitial) {
    struct Case {
        QString name, shown, initial;
    };
    // Empty or blank names show "A". Otherwise the initial is the uppercased first character,
    // including a letter with a diacritic. A name with markup is shown as literal text, with "<"
    // as its initial.
    const Case cases[] = {
        {"", "A", "A"},
        {"   ", "A", "A"},
        {"Quản trị viên", "Quản trị viên", "Q"},
        {"ánh dương", "ánh dương", QString::fromUtf8("Á")},
        {"<b>Tú</b>", "<b>Tú</b>", "<"},  // a name is text, never markup
    };
    for (const Case& c : cases) {
        auto s = make(c.name);
        EXPECT_EQ(s->user_name(), c.shown);
        EXPECT_EQ(s->avatar()->letter(), c.initial);
        auto* label = s->findChild<QLabel*>("sidebar_user_name");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), c.shown);
        // The label's size hint must cover the full text width, so the name is never cut.
        EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(c.shown)) << c.name.toStdString();
        EXPECT_EQ(s->findChild<QLabel*>("sidebar_user_role")->text(), "Admin");
    }
}

TEST_F(SidebarTest, LogoOrLetterCircle) {
    auto plain = make();
    ASSERT_NE(plain->logo_circle(), nullptr);
    EXPECT_EQ(plain->logo_circle()->letter(), "K");
    EXPECT_EQ(plain->logo_circle()->size(), QSize(42, 42));

    // The logo fits within 42 x 42 with its aspect kept and is never enlarged.
    const std::pair<QSize, QSize> sizes[] = {
        {{120, 60}, {42, 21}}, {{30, 90}, {14, 42}}, {{42, 42}, {42, 42}}, {{20, 10}, {20, 10}}, {{1, 1}, {1, 1}}};
    for (const auto& [given, shown] : sizes) {
        QImage logo(given, QImage::Format_RGB32);
        logo.fill(Qt::red);
        auto with_logo = make("X", logo);
        // A usable logo replaces the letter circle with the "sidebar_logo" picture.
        EXPECT_EQ(with_logo->logo_circle(), nullptr);
        auto* pic = with_logo->findChild<QLabel*>("sidebar_logo");
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic->pixmap().size(), shown) << given.width() << "x" << given.height();
    }

    auto broken = make("X", QImage());  // unusable image: the circle
    EXPECT_NE(broken->logo_circle(), nullptr);
}

}  // namespace
}  // namespace kova::ui
