/*
 * Reads and writes this computer's printer choice as one JSON object with a section for each role
 * under "invoice", "receipt" and "label", plus "invoice_template" and "auto_print_receipt".
 * Loading starts from PrintSettings' defaults and overwrites a field only when the stored value
 * has the right JSON type and lies in range, so a partial or hand-edited file keeps the defaults
 * for everything else. Saving writes every field back in ROLES order after creating the data
 * folder.
 */
#include "core/printing/print_settings.h"

#include <QDir>
#include <algorithm>
#include <optional>
#include <nlohmann/json.hpp>

#include "core/store/config.h"

namespace kova {

using nlohmann::ordered_json;

namespace {

// The switch returns for each enumerator; the final return is reached only for a value outside the
// enum, which then reads and writes the invoice section.
const char* role_key(PrintRole r) {
    switch (r) {
    case PrintRole::Invoice: return "invoice";
    case PrintRole::Receipt: return "receipt";
    case PrintRole::Label: return "label";
    }
    return "invoice";
}

// The order load and save visit the roles; with ordered_json it is also the order of the sections
// in the written file.
constexpr PrintRole ROLES[] = {PrintRole::Invoice, PrintRole::Receipt, PrintRole::Label};

// A missing key or a non-string value gives an empty string, which for printer means the system's
// default printer and for raw_port means no raw port.
QString text_at(const ordered_json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Only a JSON integer counts: 2.0 or "2" gives nullopt, so the field keeps its default.
std::optional<long long> integer_at(const ordered_json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<long long>();
}

}  // namespace

QString SYSTEM_DEFAULT_PRINTER() { return QStringLiteral("Máy in mặc định của hệ thống"); }

RolePrinter& PrintSettings::role(PrintRole r) {
    return r == PrintRole::Invoice ? invoice : r == PrintRole::Receipt ? receipt : label;
}
// Reuses the non-const selection; nothing is changed through it.
const RolePrinter& PrintSettings::role(PrintRole r) const { return const_cast<PrintSettings*>(this)->role(r); }

const QStringList& role_papers(PrintRole role) {
    static const QStringList invoice = {QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("A6"),
                                        QStringLiteral("A7")};
    static const QStringList receipt = {QStringLiteral("K80"), QStringLiteral("K58")};
    static const QStringList label = {QStringLiteral("A4")};
    return role == PrintRole::Invoice ? invoice : role == PrintRole::Receipt ? receipt : label;
}

QString print_settings_path() { return QDir(data_dir()).filePath(QStringLiteral("printers.json")); }

PrintSettings load_print_settings() {
    PrintSettings s;
    const ordered_json j = read_json_object(print_settings_path());
    for (PrintRole r : ROLES) {
        const auto it = j.find(role_key(r));
        if (it == j.end() || !it->is_object()) continue;
        RolePrinter& out = s.role(r);
        out.printer = text_at(*it, "printer").trimmed();
        out.raw_port = text_at(*it, "raw_port").trimmed();
        const QString paper = text_at(*it, "paper");
        // A paper the role does not print, such as "K80" under "invoice", leaves the default from
        // PrintSettings.
        if (role_papers(r).contains(paper)) out.paper = paper;
        // Out-of-range counts are pulled in rather than rejected: 0 becomes 1 and 250 becomes 99.
        if (const auto copies = integer_at(*it, "copies")) out.copies = int(std::clamp<long long>(*copies, 1, 99));
    }
    // A template outside 1 to 5, such as 0 or 6, keeps the default 1.
    if (const auto tpl = integer_at(j, "invoice_template"); tpl && *tpl >= 1 && *tpl <= 5) s.invoice_template = int(*tpl);
    const auto autop = j.find("auto_print_receipt");
    // Anything but a JSON true, including a missing key or the string "true", turns automatic
    // receipts off.
    s.auto_print_receipt = autop != j.end() && autop->is_boolean() && autop->get<bool>();
    return s;
}

void save_print_settings(const PrintSettings& settings) {
    ordered_json j = ordered_json::object();
    for (PrintRole r : ROLES) {
        const RolePrinter& p = settings.role(r);
        j[role_key(r)] = {{"printer", p.printer.trimmed().toStdString()},
                          {"paper", p.paper.toStdString()},
                          {"copies", std::clamp(p.copies, 1, 99)},
                          {"raw_port", p.raw_port.trimmed().toStdString()}};
    }
    j["invoice_template"] = settings.invoice_template;
    j["auto_print_receipt"] = settings.auto_print_receipt;
    ensure_data_dirs();
    write_json_file(print_settings_path(), j, /*ensure_ascii=*/true);
}

}  // namespace kova
