#pragma once
#include <QString>
#include <vector>

namespace kova::ui {

// The function keys: F1 … F12 open the main pages in TAB_CONFIG order. The shortcuts are bound from
// this table, and the console banner and the guide list them from it, so what they say is what
// the keys do.
struct FunctionKey {
    int number = 0;     // 1 for F1
    QString page_key;   // "returns"
    QString page_text;  // the page's label after its emoji: "Trả hàng"
    QString name() const { return QStringLiteral("F%1").arg(number); }
};
const std::vector<FunctionKey>& FUNCTION_KEYS();

}  // namespace kova::ui
