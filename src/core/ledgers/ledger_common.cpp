/*
 * Helpers shared by the ledgers, each standing alone with no shared state: reading a typed amount
 * into an optional double, checking an ISO date or throwing UserError, inserting one thu_chi row
 * with bound parameters, case-insensitive substring search, and escaping text for HTML.
 */
#include "core/ledgers/ledger_common.h"

#include <cmath>

#include "core/common/errors.h"
#include "core/store/db.h"

namespace kova {

std::optional<double> read_plain_amount(const QString& text) {
    const QString t = text.trimmed();
    // Blank or whitespace-only text reads as 0, not as unreadable.
    if (t.isEmpty()) return 0.0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // A parse that yields NaN or an infinity is refused the same way as text that does not parse.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

void insert_cash_entry(SQLite::Database& db, const QString& loai, double amount, const QString& ngay,
                       const QString& nguon, const QString& ghi_chu) {
    // Opens no transaction of its own, so the row joins whatever the caller has open.
    SQLite::Statement q(db, "INSERT INTO thu_chi (loai, so_tien, ngay, nguon, ghi_chu) VALUES (?, ?, ?, ?, ?)");
    bind_text(q, 1, loai);
    q.bind(2, amount);
    bind_text(q, 3, ngay);
    bind_text(q, 4, nguon);
    bind_text(q, 5, ghi_chu);
    q.exec();
}

QDate checked_iso_date(const QString& text) {
    // A fixed-format parse that also checks the calendar, so 2025-02-30 is refused as well as
    // 31/03/2025.
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw UserError(QStringLiteral("Lỗi"),
                        QStringLiteral("⚠️ Ngày không hợp lệ: '%1'\nNhập ngày dạng YYYY-MM-DD (ví dụ 2025-03-31).").arg(text));
    return d;
}

// The typed text is trimmed and lowered once here; matches lowers only the stored side.
TextQuery::TextQuery(const QString& typed) : typed_(typed.trimmed().toLower()) {}

// An empty query matches every stored text, because contains("") is true.
bool TextQuery::matches(const QString& stored) const { return stored.toLower().contains(typed_); }

QString html_escape(const QString& text) {
    QString out = text.toHtmlEscaped();
    // toHtmlEscaped leaves the single quote as it is, so it is escaped here.
    out.replace(u'\'', QLatin1String("&#39;"));
    return out;
}

}  // namespace kova
