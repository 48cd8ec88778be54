#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

#include "core/common/errors.h"
#include "support/strict_dialogs.h"
#include "ui/shell/widget_kit.h"

namespace kova::ui {
namespace {

// ---------------------------------------------------------------- colour helpers

TEST(ColorHelpers, HexToRgb) {
    struct Case {
        QString text;
        std::array<int, 3> rgb;
    };
    const Case cases[] = {
        {"#ff8000", {255, 128, 0}}, {"0d9488", {13, 148, 136}}, {"#FFFFFF", {255, 255, 255}},
        {"#zz0000", {0, 0, 0}},     {"#fff", {0, 0, 0}},        {"", {0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(hex_to_rgb(c.text), c.rgb) << c.text.toStdString();
}

TEST(ColorHelpers, RgbToHexTruncatesEachChannel) {
    EXPECT_EQ(rgb_to_hex(127.5, 0, 255), "#7f00ff");
    EXPECT_EQ(rgb_to_hex(15.99, 16.0, 254.9), "#0f10fe");
    EXPECT_EQ(rgb_to_hex(-3, 300, 0.4), "#00ff00");  // kept within 0..255
}

TEST(ColorHelpers, InterpolateColor) {
    EXPECT_EQ(interpolate_color("#000000", "#ffffff", 0.5), "#7f7f7f");
    EXPECT_EQ(interpolate_color("#2563eb", "#3b82f6", 0.0), "#2563eb");
    EXPECT_EQ(interpolate_color("#2563eb", "#3b82f6", 1.0), "#3b82f6");
    // Going down: 0xff + (0x00 - 0xff) * 0.5 = 127.5 -> 127.
    EXPECT_EQ(interpolate_color("#ffffff", "#000000", 0.5), "#7f7f7f");
}

// ---------------------------------------------------------------- button

void send_enter(QWidget* w) {
    QEnterEvent ev(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(w, &ev);
}

void send_leave(QWidget* w) {
    QEvent ev(QEvent::Leave);
    QApplication::sendEvent(w, &ev);
}

int active_timers(const QObject* o) {
    int n = 0;
    for (const QTimer* t : o->findChildren<QTimer*>()) n += t->isActive();
    return n;
}

TEST(Button, VariantColours) {
    struct Case {
        QString family, variant;
        QString rest, hover, text, pressed_bg, pressed_text, border;
    };
    const Case cases[] = {
        {"primary", "filled", "#2563eb", "#3b82f6", "#ffffff", "#1d4ed8", "#ffffff", ""},
        // No shades of its own: every state is the base colour.
        {"pink", "filled", "#db2777", "#db2777", "#ffffff", "#db2777", "#ffffff", ""},
        {"primary", "outlined", "#ffffff", "#dbeafe", "#2563eb", "#dbeafe", "#1d4ed8", "#2563eb"},
        {"pink", "outlined", "#ffffff", "#dbeafe", "#db2777", "#dbeafe", "#db2777", "#db2777"},
        {"danger", "ghost", "#f0f4f8", "#f1f5f9", "#dc2626", "#f1f5f9", "#b91c1c", ""},
        {"no_such_family", "filled", "#2563eb", "#3b82f6", "#ffffff", "#1d4ed8", "#ffffff", ""},
    };
    for (const Case& c : cases) {
        KButton* b = make_btn(nullptr, "Lưu", {}, c.family, 15, FONT_BUTTON(), c.variant);
        const std::string what = (c.family + "/" + c.variant).toStdString();
        EXPECT_EQ(b->rest_color(), c.rest) << what;
        EXPECT_EQ(b->current_background(), c.rest) << what;
        EXPECT_EQ(b->hover_color(), c.hover) << what;
        EXPECT_EQ(b->text_color(), c.text) << what;
        EXPECT_EQ(b->pressed_background(), c.pressed_bg) << what;
        EXPECT_EQ(b->pressed_text(), c.pressed_text) << what;
        EXPECT_EQ(b->border_color(), c.border) << what;
        delete b;
    }
}

TEST(Button, PaintsItsBackgroundAndRunsItsCommand) {
    int runs = 0;
    KButton* b = make_btn(nullptr, "💾 Lưu", [&] { ++runs; }, "success");
    b->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b));
    EXPECT_EQ(b->button()->accessibleName(), QString::fromUtf8("💾 Lưu"));
    EXPECT_FALSE(b->button()->autoDefault());
    EXPECT_EQ(b->rest_color(), color_hex("success"));
    // What is painted is the colour the button holds (the pointer may already be animating it).
    EXPECT_EQ(b->button()->grab().toImage().pixelColor(2, 2), QColor(b->current_background()));
    QTest::mouseClick(b->button(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    delete b;
}

TEST(Button, AmpersandIsShownAsTypedNotAsAMnemonic) {
    std::unique_ptr<KButton> b(make_btn(nullptr, "✅ Lưu & Thêm vào giỏ", [] {}, "success"));
    EXPECT_EQ(b->button()->text(), QString::fromUtf8("✅ Lưu && Thêm vào giỏ"));
    EXPECT_EQ(b->text(), QString::fromUtf8("✅ Lưu & Thêm vào giỏ"));
    EXPECT_EQ(b->button()->accessibleName(), QString::fromUtf8("✅ Lưu & Thêm vào giỏ"));
    b->set_text("A & B");
    EXPECT_EQ(b->button()->text(), "A && B");
    EXPECT_EQ(b->text(), "A & B");
    EXPECT_EQ(b->button()->accessibleName(), "A & B");
}

TEST(Button, FailingCommandBecomesAMessage) {
    test::StrictDialogs dialogs;
    std::unique_ptr<KButton> refuse(make_btn(nullptr, "A", [] { throw UserError("Trống", "⚠️ Nhập tên!"); }));
    std::unique_ptr<KButton> crash(make_btn(nullptr, "B", [] { throw std::runtime_error("disk I/O error"); }));
    refuse->button()->click();
    crash->button()->click();
    ASSERT_EQ(dialogs->calls.size(), 2u);
    EXPECT_EQ(dialogs->calls[0].kind, "warning");
    EXPECT_EQ(dialogs->calls[0].title, "Trống");
    EXPECT_EQ(dialogs->calls[0].text, QString::fromUtf8("⚠️ Nhập tên!"));
    EXPECT_EQ(dialogs->calls[1].kind, "error");
    EXPECT_EQ(dialogs->calls[1].title, QString::fromUtf8("Lỗi"));
    EXPECT_TRUE(dialogs->calls[1].text.contains("disk I/O error"));
}

// The first step runs at once, four more follow 25 ms apart; each covers a growing share of what
// remains (1/5, 2/5, ... 5/5), so the last lands exactly on the target. The test runs the pending
// steps itself instead of sleeping.
TEST(Button, HoverAnimationWalksFiveStepsOntoTheTarget) {
    std::unique_ptr<KButton> b(make_btn(nullptr, "Thêm", {}, "primary"));
    const QString rest = "#2563eb", hover = "#3b82f6";
    ASSERT_EQ(b->rest_color(), rest);
    ASSERT_EQ(b->hover_color(), hover);
    const QTimer* timer = b->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);

    send_enter(b->button());
    QString expected = interpolate_color(rest, hover, 0.2);
    EXPECT_EQ(b->current_background(), expected);
    for (int step = 2; step <= 5; ++step) {
        ASSERT_TRUE(b->animation_pending()) << step;
        EXPECT_EQ(timer->interval(), 25) << step;
        ASSERT_TRUE(b->advance_animation());
        expected = interpolate_color(expected, hover, double(step) / 5);
        EXPECT_EQ(b->current_background(), expected) << step;
    }
    EXPECT_EQ(b->current_background(), hover);
    EXPECT_FALSE(b->animation_pending());
    EXPECT_FALSE(b->advance_animation());
    EXPECT_EQ(b->button()->grab().toImage().pixelColor(2, 2), QColor(hover));

    send_leave(b->button());
    int steps = 1;
    while (b->advance_animation()) ++steps;
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(b->current_background(), rest);
}

// Left alone, the timer runs the remaining steps by itself.
TEST(Button, HoverAnimationRunsOnItsTimer) {
    std::unique_ptr<KButton> b(make_btn(nullptr, "Thêm", {}, "success"));
    send_enter(b->button());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b->animation_pending(); }, 5000));
    EXPECT_EQ(b->current_background(), b->hover_color());
}

// Counts the colours a button is given (each animation step restyles it once).
class StyleChanges : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        count += e->type() == QEvent::StyleChange;
        return false;
    }
};

TEST(Button, QuickInAndOutKeepsOneStepPending) {
    std::unique_ptr<KButton> b(make_btn(nullptr, "Thêm", {}, "warning"));
    b->ensurePolished();  // as on screen: only a polished widget hears of its restyling
    StyleChanges changes;
    b->button()->installEventFilter(&changes);
    for (int i = 0; i < 6; ++i) {
        send_enter(b->button());
        EXPECT_EQ(active_timers(b.get()), 1);
        ASSERT_TRUE(b->advance_animation());  // part-way through the animation
        send_leave(b->button());
        EXPECT_EQ(active_timers(b.get()), 1);
    }
    // After the last event exactly one animation runs: its first step at once, four more timed.
    changes.count = 0;
    send_enter(b->button());
    send_leave(b->button());
    int timed = 0;
    while (b->advance_animation()) ++timed;
    EXPECT_EQ(timed, 4);
    EXPECT_EQ(changes.count, 2 + 4);
    EXPECT_EQ(active_timers(b.get()), 0);  // no step of an earlier animation is left to run
    EXPECT_EQ(b->current_background(), color_hex("warning"));
}

TEST(Button, DestroyedMidAnimationStopsQuietly) {
    auto* b = make_btn(nullptr, "X", {}, "teal");
    send_enter(b->button());
    ASSERT_TRUE(b->animation_pending());
    QPointer<QTimer> timer = b->findChild<QTimer*>();
    delete b;
    EXPECT_TRUE(timer.isNull());  // the pending step goes with the button

    std::unique_ptr<KButton> keeper(make_btn(nullptr, "Y", {}, "teal"));
    send_enter(keeper->button());
    delete keeper->button();  // the button alone goes; its container stays
    EXPECT_TRUE(keeper->advance_animation());  // the pending step finds no button and stops
    EXPECT_FALSE(keeper->animation_pending());
    EXPECT_EQ(keeper->button(), nullptr);
    EXPECT_EQ(keeper->text(), "");
}

// ---------------------------------------------------------------- quantity field

TEST(QtySpinBox, StepsWithinBounds) {
    enum Action { Minus, Plus, WheelUp, WheelDown };
    struct Case {
        int min, max, step;
        QString start;
        Action action;
        QString expected;
    };
    const Case cases[] = {
        {1, 9999, 1, "1", Minus, "1"},
        {1, 9999, 1, "9999", Plus, "9999"},
        {1, 9999, 1, "abc", Plus, "2"},
        {1, 9999, 1, "abc", Minus, "abc"},  // counts as 1, already at the minimum: left as typed
        {1, 9999, 1, "", Plus, "2"},
        {1, 9999, 1, " 7 ", Plus, "8"},
        {1, 9999, 1, "5", Minus, "4"},
        {1, 9999, 1, "2.5", Plus, "2"},
        {1, 10, 5, "8", Plus, "10"},  // never past the maximum
        {1, 10, 5, "3", Minus, "1"},  // never below the minimum
        {1, 9999, 1, "0", Plus, "1"},
        {1, 9999, 1, "4", WheelUp, "5"},
        {1, 9999, 1, "4", WheelDown, "3"},
        {1, 9999, 1, "1", WheelDown, "1"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QtySpinBox> q(make_qty_spinbox(nullptr, c.min, c.max, c.step));
        q->show();
        q->set_text(c.start);
        switch (c.action) {
        case Minus: QTest::mouseClick(q->minus_button(), Qt::LeftButton); break;
        case Plus: QTest::mouseClick(q->plus_button(), Qt::LeftButton); break;
        case WheelUp:
        case WheelDown: {
            const int dy = c.action == WheelUp ? 120 : -120;
            QWheelEvent ev(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
            QApplication::sendEvent(q->field(), &ev);
            break;
        }
        }
        EXPECT_EQ(q->text(), c.expected) << c.start.toStdString() << " action " << c.action;
    }
}

TEST(QtySpinBox, WheelOverTheButtonsStepsToo) {
    std::unique_ptr<QtySpinBox> q(make_qty_spinbox(nullptr));
    EXPECT_EQ(q->text(), "1");
    QWheelEvent up(QPointF(2, 2), QPointF(2, 2), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(q->minus_button(), &up);
    QApplication::sendEvent(q->plus_button(), &up);
    EXPECT_EQ(q->text(), "3");
    EXPECT_EQ(q->minus_button()->text(), QString::fromUtf8("−"));
}

// ---------------------------------------------------------------- entry field

TEST(StyledEntry, PlaceholderIsNeverTheText) {
    QWidget host;
    auto* lay = new QGridLayout(&host);
    StyledEntry* e = make_entry_styled(&host, 22, FONT_LABEL(), "Tìm theo tên...");
    auto* other = make_entry_styled(&host);
    lay->addWidget(e);
    lay->addWidget(other);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_EQ(e->text(), "");
    EXPECT_EQ(e->placeholderText(), QString::fromUtf8("Tìm theo tên..."));
    EXPECT_EQ(e->palette().color(QPalette::PlaceholderText), color("text_muted"));
    e->setFocus();
    QTest::keyClicks(e, "ca phe");
    EXPECT_EQ(e->text(), "ca phe");
    e->clear();
    other->setFocus();
    EXPECT_EQ(e->text(), "");  // focused and left empty: still empty, the placeholder shows again
    // Width follows the character count asked for.
    EXPECT_LT(make_entry_styled(&host, 5)->sizeHint().width(), e->sizeHint().width());
}

// ---------------------------------------------------------------- amount field

class AmountEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* lay = new QGridLayout(&host);
        lay->addWidget(e);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        e->setFocus();
    }
    // Pastes text at the cursor as Ctrl+V does.
    void paste(const QString& text) {
        QApplication::clipboard()->setText(text);
        e->paste();
    }
    QWidget host;
    AmountEntry* e = make_amount_entry(&host);
};

TEST_F(AmountEntryTest, DigitsShowGroupedAsTheyAreTypedAndReadBackAsTheNumber) {
    EXPECT_EQ(e->value(), std::nullopt);
    const struct {
        const char* key;
        const char* shown;
    } steps[] = {{"1", "1"},         {"2", "12"},         {"5", "125"},           {"0", "1,250"},
                 {"0", "12,500"},    {"0", "125,000"},    {"0", "1,250,000"}};
    for (const auto& s : steps) {
        QTest::keyClicks(e, s.key);
        EXPECT_EQ(e->text(), s.shown);
        EXPECT_EQ(e->cursorPosition(), e->text().size()) << "typing at the end stays at the end";
    }
    EXPECT_EQ(e->value(), 1250000.0);
    EXPECT_EQ(e->alignment() & Qt::AlignRight, Qt::AlignRight);
    // Nothing but digits goes in: letters, signs and separators typed are ignored.
    QTest::keyClicks(e, "a-., ");
    EXPECT_EQ(e->text(), "1,250,000");
    EXPECT_EQ(e->value(), 1250000.0);
    // A field the program fills shows the same way.
    e->setText("117000");
    EXPECT_EQ(e->text(), "117,000");
    e->set_value(23456789.6);
    EXPECT_EQ(e->text(), "23,456,790");
    e->set_value(-5);
    EXPECT_EQ(e->text(), "");
    EXPECT_EQ(e->value(), std::nullopt);
}

TEST_F(AmountEntryTest, CursorStaysAfterTheSameDigitWhileSeparatorsMove) {
    e->setText("250000");  // "250,000"
    e->setCursorPosition(0);
    QTest::keyClicks(e, "1");
    EXPECT_EQ(e->text(), "1,250,000");
    EXPECT_EQ(e->cursorPosition(), 1);  // after the "1" typed
    e->setCursorPosition(5);            // "1,250|,000"
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->text(), "125,000");
    EXPECT_EQ(e->cursorPosition(), 3);  // "125|,000"
    // Next to a separator Backspace and Delete take the digit beyond it, never just the comma.
    QTest::keyClick(e, Qt::Key_Delete);
    EXPECT_EQ(e->text(), "12,500");
    EXPECT_EQ(e->cursorPosition(), 4);  // still after the "5": "12,5|00"
    e->setCursorPosition(3);            // "12,|500"
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->text(), "1,500");
    EXPECT_EQ(e->cursorPosition(), 1);
    // Leading zeros go; the cursor keeps to its digit.
    e->setText("0");
    e->setCursorPosition(1);
    QTest::keyClicks(e, "7");
    EXPECT_EQ(e->text(), "7");
    EXPECT_EQ(e->cursorPosition(), 1);
    e->setCursorPosition(0);
    QTest::keyClicks(e, "00");
    EXPECT_EQ(e->text(), "7");
    // Selected digits are replaced by what is typed.
    e->setText("1250000");
    e->selectAll();
    QTest::keyClicks(e, "9");
    EXPECT_EQ(e->text(), "9");
}

TEST_F(AmountEntryTest, PastedAmountsAreTakenAndOddTextIsRefused) {
    const struct {
        const char* pasted;
        const char* shown;  // into an empty field; "" = refused, the field stays empty
    } cases[] = {
        {"1250000", "1,250,000"},       {"1,250,000", "1,250,000"},   {"1.250.000", "1,250,000"},
        {"1.250.000 đ", "1,250,000"},   {"1,250,000 VNĐ", "1,250,000"}, {" 200 000 ₫ ", "200,000"},
        {"117000.00", "117,000"},       {"007", "7"},
        {"1.5", ""},                    {"12.50", ""},                  {"-5000", ""},
        {"abc", ""},                    {"12a", ""},                    {"1e6", ""},
        {"1234567890123456", ""},  // more digits than any amount: refused rather than cut
    };
    for (const auto& c : cases) {
        e->clear();
        paste(QString::fromUtf8(c.pasted));
        EXPECT_EQ(e->text(), QString::fromUtf8(c.shown)) << c.pasted;
    }
    // A refused paste leaves what was there, cursor included.
    e->setText("5000");
    e->setCursorPosition(1);
    paste("xin chào");
    EXPECT_EQ(e->text(), "5,000");
    EXPECT_EQ(e->cursorPosition(), 1);
    // A pasted amount in the middle joins the digits around it.
    e->setText("10");
    e->setCursorPosition(1);
    paste("000");
    EXPECT_EQ(e->text(), "10,000");
    EXPECT_EQ(e->cursorPosition(), 5);  // after the pasted digits: "1000|0" grouped as "10,00|0"
    EXPECT_EQ(e->value(), 10000.0);
}

// ---------------------------------------------------------------- captions and live text

// What a screen reader is told about a widget.
QString spoken_name(QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); }

TEST(Captions, LinkTheFieldThatTakesTheFocus) {
    QWidget host;
    auto* combo = new QComboBox(&host);
    combo->addItems({"0", "10"});
    combo->setCurrentIndex(1);
    QtySpinBox* qty = make_qty_spinbox(&host);
    auto* cell = new QWidget(&host);
    auto* inner = new QLineEdit(cell);
    cell->setFocusProxy(inner);
    struct Case {
        const char* caption;
        QWidget* field;
        QWidget* linked;  // the widget the caption must name
    };
    const Case cases[] = {{"VAT%:", combo, combo}, {" SL: ", qty, qty->field()}, {"Hình ảnh:", cell, inner}};
    for (const Case& c : cases) {
        auto* caption = new QLabel(QString::fromUtf8(c.caption), &host);
        EXPECT_EQ(link_caption(caption, c.field), caption);
        EXPECT_EQ(caption->buddy(), c.linked) << c.caption;
        EXPECT_EQ(c.linked->accessibleName(), caption_name(QString::fromUtf8(c.caption))) << c.caption;
    }
    // On Linux a drop-down is read by its value; the caption reaches the screen reader as its label.
    const auto labels = QAccessible::queryAccessibleInterface(combo)->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first().first->text(QAccessible::Name), "VAT%:");
}

TEST(LiveText, TheMessageIsWhatAScreenReaderReads) {
    QWidget host;
    auto* line = new QLabel(&host);
    line->setAccessibleName("Thông báo");  // a fixed name would hide every message
    for (const char* text : {"❌ Sai tài khoản hoặc mật khẩu!", "📊 1 đơn | Tổng TT: 0 VNĐ", ""}) {
        set_live_text(line, QString::fromUtf8(text));
        EXPECT_EQ(line->text(), QString::fromUtf8(text));
        EXPECT_EQ(spoken_name(line), QString::fromUtf8(text));
    }
}

// ---------------------------------------------------------------- card

TEST(Card, ShowsItsValueAndSharesTheRowEqually) {
    QWidget host;
    auto* grid = new QGridLayout(&host);
    Card* a = make_card(grid, "💰", "Doanh thu hôm nay", "1,250,000 VNĐ", "success", 0, 0);
    Card* b = make_card(grid, "📦", "SP", "12", "primary", 0, 1, {{"fg", "danger"}, {"bg", "#fef2f2"}});
    host.resize(700, 200);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_EQ(a->value_label()->text(), QString::fromUtf8("1,250,000 VNĐ"));
    EXPECT_EQ(a->value_label()->accessibleName(), QString::fromUtf8("1,250,000 VNĐ"));
    EXPECT_EQ(a->value_label()->accessibleDescription(), QString::fromUtf8("Doanh thu hôm nay"));
    EXPECT_EQ(a->title_label()->text(), QString::fromUtf8("  Doanh thu hôm nay"));
    b->set_value("13");
    EXPECT_EQ(b->value_label()->text(), "13");
    EXPECT_EQ(b->value_label()->accessibleName(), "13");  // a screen reader reads the new value
    EXPECT_NEAR(a->width(), b->width(), 1);

    // What is drawn: the colour bar on top, the card background and the value colour.
    const QImage img = b->inner()->grab().toImage();
    EXPECT_EQ(img.pixelColor(img.width() / 2, 2), color("primary"));
    EXPECT_EQ(img.pixelColor(img.width() - 4, img.height() - 4), QColor("#fef2f2"));
    EXPECT_EQ(b->value_label()->palette().color(QPalette::WindowText), color("danger"));
}

}  // namespace
}  // namespace kova::ui
