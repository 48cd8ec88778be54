/*
 * Runs a spreadsheet import for one entity in two stages. import_dialog picks a file, starting in
 * a remembered folder, and reads it on a worker thread while a busy window is up. It then opens
 * ImportDialog with the header and rows. The dialog proposes a column mapping, previews up to five
 * rows and, on the import button, hands the rows and mapping to an ImportJob. run_step advances
 * that job kRowsPerStep rows at a time through zero-delay timers, so the event loop keeps turning
 * between chunks. finish commits, reports and reloads the entity's page, while closing with job_
 * still set drops the job.
 */
#include "ui/maintenance/import_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "core/store/spreadsheet.h"
#include "ui/maintenance/progress_parts.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/app.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/table_view.h"
#include "ui/shell/theme.h"

namespace kova::ui {

namespace {

// Rows imported between two turns of the event loop: small enough that the window answers
// within a few tens of milliseconds, large enough that the turns cost nothing.
constexpr qsizetype kRowsPerStep = 400;

// Picks the page reload operation for an entity key. Any key other than the three tested, for
// example "khachhang", falls through to "load_kh".
const char* reload_operation(const QString& key) {
    if (key == u"sanpham") return "load_sanpham";
    if (key == u"danhmuc") return "load_categories";
    if (key == u"ncc") return "load_ncc";
    return "load_kh";
}

// Reads the file on a worker thread (the reader touches no store and no widget) while a small
// window with a busy bar keeps the main window painting. Failures come back as they were thrown.
SheetData read_with_busy_bar(App& app, const QString& path) {
    // The worker lambda writes data and failure by reference. The function waits for the thread
    // before reading either value or returning, so both locals outlive the lambda.
    SheetData data;
    std::exception_ptr failure;
    QThread* worker = QThread::create([&] {
        try {
            data = read_excel_csv(path);
        } catch (...) {
            // Every exception is captured, not only SpreadsheetError, because an exception cannot
            // propagate out of the worker thread by itself. It is rethrown on this thread below.
            failure = std::current_exception();
        }
    });
    // BusyWindow shows itself in its constructor and lives until this function returns or
    // rethrows, so it disappears with the read.
    BusyWindow busy(&app, QStringLiteral("⏳ Đang đọc file %1...").arg(QFileInfo(path).fileName()));
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // Skips the nested loop when the read has already ended. ExcludeUserInputEvents keeps painting
    // and timers running but defers clicks and keys until later, so nothing new can be started
    // mid-read.
    if (!worker->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // wait makes sure the thread has fully stopped before delete, since deleting a QThread that is
    // still running is not allowed.
    worker->wait();
    delete worker;
    // Rethrowing the captured exception keeps its original type, so the caller's catch of
    // SpreadsheetError still matches. Other types pass on to the caller's caller.
    if (failure) std::rethrow_exception(failure);
    return data;
}

// The folder of the last file chosen for an import, for this run of the program.
QString& last_import_folder() {
    // A function-local static: it is empty until the first file is chosen and keeps its value for
    // the life of the process.
    static QString folder;
    return folder;
}

// Spreadsheets live with the user's documents, never in the program's own folder.
QString import_start_folder() {
    // Fallback order: the last folder if it is still a directory, then the documents location,
    // then home. For example, a last folder on a drive that has since been removed fails isDir, so
    // the documents folder is used.
    const QString last = last_import_folder();
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

}  // namespace

void import_dialog(App& app, const QString& key) {
    const ImportEntity* entity = import_entity(key);
    // An unknown key does nothing at all.
    if (!entity) return;
    const QString path = dialogs().choose_open_file(
        QStringLiteral("Chọn file Excel/CSV để import ") + import_entity_icon(*entity),
        QStringLiteral("Excel & CSV (*.xlsx *.xls *.csv);;Excel files (*.xlsx *.xls);;CSV files (*.csv);;All files (*.*)"),
        import_start_folder());
    // An empty path means the chooser was cancelled.
    if (path.isEmpty()) return;
    // The folder is remembered before the read, so a file that fails to read still sets the next
    // starting folder.
    last_import_folder() = QFileInfo(path).absolutePath();

    SheetData sheet;
    try {
        // Only SpreadsheetError is turned into an error box here. Any other exception thrown by
        // the read leaves this function.
        sheet = read_with_busy_bar(app, path);
    } catch (const SpreadsheetError& e) {
        dialogs().error(QStringLiteral("Lỗi đọc file"), e.text());
        return;
    }
    check_sheet_has_rows(sheet.header, sheet.rows);

    // The header and rows are moved into the dialog, and sheet is not used afterwards. The dialog
    // is parented to the app and, with WA_DeleteOnClose, deletes itself once closed.
    auto* dlg = new ImportDialog(app, *entity, QFileInfo(path).fileName(), std::move(sheet.header),
                                 std::move(sheet.rows), &app);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
}

ImportDialog::ImportDialog(App& app, const ImportEntity& entity, const QString& file_name, QStringList headers,
                           QList<QStringList> rows, QWidget* parent)
    : QDialog(parent), app_(app), entity_(entity), headers_(std::move(headers)), rows_(std::move(rows)) {
    setWindowTitle(entity.title);
    setModal(true);
    fit_window(this, QSize(900, 620));
    build(file_name);
}

ImportDialog::~ImportDialog() = default;

void ImportDialog::build(const QString& file_name) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->addWidget(make_title(this, entity_.title));
    QLabel* file_line = make_hint(this, import_file_line(file_name, rows_.size(), headers_.size()));
    file_line->setAccessibleName(file_line->text());
    column->addWidget(file_line);

    // proposed holds one entry per entity column: a header index, or a negative value when no
    // header matched.
    const std::vector<int> proposed = proposed_mapping(entity_, headers_);
    const QStringList missing = unmapped_required(entity_, proposed);
    // When required columns are unmapped, a warning is shown and the import button is never
    // created (see below), so import_button_ stays null.
    if (!missing.isEmpty()) {
        auto* warn = new QLabel(missing_columns_text(missing, headers_), this);
        warn->setTextFormat(Qt::PlainText);
        warn->setWordWrap(true);
        warn->setMaximumWidth(800);
        warn->setStyleSheet(QStringLiteral("color: %1;").arg(color_hex("danger")));
        warn->setAccessibleName(warn->text());
        column->addWidget(warn);
    }

    QGroupBox* map_box = make_detail_frame(this, QStringLiteral(" 🔗 Ánh xạ cột (File → Hệ thống) "), "importMap");
    auto* grid = new QGridLayout(map_box);
    // Index 0 of each combo is the skip choice, so header h sits at combo index h+1.
    const QStringList items = QStringList{QString::fromUtf8(SKIP_CHOICE)} + headers_;
    for (size_t i = 0; i < entity_.columns.size(); ++i) {
        const QString caption = entity_.columns[i].name + u':';
        QComboBox* combo = make_readonly_combo(map_box, caption, items, 25);
        combo->setFont(FONT_TABLE());
        // For example, proposed[i] == 2 selects combo index 3, the third header, and a negative
        // entry selects skip.
        combo->setCurrentIndex(proposed[i] < 0 ? 0 : proposed[i] + 1);
        // Two pairs per grid row: i == 0 and 1 share row 0, and i == 5 goes to row 2, column 1.
        add_form_pair(grid, int(i / 2), int(i % 2), make_form_label(map_box, caption), combo);
        // choices_ follows the order of entity_.columns, which do_import relies on when reading
        // the choices back.
        choices_.push_back(combo);
    }
    column->addWidget(map_box);

    QGroupBox* preview_box =
        make_detail_frame(this, QStringLiteral(" 👀 Xem trước dữ liệu (5 dòng đầu) "), "importPreview", "info");
    auto* preview_column = new QVBoxLayout(preview_box);
    // The per-column width is 900 divided by the header count, clamped to 70..150. With 4 headers,
    // 225 becomes 150; with 20, 45 becomes 70; with none, the divisor is forced to 1.
    const int width = std::max(70, std::min(150, 900 / int(std::max<qsizetype>(1, headers_.size()))));
    Table preview = make_tree(preview_box, headers_, std::vector<int>(size_t(headers_.size()), width), Qt::AlignLeft,
                              QStringLiteral("Xem trước dữ liệu"));
    std::vector<TableRow> shown;
    // At most the first five rows are shown. Each is cut or padded to the header count, so a
    // three-cell row under five headers gains two empty cells.
    for (qsizetype r = 0; r < std::min<qsizetype>(5, rows_.size()); ++r) {
        QStringList cells = rows_[r].mid(0, headers_.size());
        while (cells.size() < headers_.size()) cells << QString();
        shown.push_back({cells, {}, {}});
    }
    preview.model->set_rows(std::move(shown));
    preview.view->setMinimumHeight(6 * 34);
    preview.view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    preview.view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    preview_column->addWidget(preview.container);
    column->addWidget(preview_box, 1);

    // make_progress_bar returns the bar hidden; do_import shows it.
    progress_ = make_progress_bar(this);
    progress_line_ = make_progress_line(this);
    column->addWidget(progress_);
    column->addWidget(progress_line_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (missing.isEmpty()) {
        KButton* go = make_btn(this, QStringLiteral("✅ Import %1 dòng vào hệ thống").arg(rows_.size()),
                               [this] { do_import(); }, QStringLiteral("success"), 32);
        import_button_ = go->button();
        buttons->addWidget(go);
    }
    // The close button always exists. Pressed during an import, it reaches closeEvent, which
    // abandons the job.
    buttons->addWidget(make_btn(this, QStringLiteral("❌ Đóng"), [this] { close(); }, QStringLiteral("danger"), 12));
    column->addLayout(buttons);
}

void ImportDialog::do_import() {
    // A second start while a job exists is ignored.
    if (job_) return;
    QStringList chosen;
    for (QComboBox* c : choices_) chosen << c->currentText();
    std::vector<int> mapping = mapping_from_choices(headers_, chosen);
    // The mapping is checked before rows_ is moved, so the rows are still held by the dialog if
    // this call throws.
    require_mapped(entity_, mapping);
    job_ = std::make_unique<ImportJob>(entity_, std::move(rows_), std::move(mapping));
    // Clears the moved-from list so rows_ is in a defined, empty state.
    rows_.clear();
    // The button pointer is null when required columns were missing at build time.
    if (import_button_) import_button_->setEnabled(false);
    for (QComboBox* c : choices_) c->setEnabled(false);
    progress_->setRange(0, int(job_->total()));
    progress_->setValue(0);
    progress_->show();
    set_progress_line(progress_line_, QStringLiteral("⏳ Đang import 0/%1 dòng...").arg(job_->total()));
    // The first step is queued rather than called directly, so do_import returns and the window
    // repaints the disabled controls and the bar first.
    QTimer::singleShot(0, this, [this] { run_step(); });
}

void ImportDialog::run_step() {
    // A step timer can still fire after closeEvent has reset the job; such a timer does nothing.
    if (!job_) return;  // abandoned meanwhile
    guarded([this] {
        try {
            // step handles up to kRowsPerStep rows and returns true once every row is done.
            const bool all = job_->step(kRowsPerStep);
            progress_->setValue(int(job_->done()));
            set_progress_line(progress_line_,
                              QStringLiteral("⏳ Đang import %1/%2 dòng...").arg(job_->done()).arg(job_->total()));
            if (all) finish();
            else QTimer::singleShot(0, this, [this] { run_step(); });
        } catch (...) {
            job_.reset();  // rolls back
            progress_->hide();
            set_progress_line(progress_line_, {});
            throw;
        }
    });
}

void ImportDialog::finish() {
    // Commits before the job is released. The outcome's errors decide between an info box and a
    // warning box.
    const ImportOutcome outcome = job_->commit();
    job_.reset();
    // The run is over: no "⏳ Đang import …" behind the result.
    progress_->hide();
    set_progress_line(progress_line_, {});
    if (outcome.errors.isEmpty()) dialogs().info(QStringLiteral("Kết quả Import"), import_result_text(outcome));
    else dialogs().warning(QStringLiteral("Kết quả Import"), import_result_text(outcome));
    // Reloads the list of the page the entity belongs to.
    app_.run_operation(QString::fromLatin1(reload_operation(entity_.key)));
    refresh_dashboard(app_);
    // job_ is already null here, so the closeEvent this triggers does not report a cancellation.
    close();
    status(app_, import_status_text(entity_.key, outcome), "success");
}

void ImportDialog::closeEvent(QCloseEvent* event) {
    // A set job_ means the import is unfinished; dropping it stores none of its rows. The close is
    // accepted in either case.
    if (job_) {
        job_.reset();  // rolls back
        status(app_, QStringLiteral("⏹️ Đã hủy import — không có dòng nào được lưu"), "warning");
    }
    event->accept();
}

}  // namespace kova::ui
