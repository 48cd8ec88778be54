/*
 * A dialog that lists the products to label, each with a spin box for its label count, plus combos
 * for label size and labels per row. Printing reads the counts back, refuses a total of zero,
 * hands a label request to the background print queue and closes. open_label_dialog refuses an
 * empty list; otherwise it shows a dialog that deletes itself when closed.
 */
#include "ui/printing/label_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/printing/print_documents.h"
#include "core/store/money.h"
#include "ui/masterdata/page_parts.h"
#include "ui/printing/print_jobs.h"
#include "ui/shell/app.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/widget_kit.h"

namespace kova::ui {

LabelDialog::LabelDialog(App& app, const std::vector<LabelItem>& items) : QDialog(&app), app_(app), items_(items) {
    setObjectName(QStringLiteral("label_dialog"));
    // The dialog frees itself on close, so the pointer returned by open_label_dialog is invalid
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("🏷️ In tem nhãn"));
    auto* col = new QVBoxLayout(this);
    col->addWidget(make_title(this, QStringLiteral("🏷️ IN TEM NHÃN, MÃ VẠCH")));

    // There is one table row per item, in the same order, so row r always matches items_[r] when
    // items() reads the counts back.
    table_ = new QTableWidget(int(items_.size()), 4, this);
    table_->setAccessibleName(QStringLiteral("Danh sách tem"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Mã vạch"), QStringLiteral("Tên SP"), QStringLiteral("Giá bán"),
                                       QStringLiteral("Số tem")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int r = 0; r < int(items_.size()); ++r) {
        const LabelItem& it = items_[size_t(r)];
        table_->setItem(r, 0, new QTableWidgetItem(it.ma_sp));
        table_->setItem(r, 1, new QTableWidgetItem(it.ten_sp));
        table_->setItem(r, 2, new QTableWidgetItem(format_money(it.gia)));
        auto* copies = new QSpinBox(table_);
        // Zero is allowed, so a product can be left out without removing its row.
        copies->setRange(0, 999);
        copies->setValue(it.copies);
        copies->setAccessibleName(QStringLiteral("Số tem ") + it.ma_sp);
        table_->setCellWidget(r, 3, copies);
    }
    col->addWidget(table_, 1);

    auto* options = new QHBoxLayout();
    size_ = make_readonly_combo(this, QStringLiteral("Khổ tem"), label_sizes(), 10);
    // Starts on the second entry of label_sizes().
    size_->setCurrentIndex(1);
    // The chosen text is turned into a number with toInt in _print.
    across_ = make_readonly_combo(this, QStringLiteral("Số tem một hàng"), {"1", "2", "3"}, 3);
    add_captioned(options, this, QStringLiteral("Khổ tem:"), size_);
    add_captioned(options, this, QStringLiteral("Số tem một hàng:"), across_);
    options->addStretch(1);
    col->addLayout(options);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(make_btn(this, QStringLiteral("🖨️ In tem"), [this] { _print(); }, "success", 12));
    buttons->addWidget(make_btn(this, QStringLiteral("❌ Đóng"), [this] { close(); }, "danger", 8));
    col->addLayout(buttons);
    resize(640, 420);
}

std::vector<LabelItem> LabelDialog::items() const {
    std::vector<LabelItem> out = items_;
    for (int r = 0; r < int(out.size()); ++r)
        out[size_t(r)].copies = static_cast<QSpinBox*>(table_->cellWidget(r, 3))->value();
    return out;
}

void LabelDialog::_print() {
    const std::vector<LabelItem> wanted = items();
    int count = 0;
    for (const LabelItem& i : wanted) count += i.copies;
    // For example, three products all set to 0 give a count of 0: the user is warned and the
    // dialog stays open.
    if (count == 0) {
        dialogs().warning(QStringLiteral("Trống"), QStringLiteral("⚠️ Nhập số tem cần in!"));
        return;
    }
    print_in_background(app_, label_request(wanted, label_stock(size_->currentText(), across_->currentText().toInt()),
                                             load_print_settings()));
    // The dialog closes as soon as the job is queued; print_in_background reports success or
    // failure later.
    close();
}

LabelDialog* open_label_dialog(App& app, const std::vector<LabelItem>& items) {
    if (items.empty()) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Chọn sản phẩm cần in tem!"));
        return nullptr;
    }
    // Parented to the App and shown without a modal loop, so the caller returns at once.
    auto* dlg = new LabelDialog(app, items);
    dlg->show();
    dlg->activateWindow();
    return dlg;
}

}  // namespace kova::ui
