/*
 * Checks that the sales, purchase and stock-count dialogs close at once when empty, but ask before
 * throwing away a filled cart or count sheet. A table of cases tells the loop three things for
 * each dialog: how to open it, how to put one line in, and how to count its lines. Every dialog
 * then goes through the same three steps: close while empty, fill and answer "no", then answer
 * "yes". The final checks show that no invoice was written and that stock is still 9.
 */
#include <QPointer>

#include "ui/masterdata/page_fixture.h"
#include "ui/reports/stock_count_dialog.h"
#include "ui/shell/autocomplete.h"
#include "ui/trading/purchase_dialog.h"
#include "ui/trading/sales_dialog.h"

namespace kova {
namespace {

// Gives queued events a few rounds to run, so a dialog closed just before is gone by the time its
// QPointer is checked.
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Closing a window that holds the user's work asks first; "Không" keeps everything as it was.
class CloseQuestionTest : public test::PageTest {};

TEST_F(CloseQuestionTest, AFilledCartOrCountSheetIsNeverThrownAwayWithoutAsking) {
    add_product("A", "Áo thun", 1000, 9);
    open("sanpham");
    struct Case {
        const char* name;
        std::function<ui::KeyDialog*(ui::App&)> open;
        std::function<void(ui::KeyDialog*)> fill;
        std::function<size_t(ui::KeyDialog*)> lines;  // what the user has put in so far
        QString question;
    };
    // Builds an opener that runs the named operation and returns the visible DocumentDialog. It
    // returns nullptr if none is visible, which the ASSERT below catches.
    const auto document = [](const char* op) {
        return [op](ui::App& a) -> ui::KeyDialog* {
            a.run_operation(QString::fromLatin1(op));
            for (auto* d : a.findChildren<ui::DocumentDialog*>())
                if (d->isVisible()) return d;
            return nullptr;
        };
    };
    // Sales and purchase both count lines through the DocumentDialog cart, so this one lambda
    // serves both cases.
    const auto cart_lines = [](ui::KeyDialog* d) { return static_cast<ui::DocumentDialog*>(d)->cart().size(); };
    const Case cases[] = {
        {"sales", document("_open_ban_popup"),
         [](ui::KeyDialog* d) { static_cast<ui::SalesDialog*>(d)->take_product("A"); }, cart_lines,
         QStringLiteral("Đóng và bỏ giỏ hàng đang có?")},
        {"purchase", document("_open_nhap_popup"),
         [](ui::KeyDialog* d) {
             auto* p = static_cast<ui::PurchaseDialog*>(d);
             p->search_field()->set("A");
             p->price_field()->setText("800");
             p->_add_to_cart();
         },
         cart_lines, QStringLiteral("Đóng và bỏ giỏ hàng đang có?")},
        {"stock count", [](ui::App& a) -> ui::KeyDialog* { return ui::open_stock_count_dialog(a); },
         [](ui::KeyDialog* d) {
             auto* c = static_cast<ui::StockCountDialog*>(d);
             c->barcode_field()->setText("A");
             c->scan();
         },
         [](ui::KeyDialog* d) { return static_cast<ui::StockCountDialog*>(d)->model()->lines().size(); },
         QStringLiteral("Đóng và bỏ phiếu kiểm kho đang đếm dở?")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing in it: closes at once.
        QPointer<ui::KeyDialog> d = c.open(app());
        ASSERT_FALSE(d.isNull());
        EXPECT_TRUE(d->close());
        settle();
        EXPECT_TRUE(d.isNull());
        // An empty dialog closes without recording any box in the scripted dialogs.
        EXPECT_TRUE(dialogs_->calls.empty());

        d = c.open(app());
        ASSERT_FALSE(d.isNull());
        c.fill(d);
        ASSERT_EQ(c.lines(d), 1u);
        // Earlier calls are cleared so that last_box sees only this close's question; the scripted
        // answer to it is "no".
        dialogs_->clear_calls();
        dialogs_->answer_yes_no(false);
        // A refused close returns false, and the dialog keeps its single line.
        EXPECT_FALSE(d->close());
        settle();
        ASSERT_FALSE(d.isNull());
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(c.lines(d), 1u);
        EXPECT_EQ(last_box(), "ask_yes_no|Xác nhận|" + c.question);

        // With "yes" the same dialog closes and is destroyed.
        dialogs_->answer_yes_no(true);
        EXPECT_TRUE(d->close());
        settle();
        EXPECT_TRUE(d.isNull());
        dialogs_->clear_calls();
    }
    // Nothing was stored by any of it.
    EXPECT_EQ(count("hoa_don_xuat") + count("hoa_don_nhap"), 0);
    // None of these dialogs changes stock before storing, so the product added with 9 still has 9.
    EXPECT_EQ(text("SELECT ton_kho FROM san_pham"), "9");
}

}  // namespace
}  // namespace kova
