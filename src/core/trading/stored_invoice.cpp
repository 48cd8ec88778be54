/*
 * Loads a stored invoice of either kind, by its code or by its row id. Both public loaders go
 * through one helper that reads the header for the kind's family and then reads that invoice's
 * lines.
 */
#include "core/trading/stored_invoice.h"

#include "core/store/db.h"
#include "core/trading/posting_rows.h"

namespace kova {

using namespace posting;

namespace {

// `key_col` names the column the header lookup filters on, and `bind` fills parameter 1 with the
// key. Lines are read only after a header is found, and they are looked up by the header's id
// rather than by the caller's key.
std::optional<StoredInvoice> load(InvoiceKind kind, const char* key_col,
                                  const std::function<void(sql::Statement&)>& bind) {
    const Family& f = family(kind);
    auto db = get_db();
    std::optional<StoredInvoice> found = read_header(db, f, key_col, bind);
    if (!found) return std::nullopt;
    StoredInvoice& inv = *found;

    inv.lines = read_lines(db, f, inv.id);
    return found;
}

}  // namespace

std::optional<StoredInvoice> load_invoice(InvoiceKind kind, const QString& ma_hd) {
    return load(kind, "ma_hd", [&](sql::Statement& q) { bind_text(q, 1, ma_hd); });
}

std::optional<StoredInvoice> load_invoice(InvoiceKind kind, qint64 id) {
    return load(kind, "id", [&](sql::Statement& q) { bind_id(q, 1, id); });
}

StoredInvoice invoice_for_edit(InvoiceKind kind, const QString& ma_hd) {
    auto inv = load_invoice(kind, ma_hd);
    // A missing invoice is handed to refuse_missing_invoice before the optional is dereferenced
    // below.
    if (!inv) refuse_missing_invoice();
    return std::move(*inv);
}

}  // namespace kova
