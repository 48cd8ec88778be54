/*
 * Supplies the current moment, normally from the system clock or, once set_fixed_now has pinned
 * one, that moment. today and the ISO texts all derive from now(), so pinning it moves them all.
 */
#include "core/common/clock.h"

#include "core/common/errors.h"

namespace kova {
namespace {
std::optional<QDateTime>& fixed_now() {
    static std::optional<QDateTime> value;
    return value;
}
}  // namespace

QDateTime now() { return fixed_now() ? *fixed_now() : QDateTime::currentDateTime(); }
QDate today() { return now().date(); }
QString iso_date(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }
QString today_iso() { return iso_date(today()); }
QString now_iso() { return now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
// Passing nullopt returns to the live clock.
void set_fixed_now(std::optional<QDateTime> fixed) { fixed_now() = std::move(fixed); }

QDate checked_iso_date(const QString& text) {
    // The parse rejects days that do not exist: "2025-02-30" gives an invalid date and is refused.
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw UserError(QStringLiteral("Lỗi"),
                        QStringLiteral("⚠️ Ngày không hợp lệ: '%1'\nNhập ngày dạng YYYY-MM-DD (ví dụ 2025-03-31).").arg(text));
    return d;
}

QDate typed_day_or_today(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? today() : checked_iso_date(t);
}

}  // namespace kova
