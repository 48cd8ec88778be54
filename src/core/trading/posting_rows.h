#pragma once
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/store/sql.h"
#include "core/trading/cart.h"
#include "core/trading/postings.h"
#include "core/trading/stored_invoice.h"

// The rows that every trading document writes and reads: headers, lines, stock, cash and debts.
// Internal to the trading postings (sales and purchases, returns, quotations); each helper works on
// the caller's connection inside the caller's transaction and never commits.

namespace kova::posting {

// Everything that tells the two invoice families apart in the store. Table and column names come
// only from here, so they can be put into SQL text.
struct Family {
    bool sales;
    const char* header;
    const char* lines;
    const char* link;           // line → header
    const char* partner_col;    // header → partner
    const char* partner_table;
    const char* partner_name;
    const char* partner_fallback;
    const char* date_col;
    const char* prefix;
    const char* debt_kind;
    const char* cash_kind;
    const char* cash_source;
    const char* repayment_source;  // the debt page's cash rows for the family's debts
    const char* returns;
    const char* return_lines;
    const char* return_link;     // return line → return note
    const char* return_invoice;  // return note → invoice
};
const Family& family(InvoiceKind kind);

// The parts joined into one SQL text.
std::string sql_text(std::initializer_list<const char*> parts);

[[noreturn]] void refuse(const QString& title, const QString& text);
// "Lỗi" / "❌ Không tìm thấy đơn!"
[[noreturn]] void refuse_missing_invoice();

void bind_id(sql::Statement& q, int i, qint64 id);
// No id binds NULL.
void bind_opt_id(sql::Statement& q, int i, std::optional<qint64> id);

// ---------------------------------------------------------------- notes naming a document

// Whether a note names a document: its number followed by nothing or by something other than a
// digit, so that the notes of ...-10000 are not taken for those of ...-1000.
bool names_document(const QString& note, const QString& stem);
// Ids, in id order, of the rows of `table` (cong_no or thu_chi) whose ghi_chu names the document
// `stem`; with `column`, only rows whose `column` equals `value`.
std::vector<qint64> rows_naming(sql::Database& db, const char* table, const char* column, const char* value,
                                const QString& stem);
void delete_rows(sql::Database& db, const char* table, const std::vector<qint64>& ids);
// The debt rows of an invoice ("HĐ {ma_hd}"); with `kind_only` only those of its debt kind.
void delete_matching_debts(sql::Database& db, const Family* kind_only, const QString& ma_hd);
// The debt page's repayment rows of a deleted invoice stay (the money was received), but its number
// is free again: the next invoice of the day may draw it. "HĐ {ma_hd}" in their notes becomes
// "HĐ đã xóa {ma_hd}", which names no invoice, so the new one does not take them for its own.
void relabel_repayments_of_deleted(sql::Database& db, const Family& f, const QString& ma_hd);

// ---------------------------------------------------------------- lines and stock

// Lines as they will be stored: amounts recomputed from quantity, price and VAT. Refuses a line
// without a quantity, with a negative or non-finite price or VAT, or whose amounts (or their sums
// over the cart) are not finite
// ("Lỗi" / "⚠️ Giá trị không hợp lệ!"), and a quantity above MAX_QUANTITY ("Lỗi" / max_quantity_text()).
Cart checked_lines(const Cart& cart);

// A partner id of a drop-down that names a stored partner (above 0), else none.
std::optional<qint64> real_partner(std::optional<qint64> id);
// The name of the partner of that id; refuses ("Lỗi" / missing_text) when it is no longer stored.
QString require_partner(sql::Database& db, const Family& f, qint64 id, const QString& missing_text);

struct StockRow {
    QString ten_sp;
    qint64 ton_kho = 0;
};
// Prepared on STOCK_SQL: the product of a line as it is now; refuses a product that is gone
// ("Lỗi" / "❌ Không tìm thấy '{ma_sp}'!").
StockRow stock_of(sql::Statement& q, const CartLine& line);
inline constexpr const char* STOCK_SQL = "SELECT ten_sp, COALESCE(ton_kho, 0) FROM san_pham WHERE id = ?";

// Stock movements. Taking goods out with take_out_floored never goes below 0, and never raises a
// stock that some other document already left negative. When a document is undone, the movement
// that adds stock runs before the one that takes stock out, so the floor only catches goods that
// really left.
class StockMover {
public:
    explicit StockMover(sql::Database& db);
    void put_back(qint64 sp_id, qint64 qty);
    void subtract(qint64 sp_id, qint64 qty);
    void take_out_floored(qint64 sp_id, qint64 qty);

private:
    static void run(sql::Statement& q, qint64 sp_id, qint64 qty);
    sql::Statement add_, sub_, take_;
};

// Prepared on insert_line_sql(f): writes one line of the invoice.
std::string insert_line_sql(const Family& f);
void insert_line(sql::Statement& ins, qint64 invoice_id, const CartLine& line);

// An invoice's lines with their products' codes and names, in stored order, by the rules of
// StoredInvoice::lines.
Cart read_lines(sql::Database& db, const Family& f, qint64 invoice_id);
// Whether two carts hold the same lines in the same order: product, quantity, price and VAT rate.
bool same_lines(const Cart& a, const Cart& b);

struct QtyRow {
    qint64 sp_id = 0, so_luong = 0;
};
// sp_id and so_luong of the rows a two-column `select` with one id parameter gives.
std::vector<QtyRow> quantities(sql::Database& db, const std::string& select, qint64 id);
// The select of an invoice's own lines, in stored order.
std::string line_quantities_sql(const Family& f);
// The select of the lines of an invoice's return notes, in stored order.
std::string returned_quantities_sql(const Family& f);
// Units of each product the invoice's return notes have taken back.
std::map<qint64, qint64> returned_by_product(sql::Database& db, const Family& f, qint64 invoice_id);
// An edit may not leave a product on the invoice below what its return notes took back, else the
// notes would have moved goods the invoice never held. Refuses the first such product of
// `old_lines` (the invoice as stored, which names it) with
// "⚠️ Đã trả hàng" / "'{ten_sp}' đã được trả lại {n} theo phiếu trả!\nSố lượng trên đơn không thể ít hơn {n}."
void check_not_below_returned(sql::Database& db, const Family& f, qint64 invoice_id, const Cart& old_lines,
                              const Cart& new_lines);
void delete_lines(sql::Database& db, const Family& f, qint64 id);
// The id of the row of `table` whose `column` holds the document number, if any.
std::optional<qint64> id_of_number(sql::Database& db, const char* table, const char* column, const QString& number);
// Deletes a document: its lines (of `lines`, linked by `link`), then its row of `header`.
void delete_document(sql::Database& db, const char* header, const char* lines, const char* link, qint64 id);

// ---------------------------------------------------------------- cash and debts

// One cash-book row, on the caller's connection and transaction. Cash leaves phuong_thuc NULL, as
// rows were written before methods existed (core/trading/pay_method.h).
void insert_cash_entry(sql::Database& db, const QString& loai, double amount, const QString& ngay,
                       const QString& nguon, const QString& ghi_chu, PayMethod method = PayMethod::Cash);
// A cash-book row of the family's kind and source, dated today.
void insert_cash(sql::Database& db, const Family& f, double amount, const QString& note,
                 PayMethod method = PayMethod::Cash);
// A debt row "HĐ {ma_hd}" of the family's kind, dated today; no partner is stored as 0.
void insert_debt(sql::Database& db, const Family& f, std::optional<qint64> partner, double amount, double paid,
                 const QString& status, const QString& ma_hd);
// What the cash book holds as paid on an invoice, by method: its own rows (the family's source,
// naming ma_hd) and the debt page's repayments (naming "HĐ {ma_hd}").
Tender paid_by_method(sql::Database& db, const Family& f, const QString& ma_hd);
// "dang_tra" once something is paid, else "chua_tra".
QString debt_status(double paid);

// ---------------------------------------------------------------- sales from other documents

// save_sale on the caller's connection and transaction, for documents that become a sale (a
// quotation): the same refusals, rows and stock, nothing committed.
SaveResult post_sale(sql::Database& db, const SaleInput& in);

// ---------------------------------------------------------------- headers

// An invoice's stored header (its lines are not read) where `key_col` matches what `bind` binds.
std::optional<StoredInvoice> read_header(sql::Database& db, const Family& f, const char* key_col,
                                         const std::function<void(sql::Statement&)>& bind);
std::optional<StoredInvoice> read_header(sql::Database& db, const Family& f, qint64 id);

}  // namespace kova::posting
