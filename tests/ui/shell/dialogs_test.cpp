/*
 * Checks the dialog layer two ways: through ScriptedDialogs, which hands out queued answers and
 * records every call, and through the real Qt dialogs. The scripted half covers answer order, the
 * refusal of unanswered questions, installing and restoring the global dialogs() within a scope,
 * and how guarded routes each kind of exception to a message box. The Qt half builds the real
 * boxes, prompts and file choosers and runs them. Because those block in a modal loop, when_shown
 * arms a polling timer before the call, and the timer acts on the window once it appears.
 */
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/common/errors.h"
#include "core/store/sql.h"
#include "core/store/sqlite_store.h"
#include "support/strict_dialogs.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/scripted_dialogs.h"

namespace kova::ui {
namespace {

// The texts are sorted so comparisons do not depend on the order the buttons were laid out in.
QStringList button_texts(const QWidget* w) {
    QStringList out;
    for (const QPushButton* b : w->findChildren<QPushButton*>())
        if (!b->text().isEmpty()) out << b->text();
    out.sort();
    return out;
}

// Runs `act` on the first visible top-level widget of type T once it appears inside a modal loop.
template <typename T>
void when_shown(std::function<void(T*)> act) {
    // The timer has no parent and deletes itself only after finding a match; if no visible window
    // of type T ever appears it keeps polling.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) {
                // Stopping before act matters because act may start another modal loop, as the
                // save chooser test does, and further ticks would then act on the same window
                // again.
                poll->stop();
                poll->deleteLater();
                act(t);
                return;
            }
        }
    });
    poll->start();
}

// Returns nullptr when no button's text matches exactly.
QPushButton* button_named(QWidget* w, const QString& text) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// ---------------------------------------------------------------- scripted

TEST(ScriptedDialogs, RecordsAndAnswersInOrder) {
    ScriptedDialogs d;
    // Answers of each kind are consumed in the order queued: yes then no, and "5" then a cancelled
    // prompt.
    d.answer_yes_no(true).answer_yes_no(false).answer_text(QString("5")).answer_text(std::nullopt);
    d.answer_open_file("/tmp/a.csv").answer_save_file("/tmp/b.csv");
    d.info("✅", "Đã lưu");
    d.warning("Trống", "Nhập tên");
    d.error("Lỗi", "Hỏng");
    EXPECT_TRUE(d.ask_yes_no("Xác nhận", "Xóa?"));
    EXPECT_FALSE(d.ask_yes_no("Xác nhận", "Xóa nữa?"));
    EXPECT_EQ(d.ask_text("Số lượng", "Nhập:", "1"), QString("5"));
    EXPECT_EQ(d.ask_text("Số lượng", "Nhập:"), std::nullopt);
    EXPECT_EQ(d.choose_open_file("Mở", "CSV (*.csv)", "/home"), "/tmp/a.csv");
    EXPECT_EQ(d.choose_save_file("Lưu", "CSV (*.csv)", "/home/x.csv"), "/tmp/b.csv");
    EXPECT_TRUE(d.open_in_browser("/tmp/hd.html"));

    // Ten calls: three messages, two yes/no questions, two prompts, two file choosers and one
    // browser open.
    EXPECT_EQ(d.calls.size(), 10u);
    EXPECT_EQ(d.count("ask_yes_no"), 2);
    ASSERT_NE(d.last("ask_text"), nullptr);
    // The last prompt had no default, so its detail is empty; the first one recorded its default
    // "1".
    EXPECT_EQ(d.last("ask_text")->detail, "");
    EXPECT_EQ(d.of_kind("ask_text")[0].detail, "1");
    // A save chooser records the proposed path as its text and the filter as its detail.
    EXPECT_EQ(d.last("save_file")->text, "/home/x.csv");
    EXPECT_EQ(d.last("save_file")->detail, "CSV (*.csv)");
    EXPECT_EQ(d.browser_opens(), std::vector<QString>{"/tmp/hd.html"});
    EXPECT_EQ(d.last()->kind, "browser");
    EXPECT_TRUE(d.unexpected.empty());
}

TEST(ScriptedDialogs, UnansweredQuestionsAreRecordedAndRefused) {
    // No answers are queued, so each question returns its refusing value (false, nullopt or an
    // empty path).
    ScriptedDialogs d;
    QStringList reported;
    d.on_unexpected = [&](const QString& line) { reported << line; };
    EXPECT_FALSE(d.ask_yes_no("Xác nhận", "Xóa hóa đơn?"));
    EXPECT_EQ(d.ask_text("Tên", "Nhập tên:"), std::nullopt);
    EXPECT_EQ(d.choose_open_file("Mở", "", ""), "");
    EXPECT_EQ(d.choose_save_file("Lưu", "", ""), "");
    // All four questions land in unexpected, are passed to on_unexpected and still count as calls.
    EXPECT_EQ(d.unexpected.size(), 4u);
    EXPECT_EQ(reported.size(), 4);
    EXPECT_TRUE(reported[0].contains(QString::fromUtf8("Xóa hóa đơn?")));
    EXPECT_EQ(d.calls.size(), 4u);
}

TEST(ScriptedDialogs, ScopeInstallsAndRestores) {
    Dialogs* before = &dialogs();
    {
        // The scope swaps the global dialogs() for its own and puts the previous one back when it
        // ends.
        ScopedScriptedDialogs scope;
        EXPECT_EQ(&dialogs(), &*scope);
        dialogs().info("a", "b");
        EXPECT_EQ(scope->count("info"), 1);
    }
    EXPECT_EQ(&dialogs(), before);
}

TEST(Guarded, EachFailureIsShownInTheBoxOfItsSeverity) {
    test::StrictDialogs d;
    struct Case {
        std::function<void()> fn;
        QString kind, title, text_part;
    };
    // Without an explicit severity the title decides the box: "Chưa chọn" and "Trống" give a
    // warning, a ✅ title gives info, and "Lỗi" or "Không thể xóa" give an error. A raw SQLite busy
    // error reads like a StoreError, a runtime_error gets a generic prefix, and a thrown int is
    // reported as unknown.
    const Case cases[] = {
        {[] { throw UserError("Chưa chọn", "⚠️ Chọn một dòng!"); }, "warning", "Chưa chọn", "Chọn một dòng"},
        {[] { throw UserError("Trống", "⚠️ Thêm SP!"); }, "warning", "Trống", "Thêm SP"},
        {[] { throw UserError("✅ Thành công", "Đã lưu!"); }, "info", "✅ Thành công", "Đã lưu"},
        {[] { throw UserError("Lỗi", "❌ Không lưu được"); }, "error", "Lỗi", "Không lưu được"},
        {[] { throw UserError("Không thể xóa", "⚠️ Đang có dữ liệu"); }, "error", "Không thể xóa", "Đang có"},
        // The thrower's own choice wins over what the title suggests.
        {[] { throw UserError(Severity::Warning, "Lỗi", "⚠️ Thử lại"); }, "warning", "Lỗi", "Thử lại"},
        {[] { throw UserError(Severity::Info, "📥 Import Excel", "Chưa có"); }, "info", "📥 Import Excel", "Chưa có"},
        {[] { throw StoreError("⚠️ Database đang bận, thử lại sau.\ndatabase is locked"); }, "error", "Lỗi",
         "⚠️ Database đang bận, thử lại sau.\ndatabase is locked"},
        // A store failure that reaches the boundary untranslated reads as core would have put it.
        {[] { throw sql::sqlite_exception("database is locked", SQLITE_BUSY); }, "error", "Lỗi",
         "⚠️ Database đang bận, thử lại sau.\ndatabase is locked"},
        {[] { throw std::runtime_error("database is locked"); }, "error", "Lỗi", "❌ Đã xảy ra lỗi:\ndatabase is locked"},
        {[] { throw 42; }, "error", "Lỗi", "không xác định"},
    };
    for (const Case& c : cases) {
        // Cleared for each case so calls[0] is this case's box.
        d->clear_calls();
        EXPECT_NO_THROW(guarded(c.fn));
        ASSERT_EQ(d->calls.size(), 1u);
        EXPECT_EQ(d->calls[0].kind, c.kind);
        EXPECT_EQ(d->calls[0].title, c.title);
        EXPECT_TRUE(d->calls[0].text.contains(c.text_part)) << d->calls[0].text.toStdString();
    }
    d->clear_calls();
    // A function that throws nothing shows nothing.
    guarded([] {});
    EXPECT_TRUE(d->calls.empty());
}

// ---------------------------------------------------------------- real Qt dialogs

TEST(QtDialogs, MessageBoxesShowPlainTextWithVietnameseButtons) {
    struct Case {
        MessageKind kind;
        QStringList buttons;
    };
    // Only a question gets the Có and Không pair; every other kind has a single OK.
    const Case cases[] = {
        {MessageKind::Info, {"OK"}},
        {MessageKind::Warning, {"OK"}},
        {MessageKind::Error, {"OK"}},
        {MessageKind::Question, {QString::fromUtf8("Có"), QString::fromUtf8("Không")}},
    };
    for (const Case& c : cases) {
        // Markup and a newline in the text show whether the box renders it as plain text.
        auto box = build_message_box(c.kind, "Sản phẩm", "<b>Bánh</b> & <i>kẹo</i>\nhết hàng");
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(button_texts(box.get()), expected);
        // The label shows the markup characters themselves.
        bool found = false;
        // found becomes true only if a label showing the raw markup is itself in plain-text
        // format.
        for (QLabel* l : box->findChildren<QLabel*>())
            if (l->text().contains("<b>Bánh</b>")) found = found || l->textFormat() == Qt::PlainText;
        EXPECT_TRUE(found);
    }
}

TEST(QtDialogs, AskYesNoReturnsTheButtonPressed) {
    QtDialogs real;
    QString seen_text;
    Qt::TextFormat seen_format = Qt::AutoText;
    // Armed before ask_yes_no, which blocks until the box is answered.
    when_shown<QMessageBox>([&](QMessageBox* box) {
        seen_text = box->text();
        seen_format = box->textFormat();
        button_named(box, QString::fromUtf8("Có"))->click();
    });
    EXPECT_TRUE(real.ask_yes_no("Xác nhận", "Xóa <b>SP01</b>?"));
    // The message reaches the box unchanged, markup included, and is shown as plain text.
    EXPECT_EQ(seen_text, "Xóa <b>SP01</b>?");
    EXPECT_EQ(seen_format, Qt::PlainText);

    when_shown<QMessageBox>([](QMessageBox* box) { button_named(box, QString::fromUtf8("Không"))->click(); });
    EXPECT_FALSE(real.ask_yes_no("Xác nhận", "Xóa?"));

    when_shown<QMessageBox>([](QMessageBox* box) { box->close(); });  // window closed: no
    EXPECT_FALSE(real.ask_yes_no("Xác nhận", "Xóa?"));
}

TEST(QtDialogs, TextPromptAnswersAndCancels) {
    auto dlg = build_text_prompt("Giảm giá", "<i>Nhập %</i>:", "10");
    EXPECT_EQ(button_texts(dlg.get()), QStringList({QString::fromUtf8("Hủy"), "OK"}));  // sorted
    // Every label of the prompt, its markup caption included, is plain text.
    for (QLabel* l : dlg->findChildren<QLabel*>()) EXPECT_EQ(l->textFormat(), Qt::PlainText);

    QtDialogs real;
    when_shown<QInputDialog>([](QInputDialog* d) {
        d->setTextValue("15");
        d->accept();
    });
    // The typed value replaces the default "10".
    EXPECT_EQ(real.ask_text("Giảm giá", "Nhập %:", "10"), QString("15"));
    when_shown<QInputDialog>([](QInputDialog* d) { d->reject(); });
    // Rejecting the prompt gives nullopt, unlike an empty but confirmed answer.
    EXPECT_EQ(real.ask_text("Giảm giá", "Nhập %:"), std::nullopt);
    when_shown<QInputDialog>([](QInputDialog* d) {
        d->setTextValue("");
        d->accept();
    });
    EXPECT_EQ(real.ask_text("Ghi chú", "Nhập:", "x"), QString(""));  // empty but confirmed
}

TEST(QtDialogs, SaveChooserProposesTheNameAndAsksBeforeReplacing) {
    QTemporaryDir dir;
    const QString existing = dir.filePath("ban_2024-05-01.csv");
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();

    // In save mode with the existing file proposed, the suffix is taken from the filter, and the
    // non-native dialog lets the test drive it.
    auto dlg = build_file_dialog(true, "Xuất CSV", "CSV (*.csv)", existing);
    EXPECT_EQ(dlg->defaultSuffix(), "csv");
    EXPECT_EQ(dlg->labelText(QFileDialog::Accept), QString::fromUtf8("Lưu"));
    EXPECT_EQ(dlg->labelText(QFileDialog::Reject), QString::fromUtf8("Hủy"));
    EXPECT_TRUE(dlg->testOption(QFileDialog::DontUseNativeDialog));

    // First the existing file: refused at the question; the chooser comes back; a new name is taken
    // and gets the proposed suffix.
    QtDialogs real;
    int choosers = 0;
    // On the first chooser it selects the existing file and arms a handler for the overwrite
    // question, which answers Không and arms on_chooser again for the chooser that returns; the
    // second chooser takes "moi".
    std::function<void(QFileDialog*)> on_chooser = [&](QFileDialog* d) {
        ++choosers;
        if (choosers == 1) {
            when_shown<QMessageBox>([&](QMessageBox* box) {
                EXPECT_TRUE(box->text().contains("ban_2024-05-01.csv"));
                button_named(box, QString::fromUtf8("Không"))->click();
                when_shown<QFileDialog>(on_chooser);
            });
            d->selectFile(existing);
        } else {
            d->selectFile(dir.filePath("moi"));
        }
        // The overwrite question opens while accept runs, which is why its handler is armed
        // beforehand.
        QMetaObject::invokeMethod(d, "accept");
    };
    when_shown<QFileDialog>(on_chooser);
    // The default suffix turns "moi" into "moi.csv".
    EXPECT_EQ(real.choose_save_file("Xuất CSV", "CSV (*.csv)", existing), dir.filePath("moi.csv"));
    EXPECT_EQ(choosers, 2);
}

TEST(QtDialogs, BrowserRefusesWhatIsNoPageOrFile) {
    QtDialogs real;
    // An empty or blank string, the javascript and ftp schemes and a path to a file that does not
    // exist are all refused.
    for (const char* bad : {"", "   ", "javascript:alert(1)", "ftp://example.com/x", "/no/such/file.html"})
        EXPECT_FALSE(real.open_in_browser(bad)) << bad;
}

}  // namespace
}  // namespace kova::ui
