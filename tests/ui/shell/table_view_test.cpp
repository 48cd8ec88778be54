/*
 * Tests the Table built by make_tree: a TableModel of rows, each with cells, tags and an id, shown
 * by a view inside a container. The fixture puts one three-column table in a grid layout on a host
 * widget. Tests fill the model through set_rows, a builder or single-row edits, then check
 * signals, tag colours, alignment, column widths and the line over an empty table. Column widths
 * and the empty line follow model changes, so most checks read model and view together.
 */
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/shell/theme.h"
#include "ui/shell/table_view.h"

namespace kova::ui {
namespace {

class TableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Three columns asked for at 100, 200 and 100 px, centred, with the last argument becoming
        // the view's accessible name.
        table = make_tree(&host, {"Mã", "Tên", "Tồn"}, {100, 200, 100}, Qt::AlignCenter, "Danh sách sản phẩm");
        auto* lay = new QGridLayout(&host);
        lay->addWidget(table.container);
    }
    QWidget host;
    Table table;
};

TEST_F(TableTest, HundredThousandRowsArriveInOneReset) {
    std::vector<TableRow> rows;
    rows.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        rows.push_back({{QString("SP%1").arg(i), QString("Hàng %1").arg(i), QString::number(i % 50)},
                        {i % 2 ? TAG_ODD : TAG_EVEN},
                        i});
    // A bulk load must arrive as a single modelReset and never as per-row rowsInserted signals.
    QSignalSpy resets(table.model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(table.model, &QAbstractItemModel::rowsInserted);
    host.resize(800, 500);
    host.show();
    table.model->set_rows(std::move(rows));

    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(table.model->rowCount(), 100000);
    EXPECT_EQ(table.model->value(99999, "Tên"), QString::fromUtf8("Hàng 99999"));
    // Ids were set equal to the row index, so id 77777 must be found at row 77777.
    EXPECT_EQ(table.model->find_id(77777), 77777);
    // Every row is 34 px: the view knows its full height without measuring any row.
    EXPECT_EQ(table.view->verticalHeader()->length(), 100000 * 34);
    EXPECT_EQ(table.view->rowHeight(54321), 34);
    table.view->select_row(99999);
    EXPECT_EQ(table.view->selected_row(), 99999);
    // Selecting the last row scrolls the view down to reach it.
    EXPECT_GT(table.view->verticalScrollBar()->value(), 0);
}

TEST_F(TableTest, TagsGiveTheirColours) {
    struct Case {
        QStringList tags;
        QString background, foreground;  // COLORS names; empty: the role is left alone
    };
    const Case cases[] = {
        {{"odd"}, "row_odd", ""},
        {{"even"}, "row_even", ""},
        {{"saphet"}, "", "warning"},
        {{"hethang"}, "", "danger"},
        {{"conhang"}, "", "success"},
        {{"even", "hethang"}, "row_even", "danger"},
        {{"da_in"}, "", ""},  // a page's own tag without colours
        {{}, "", ""},
    };
    std::vector<TableRow> rows;
    // One row per case in case order, so row i is checked against cases[i] below.
    for (const Case& c : cases) rows.push_back({{"a", "b", "c"}, c.tags, {}});
    table.model->set_rows(std::move(rows));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        const QModelIndex idx = table.model->index(i, 1);
        const QVariant bg = idx.data(Qt::BackgroundRole);
        const QVariant fg = idx.data(Qt::ForegroundRole);
        const std::string what = c.tags.join(',').toStdString();
        // A tag without a colour leaves the role as an invalid QVariant, with no default colour.
        // The tags themselves are returned exactly as given.
        if (c.background.isEmpty())
            EXPECT_FALSE(bg.isValid()) << what;
        else
            EXPECT_EQ(bg.value<QColor>(), color(c.background)) << what;
        if (c.foreground.isEmpty())
            EXPECT_FALSE(fg.isValid()) << what;
        else
            EXPECT_EQ(fg.value<QColor>(), color(c.foreground)) << what;
        EXPECT_EQ(table.model->tags(i), c.tags) << what;
    }
}

TEST_F(TableTest, BuilderFillsInOneResetAndShapesRowsToTheColumns) {
    table.model->set_rows({{{"old", "row", "x"}, {"even"}, 1}});
    QSignalSpy resets(table.model, &QAbstractItemModel::modelReset);
    // The builder takes the column count. Added rows stay out of the model until commit, which
    // replaces the old row with one reset.
    auto b = table.model->builder(3);
    b.add({QString("SP01"), QString::fromUtf8("Bánh mì"), "12"}, {"even", TAG_CONHANG}, 10);
    b.add({"SP02"}, {}, 11);                          // missing cells are empty
    // No id is given here, so id(2) below is an invalid QVariant.
    b.add({"SP03", "", "0", "spare", "more"}, {"odd"});  // extra cells are dropped
    b.add(TableRow{{"SP04", QString::fromUtf8("Sữa"), "5"}, {"hethang"}, 13});
    EXPECT_EQ(table.model->row_count(), 1);  // nothing shown before commit
    b.commit();
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(table.model->row_count(), 4);
    EXPECT_EQ(table.model->values(0), QStringList({"SP01", QString::fromUtf8("Bánh mì"), "12"}));
    EXPECT_EQ(table.model->values(1), QStringList({"SP02", "", ""}));
    EXPECT_EQ(table.model->values(2), QStringList({"SP03", "", "0"}));
    EXPECT_EQ(table.model->value(3, "Tên"), QString::fromUtf8("Sữa"));
    EXPECT_EQ(table.model->tags(0), QStringList({"even", "conhang"}));
    EXPECT_EQ(table.model->id(1), QVariant(11));
    EXPECT_FALSE(table.model->id(2).isValid());
    EXPECT_EQ(table.model->index(0, 1).data().toString(), QString::fromUtf8("Bánh mì"));
    EXPECT_EQ(table.model->index(3, 2).data(Qt::ForegroundRole).value<QColor>(), color("danger"));
}

TEST_F(TableTest, RowEditsKeepEveryOtherRowIntact) {
    table.model->set_rows({{{"a1", "a2", "a3"}, {}, 1}, {{"b1", "b2", "b3"}, {}, 2}, {{"c1", "c2", "c3"}, {}, 3}});
    // Row 1 gets new cells, a tag and id 20. After row 0 is removed, every row shifts down one, so
    // id 4 ends at index 2 and id 1 is gone.
    table.model->set_row(1, {{QString::fromUtf8("bé"), "", QString::fromUtf8("một dòng dài hơn")}, {"saphet"}, 20});
    EXPECT_EQ(table.model->append_row({{"d1", "d2", "d3"}, {}, 4}), 3);
    table.model->remove_row(0);
    table.model->remove_row(99);  // ignored
    ASSERT_EQ(table.model->row_count(), 3);
    EXPECT_EQ(table.model->values(0), QStringList({QString::fromUtf8("bé"), "", QString::fromUtf8("một dòng dài hơn")}));
    EXPECT_EQ(table.model->values(1), QStringList({"c1", "c2", "c3"}));
    EXPECT_EQ(table.model->values(2), QStringList({"d1", "d2", "d3"}));
    EXPECT_TRUE(table.model->has_tag(0, "saphet"));
    EXPECT_EQ(table.model->find_id(4), 2);
    EXPECT_EQ(table.model->find_id(1), std::nullopt);
    // Reading a row past the end gives an empty string.
    EXPECT_EQ(table.model->value(7, 0), "");
    table.model->clear();
    EXPECT_EQ(table.model->row_count(), 0);
}

TEST_F(TableTest, ViewIsAccessibleSingleSelectionAndReadOnly) {
    table.model->set_rows({{{"1", "a", "x"}, {}, {}}, {{"2", "b", "y"}, {}, {}}, {{"3", "c", "z"}, {}, {}}});
    host.resize(600, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_EQ(table.view->accessibleName(), QString::fromUtf8("Danh sách sản phẩm"));
    EXPECT_EQ(table.view->editTriggers(), QAbstractItemView::NoEditTriggers);
    const auto click_row = [&](int row) {
        const QRect r = table.view->visualRect(table.model->index(row, 1));
        QTest::mouseClick(table.view->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
    };
    click_row(0);
    click_row(2);  // even with Ctrl held, only one row stays selected
    EXPECT_EQ(table.view->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table.view->selected_row(), 2);
}

TEST_F(TableTest, ColumnsShareExtraWidthInProportion) {
    host.resize(900, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QHeaderView* h = table.view->horizontalHeader();
    const int avail = table.view->viewport()->width();
    ASSERT_GT(avail, 400);
    // The three sections fill the viewport exactly. The 200 px column stays about twice the 100 px
    // one, within 2 px for rounding.
    EXPECT_EQ(h->sectionSize(0) + h->sectionSize(1) + h->sectionSize(2), avail);
    EXPECT_NEAR(h->sectionSize(1), 2 * h->sectionSize(0), 2);
    // Narrower than the widths asked for: they are kept and the table scrolls sideways.
    host.resize(250, 300);
    QApplication::processEvents();
    // The total widths then exceed the room, which shows as a non-zero horizontal scroll range.
    EXPECT_EQ(h->sectionSize(1), 200);
    EXPECT_GT(table.view->horizontalScrollBar()->maximum(), 0);
}

// "Tồn khc", "Trạng thá": a heading wider than the width asked for widens its column instead.
TEST_F(TableTest, HeadingsAreNeverCut) {
    // The widths of 20, 40 and 30 px are far below the headings' text, so each section must grow
    // past what was asked.
    Table t = make_tree(&host, {"STT", "Trạng thái thanh toán", "Tỷ suất"}, {20, 40, 30}, Qt::AlignCenter);
    host.layout()->addWidget(t.container);
    host.resize(200, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QHeaderView* h = t.view->horizontalHeader();
    int total = 0;
    for (int i = 0; i < 3; ++i) {
        const QString heading = t.model->columns()[i];
        const int text = QFontMetrics(h->font()).horizontalAdvance(heading);
        // Each section reaches at least the header's own size hint and is wider than the bare
        // text, which leaves room for padding.
        EXPECT_GE(h->sectionSize(i), h->sectionSizeHint(i)) << heading.toStdString();
        EXPECT_GT(h->sectionSize(i), text) << heading.toStdString();
        total += h->sectionSize(i);
    }
    // The widened headings together exceed the viewport, so a sideways scroll range must appear.
    ASSERT_GT(total, t.view->viewport()->width());
    EXPECT_GT(t.view->horizontalScrollBar()->maximum(), 0);  // wider than the room: it scrolls sideways
}

// "100000…", "110,000,000,000,002 V…", "HDX-2025-01-01-99…": a figure or a code wider than its
// column widens the column, as a heading does; names still share the room and may be cut.
TEST_F(TableTest, FiguresAndCodesAreNeverCut) {
    Table t = make_tree(&host, {"Tên", "Tồn", "Giá trị", "Ngày", "Ghi chú", "Mã HĐ"}, {60, 30, 40, 30, 40, 30},
                        Qt::AlignCenter);
    host.layout()->addWidget(t.container);
    host.resize(300, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QString long_name = "Bánh quy bơ sữa nhập khẩu hộp thiếc lớn";
    // Row 1 holds the longest values: a long name in columns 0 and 4, and a long count, amount,
    // timestamp and code. Row 2 holds negative values and an empty cell in column 3.
    t.model->set_rows({{{"Áo", "5", "1,000 VNĐ", "2025-01-01", "ok", "HDX-2025-01-01-0001"}, {}, {}},
                       {{long_name, "1000000000", "110,000,000,000,002 VNĐ", "2025-01-01 07:01:21", long_name,
                         "HDX-2025-01-01-100000"},
                        {},
                        {}},
                       {{"Bút", "-12", "-5,000 VNĐ", "", "10%", "SP00001"}, {}, {}}});
    QApplication::processEvents();
    QHeaderView* h = t.view->horizontalHeader();
    for (int r = 0; r < 3; ++r)
        for (int c : {1, 2, 3, 5}) {
            const QModelIndex at = t.model->index(r, c);
            EXPECT_GE(h->sectionSize(c), t.view->sizeHintForIndex(at).width()) << r << "," << c;
        }
    // A name is neither: its column keeps its share and the name is cut.
    EXPECT_LT(h->sectionSize(0), t.view->sizeHintForIndex(t.model->index(1, 0)).width());
    EXPECT_LT(h->sectionSize(4), t.view->sizeHintForIndex(t.model->index(1, 4)).width());
    // A figure put in later, as a row edit, widens its column too.
    const int before = h->sectionSize(1);
    // The new count has fifteen digits, longer than any earlier value in column 1, so the column
    // must grow after this single-row edit.
    t.model->set_row(0, {{"Áo", "123456789012345", "1,000 VNĐ", "2025-01-01", "ok"}, {}, {}});
    QApplication::processEvents();
    EXPECT_GT(h->sectionSize(1), before);
    EXPECT_GE(h->sectionSize(1), t.view->sizeHintForIndex(t.model->index(0, 1)).width());
}

// Amounts line up on their last digit in every list, whatever the column's alignment.
TEST_F(TableTest, MoneyIsRightAlignedInAnyColumn) {
    // These rows give cells only, leaving tags and id at their defaults. Column 2 gets amounts
    // ending in "VNĐ".
    table.model->set_rows({{{"SP1", "Áo", "1,250,000 VNĐ"}}, {{"SP2", "Bút", "-5,000 VNĐ"}}});
    const auto align = [&](int r, int c) {
        return Qt::Alignment(table.model->index(r, c).data(Qt::TextAlignmentRole).toInt());
    };
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(align(r, 2), Qt::AlignRight | Qt::AlignVCenter) << r;
        // Every column was created with Qt::AlignCenter. Column 2 holds amounts and its cells and
        // heading turn right-aligned, while column 0 stays centred.
        EXPECT_EQ(align(r, 0), Qt::AlignCenter) << r;
    }
    EXPECT_EQ(Qt::Alignment(table.model->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt()),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(Qt::Alignment(table.model->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt()),
              Qt::AlignCenter);
}

TEST_F(TableTest, EmptyLineShowsOnlyWhileThereAreNoRows) {
    host.resize(600, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_EQ(table.view->empty_label(), nullptr);  // a table without a line keeps its plain look
    table.view->set_empty_text("Chưa có sản phẩm nào. Bấm \"➕ Thêm\".");
    QLabel* line = table.view->empty_label();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), "Chưa có sản phẩm nào. Bấm \"➕ Thêm\".");
    EXPECT_EQ(line->accessibleName(), line->text());
    EXPECT_TRUE(line->testAttribute(Qt::WA_TransparentForMouseEvents));  // clicks reach the table
    EXPECT_TRUE(table.view->viewport()->rect().contains(line->geometry()));

    // Every way rows come and go.
    table.model->set_rows({{{"A", "B", "1"}, {}, {}}});
    EXPECT_FALSE(line->isVisible());
    table.model->remove_row(0);
    EXPECT_TRUE(line->isVisible());
    table.model->append_row({{"A", "B", "1"}, {}, {}});
    EXPECT_FALSE(line->isVisible());
    table.model->clear();
    EXPECT_TRUE(line->isVisible());
    table.model->builder().add({"A", "B", "1"}).commit();
    EXPECT_FALSE(line->isVisible());

    // A view given another model follows that one.
    TableModel other({"X"});
    table.view->setModel(&other);
    EXPECT_TRUE(line->isVisible());
    other.append_row({{"x"}, {}, {}});
    EXPECT_FALSE(line->isVisible());
    table.model->clear();  // the old model no longer speaks for the view
    EXPECT_FALSE(line->isVisible());
    // The fixture's model is put back before the last check.
    table.view->setModel(table.model);

    // An empty text takes the line away.
    table.model->clear();
    // An empty text hides the line even though the table has no rows.
    table.view->set_empty_text({});
    EXPECT_FALSE(line->isVisible());
}

}  // namespace
}  // namespace kova::ui
