#pragma once
#include <QString>
#include <string>
#include <vector>

#include "core/masterdata/products.h"

namespace kova {

// Rows the product page reads per page: more than a tall window shows, few enough for a blink.
inline constexpr int PRODUCT_PAGE_ROWS = 200;
// The statement of the whole list's first page, the row limit bound to ?4 (for measuring the page
// against it).
const char* product_page_sql();

// The product list read in pages through the name index: the rows product_search gives for kw,
// in the same order (name, ties by id), a page at a time, so the first rows come at once however
// large the catalogue. Each page is one short statement on its own connection.
class ProductPager {
public:
    explicit ProductPager(const QString& kw = {});
    // How many rows the whole list has (counted when the pager was made).
    qint64 count() const { return count_; }
    // The next rows after those already read; empty once all were read.
    std::vector<ProductListRow> next(int limit);
    bool done() const { return done_; }

private:
    QString match_sql_, pattern_;
    qint64 count_ = 0;
    bool started_ = false, done_ = false;
    std::string last_name_;
    qint64 last_id_ = 0;
};

}  // namespace kova
