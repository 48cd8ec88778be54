#pragma once
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/store/db.h"

namespace kova::test {

// A text a user might type or paste into a one-line field, and what the field keeps of it: every
// text literally, except that control characters become a space.
struct HostileText {
    const char* name;
    QString typed;
    QString kept;
};

inline const std::vector<HostileText>& hostile_texts() {
    static const std::vector<HostileText> all = [] {
        const auto same = [](const char* name, const QString& t) { return HostileText{name, t, t}; };
        return std::vector<HostileText>{
            same("sql", "'; DROP TABLE san_pham;--"),
            same("html", "<img src=x onerror=alert(1)>"),
            same("percent", "%"),
            same("underscore", "_"),
            same("long", QString::fromUtf8("Bánh mì;").repeated(1250)),  // 10,000 characters
            same("bidi", QString(QChar(0x202e)) + "gnp.exe" + QChar(0x200f) + QString::fromUtf8(" Tên")),
            same("emoji", QString::fromUtf8("👨‍👩‍👧‍👦 Cà phê ☕ 🏳️‍🌈")),
            same("quotes", QString::fromUtf8("Nhà \"Hạnh\" & 'Phúc'")),
            same("formula", "=cmd|' /C calc'!A0"),
            {"bell", QString::fromUtf8("Chuông") + QChar(0x07) + "reo", QString::fromUtf8("Chuông reo")},
            {"tab", QString::fromUtf8("Mã\tsố"), QString::fromUtf8("Mã số")},
            {"newline", QString::fromUtf8("dòng 1\r\ndòng 2"), QString::fromUtf8("dòng 1 dòng 2")},
        };
    }();
    return all;
}

// What a paste does: the clipboard text replaces the field's text.
inline void paste(QLineEdit* field, const QString& text) {
    field->selectAll();
    field->insert(text);
}

// The kept texts that hold `needle` literally: what a search for it must find.
inline QStringList kept_holding(const QString& needle) {
    QStringList out;
    for (const HostileText& h : hostile_texts())
        if (h.kept.contains(needle)) out << h.kept;
    return out;
}

// One column of the rows whose key column equals key (values bound, never spliced into the SQL).
inline QStringList stored_values(const QString& table, const QString& column, const QString& key_column,
                                 const QString& key) {
    auto db = get_db();
    sql::Statement st(db, QString("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY id").arg(column, table, key_column).toStdString());
    bind_text(st, 1, key);
    QStringList out;
    while (st.executeStep()) out << qtext(st.getColumn(0));
    return out;
}

}  // namespace kova::test
