/*
 * Copies tables from another SQLite store file into the current store. load_db_dialog opens
 * MergeDialog only for a current user whose role is "admin". Inside the dialog, _scan_db fills
 * scanned_ and flags_ (keyed by table name), the user ticks tables and picks a mode, and
 * _execute_import confirms before creating a MergeJob. run_step advances that job kRowsPerStep
 * rows at a time on zero-delay timers. finish commits the job, while fail and closeEvent drop it.
 * Scanning, toggling and import return early while job_ exists, so the table list cannot change
 * under a running job.
 */
#include "ui/maintenance/merge_dialog.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <climits>
#include <QVBoxLayout>

#include "core/auth/auth.h"
#include "ui/maintenance/progress_parts.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/app.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/theme.h"
#include "ui/shell/widget_kit.h"

namespace kova::ui {

namespace {

// Rows copied between two turns of the event loop.
constexpr qint64 kRowsPerStep = 1000;

// The glyph shown in the first column for a table's flag.
QString mark(bool flag) { return flag ? QStringLiteral("☑") : QStringLiteral("☐"); }

}  // namespace

void load_db_dialog(App& app) {
    const auto& user = CURRENT_USER();
    // With no user, or a role other than "admin", a UserError is thrown and no dialog is created.
    if (!user || user->role != u"admin")
        throw UserError(QStringLiteral("Lỗi"), QStringLiteral("⛔ Chỉ quản trị viên mới được gộp dữ liệu từ file .db!"));
    // Owned by the app and deleted on close. Focus is set after show so the new window takes it.
    auto* dlg = new MergeDialog(app, &app);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
    dlg->setFocus();
}

MergeDialog::MergeDialog(App& app, QWidget* parent) : QDialog(parent), app_(app) {
    setWindowTitle(QStringLiteral("📂 Load dữ liệu từ file .db"));
    setModal(true);
    setMinimumSize(600, 500);
    fit_window(this, QSize(720, 620));
    setSizeGripEnabled(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 10);

    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("mergeBand"));
    band->setAttribute(Qt::WA_StyledBackground);
    band->setStyleSheet(QStringLiteral("QWidget#mergeBand { background: %1; }").arg(color_hex("primary")));
    auto* band_row = new QHBoxLayout(band);
    band_row->setContentsMargins(16, 12, 16, 12);
    auto* head = new QLabel(QStringLiteral("📂 LOAD DỮ LIỆU TỪ FILE .DB"), band);
    head->setFont(FONT_TITLE());
    head->setStyleSheet(QStringLiteral("color: white;"));
    auto* sub = new QLabel(QStringLiteral("Import dữ liệu từ database SQLite bên ngoài"), band);
    sub->setFont(FONT_SMALL());
    sub->setStyleSheet(QStringLiteral("color: #dbeafe;"));
    band_row->addWidget(head);
    band_row->addStretch(1);
    band_row->addWidget(sub);
    column->addWidget(band);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 6, 16, 0);
    column->addLayout(body, 1);

    auto* file_row = new QHBoxLayout;
    auto* file_label = new QLabel(QStringLiteral("File .db:"), this);
    file_label->setFont(FONT_LABEL());
    path_field_ = make_entry_styled(this, 50);
    path_field_->setReadOnly(true);
    path_field_->setAccessibleName(QStringLiteral("File .db"));
    file_label->setBuddy(path_field_);
    auto* choose = new QPushButton(QStringLiteral("📁 Chọn file..."), this);
    choose->setAccessibleName(choose->text());
    choose->setFont(FONT_BUTTON());
    choose->setFlat(true);
    choose->setCursor(Qt::PointingHandCursor);
    choose->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; padding: 6px 12px; border: none; }")
                              .arg(color_hex("info")));
    // The chooser runs inside guarded, like the row clicks below.
    connect(choose, &QPushButton::clicked, this, [this] { guarded([this] { _select_db_file(); }); });
    file_row->addWidget(file_label);
    file_row->addWidget(path_field_, 1);
    file_row->addWidget(choose);
    body->addLayout(file_row);

    info_ = new QLabel(this);
    // The info line uses a fixed italic 9-point font, separate from the theme fonts used
    // elsewhere.
    QFont italic(QStringLiteral("Segoe UI"), 9);
    italic.setItalic(true);
    info_->setFont(italic);
    info_->setTextFormat(Qt::PlainText);
    info_->setWordWrap(true);
    info_->setStyleSheet(QStringLiteral("color: %1;").arg(color_hex("text_light")));
    set_info(QStringLiteral("👆 Chọn file .db để xem dữ liệu có sẵn."));
    body->addWidget(info_);

    QGroupBox* box = make_detail_frame(this, QStringLiteral(" 📋 Bảng dữ liệu tìm thấy "), "mergeTables");
    auto* box_column = new QVBoxLayout(box);
    db_tree_ = make_tree(box, {QStringLiteral("✔"), QStringLiteral("Bảng"), QStringLiteral("Số dòng"), QStringLiteral("Khóa chính")},
                         {40, 200, 80, 160}, Qt::AlignCenter, QStringLiteral("Bảng dữ liệu tìm thấy"));
    db_tree_.view->setMinimumHeight(8 * 34);
    // A click on any cell toggles that row's flag. toggle_row range-checks the row itself.
    connect(db_tree_.view, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { guarded([this, index] { toggle_row(index.row()); }); });
    box_column->addWidget(db_tree_.container);
    body->addWidget(box, 1);

    auto* mode_row = new QHBoxLayout;
    auto* mode_label = new QLabel(QStringLiteral("Chế độ import:"), this);
    mode_label->setFont(FONT_LABEL());
    mode_row->addWidget(mode_label);
    auto* group = new QButtonGroup(this);
    // One radio per merge mode, in the order of merge_modes(). The QButtonGroup makes them
    // exclusive, and the Skip mode starts checked. modes_[i] matches merge_modes()[i], which
    // chosen_mode relies on.
    for (const MergeModeInfo& m : merge_modes()) {
        auto* radio = new QRadioButton(m.label, this);
        radio->setAccessibleName(m.label);
        radio->setFont(FONT_LABEL());
        radio->setChecked(m.mode == MergeMode::Skip);
        group->addButton(radio);
        modes_.push_back(radio);
        mode_row->addWidget(radio);
    }
    mode_row->addStretch(1);
    body->addLayout(mode_row);

    progress_ = make_progress_bar(this);
    progress_line_ = make_progress_line(this);
    body->addWidget(progress_);
    body->addWidget(progress_line_);

    auto* buttons = new QHBoxLayout;
    // Rescans the stored path_, not the text in the field.
    buttons->addWidget(make_btn(this, QStringLiteral("🔄 Quét lại"), [this] { _scan_db(path_); }, QStringLiteral("info"), 12));
    buttons->addWidget(make_btn(this, QStringLiteral("✅ Chọn tất cả"), [this] { _toggle_all(true); }, QStringLiteral("primary"), 13));
    buttons->addWidget(make_btn(this, QStringLiteral("⬜ Bỏ chọn"), [this] { _toggle_all(false); }, QStringLiteral("warning"), 11));
    buttons->addStretch(1);
    buttons->addWidget(make_btn(this, QStringLiteral("❌ Đóng"), [this] { close(); }, QStringLiteral("danger"), 10));
    buttons->addWidget(make_btn(this, QStringLiteral("📥 IMPORT"), [this] { _execute_import(); }, QStringLiteral("success"), 16,
                                make_font(12, true)));
    body->addLayout(buttons);
    setFocusPolicy(Qt::StrongFocus);
}

MergeDialog::~MergeDialog() = default;

void MergeDialog::set_info(const QString& text) {
    // Keeps the accessible name in step with the visible text.
    info_->setText(text);
    info_->setAccessibleName(text);
}

void MergeDialog::_select_db_file() {
    const QString path = dialogs().choose_open_file(QStringLiteral("Chọn file database (.db)"),
                                                    QStringLiteral("SQLite Database (*.db);;All files (*.*)"), QString());
    // A cancelled chooser leaves the previous path and scan untouched.
    if (path.isEmpty()) return;
    path_ = path;
    path_field_->setText(path);
    _scan_db(path);
}

void MergeDialog::_scan_db(const QString& path) {
    // Ignored while a job runs.
    if (job_) return;
    // The old tables are cleared and the view emptied before scanning, so a failed scan shows an
    // empty table rather than the previous file's tables.
    scanned_.clear();
    flags_.clear();
    show_rows();
    try {
        const MergeScan scan = scan_db(path);
        scanned_ = scan.tables;
        // Each table starts at its default tick. flags_ is rebuilt from scratch, so it holds
        // exactly the tables of this scan.
        for (const ScannedTable& t : scanned_) flags_[QString::fromLatin1(t.table->table)] = ticked_by_default(t);
        show_rows();
        set_info(scan_info_text(scan));
        set_progress_line(progress_line_, {});
    } catch (const UserError& e) {
        set_info(e.text());  // the scan reports in its own line, not in a box
    }
}

void MergeDialog::show_rows() {
    // Rebuilds the whole model from scanned_. flags_[name] uses operator[], which inserts false
    // for a name not yet present.
    std::vector<TableRow> rows;
    for (size_t i = 0; i < scanned_.size(); ++i) {
        const ScannedTable& t = scanned_[i];
        const QString name = QString::fromLatin1(t.table->table);
        // Stripes alternate: index 0 gets TAG_ODD and index 1 gets TAG_EVEN. The table name is the
        // row's key.
        rows.push_back({{mark(flags_[name]), t.table->label, scanned_rows_text(t), scanned_key_text(t)},
                        {i % 2 == 0 ? QString::fromLatin1(TAG_ODD) : QString::fromLatin1(TAG_EVEN)},
                        name});
    }
    db_tree_.model->set_rows(std::move(rows));
}

void MergeDialog::_toggle_all(bool flag) {
    if (job_) return;
    // Sets every flag, and flags_ holds exactly the scanned tables.
    for (auto& [name, f] : flags_) f = flag;
    show_rows();
}

void MergeDialog::toggle_row(int row) {
    // Rows outside scanned_ and clicks during a job are ignored.
    if (job_ || row < 0 || row >= int(scanned_.size())) return;
    bool& f = flags_[QString::fromLatin1(scanned_[size_t(row)].table->table)];
    f = !f;
    show_rows();
}

MergeMode MergeDialog::chosen_mode() const {
    // Returns the mode of the first checked radio, or Skip if none is checked.
    for (size_t i = 0; i < modes_.size(); ++i)
        if (modes_[i]->isChecked()) return merge_modes()[i].mode;
    return MergeMode::Skip;
}

void MergeDialog::_execute_import() {
    if (job_) return;
    // The file is checked again at import time because it may have been removed since the scan.
    if (path_.isEmpty() || !QFileInfo(path_).isFile()) {
        dialogs().error(QStringLiteral("Lỗi"), QStringLiteral("❌ Chưa chọn file hoặc file không tồn tại!"));
        return;
    }
    QStringList chosen;
    // The chosen tables keep the order of the scan.
    for (const ScannedTable& t : scanned_)
        if (flags_[QString::fromLatin1(t.table->table)]) chosen << QString::fromLatin1(t.table->table);
    if (chosen.isEmpty()) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Vui lòng chọn ít nhất 1 bảng để import!"));
        return;
    }
    const MergeMode mode = chosen_mode();
    // Answering no to the confirmation starts nothing.
    if (!dialogs().ask_yes_no(QStringLiteral("⚠️ Xác nhận Import"),
                              merge_question(int(chosen.size()), QFileInfo(path_).fileName(), mode)))
        return;
    std::vector<IdentityGroup> identity;
    try {
        // Identity questions arise only when "cau_hinh" is chosen. Each group the user accepts is
        // passed to the job, and every question is asked before the job exists.
        if (chosen.contains(QStringLiteral("cau_hinh")))
            for (const IdentityChanges& c : identity_changes(path_, mode))
                if (dialogs().ask_yes_no(QStringLiteral("⚠️ Xác nhận"), identity_question(c))) identity.push_back(c.group);
        // Creating the job may throw. Any std::exception from the questions or the constructor
        // goes to fail.
        set_progress_line(progress_line_, QStringLiteral("⏳ Đang import..."));
        job_ = std::make_unique<MergeJob>(path_, chosen, mode, identity);
    } catch (const std::exception& e) {
        fail(e);
        return;
    }
    // QProgressBar takes int, so the qint64 total is clamped. A total of 3,000,000,000 becomes
    // 2147483647, and the value is clamped the same way below, so the bar fills rather than
    // overflowing.
    progress_->setRange(0, int(std::min<qint64>(job_->total(), INT_MAX)));
    progress_->setValue(0);
    progress_->show();
    // Queued so this handler returns and the window repaints before the first step.
    QTimer::singleShot(0, this, [this] { run_step(); });
}

void MergeDialog::run_step() {
    // A timer left over after closeEvent dropped the job does nothing.
    if (!job_) return;  // abandoned meanwhile
    try {
        // step copies up to kRowsPerStep rows and returns true when all are copied.
        const bool all = job_->step(kRowsPerStep);
        progress_->setValue(int(std::min<qint64>(job_->done(), INT_MAX)));
        if (all) finish();
        else QTimer::singleShot(0, this, [this] { run_step(); });
    } catch (const std::exception& e) {  // a hostile file may fail in any way; the window stays
        fail(e);
    }
}

void MergeDialog::finish() {
    // Commits before the job is released. The summary goes both to the progress line and to an
    // info box.
    const MergeOutcome outcome = job_->commit();
    job_.reset();
    set_progress_line(progress_line_, merge_progress_text(outcome));
    dialogs().info(QStringLiteral("Kết quả Import"), merge_result_text(outcome));
    refresh_dashboard(app_);
}

void MergeDialog::fail(const std::exception& e) {
    // Dropping the uncommitted job leaves the current store unchanged.
    job_.reset();  // rolls back
    // A UserError is used as it is. Otherwise as_store_error may produce a StoreError, which is
    // then handled like a refusal. The optional store lives until the method ends, so the refusal
    // pointer stays valid.
    const auto* refusal = dynamic_cast<const UserError*>(&e);
    const std::optional<StoreError> store = refusal ? std::nullopt : as_store_error(e);
    if (store) refusal = &*store;
    const QString text = refusal ? refusal->text()
                                 : QStringLiteral("❌ Không gộp được dữ liệu, dữ liệu hiện tại không thay đổi.\n%1")
                                       .arg(QString::fromUtf8(e.what()));
    // The progress line always starts with "❌": a text that lacks it gets the "❌ Lỗi: " prefix.
    set_progress_line(progress_line_, text.startsWith(QStringLiteral("❌")) ? text : QStringLiteral("❌ Lỗi: ") + text);
    // Refusals go through show_user_error, and any other failure gets a plain error box with
    // e.what().
    if (refusal) show_user_error(*refusal);
    else dialogs().error(QStringLiteral("Lỗi"), text);
}

void MergeDialog::closeEvent(QCloseEvent* event) {
    // Closing during a copy abandons it and reports the cancellation in the status line.
    if (job_) {
        job_.reset();
        status(app_, QStringLiteral("⏹️ Đã hủy gộp dữ liệu — dữ liệu hiện tại không thay đổi"), "warning");
    }
    // A merge leaves a safety copy behind, which the backup page lists.
    guarded([this] { app_.run_operation(QStringLiteral("refresh_backup")); });
    event->accept();
}

}  // namespace kova::ui
