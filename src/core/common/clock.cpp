#include "core/common/clock.h"

namespace kova {
namespace {
std::optional<QDateTime>& fixed_now() {
    static std::optional<QDateTime> value;
    return value;
}
}  // namespace

QDateTime now() { return fixed_now() ? *fixed_now() : QDateTime::currentDateTime(); }
QDate today() { return now().date(); }
QString today_iso() { return today().toString(QStringLiteral("yyyy-MM-dd")); }
QString now_iso() { return now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
void set_fixed_now(std::optional<QDateTime> fixed) { fixed_now() = std::move(fixed); }

}  // namespace kova
