#pragma once
#include <QString>
#include <QStringList>

// Which printer prints what on this computer. Printers belong to the computer, not to the store
// (tills that share a server store each have their own), so the choice is kept in the data
// folder's "printers.json", beside the window's placement.

namespace kova {

// The drop-down entry that leaves the choice to the system.
QString SYSTEM_DEFAULT_PRINTER();  // "Máy in mặc định của hệ thống"

enum class PrintRole { Invoice, Receipt, Label };

struct RolePrinter {
    QString printer;  // a system printer's name; '' for the system's default printer
    QString paper;
    int copies = 1;   // 1 to 99
    // A thermal receipt printer driven directly with ESC/POS: a device file (/dev/usb/lp0) or
    // "host:9100"; '' prints through the system's printer above.
    QString raw_port;
    bool operator==(const RolePrinter&) const = default;
};

struct PrintSettings {
    RolePrinter invoice{QString(), QStringLiteral("A4"), 1};
    RolePrinter receipt{QString(), QStringLiteral("K80"), 1};
    RolePrinter label{QString(), QStringLiteral("A4"), 1};
    int invoice_template = 1;         // the template printed on the invoice printer (1 to 5)
    bool auto_print_receipt = false;  // "🧾 Tự động in hóa đơn sau khi thanh toán"
    bool operator==(const PrintSettings&) const = default;

    RolePrinter& role(PrintRole r);
    const RolePrinter& role(PrintRole r) const;
};

// The papers a role's printer can be set to; the first is its default.
const QStringList& role_papers(PrintRole role);

QString print_settings_path();  // DATA_DIR "printers.json"
// The saved choice; a missing file or unusable values give the defaults above (a paper the role
// does not print falls back to its first, copies are kept within 1 to 99).
PrintSettings load_print_settings();
// Throws std::runtime_error with "Không ghi được file …" when the file cannot be written.
void save_print_settings(const PrintSettings& settings);

}  // namespace kova
