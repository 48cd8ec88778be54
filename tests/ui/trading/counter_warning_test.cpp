#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "ui/shell/dialogs.h"
#include "ui/trading/document_dialog.h"
#include "ui/trading/document_fixture.h"
#include "ui/trading/purchase_dialog.h"

// The start-up warning comes from a timer while a cashier may already be at the payment of a
// quick sale. These tests run the real message boxes, each with its own event loop, as the
// program does.

namespace kova {
namespace {

// Answers every real message box as it appears and notes its title, and whether a payment dialog
// was open under it. A box that appears over an open payment dialog gets that dialog confirmed
// first, as a click already on its way when the box came up would.
class BoxAnswerer : public QObject {
public:
    std::vector<QString> shown;
    std::vector<bool> over_payment;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box || event->type() != QEvent::Show) return false;
        QPointer<ui::PaymentDialog> payment;
        for (QWidget* w : QApplication::topLevelWidgets())
            for (auto* p : w->findChildren<ui::PaymentDialog*>())
                if (p->isVisible()) payment = p;
        shown.push_back(box->windowTitle());
        over_payment.push_back(!payment.isNull());
        QPointer<QMessageBox> guard(box);
        QTimer::singleShot(0, this, [guard, payment] {
            if (payment)
                for (QPushButton* b : payment->findChildren<QPushButton*>())
                    if (b->accessibleName() == QStringLiteral("✅ XÁC NHẬN")) b->click();
            if (guard) guard->defaultButton()->click();
        });
        return false;
    }
};

class CounterWarningTest : public test::DocumentDialogTest<ui::DocumentDialog> {
protected:
    void SetUp() override {
        DocumentDialogTest::SetUp();
        add_product("H", "Hết hàng", 9000, 0);  // the start-up warning has something to say
        add_product("B", "Bút bi", 5000, 10);
        exec("INSERT INTO nha_cung_cap (ten_ncc) VALUES ('Minh')");
        scripted_ = ui::set_dialogs(std::make_unique<ui::QtDialogs>());
        qApp->installEventFilter(&answerer_);
    }
    void TearDown() override {
        qApp->removeEventFilter(&answerer_);
        ui::set_dialogs(std::move(scripted_));
        DocumentDialogTest::TearDown();
    }

    // Opens the document dialog of `kind` with one pen in its cart and its payment dialog.
    ui::PaymentDialog* pay_for_a_pen(const char* operation, const char* name) {
        ui::DocumentDialog& d = open_document(operation, name);
        if (auto* purchase = qobject_cast<ui::PurchaseDialog*>(&d)) {
            QComboBox* ncc = purchase->supplier_combo();
            for (int i = 0; i < ncc->count(); ++i)
                if (ncc->itemText(i).endsWith(": Minh")) ncc->setCurrentIndex(i);
            purchase->price_field()->setText("4000");
        }
        d.quantity_box()->set_text("1");
        d.search_field()->set("B");
        QTest::keyClick(d.search_field()->line_edit(), Qt::Key_Return);
        EXPECT_EQ(d.cart().size(), 1u);
        return open_payment();
    }

    BoxAnswerer answerer_;
    std::unique_ptr<ui::Dialogs> scripted_;
};

TEST_F(CounterWarningTest, TheStartUpWarningWaitsUntilThePaymentIsDoneAndConfirmingIsSafe) {
    const struct {
        const char* operation;
        const char* name;
        const char* table;
    } kinds[] = {{"_open_ban_popup", "ban_popup", "hoa_don_xuat"}, {"_open_nhap_popup", "nhap_popup", "hoa_don_nhap"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        answerer_.shown.clear();
        answerer_.over_payment.clear();
        opened_ = false;  // a new login: its warning comes half a second after the window is built
        ui::PaymentDialog* payment = pay_for_a_pen(k.operation, k.name);
        ASSERT_NE(payment, nullptr);
        QTest::qWait(700);
        if (QPointer<ui::PaymentDialog>(payment)) {
            EXPECT_TRUE(answerer_.shown.empty()) << "a box came up over the payment dialog";
            press(payment, "✅ XÁC NHẬN");
        }
        QTest::qWait(700);
        EXPECT_EQ(answerer_.shown, std::vector<QString>({"✅", "⚠️ Cảnh báo"}));
        EXPECT_EQ(answerer_.over_payment, std::vector<bool>({false, false}));
        EXPECT_EQ(count(k.table), 1);
        EXPECT_TRUE(dlg_.isNull()) << "the document dialog closes after a stored payment";
    }
}

// A box whose window is destroyed while the box waits for its answer goes with it; the caller
// then gets "no answer" instead of reading a destroyed box.
TEST(BoxUnderADestroyedWindow, ReturnsWithoutAnAnswer) {
    ui::QtDialogs real;
    for (const bool question : {false, true}) {
        SCOPED_TRACE(question ? "question" : "message");
        auto* window = new QDialog;
        window->setModal(true);
        window->show();
        QApplication::setActiveWindow(window);
        QTimer::singleShot(50, window, [window] {
            window->close();
            window->deleteLater();  // from inside the box's own event loop
        });
        // Not answered in time: the box is closed some other way, not by the user.
        QPointer<QDialog> guard(window);
        bool answer = true;
        if (question) answer = real.ask_yes_no("Xác nhận", "Tiếp tục?");
        else real.info("✅", "Đã lưu");
        EXPECT_TRUE(guard.isNull());
        EXPECT_FALSE(question && answer);
    }
}

}  // namespace
}  // namespace kova
