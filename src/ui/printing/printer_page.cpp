/*
 * The printer settings page: one row per print role (invoice, receipt, label) with printer, paper
 * and copies, each with a test button, then the raw ESC/POS port, the invoice template and
 * automatic receipt printing. show_settings writes a PrintSettings into the widgets and shown()
 * reads one back, so saving, test printing and the rescan button all use what is on screen rather
 * than what is stored. rows_ is indexed by the role's numeric value. build_mayin must run first;
 * until then load_mayin does nothing.
 */
#include "ui/printing/printer_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "core/trading/invoice_html.h"
#include "ui/masterdata/page_parts.h"
#include "ui/printing/print_jobs.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/theme.h"
#include "ui/shell/widget_kit.h"
#include "ui/system/system_parts.h"

namespace kova::ui {
namespace {

struct RoleText {
    PrintRole role;
    const char* caption;  // the row's caption
    const char* name;     // what its fields are called: "Máy in {name}", "Khổ giấy {name}", "Số bản {name}"
};
// The build, show and read loops all iterate over this table, so each visits the same roles in the
// same order.
const RoleText ROLES[] = {
    {PrintRole::Invoice, "🧾 Hóa đơn (A4–A7):", "hóa đơn"},
    {PrintRole::Receipt, "🧾 Hóa đơn bán lẻ (K80):", "hóa đơn bán lẻ"},
    {PrintRole::Label, "🏷️ Tem nhãn, mã vạch:", "tem nhãn"},
};

QStringList invoice_templates() {
    QStringList names = template_names();
    // K80_TEMPLATE counts from 1, hence the -1; that name is removed from the copy returned by the
    // first call.
    names.removeAll(template_names().at(K80_TEMPLATE - 1));  // the roll has its own printer
    return names;
}

}  // namespace

void PrinterMixin::register_operations(App& app) {
    app_ = &app;
    app.register_operation(QStringLiteral("build_mayin"), [this] { build_mayin(); });
    app.register_operation(QStringLiteral("load_mayin"), [this] { load_mayin(); });
}

void PrinterMixin::build_mayin() {
    QVBoxLayout* column = nullptr;
    page_ = make_page_container(app_->page_frame(QStringLiteral("mayin")), &column);
    QWidget* page = page_;
    column->addWidget(make_title(page, QStringLiteral("🖨️ MÁY IN")));
    column->addWidget(colored_label(page,
                                   QStringLiteral("In thẳng ra máy in của máy tính này, không qua trình duyệt. "
                                                  "Nút \"📋 Xem & In\" vẫn mở hóa đơn trong trình duyệt."),
                                   FONT_SMALL(), "text_muted", 600));

    QGroupBox* box = make_detail_frame(page, QStringLiteral(" 🖨️ Máy in theo việc "), "printer_roles_frame");
    auto* grid = new QGridLayout(box);
    int r = 0;
    for (const RoleText& t : ROLES) {
        const QString name = QString::fromUtf8(t.name);
        // Each row's widgets are kept under the role's value, and show_settings and shown() look
        // them up the same way.
        RoleRow& row = rows_[size_t(t.role)];
        grid->addWidget(make_form_label(box, QString::fromUtf8(t.caption)), r, 0);
        // The combo starts with only the system-default entry; show_settings fills in the real
        // printers.
        row.printer = make_readonly_combo(box, QStringLiteral("Máy in ") + name, {SYSTEM_DEFAULT_PRINTER()}, 30);
        grid->addWidget(row.printer, r, 1);
        row.paper = make_readonly_combo(box, QStringLiteral("Khổ giấy ") + name, role_papers(t.role), 6);
        grid->addWidget(make_form_label(box, QStringLiteral("Khổ:")), r, 2);
        grid->addWidget(row.paper, r, 3);
        // The range 1 to 99 matches the copy count that print_now clamps to.
        row.copies = make_qty_spinbox(box, 1, 99);
        row.copies->field()->setAccessibleName(QStringLiteral("Số bản ") + name);
        grid->addWidget(make_form_label(box, QStringLiteral("Số bản:")), r, 4);
        grid->addWidget(row.copies, r, 5);
        const PrintRole role = t.role;
        // The role is captured by value, so each button tests its own row, using shown() and
        // therefore settings not yet saved.
        grid->addWidget(make_btn(box, QStringLiteral("🖨️ In thử"), [this, role] { _test_print(role); }, "info", 10), r, 6);
        ++r;
    }
    // shown() stores this as s.receipt.raw_port; print_now prefers a non-blank port to any system
    // printer.
    raw_port_ = make_form_entry(box, QStringLiteral("Cổng ESC/POS:"), 30);
    add_form_pair(grid, r, 0, make_form_label(box, QStringLiteral("Cổng ESC/POS:")), raw_port_);
    grid->addWidget(colored_label(box,
                                  QStringLiteral("💡 Máy in nhiệt 58/80 mm nối thẳng: /dev/usb/lp0 hoặc 192.168.1.50:9100. "
                                                 "Để trống để in hóa đơn bán lẻ qua máy in của hệ thống."),
                                  FONT_SMALL(), "text_light", 500),
                    r, 2, 1, 5);
    ++r;
    template_ = make_readonly_combo(box, QStringLiteral("Mẫu in hóa đơn"), invoice_templates(), 16);
    add_form_pair(grid, r, 0, make_form_label(box, QStringLiteral("🎨 Mẫu in hóa đơn:")), template_);
    grid->setColumnStretch(7, 1);
    column->addWidget(box);

    auto_print_ = new QCheckBox(QStringLiteral("🧾 Tự động in hóa đơn sau khi thanh toán"), page);
    auto_print_->setFont(FONT_LABEL());
    auto_print_->setAccessibleName(auto_print_->text());
    column->addWidget(auto_print_);

    auto* buttons = new QHBoxLayout();
    buttons->addWidget(make_btn(page, QStringLiteral("💾 Lưu cài đặt"), [this] { _save_printers(); }, "success", 16));
    // Re-shows what is on screen, so the printer lists are read again from the system without
    // losing unsaved choices.
    buttons->addWidget(make_btn(page, QStringLiteral("🔄 Tìm lại máy in"), [this] { show_settings(shown()); }, "info", 16));
    buttons->addStretch(1);
    column->addLayout(buttons);
    saved_label_ = colored_label(page, QString(), FONT_LABEL(), "success");
    column->addWidget(saved_label_);
    column->addStretch(1);

    // The widgets are first filled from the stored settings.
    show_settings(load_print_settings());
}

void PrinterMixin::load_mayin() {
    // Skipped before the page is built, since every widget pointer is still null then.
    if (page_) show_settings(load_print_settings());
}

void PrinterMixin::show_settings(const PrintSettings& s) {
    // The system-default entry always comes first, followed by the system's printer names.
    QStringList printers{SYSTEM_DEFAULT_PRINTER()};
    printers << system_printers();
    for (const RoleText& t : ROLES) {
        const RoleRow& row = rows_[size_t(t.role)];
        const RolePrinter& p = s.role(t.role);
        reset_combo_items(row.printer, printers);
        // A printer that is gone stays shown, so the user sees what no longer prints.
        set_combo_text(row.printer, p.printer.isEmpty() ? SYSTEM_DEFAULT_PRINTER() : p.printer);
        set_combo_text(row.paper, p.paper);
        row.copies->set_text(QString::number(p.copies));
    }
    raw_port_->setText(s.receipt.raw_port);
    template_->setCurrentIndex(std::clamp(s.invoice_template, 1, int(template_->count())) - 1);
    auto_print_->setChecked(s.auto_print_receipt);
}

PrintSettings PrinterMixin::shown() const {
    PrintSettings s;
    for (const RoleText& t : ROLES) {
        const RoleRow& row = rows_[size_t(t.role)];
        RolePrinter& p = s.role(t.role);
        // Choosing the system-default entry stores an empty name, which print_now reads as "use
        // the default printer".
        p.printer = row.printer->currentText() == SYSTEM_DEFAULT_PRINTER() ? QString() : row.printer->currentText();
        p.paper = row.paper->currentText();
        // For example, a copy count of 0 is stored as 1 and 500 as 99.
        p.copies = int(std::clamp<long long>(row.copies->value(), 1, 99));
    }
    s.receipt.raw_port = raw_port_->text().trimmed();
    s.invoice_template = template_id_of(template_->currentText());
    s.auto_print_receipt = auto_print_->isChecked();
    return s;
}

void PrinterMixin::_save_printers() {
    try {
        // On error the message box is shown and saved_label_ keeps its old text.
        save_print_settings(shown());
    } catch (const std::exception& e) {
        dialogs().error(QStringLiteral("Lỗi"), QStringLiteral("❌ Không lưu được cài đặt máy in!\n") + QString::fromUtf8(e.what()));
        return;
    }
    set_live_text(saved_label_, QStringLiteral("✅ Đã lưu cài đặt máy in."));
    app_->set_status(QStringLiteral("🖨️ Đã lưu cài đặt máy in"), color_hex("success"));
}

// The test uses the settings on screen, not the stored ones, so a change can be tried before
// saving.
void PrinterMixin::_test_print(PrintRole role) { print_in_background(*app_, test_page_request(role, shown())); }

}  // namespace kova::ui
