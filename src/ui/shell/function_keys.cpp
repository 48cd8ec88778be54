/*
 * Builds the function-key table once, on first call, by numbering the rows of TAB_CONFIG from 1
 * and stopping after twelve; each key keeps the page's key and the label text after its icon.
 */
#include "ui/shell/function_keys.h"

#include "ui/shell/page_tables.h"

namespace kova::ui {

const std::vector<FunctionKey>& FUNCTION_KEYS() {
    static const std::vector<FunctionKey> keys = [] {
        std::vector<FunctionKey> out;
        for (const PageRow& page : TAB_CONFIG()) {
            if (out.size() == 12) break;  // F1 … F12
            out.push_back({int(out.size()) + 1, page.key, split_label(page.label).second});
        }
        return out;
    }();
    return keys;
}

}  // namespace kova::ui
