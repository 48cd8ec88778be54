// parse_money reads whatever a cell or field holds; format_money writes every amount shown.
// Properties: reading never yields NaN or infinity, every written text has the one money form,
// and it reads back to the amount it was written from.
#include <QRegularExpression>
#include <cmath>
#include <cstring>

#include "core/store/money.h"
#include "fuzz/fuzz_support.h"

namespace {

void check_written_form_reads_back(double amount) {
    static const QRegularExpression form(QStringLiteral("^-?[0-9]{1,3}(,[0-9]{3})* VNĐ$"));
    const QString text = kova::format_money(amount);
    FUZZ_CHECK(form.match(text).hasMatch());
    const double back = kova::parse_money(text);
    if (std::isfinite(amount)) {
        FUZZ_CHECK(back == kova::round_dong(amount));
    } else {
        FUZZ_CHECK(back == 0.0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const double read = kova::parse_money(text);
    FUZZ_CHECK(std::isfinite(read));
    check_written_form_reads_back(read);

    // The same bytes as a raw amount reach values no text parse gives (huge, tiny, negative zero).
    if (size >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        check_written_form_reads_back(raw);
        const double r = kova::round_dong(raw);
        FUZZ_CHECK(std::isfinite(raw) ? std::fabs(r - raw) <= 0.5 + 1e-6 * std::fabs(raw) : r == 0.0);
    }
    return 0;
}
