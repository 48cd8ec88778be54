/*
 * A table model and a dialog for counting stock. The model keeps a vector of CountLine rows, lets
 * the user type only the counted quantity, and emits counts_changed after every change so the
 * dialog can redraw its summary line. The dialog fills the sheet with every product, with one
 * category, or by scanning barcodes into the lines in place. It then posts the whole sheet through
 * post_stock_count. When the stored stock moved since loading, the stock before counting is
 * re-read into the sheet and the error still reaches the user.
 */
#include "ui/reports/stock_count_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/masterdata/categories.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/app.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/table_view.h"
#include "ui/shell/widget_kit.h"

namespace kova::ui {

// ---------------------------------------------------------------- the sheet's model

CountSheetModel::CountSheetModel(QObject* parent) : QAbstractTableModel(parent) {}

// The table is flat: a valid parent means a child of a row, and rows have no children.
int CountSheetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(lines_.size()); }

int CountSheetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(count_headings().size());
}

// The row check matters because a view may still ask with an index from before a reset shrank the
// sheet.
QVariant CountSheetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(lines_.size())) return {};
    const CountLine& l = lines_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    // QStringList::value gives an empty string for a column past the end, so a short text list
    // shows blanks rather than failing.
    case Qt::AccessibleTextRole: return count_row_texts(l).value(index.column());
    // The editor opens on the bare number, or empty while the line is still uncounted, not on the
    // formatted display text.
    case Qt::EditRole: return l.counted ? QString::number(*l.counted) : QString();
    case Qt::TextAlignmentRole: return int(index.column() == 1 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    case Qt::ForegroundRole:
        // Columns 5 and after follow the sign of the difference: a surplus is shown in the success
        // colour, a shortage in danger, and an exact count keeps the default colour.
        if (index.column() >= 5 && l.difference() != 0) return color(l.difference() > 0 ? "success" : "danger");
        return {};
    case Qt::BackgroundRole:
        // Tints the one typed cell so the user can see where to enter counts.
        if (index.column() == COUNTED_COLUMN) return color("accent");
        return {};
    default: return {};
    }
}

QVariant CountSheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only column headings exist; rows carry no header text.
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
    return count_headings().value(section);
}

Qt::ItemFlags CountSheetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Column 4 is the only editable cell, so AnyKeyPressed editing on any other cell does nothing.
    if (index.column() == COUNTED_COLUMN) f |= Qt::ItemIsEditable;
    return f;
}

bool CountSheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Other roles, columns or stale rows are refused before any parsing.
    if (role != Qt::EditRole || index.column() != COUNTED_COLUMN || index.row() >= int(lines_.size())) return false;
    bool ok = false;
    // ok is set only after the assignment, so when parse_counted throws, the row keeps its old
    // count and false is returned.
    guarded([&] {
        lines_[size_t(index.row())].counted = parse_counted(value.toString());
        ok = true;
    });
    if (!ok) return false;
    // The whole row is announced, not just the cell, because the difference and value columns are
    // derived from the count.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    emit counts_changed();
    return true;
}

// The reset makes views drop every index into the old vector before it is replaced.
void CountSheetModel::set_lines(std::vector<CountLine> lines) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
    emit counts_changed();
}

// Callers change lines() directly and the model cannot tell which rows moved, so an empty reset
// redraws everything.
void CountSheetModel::lines_changed() {
    beginResetModel();
    endResetModel();
    emit counts_changed();
}

// ---------------------------------------------------------------- the dialog

StockCountDialog::StockCountDialog(App& app, QWidget* parent)
    : KeyDialog(parent, QStringLiteral("📋 Kiểm kho"), QStringLiteral("stock_count_dialog")), app_(app) {
    // The layout is two rows of controls, the sheet taking all spare height, the summary line, and
    // then the reason and the buttons.
    fit_window(this, QSize(980, 640));
    setStyleSheet(QStringLiteral("QDialog#stock_count_dialog { background: %1; }").arg(color_hex("bg_card")));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 10, 16, 10);
    col->setSpacing(6);
    col->addWidget(make_title(this, QStringLiteral("📋 KIỂM KHO")));

    auto* bar = new QHBoxLayout();
    bar->setSpacing(6);
    bar->addWidget(make_btn(this, QStringLiteral("📦 Tất cả SP"), [this] { load_all(); }, "primary", 11));
    QStringList categories;
    // Only category names fill the combo; the VAT half of each choice is not used here.
    for (const auto& [name, vat] : kova::category_choices()) categories << name;
    category_ = make_readonly_combo(this, QStringLiteral("Danh mục:"), categories, 14);
    add_captioned(bar, this, QStringLiteral("Danh mục:"), category_);
    bar->addWidget(make_btn(this, QStringLiteral("📂 Theo danh mục"), [this] { load_category(); }, "info", 13));
    bar->addSpacing(10);
    barcode_ = make_entry_styled(this, 16);
    add_captioned(bar, this, QStringLiteral("🔍 Quét mã vạch:"), barcode_);
    // A barcode reader typically ends with Return, so each scan is posted as soon as it is read.
    connect(barcode_, &QLineEdit::returnPressed, this, [this] { scan(); });
    bar->addStretch(1);
    bar->addWidget(make_btn(this, QStringLiteral("🧹 Xóa phiếu"), [this] { clear_sheet(); }, "warning", 10));
    col->addLayout(bar);
    col->addWidget(make_hint(this, QStringLiteral("💡 Nhấn đúp ô \"Thực tế\" để nhập số lượng đếm được; "
                                                  "mỗi lần quét mã vạch cộng thêm 1.")));

    model_ = new CountSheetModel(this);
    view_ = new TableView(this);
    view_->setObjectName("stock_count_tree");
    view_->setAccessibleName(QStringLiteral("Phiếu kiểm kho"));
    view_->setModel(model_);
    // One base width for each of the eight columns, in column order.
    view_->set_base_widths({90, 230, 60, 80, 80, 85, 110, 120});
    view_->set_empty_text(QStringLiteral("Phiếu kiểm kho chưa có sản phẩm. Bấm \"📦 Tất cả SP\", chọn danh mục rồi bấm "
                                         "\"📂 Theo danh mục\", hoặc quét mã vạch."));
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    col->addWidget(view_, 1);
    // Every counts_changed, whether from set_lines, lines_changed or a typed count, rewrites the
    // summary.
    connect(model_, &CountSheetModel::counts_changed, this, [this] { update_summary(); });

    summary_ = make_label(this, QString(), make_font(10, true), color_hex("text"));
    summary_->setObjectName("stock_count_summary");
    col->addWidget(summary_);

    auto* bottom = new QHBoxLayout();
    reason_ = make_entry_styled(this, 30);
    reason_->setText(QStringLiteral("Kiểm kho"));
    add_captioned(bottom, this, QStringLiteral("📝 Lý do:"), reason_);
    bottom->addStretch(1);
    bottom->addWidget(make_btn(this, QStringLiteral("💾 Lưu kiểm kho"), [this] { _save(); }, "success", 14,
                               make_font(11, true)));
    bottom->addWidget(make_btn(this, QStringLiteral("❌ Đóng"), [this] { close(); }, "danger", 10));
    col->addLayout(bottom);
    escape_closes = false;  // a half-typed sheet is not thrown away by a stray key
    // An empty string means close without asking; the question appears only once at least one
    // quantity has been counted.
    close_question = [this] {
        return count_totals(model_->lines()).counted > 0 ? QStringLiteral("Đóng và bỏ phiếu kiểm kho đang đếm dở?")
                                                         : QString();
    };
    // Writes the summary for the empty sheet so the label is not blank before the first load.
    update_summary();
}

void StockCountDialog::load_all() { model_->set_lines(count_lines_all()); }

void StockCountDialog::load_category() { model_->set_lines(count_lines_of_category(category_->currentText())); }

// The field is cleared before the scan runs, so a code that fails to scan is still gone and the
// next scan starts fresh.
void StockCountDialog::scan() {
    guarded([this] {
        const QString code = barcode_->text();
        barcode_->clear();
        // scan_into_sheet edits the lines directly and returns the row it touched, which is then
        // selected.
        const int row = scan_into_sheet(model_->lines(), code);
        model_->lines_changed();
        view_->select_row(row);
    });
}

void StockCountDialog::clear_sheet() { model_->set_lines({}); }

void StockCountDialog::update_summary() { set_live_text(summary_, count_summary(model_->lines())); }

void StockCountDialog::_save() {
    guarded([this] {
        // Only a sheet with counts asks for confirmation; with nothing counted the call goes
        // straight to posting.
        if (count_totals(model_->lines()).counted > 0 &&
            !dialogs().ask_yes_no(QStringLiteral("Xác nhận"), count_post_question(model_->lines())))
            return;
        CountPosted posted;
        try {
            posted = post_stock_count(CURRENT_USER(), model_->lines(), reason_->text());
        } catch (const UserError& e) {
            // For the stock-moved error only, the stock before counting is re-read and redrawn,
            // then the error is rethrown so guarded still reports it.
            if (e.title() == u"⚠️ Tồn kho đã thay đổi") {
                reload_count_before(model_->lines());
                model_->lines_changed();
            }
            throw;
        }
        // After a post, the other stock pages and the dashboard are refreshed. The sheet is
        // emptied before the success box, so closing afterwards asks nothing.
        app_.set_status(posted.message, color_hex("success"));
        refresh_after_posting(app_, QStringLiteral("refresh_inventory"));
        refresh_dashboard(app_);
        model_->set_lines({});
        dialogs().info(QStringLiteral("✅ Thành công"), posted.message);
    });
}

// require_count_access throws for a user without access; guarded reports it and nullptr is
// returned with no dialog made.
StockCountDialog* open_stock_count_dialog(App& app) {
    StockCountDialog* dlg = nullptr;
    guarded([&] {
        require_count_access(CURRENT_USER());
        dlg = new StockCountDialog(app, &app);
        dlg->show();
        dlg->activateWindow();
        // Focus starts in the barcode field so scanning can begin at once.
        dlg->barcode_field()->setFocus(Qt::OtherFocusReason);
    });
    return dlg;
}

}  // namespace kova::ui
