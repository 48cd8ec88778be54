/*
 * Reads and writes the shop profile, which is stored as key/value rows in cau_hinh. Reading fills
 * in defaults for the profile keys, and saving upserts each given key inside one write
 * transaction.
 */
#include "core/store/shop_info.h"

#include "core/store/db.h"

namespace kova {

std::map<QString, QString> get_shop_info() {
    std::map<QString, QString> info;
    {
        // Scoped so the statement and the database handle are released before the defaults are
        // applied in memory.
        auto db = get_db();
        sql::Statement q(db, "SELECT khoa, gia_tri FROM cau_hinh");
        while (q.executeStep()) info[qtext(q.getColumn(0))] = qtext(q.getColumn(1));
    }
    auto default_when_empty = [&](const QString& key, const QString& fallback) {
        QString& v = info[key];
        // A stored empty value is replaced as well as a missing key. For example, a footer of ''
        // comes back as the fallback text.
        if (v.isEmpty()) v = fallback;
    };
    default_when_empty(QStringLiteral("ten_cua_hang"), QStringLiteral("CỬA HÀNG"));
    default_when_empty(QStringLiteral("footer"), QStringLiteral("Cảm ơn quý khách!"));
    // operator[] adds '' for a missing key and leaves a stored value alone.
    for (const char* key : {"dia_chi", "dien_thoai", "email", "logo_path"}) info[QString::fromLatin1(key)];
    return info;
}

void save_shop_info(const std::map<QString, QString>& info) {
    auto db = get_db();
    WriteTx tx(db);
    sql::Statement upsert(db,
                             "INSERT INTO cau_hinh (khoa, gia_tri) VALUES (?, ?) "
                             "ON CONFLICT(khoa) DO UPDATE SET gia_tri = excluded.gia_tri");
    // Keys are written in the map's sorted order. The statement is reset after each row so it can
    // be reused. If an exec throws, commit is never reached.
    for (const auto& [key, value] : info) {
        bind_text(upsert, 1, key);
        bind_text(upsert, 2, value);
        upsert.exec();
        upsert.reset();
    }
    tx.commit();
}

}  // namespace kova
