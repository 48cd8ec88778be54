/*
 * Checks the static page tables and their lookups. TAB_CONFIG holds the main pages and
 * SETTINGS_SUBTABS the sub-pages under "hethong". EXPORT_ACTIONS and SEARCH_ACTIONS map page keys
 * to operation names. The index and key lookups are probed at both ends and one step past them.
 */
#include <QStringList>
#include <gtest/gtest.h>

#include "ui/shell/page_tables.h"

namespace kova::ui {
namespace {

// Gathers the keys in table order, so a whole table is compared with one list and any reordering
// fails.
QStringList keys(const std::vector<PageRow>& rows) {
    QStringList out;
    for (const PageRow& r : rows) out << r.key;
    return out;
}

TEST(PageTables, MainPagesInFKeyOrderWithSystemLastAndWithoutOperations) {
    EXPECT_EQ(keys(TAB_CONFIG()), QStringList({"dashboard", "sanpham", "khachhang", "nhap", "ban", "inventory",
                                               "returns", "quotation", "debt", "cashbook", "reconciliation",
                                               "hethong"}));
    // The last main row is the system entry, the one row whose build and refresh names are both
    // empty. Every other main row must name a build_ operation and a refresh one.
    const PageRow& sys = TAB_CONFIG().back();
    EXPECT_EQ(sys.label, QString::fromUtf8("⚙\uFE0F Hệ Thống"));
    EXPECT_TRUE(sys.build.isEmpty());
    EXPECT_TRUE(sys.refresh.isEmpty());
    for (const PageRow& r : TAB_CONFIG()) {
        if (r.key == "hethong") continue;
        EXPECT_TRUE(r.build.startsWith("build_")) << r.key.toStdString();
        EXPECT_FALSE(r.refresh.isEmpty()) << r.key.toStdString();
    }
}

TEST(PageTables, SystemSubPagesAndTheirOperations) {
    EXPECT_EQ(keys(SETTINGS_SUBTABS()), QStringList({"thongke", "ncc", "employees", "users", "customer_types",
                                                     "categories", "shopinfo", "backup", "guide", "capnhat", "mayin"}));
    QStringList without_refresh;
    for (const PageRow& r : SETTINGS_SUBTABS())
        if (r.refresh.isEmpty()) without_refresh << r.key;
    EXPECT_EQ(without_refresh, QStringList({"shopinfo", "guide", "capnhat"}));
    EXPECT_EQ(SETTINGS_SUBTABS()[6].build, "build_shop_info");
}

TEST(PageTables, EmployeesIconIsOneJoinedEmojiSequence) {
    const QString label = SETTINGS_SUBTABS()[2].label;
    const QList<uint> ucs = label.toUcs4();
    // ASSERT rather than EXPECT, so a label shorter than four code points stops here before ucs[3]
    // is read out of range.
    ASSERT_GE(ucs.size(), 4);
    EXPECT_EQ(ucs[0], 0x1F9D1u);
    // U+200D is the zero-width joiner that binds the first and third code points into one
    // sequence. The space after them is where split_label cuts the icon from the text.
    EXPECT_EQ(ucs[1], 0x200Du);
    EXPECT_EQ(ucs[2], 0x1F4BCu);
    EXPECT_EQ(ucs[3], uint(' '));
    EXPECT_EQ(split_label(label).second, QString::fromUtf8("Nhân viên"));
}

TEST(PageTables, ActionMaps) {
    EXPECT_EQ(EXPORT_ACTIONS().size(), 6u);
    EXPECT_EQ(EXPORT_ACTIONS().at("debt"), "_debt_export_current");
    EXPECT_EQ(EXPORT_ACTIONS().at("reconciliation"), "_ds_export");
    EXPECT_EQ(EXPORT_ACTIONS().count("khachhang"), 0u);
    EXPECT_EQ(SEARCH_ACTIONS().size(), 3u);
    EXPECT_EQ(SEARCH_ACTIONS().at("ban"), "ban_search_entry");
    EXPECT_EQ(SEARCH_ACTIONS().count("dashboard"), 0u);
}

TEST(PageTables, LookupsAtAndBeyondTheEnds) {
    struct Case {
        int index;
        QString tab, sub;
    };
    // Index -1 and index 12 lie outside both tables and give empty keys. SETTINGS_SUBTABS has 11
    // rows, indices 0 to 10, so index 11 is the last main page but gives "" for a sub-page.
    const Case cases[] = {
        {-1, "", ""}, {0, "dashboard", "thongke"}, {9, "cashbook", "capnhat"}, {11, "hethong", ""}, {12, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tab_key_by_index(c.index), c.tab) << c.index;
        EXPECT_EQ(settings_key_by_index(c.index), c.sub) << c.index;
    }
    EXPECT_EQ(find_tab_index("dashboard"), 0);
    EXPECT_EQ(find_tab_index("hethong"), 11);
    EXPECT_EQ(find_tab_index("thongke"), std::nullopt);  // a sub-page is not a main page
    EXPECT_EQ(find_tab_index(""), std::nullopt);
    EXPECT_EQ(find_settings_index("capnhat"), 9);
    ASSERT_NE(find_page("ncc"), nullptr);
    EXPECT_EQ(find_page("ncc")->refresh, "load_ncc");
    EXPECT_EQ(find_page("nothing"), nullptr);
}

TEST(PageTables, SplitLabel) {
    EXPECT_EQ(split_label(QString::fromUtf8("📊 Tổng quan")),
              std::make_pair(QString::fromUtf8("📊"), QString::fromUtf8("Tổng quan")));
    EXPECT_EQ(split_label("Users"), std::make_pair(QString(), QString("Users")));
}

}  // namespace
}  // namespace kova::ui
