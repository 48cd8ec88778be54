/*
 * Drives AutocompleteEntry inside a real, shown window with gtest and QTest. Typed keys start a
 * delayed query, the query's answer fills a popup list, and keys, mouse clicks and focus moves
 * pick from the list or close it. Each fixture gives the entry two callbacks. The query callback
 * records every keyword with its time on clock_, can throw on demand, and returns answer_; the
 * select callback records each chosen value. settle() waits on the entry's own timers, so tests
 * that check something did not happen call it first. Parameterized suites cover popup height, the
 * ways of choosing, and arrow bounds.
 */
#include "ui/shell/autocomplete.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

#include "ui/shell/theme.h"

namespace kova::ui {
namespace {

using Suggestions = AutocompleteEntry::Suggestions;

// Builds n suggestions whose value is a two-digit code (SP01, SP02, ...) and whose display text
// adds a name; n of 0 gives an empty list.
Suggestions products(int n) {
    Suggestions out;
    for (int i = 1; i <= n; ++i) {
        // Width 2 with fill '0' pads the number: 5 gives SP05 and 12 gives SP12.
        const QString code = QStringLiteral("SP%1").arg(i, 2, 10, QLatin1Char('0'));
        out.append({code + " - Sản phẩm " + QString::number(i), code});
    }
    return out;
}

// Three suggestions whose value codes differ from their display texts, so a test can tell which
// one was written into the field.
const Suggestions kPens = {{"SP01 - Bút bi", "SP01"}, {"SP02 - Bút chì", "SP02"},
                           {"SP03 - Vở kẻ ngang", "SP03"}};

// A window holding the entry and a second field to move the focus to.
class AutocompleteTest : public ::testing::Test {
protected:
    void SetUp() override { make_entry(); }

    // Rebuilds the window and the entry, so a test may call it again with a placeholder;
    // reassigning window_ frees the old window together with its child widgets.
    void make_entry(const QString& placeholder = QString()) {
        window_ = std::make_unique<QWidget>();
        auto* lay = new QVBoxLayout(window_.get());
        entry_ = new AutocompleteEntry(
            window_.get(),
            [this](const QString& kw) {
                keywords_.append(kw);
                // -1 marks a query made before clock_ was started.
                elapsed_at_query_.append(clock_.isValid() ? clock_.elapsed() : -1);
                // The keyword is recorded before the throw, so a failing query still counts in
                // keywords_.
                if (throw_next_) throw std::runtime_error("store is gone");
                return answer_;
            },
            [this](const QString& v) { selected_.append(v); }, 25, FONT_LABEL(), placeholder);
        other_ = new QLineEdit(window_.get());
        lay->addWidget(entry_);
        lay->addWidget(other_);
        window_->resize(400, 120);
        window_->show();
        window_->activateWindow();
        // QTest keys go to the focused widget, so the window must be active before focus is set in
        // the field.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        entry_->focus_set();
        ASSERT_EQ(QApplication::focusWidget(), entry_->line_edit());
    }

    QLineEdit* edit() const { return entry_->line_edit(); }

    // Types a keyword and waits until its suggestions are on screen.
    void type_and_wait_for_list(const QString& text) {
        QTest::keyClicks(edit(), text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return entry_->popup_visible(); }, 3000));
    }

    // Until every pending query and focus check has run (the entry's own timers are idle), however
    // slowly the machine runs them.
    void settle() const {
        // Only timers owned directly by the entry are watched, and the assertion expects it to own
        // at least one.
        const auto timers = entry_->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
        ASSERT_FALSE(timers.isEmpty());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return std::none_of(timers.begin(), timers.end(), [](const QTimer* t) { return t->isActive(); }); },
            10000));
        // One more pass of the event loop lets the work queued by the last timeout finish.
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> window_;
    AutocompleteEntry* entry_ = nullptr;
    QLineEdit* other_ = nullptr;
    // Every query answers with this list unless the test replaces it before that query runs.
    Suggestions answer_ = kPens;
    bool throw_next_ = false;
    QStringList keywords_;
    QList<qint64> elapsed_at_query_;
    QElapsedTimer clock_;
    QStringList selected_;
};

TEST_F(AutocompleteTest, BurstOfKeysQueriesOnceAfterTheLastKey) {
    // The first two keys are typed before the clock starts. The single query for "but" must come
    // at least kDebounceMs after the third key.
    QTest::keyClicks(edit(), "bu");
    clock_.start();
    QTest::keyClick(edit(), 't');
    // keyClick returns only after the key has been handled, so an empty list here shows that no
    // query ran inside key handling.
    EXPECT_TRUE(keywords_.isEmpty()) << "queried before the timer";

    ASSERT_TRUE(QTest::qWaitFor([&] { return !keywords_.isEmpty(); }, 3000));
    settle();
    ASSERT_EQ(keywords_, QStringList{"but"});
    EXPECT_GE(elapsed_at_query_.first(), AutocompleteEntry::kDebounceMs);
    EXPECT_TRUE(entry_->popup_visible());
}

TEST_F(AutocompleteTest, NavigationAndModifierKeysDoNotQuery) {
    // set() writes the text without querying, so any keyword seen later comes from a key.
    entry_->set("bút");
    for (Qt::Key k : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Return, Qt::Key_Escape, Qt::Key_Shift,
                      Qt::Key_Control, Qt::Key_Alt}) {
        QTest::keyClick(edit(), k);
    }
    QTest::keyClick(edit(), Qt::Key_Tab);  // leaves the field, so last
    settle();
    EXPECT_TRUE(keywords_.isEmpty());

    // Left is not one of the ignored keys, so it queries the current text unchanged.
    entry_->focus_set();
    QTest::keyClick(edit(), Qt::Key_Left);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keywords_.size() == 1; }, 3000));
    EXPECT_EQ(keywords_.first(), "bút");
}

TEST_F(AutocompleteTest, KeywordIsTrimmedAndPopupKeepsTheFocusInTheField) {
    // Leading and trailing spaces are trimmed from the keyword; inner spaces stay, as the later
    // "sp 0" shows.
    type_and_wait_for_list("  sp ");
    EXPECT_EQ(keywords_.last(), "sp");
    EXPECT_EQ(QApplication::focusWidget(), edit());
    // Typing goes on into the field while the list is open.
    QTest::keyClicks(edit(), "0");
    EXPECT_EQ(edit()->text(), "  sp 0");
    ASSERT_TRUE(QTest::qWaitFor([&] { return keywords_.size() == 2; }, 3000));
    EXPECT_EQ(keywords_.last(), "sp 0");
}

// Number of suggestions returned, and the popup height in pixels expected for them.
struct HeightCase {
    int results;
    int height;
};

class AutocompleteHeightTest : public AutocompleteTest,
                               public ::testing::WithParamInterface<HeightCase> {};

TEST_P(AutocompleteHeightTest, ListSitsUnderTheFieldWithAtMostEightRows) {
    // Heights follow 22 px per row, capped at kMaxRows rows: 1 gives 22, 3 gives 66, and both 8
    // and 20 give 176.
    answer_ = products(GetParam().results);
    type_and_wait_for_list("SP");
    QWidget* popup = entry_->popup();
    EXPECT_EQ(popup->height(), GetParam().height);
    EXPECT_EQ(popup->width(), edit()->width());
    // The popup's top-left corner sits on the field's bottom-left corner, in global coordinates.
    EXPECT_EQ(popup->pos(), edit()->mapToGlobal(QPoint(0, edit()->height())));
    EXPECT_EQ(entry_->list()->count(), GetParam().results);
    // The first row is selected as soon as the list opens.
    EXPECT_EQ(entry_->selected_index(), 0);
    EXPECT_EQ(entry_->list()->currentRow(), 0);

    // The last visible row ends exactly at the bottom: no half row shows.
    const int visible = std::min(GetParam().results, AutocompleteEntry::kMaxRows);
    // With 3 rows the third row's rect ends at y 65, so bottom + 1 equals the expected height of
    // 66.
    const QRect last = entry_->list()->visualItemRect(entry_->list()->item(visible - 1));
    EXPECT_EQ(last.bottom() + 1, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Rows, AutocompleteHeightTest,
                         ::testing::Values(HeightCase{1, 22}, HeightCase{3, 66}, HeightCase{8, 176},
                                           HeightCase{20, 176}));

TEST_F(AutocompleteTest, PopupIsCreatedOnceAndReused) {
    type_and_wait_for_list("SP");
    QWidget* first = entry_->popup();
    // Escape hides the popup but keeps the text "SP", so the next key makes the text "SP0".
    QTest::keyClick(edit(), Qt::Key_Escape);
    EXPECT_FALSE(entry_->popup_visible());
    answer_ = products(5);
    type_and_wait_for_list("0");
    EXPECT_EQ(entry_->popup(), first);
    EXPECT_EQ(entry_->list()->count(), 5);
    // The popup is a top-level window of type Qt::ToolTip.
    EXPECT_EQ(first->windowType(), Qt::ToolTip);
}

TEST_F(AutocompleteTest, ListLook) {
    answer_ = products(3);
    type_and_wait_for_list("SP");
    EXPECT_EQ(entry_->list()->font().pointSize(), FONT_TABLE().pointSize());
    const QImage img = entry_->popup()->grab().toImage();
    // Rows are 22 px high, so y 11 and y 33 are the middles of rows 0 and 1; x lies near the right
    // edge, past the text.
    const int x = img.width() - 6;  // right of the text
    EXPECT_EQ(QColor(img.pixel(x, 11)), color("primary")) << "highlighted row 0";
    EXPECT_EQ(QColor(img.pixel(x, 33)), color("white")) << "plain row 1";
    // Pixel column 0 and the last pixel row are part of the outline.
    EXPECT_EQ(QColor(img.pixel(0, 33)), color("border")) << "outline";
    EXPECT_EQ(QColor(img.pixel(x, img.height() - 1)), color("border")) << "outline";
}

// The four ways: Enter on the preselected row 0; Down then keypad Enter on row 1; a click in the
// middle of row 1; and a click on the viewport's bottom pixel, which lies in row 2.
enum class Pick { Enter, DownEnter, ClickRow1, ReleaseOnBottomEdge };

struct PickCase {
    Pick how;
    QString value;
};

class AutocompleteChooseTest : public AutocompleteTest,
                               public ::testing::WithParamInterface<PickCase> {};

TEST_P(AutocompleteChooseTest, ChoosingWritesTheValueNotTheDisplayText) {
    QSignalSpy chosen(entry_, &AutocompleteEntry::chosen);
    type_and_wait_for_list("but");
    QListWidget* list = entry_->list();
    switch (GetParam().how) {
        case Pick::Enter:
            QTest::keyClick(edit(), Qt::Key_Return);
            break;
        case Pick::DownEnter:
            QTest::keyClick(edit(), Qt::Key_Down);
            // Key_Enter is the keypad key and must choose just as Key_Return does.
            QTest::keyClick(edit(), Qt::Key_Enter);
            break;
        case Pick::ClickRow1:
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(1)).center());
            break;
        case Pick::ReleaseOnBottomEdge: {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              QPoint(10, list->viewport()->height() - 1));
            break;
        }
    }
    // The field and get() hold the value code, such as SP02, not the display text.
    EXPECT_EQ(edit()->text(), GetParam().value);
    EXPECT_EQ(entry_->get(), GetParam().value);
    EXPECT_EQ(selected_, QStringList{GetParam().value});
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_FALSE(entry_->popup_visible());
    // After the value is written, the field is back in the normal text colour.
    EXPECT_EQ(edit()->palette().color(QPalette::Text), color("text"));
    settle();
    // settle() gives any delayed query time to run. Writing the chosen value must not start one,
    // so only the query for "but" remains.
    EXPECT_EQ(keywords_.size(), 1) << "choosing must not ask again";
}

INSTANTIATE_TEST_SUITE_P(Ways, AutocompleteChooseTest,
                         ::testing::Values(PickCase{Pick::Enter, "SP01"},
                                           PickCase{Pick::DownEnter, "SP02"},
                                           PickCase{Pick::ClickRow1, "SP02"},
                                           PickCase{Pick::ReleaseOnBottomEdge, "SP03"}));

// Arrow presses and the row expected after each batch; the selection clamps at 0 and at results -
// 1.
struct MoveCase {
    int results;
    int downs;
    int expect_after_downs;
    int ups;
    int expect_after_ups;
};

class AutocompleteMoveTest : public AutocompleteTest,
                             public ::testing::WithParamInterface<MoveCase> {};

TEST_P(AutocompleteMoveTest, ArrowsStayWithinTheListAndScrollIt) {
    const MoveCase c = GetParam();
    answer_ = products(c.results);
    type_and_wait_for_list("SP");
    QListWidget* list = entry_->list();
    auto check_visible = [&](int row) {
        EXPECT_EQ(entry_->selected_index(), row);
        EXPECT_EQ(list->currentRow(), row);
        EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(row))))
            << "row " << row << " scrolled out of sight";
    };
    for (int i = 0; i < c.downs; ++i) QTest::keyClick(edit(), Qt::Key_Down);
    check_visible(c.expect_after_downs);
    for (int i = 0; i < c.ups; ++i) QTest::keyClick(edit(), Qt::Key_Up);
    check_visible(c.expect_after_ups);
}

// {3,5,2,1,1}: five Downs from row 0 stop at row 2, and one Up gives row 1. {20,12,12,2,10}: row
// 12 lies past the eight visible rows, so the list must scroll. {20,30,19,30,0} clamps at both
// ends.
INSTANTIATE_TEST_SUITE_P(Bounds, AutocompleteMoveTest,
                         ::testing::Values(MoveCase{3, 5, 2, 1, 1}, MoveCase{3, 1, 1, 4, 0},
                                           MoveCase{20, 12, 12, 2, 10}, MoveCase{20, 30, 19, 30, 0}));

TEST_F(AutocompleteTest, EscapeHidesAndArrowsStillMoveOverTheHiddenResults) {
    type_and_wait_for_list("but");
    QTest::keyClick(edit(), Qt::Key_Escape);
    EXPECT_FALSE(entry_->popup_visible());
    // Hiding keeps all three results, so the arrows still move the selection.
    EXPECT_EQ(entry_->results().size(), 3);

    QTest::keyClick(edit(), Qt::Key_Down);
    EXPECT_EQ(entry_->selected_index(), 1);
    EXPECT_FALSE(entry_->popup_visible());

    // Enter does not pick a suggestion the user cannot see.
    QTest::keyClick(edit(), Qt::Key_Return);
    EXPECT_EQ(edit()->text(), "but");
    EXPECT_TRUE(selected_.isEmpty());
}

TEST_F(AutocompleteTest, EnterThatChoosesIsUsedUp) {
    QSignalSpy returned(edit(), &QLineEdit::returnPressed);
    type_and_wait_for_list("but");
    // This Return chooses SP01 and is consumed.
    QTest::keyClick(edit(), Qt::Key_Return);
    EXPECT_EQ(returned.count(), 0) << "an Enter that chose a suggestion is used up";
    // With nothing to choose, Enter behaves as in any field.
    answer_.clear();
    QTest::keyClicks(edit(), "x");
    settle();
    QTest::keyClick(edit(), Qt::Key_Return);
    EXPECT_EQ(returned.count(), 1);
    // Only the first Return chose a value.
    EXPECT_EQ(selected_, QStringList{"SP01"});
}

TEST_F(AutocompleteTest, EscapeClosesAnOpenListBeforeItClosesTheDialog) {
    QDialog dialog(window_.get());
    auto* lay = new QVBoxLayout(&dialog);
    // Built with only a query function and parented to the stack dialog, which frees it when the
    // test ends.
    AutocompleteEntry* in_dialog = new AutocompleteEntry(&dialog, [](const QString&) { return kPens; });
    lay->addWidget(in_dialog);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    in_dialog->focus_set();
    QTest::keyClicks(in_dialog->line_edit(), "b");
    ASSERT_TRUE(QTest::qWaitFor([&] { return in_dialog->popup_visible(); }, 3000));

    // The open list consumes the first Escape; only the second reaches the dialog, which rejects.
    QTest::keyClick(in_dialog->line_edit(), Qt::Key_Escape);
    EXPECT_FALSE(in_dialog->popup_visible());
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(in_dialog->line_edit(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(AutocompleteTest, DeletingAllTextHidesTheList) {
    type_and_wait_for_list("SP");
    // Two backspaces empty "SP". The empty text is never queried, yet the list still hides.
    QTest::keyClick(edit(), Qt::Key_Backspace);
    QTest::keyClick(edit(), Qt::Key_Backspace);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !entry_->popup_visible(); }, 3000));
    settle();
    EXPECT_EQ(keywords_, QStringList{"SP"}) << "an empty field is never queried";
}

TEST_F(AutocompleteTest, NoResultsHideTheListAndEnterDoesNothing) {
    type_and_wait_for_list("SP");
    // The list stays open for "SP" while the answer is cleared, so the next query, for "SPzz",
    // returns nothing.
    answer_.clear();
    QTest::keyClicks(edit(), "zz");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !entry_->popup_visible(); }, 3000));
    QTest::keyClick(edit(), Qt::Key_Return);
    EXPECT_EQ(edit()->text(), "SPzz");
    EXPECT_TRUE(selected_.isEmpty());
}

TEST_F(AutocompleteTest, FailingQueryGivesNoSuggestions) {
    // Only the first query throws; the typed text stays in the field.
    throw_next_ = true;
    QTest::keyClicks(edit(), "SP");
    settle();
    EXPECT_EQ(keywords_.size(), 1);
    EXPECT_FALSE(entry_->popup_visible());
    EXPECT_TRUE(entry_->results().isEmpty());

    // A list already open closes when the next query fails.
    throw_next_ = false;
    type_and_wait_for_list("0");
    throw_next_ = true;
    // The query for "SP01" throws while the list for "SP0" is open; the old results are dropped
    // rather than kept.
    QTest::keyClicks(edit(), "1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !entry_->popup_visible(); }, 3000));
    EXPECT_TRUE(entry_->results().isEmpty());
    QTest::keyClick(edit(), Qt::Key_Return);
    EXPECT_TRUE(selected_.isEmpty());
}

TEST_F(AutocompleteTest, QueryThrowingANonStandardExceptionIsAlsoCaught) {
    // Throws an int, not a std::exception; the test passes only if the entry's query handling
    // catches it. odd is a stack object, so its destructor removes it from window_ before the
    // fixture frees the window.
    AutocompleteEntry odd(window_.get(), [](const QString&) -> Suggestions { throw 42; });
    window_->layout()->addWidget(&odd);
    odd.focus_set();
    QTest::keyClicks(odd.line_edit(), "a");
    settle();
    EXPECT_FALSE(odd.popup_visible());
}

TEST_F(AutocompleteTest, PageEnterHandlerReplacesChoosing) {
    int handled = 0;
    // With an Enter handler set, Return runs the handler instead of choosing, and the text stays
    // "but".
    entry_->set_enter_handler([&] { ++handled; });
    type_and_wait_for_list("but");
    QTest::keyClick(edit(), Qt::Key_Return);
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(selected_.isEmpty());
    EXPECT_EQ(edit()->text(), "but");
    EXPECT_FALSE(entry_->popup_visible()) << "the handler took over; its list is closed";
    settle();
    EXPECT_FALSE(entry_->popup_visible()) << "Enter asks for no new suggestions";
    // The mouse still chooses.
    type_and_wait_for_list(" ");
    QListWidget* list = entry_->list();
    // Row 2 is SP03. A click still chooses while the handler is set, and the handler is not
    // called.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    EXPECT_EQ(selected_, QStringList{"SP03"});
    EXPECT_EQ(handled, 1);
}

TEST_F(AutocompleteTest, LeavingTheFieldHidesTheListAfterTheCheck) {
    type_and_wait_for_list("but");
    // Moving focus away only starts the focus check; the list stays open until the check runs.
    other_->setFocus();
    EXPECT_TRUE(entry_->popup_visible()) << "hidden before the focus check";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !entry_->popup_visible(); }, 3000));
    EXPECT_TRUE(selected_.isEmpty());
}

TEST_F(AutocompleteTest, FocusBackInTheFieldBeforeTheCheckKeepsTheList) {
    type_and_wait_for_list("but");
    other_->setFocus();
    // Focus returns before the check fires, so the check finds the field focused.
    entry_->focus_set();
    settle();
    EXPECT_TRUE(entry_->popup_visible());
}

TEST_F(AutocompleteTest, ClickingASuggestionWorksAcrossTheFocusCheck) {
    type_and_wait_for_list("but");
    QListWidget* list = entry_->list();
    const QPoint row1 = list->visualItemRect(list->item(1)).center();
    // A press on the list does not count as leaving the field, so the check keeps the list open
    // and the release still chooses row 1.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, row1);
    settle();  // a slow click: the focus check runs between press and release
    ASSERT_TRUE(entry_->popup_visible());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, row1);
    EXPECT_EQ(selected_, QStringList{"SP02"});
    EXPECT_EQ(edit()->text(), "SP02");
}

TEST_F(AutocompleteTest, HidingTheFieldHidesItsList) {
    type_and_wait_for_list("but");
    // Hiding the window hides the popup at once, without waiting on a timer.
    window_->hide();
    EXPECT_FALSE(entry_->popup_visible());
}

TEST_F(AutocompleteTest, PlaceholderIsNeverTheText) {
    // Rebuilds the entry with a placeholder; the entry from SetUp is freed along with its window.
    make_entry("🔍 Tìm sản phẩm...");
    EXPECT_EQ(edit()->placeholderText(), "🔍 Tìm sản phẩm...");
    EXPECT_EQ(entry_->get(), "");
    EXPECT_EQ(edit()->palette().color(QPalette::PlaceholderText), color("text_muted"));
    type_and_wait_for_list("SP");
    // The placeholder is never sent as a keyword.
    EXPECT_EQ(keywords_, QStringList{"SP"});
}

TEST_F(AutocompleteTest, TextChangedReachesPagesForEveryChange) {
    // Two typed keys and one set() make three signals; the last carries SP09, so set() emits as
    // well.
    QSignalSpy changed(entry_, &AutocompleteEntry::textChanged);
    QTest::keyClicks(edit(), "ab");
    entry_->set("SP09");
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.at(2).at(0).toString(), "SP09");
}

}  // namespace
}  // namespace kova::ui
