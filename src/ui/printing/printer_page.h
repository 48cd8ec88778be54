#pragma once
#include <QObject>
#include <QString>
#include <array>

#include "core/printing/print_settings.h"
#include "ui/shell/app.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace kova::ui {

class QtySpinBox;

// The System sub-page "🖨️ Máy in": which of the system's printers prints invoices, receipts and
// labels on this computer, on which paper and how many copies, a test print for each, and whether
// the receipt prints by itself after a sale.
class PrinterMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;

    void build_mayin();
    // Re-reads the system's printers; the choices on screen stay where they still exist.
    void load_mayin();
    void _save_printers();
    void _test_print(PrintRole role);

    struct RoleRow {
        QComboBox* printer = nullptr;
        QComboBox* paper = nullptr;
        QtySpinBox* copies = nullptr;
    };
    const RoleRow& row(PrintRole role) const { return rows_[size_t(role)]; }
    QComboBox* template_combo() const { return template_; }
    QCheckBox* auto_print_box() const { return auto_print_; }

private:
    // The settings as the page shows them.
    PrintSettings shown() const;
    void show_settings(const PrintSettings& s);

    App* app_ = nullptr;
    QWidget* page_ = nullptr;
    std::array<RoleRow, 3> rows_{};
    QLineEdit* raw_port_ = nullptr;
    QComboBox* template_ = nullptr;
    QCheckBox* auto_print_ = nullptr;
    QLabel* saved_label_ = nullptr;
};

}  // namespace kova::ui
