/*
 * Checks that printer choices round-trip through a JSON file under the home directory. It also
 * checks that unusable stored values fall back to defaults field by field instead of discarding
 * the whole file. The fixture's temporary home keeps each test's file apart.
 */
#include <QFile>

#include "core/printing/print_settings.h"
#include "support/temp_home.h"

namespace kova {
namespace {

class PrintSettingsTest : public test::TempHomeTest {};

TEST_F(PrintSettingsTest, NothingSavedMeansTheSystemsDefaultPrinterAndNoAutomaticReceipt) {
    const PrintSettings s = load_print_settings();
    // With no file, every field equals a default-constructed PrintSettings.
    EXPECT_EQ(s, PrintSettings{});
    EXPECT_EQ(s.receipt, (RolePrinter{"", "K80", 1}));
    EXPECT_FALSE(s.auto_print_receipt);
}

TEST_F(PrintSettingsTest, TheChoiceIsKeptPerComputerAndReadBack) {
    PrintSettings s;
    s.invoice = {"HP_LaserJet", "A5", 2};
    s.receipt = {"Xprinter K80 \"quầy\"", "K80", 1};
    s.invoice_template = 3;
    s.auto_print_receipt = true;
    save_print_settings(s);
    EXPECT_TRUE(QFile::exists(home() + "/.kova/printers.json"));
    // Printer names with quotes and accents must come back unchanged.
    EXPECT_EQ(load_print_settings(), s);
}

TEST_F(PrintSettingsTest, UnusableValuesFallBackOneByOne) {
    struct Case {
        const char* json;
        PrintSettings expected;
    };
    PrintSettings copies_clamped;
    copies_clamped.invoice.copies = 99;
    copies_clamped.receipt.copies = 1;
    PrintSettings printer_kept;
    printer_kept.invoice.printer = "Canon";
    // Paper that does not suit the role is rejected, and copies of 500 and 0 are clamped to 99 and
    // 1. In the last case only the trimmed printer name survives; the string copies, numeric paper
    // and string flag are ignored, and everything else equals the defaults.
    const Case cases[] = {
        {"not json", PrintSettings{}},
        {"[1,2]", PrintSettings{}},
        {R"({"invoice": {"paper": "K80"}, "receipt": {"paper": "A4"}})", PrintSettings{}},
        {R"({"invoice": {"copies": 500}, "receipt": {"copies": 0}})", copies_clamped},
        {R"({"invoice": {"printer": "  Canon ", "copies": "2", "paper": 4}, "invoice_template": 6,
             "auto_print_receipt": "yes"})",
         printer_kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        write_file(".kova/printers.json", c.json);
        EXPECT_EQ(load_print_settings(), c.expected);
    }
}

}  // namespace
}  // namespace kova
