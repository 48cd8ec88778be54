/*
 * Reads and writes the product register san_pham and its price history. Lists are read either
 * whole (product_search) or in keyset pages (ProductPager), both through PRODUCT_LIST_COLUMNS and
 * read_list_row, with RepeatedTexts sharing repeated category and unit strings within one read.
 * Adds and updates validate the form with read_numbers and bind it through bind_form, whose
 * parameter order both statements share; product_update also writes a lich_su_gia row for each
 * price it changes. Codes "SP" + digits are generated from the newest row or from the greatest
 * numbered code, and deletes skip products that foreign keys still hold.
 */
#include "core/masterdata/products.h"
#include "core/masterdata/product_pager.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/auth/auth.h"
#include "core/common/clock.h"
#include "core/common/errors.h"
#include "core/masterdata/form_values.h"
#include "core/masterdata/register_detail.h"
#include "core/store/csv_writer.h"
#include "core/store/db.h"
#include "core/store/dialect.h"
#include "core/store/money.h"
#include "core/store/sql_errors.h"

namespace kova {

namespace {

const QString LOI = QStringLiteral("Lỗi");

// Every product refusal uses the title "Lỗi"; callers throw the returned value.
UserError refusal(const QString& text) { return UserError(LOI, text); }

// Columns of product_list_sql(), shared by the search.
#define PRODUCT_LIST_COLUMNS                                                                   \
    "SELECT id, ma_sp, ten_sp, danh_muc, don_vi, gia_nhap, gia_ban, thue_vat, ton_kho, "        \
    "ton_toi_thieu, CASE WHEN COALESCE(ma_vach, '') <> '' THEN ma_vach ELSE COALESCE(barcode, '') END " \
    "FROM san_pham "

// Texts that repeat down a list (categories, units), made once per read and shared by its rows:
// converting and allocating every cell was most of a page's cost beyond its SQL.
class RepeatedTexts {
public:
    // Reuses the QString already made for the same bytes in this read. The lookup is a linear scan
    // comparing byte length first, then bytes.
    QString get(const sql::Column& c) {
        const char* text = c.getText();
        const auto bytes = size_t(c.getBytes());
        for (const auto& [stored, made] : seen_)
            if (stored.size() == bytes && std::memcmp(stored.data(), text, bytes) == 0) return made;
        QString made = QString::fromUtf8(text);  // as qtext reads it
        // At most 32 distinct texts are kept; texts past that are converted on every call, but
        // each one is still returned.
        if (seen_.size() < 32) seen_.emplace_back(std::string(text, bytes), made);
        return made;
    }

private:
    std::vector<std::pair<std::string, QString>> seen_;
};

// Indexes follow PRODUCT_LIST_COLUMNS; index 10 is ma_vach when it is non-empty, else barcode.
ProductListRow read_list_row(sql::Statement& st, RepeatedTexts& repeated) {
    ProductListRow r;
    r.id = st.getColumn(0).getInt64();
    r.ma_sp = qtext(st.getColumn(1));
    r.ten_sp = qtext(st.getColumn(2));
    // Category and unit repeat down a list, so they go through the shared cache; codes and names
    // are mostly unique and are converted directly.
    r.danh_muc = repeated.get(st.getColumn(3));
    r.don_vi = repeated.get(st.getColumn(4));
    r.gia_nhap = real_or_zero(st.getColumn(5));
    r.gia_ban = real_or_zero(st.getColumn(6));
    r.thue_vat = real_or_zero(st.getColumn(7));
    r.ton_kho = st.getColumn(8).getInt64();
    r.ton_toi_thieu = st.getColumn(9).getInt64();
    r.ma_vach = qtext(st.getColumn(10));
    return r;
}

bool all_ascii_digits(const QString& s) {
    // Empty text is not a number, so a bare "SP" code does not count as numbered.
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// digits + 1 for a decimal digit string of any length; leading zeros dropped.
QString increment_digits(QString digits) {
    // Carries from the right: "0099" becomes "0100", then loses its leading zeros to become "100".
    // "999" rolls over to "000" and gains a leading 1, giving "1000". Working on text lets codes
    // beyond 64 bits still increment.
    int i = int(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0) digits.prepend('1');
    else digits[i] = QChar(digits[i].unicode() + 1);
    while (digits.size() > 1 && digits[0] == '0') digits.remove(0, 1);
    return digits;
}

// Pads to at least four digits and never cuts: "12" gives "SP0012" and "12345" gives "SP12345".
QString sp_code(const QString& number) { return QStringLiteral("SP") + number.rightJustified(4, '0'); }

// The form's numbers, read by the rules of the product form.
struct ProductNumbers {
    double gia_nhap, gia_ban, gia_dai_ly, thue_vat;
    qint64 ton_toi_thieu;
};

// Stock counts above MAX_QUANTITY are refused with the shared quantity text.
void check_stock_limit(qint64 units) {
    if (units > MAX_QUANTITY) throw refusal(max_quantity_text());
}

std::optional<ProductNumbers> read_numbers(const ProductForm& f) {
    const auto nhap = parse_decimal(f.gia_nhap);
    const auto ban = parse_decimal(f.gia_ban);
    const auto dai_ly = parse_decimal(f.gia_dai_ly);
    const auto vat = parse_decimal(f.thue_vat);
    // An empty minimum stock means 5, not 0.
    const auto toi_thieu = parse_whole(f.ton_toi_thieu, 5);
    // A number that fails to parse gives nullopt first; only valid numbers reach
    // check_stock_limit, which throws its own refusal instead of returning nullopt.
    if (!nhap || !ban || !dai_ly || !vat || !toi_thieu) return std::nullopt;
    check_stock_limit(*toi_thieu);
    return ProductNumbers{*nhap, *ban, *dai_ly, *vat, *toi_thieu};
}

QString or_default(const QString& text, const char* fallback) {
    const QString t = text.trimmed();
    // Returns the trimmed text, or the fallback when nothing remains, so "  " is stored as the
    // default.
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}

// The form's fields in the order add and update both write them (ten_sp … thue_vat), from `first`.
void bind_form(sql::Statement& st, int first, const ProductForm& form, const ProductNumbers& n) {
    // From first, the positions are ten_sp, danh_muc, don_vi, the three prices, ton_toi_thieu, the
    // five texts and, last, thue_vat: thirteen in all. product_add starts at 2, after ma_sp, and
    // ends at 14; product_update starts at 1 and binds the id at 14.
    int i = first;
    bind_text(st, i++, form.ten_sp.trimmed());
    bind_text(st, i++, or_default(form.danh_muc, "Chung"));
    bind_text(st, i++, or_default(form.don_vi, "Cái"));
    st.bind(i++, n.gia_nhap);
    st.bind(i++, n.gia_ban);
    st.bind(i++, n.gia_dai_ly);
    st.bind(i++, int64_t(n.ton_toi_thieu));
    for (const QString* text : {&form.ghi_chu, &form.hinh_anh, &form.ma_vach, &form.lo_sx, &form.han_sd})
        bind_text(st, i++, text->trimmed());
    st.bind(i, n.thue_vat);
}

void require_name(const ProductForm& f) {
    // Checked before any connection is opened.
    if (f.ten_sp.trimmed().isEmpty()) throw refusal(QStringLiteral("Tên sản phẩm không được để trống!"));
}

}  // namespace

// "+ten_sp": read the table in one pass and sort, rather than walk the name index and fetch every
// row out of order, which on a large catalogue re-reads the same pages many times.
const char* product_list_sql() { return PRODUCT_LIST_COLUMNS "ORDER BY +ten_sp, id"; }

std::vector<ProductListRow> product_search(const QString& kw) {
    // Uses the columns and order of product_list_sql, with kw matched in name, code or category;
    // the text cache lives for this one search.
    RepeatedTexts repeated;
    return detail::search_rows(PRODUCT_LIST_COLUMNS, {"ten_sp", "ma_sp", "danh_muc"}, "+ten_sp, id", kw,
                               [&](sql::Statement& st) { return read_list_row(st, repeated); });
}

// Unlike product_list_sql, this order has no "+", so the paging statement can walk the name index;
// the limit is bound at ?4.
#define PRODUCT_PAGE_ORDER "ORDER BY ten_sp, id LIMIT ?4"

const char* product_page_sql() { return PRODUCT_LIST_COLUMNS PRODUCT_PAGE_ORDER; }

ProductPager::ProductPager(const QString& kw) {
    // An empty keyword leaves match_sql_ empty, so neither the count nor the pages get a match
    // condition.
    const QString k = kw.trimmed();
    if (!k.isEmpty()) {
        const TextMatch match = fold_match_sql({"ten_sp", "ma_sp", "danh_muc"}, k, QStringLiteral("?1"));
        match_sql_ = match.sql;
        pattern_ = match.pattern;
    }
    auto db = get_db();
    // Counted once here; count_ is not updated afterwards, and next uses it only to size its
    // buffer.
    sql::Statement q(db, ("SELECT COUNT(*) FROM san_pham" + (match_sql_.isEmpty() ? QString() : " WHERE " + match_sql_))
                                .toStdString());
    if (!match_sql_.isEmpty()) bind_text(q, 1, pattern_);
    q.executeStep();
    count_ = q.getColumn(0).getInt64();
    // With no rows at all, the pager is done before the first call to next.
    done_ = count_ == 0;
}

std::vector<ProductListRow> ProductPager::next(int limit) {
    std::vector<ProductListRow> rows;
    // A limit of 0 or less reads nothing and leaves the pager's position as it was.
    if (done_ || limit <= 0) return rows;
    QStringList where;
    if (!match_sql_.isEmpty()) where << match_sql_;
    // Past the last row read: its name onwards (so the walk stays on the name index), and of
    // that same name only the higher ids.
    if (started_) where << QStringLiteral("ten_sp >= ?2 AND (ten_sp > ?2 OR id > ?3)");
    // Example: after a page ending at ("Bút", 17), the next page starts at names above "Bút", or
    // at "Bút" with an id above 17.
    const QString sql = PRODUCT_LIST_COLUMNS + (where.isEmpty() ? QString() : "WHERE " + where.join(" AND ") + ' ') +
                        QStringLiteral(PRODUCT_PAGE_ORDER);
    auto db = get_db();
    sql::Statement q(db, sql.toStdString());
    // The binds follow the numbers the SQL uses: ?1 only with a match, ?2 and ?3 only after a
    // first page, and ?4 always.
    if (!match_sql_.isEmpty()) bind_text(q, 1, pattern_);
    if (started_) {
        q.bind(2, last_name_);
        q.bind(3, static_cast<int64_t>(last_id_));
    }
    q.bind(4, limit);
    // count_ caps the reservation, so a large limit on a small list does not over-allocate.
    rows.reserve(size_t(std::min<qint64>(limit, count_)));
    RepeatedTexts repeated;
    while (q.executeStep()) {
        rows.push_back(read_list_row(q, repeated));
        // The stored bytes, not the text read from them: a name that is no valid UTF-8 must still
        // compare as the store compares it.
        const sql::Column name = q.getColumn(2);
        // Set on every row, so after the loop it holds the last row's name, paired with last_id_
        // below.
        last_name_.assign(static_cast<const char*>(name.getBlob()), size_t(name.getBytes()));
    }
    // A short page ends the list: with 450 rows and a limit of 200, the pages hold 200, 200 and 50
    // rows, and done() turns true after the third. When the total is a multiple of the limit,
    // done() turns true only after one more call returns empty.
    if (int(rows.size()) < limit) done_ = true;
    // An empty page keeps the previous position; started_ and last_id_ change only when rows came.
    if (!rows.empty()) {
        started_ = true;
        last_id_ = rows.back().id;
    }
    return rows;
}

std::optional<ProductRecord> product_get(qint64 id) {
    auto db = get_db();
    // Reads every column of one product, including gia_si, gia_von, ngay_tao and both barcode
    // columns, which the list rows leave out.
    sql::Statement st(db, "SELECT id, ma_sp, ten_sp, danh_muc, don_vi, gia_nhap, gia_ban, gia_si, gia_dai_ly, "
                             "gia_von, ton_kho, ton_toi_thieu, ngay_tao, ghi_chu, hinh_anh, lo_sx, han_sd, "
                             "thue_vat, ma_vach, barcode FROM san_pham WHERE id = ?");
    st.bind(1, int64_t(id));
    if (!st.executeStep()) return std::nullopt;
    ProductRecord p;
    p.id = st.getColumn(0).getInt64();
    p.ma_sp = qtext(st.getColumn(1));
    p.ten_sp = qtext(st.getColumn(2));
    p.danh_muc = qtext(st.getColumn(3));
    p.don_vi = qtext(st.getColumn(4));
    p.gia_nhap = real_or_zero(st.getColumn(5));
    p.gia_ban = real_or_zero(st.getColumn(6));
    p.gia_si = real_or_zero(st.getColumn(7));
    p.gia_dai_ly = real_or_zero(st.getColumn(8));
    p.gia_von = real_or_zero(st.getColumn(9));
    p.ton_kho = st.getColumn(10).getInt64();
    p.ton_toi_thieu = st.getColumn(11).getInt64();
    p.ngay_tao = qtext(st.getColumn(12));
    p.ghi_chu = qtext(st.getColumn(13));
    p.hinh_anh = qtext(st.getColumn(14));
    p.lo_sx = qtext(st.getColumn(15));
    p.han_sd = qtext(st.getColumn(16));
    p.thue_vat = real_or_zero(st.getColumn(17));
    p.ma_vach = qtext(st.getColumn(18));
    p.barcode = qtext(st.getColumn(19));
    return p;
}

ProductForm product_to_form(const ProductRecord& p) {
    ProductForm f;
    f.ma_sp = p.ma_sp;
    f.ten_sp = p.ten_sp;
    f.danh_muc = p.danh_muc;
    f.don_vi = p.don_vi;
    // Numbers are written back without exponents, so read_numbers parses them again to the same
    // values.
    f.gia_nhap = plain_number(p.gia_nhap);
    f.gia_ban = plain_number(p.gia_ban);
    f.gia_dai_ly = plain_number(p.gia_dai_ly);
    f.ton_toi_thieu = QString::number(p.ton_toi_thieu);
    f.ghi_chu = p.ghi_chu;
    // Shows whichever barcode column is filled, ma_vach first, the same choice as the list's
    // column 10.
    f.ma_vach = p.ma_vach.isEmpty() ? p.barcode : p.ma_vach;
    f.lo_sx = p.lo_sx;
    f.han_sd = p.han_sd;
    f.hinh_anh = p.hinh_anh;
    // A VAT rate outside the drop-down's choices shows as "0".
    f.thue_vat = vat_choice(p.thue_vat);
    return f;
}

namespace {

// The code after the greatest "SP" + digits code. Digit strings of any length compare as numbers
// by their length without leading zeros, then as text.
QString code_after_highest(sql::Database& db) {
    // Example: with "SP0100" and "SP99", the stripped numbers are "100" and "99". The longer one
    // sorts first, so the result is "SP0101". is_prefix_and_digits supplies the backend's test for
    // "SP" followed only by digits.
    sql::Statement highest(db, "SELECT substr(ma_sp, 3) AS n FROM san_pham WHERE " +
                                   sql::dialect::is_prefix_and_digits(db.backend(), "ma_sp", "SP") +
                                   " ORDER BY length(ltrim(n, '0')) DESC, ltrim(n, '0') DESC LIMIT 1");
    // When no numbered code exists, the sequence starts at SP0001.
    if (!highest.executeStep()) return sp_code(QStringLiteral("1"));
    return sp_code(increment_digits(qtext(highest.getColumn(0))));
}

}  // namespace

QString next_product_code(sql::Database& db) {
    // Follows the row with the highest id, so the code depends on the most recently inserted
    // product, not on the greatest code.
    sql::Statement newest(db, "SELECT ma_sp FROM san_pham ORDER BY id DESC LIMIT 1");
    if (!newest.executeStep()) return sp_code(QStringLiteral("1"));
    const QString code = qtext(newest.getColumn(0));
    // A newest code not starting with "SP" restarts at SP0001 without checking the store;
    // free_product_code adds that check.
    if (!code.startsWith(QLatin1String("SP"))) return sp_code(QStringLiteral("1"));
    const QString rest = code.mid(2);
    if (all_ascii_digits(rest)) return sp_code(increment_digits(rest));
    // "SP" and no plain number: go on from the greatest "SP" + digits code.
    return code_after_highest(db);
}

// Applies the same increment to a given code without reading the store: "SP0009" gives "SP0010",
// and any code that is not "SP" + digits gives "SP0001".
QString code_after(const QString& code) {
    const QString rest = code.mid(2);
    if (!code.startsWith(QLatin1String("SP")) || !all_ascii_digits(rest)) return sp_code(QStringLiteral("1"));
    return sp_code(increment_digits(rest));
}

QString free_product_code(sql::Database& db) {
    const QString next = next_product_code(db);
    sql::Statement taken(db, "SELECT 1 FROM san_pham WHERE ma_sp = ?");
    bind_text(taken, 1, next);
    // No row holds the candidate, so it is returned as it is.
    if (!taken.executeStep()) return next;
    // No product holds a code numbered above the greatest, so this one is free.
    return code_after_highest(db);
}

// Opens its own connection; callers inside a transaction pass theirs to the overload above.
QString next_product_code() {
    auto db = get_db();
    return next_product_code(db);
}

qint64 product_add(ProductForm& form) {
    // Refused before a connection opens; the numbers are checked later, after the code.
    require_name(form);
    auto db = get_db();
    WriteTx tx(db);

    // An empty code is generated inside the write transaction and written back into form, so the
    // caller sees the code that was stored.
    QString ma = form.ma_sp.trimmed();
    if (ma.isEmpty()) {
        ma = next_product_code(db);
        form.ma_sp = ma;
    }
    const auto duplicate = [&] { return refusal(QStringLiteral("⚠️ Mã '%1' đã tồn tại!").arg(ma)); };
    {
        sql::Statement exists(db, "SELECT 1 FROM san_pham WHERE ma_sp = ?");
        bind_text(exists, 1, ma);
        // Checked before the insert to give a direct refusal; a unique violation at insert time
        // gives the same refusal.
        if (exists.executeStep()) throw duplicate();
    }
    const auto n = read_numbers(form);
    if (!n) throw refusal(QStringLiteral("Giá nhập, giá bán, tồn tối thiểu phải là số!"));

    // gia_si, gia_von and ton_kho start at 0; every other column comes from the form.
    sql::Statement ins(db, R"SQL(
        INSERT INTO san_pham (ma_sp, ten_sp, danh_muc, don_vi, gia_nhap, gia_ban, gia_si, gia_dai_ly,
                              gia_von, ton_kho, ton_toi_thieu, ghi_chu, hinh_anh, ma_vach, lo_sx, han_sd, thue_vat)
        VALUES (?, ?, ?, ?, ?, ?, 0, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?))SQL");
    bind_text(ins, 1, ma);
    bind_form(ins, 2, form, *n);
    try {
        ins.exec();
    } catch (const sql::Exception& e) {
        if (is_unique_error(e)) throw duplicate();
        throw store_error(e);
    }
    const qint64 id = db.getLastInsertRowid();
    tx.commit();
    return id;
}

QuickProduct product_quick_add(const QuickProductForm& q) {
    const QString ten = q.ten_sp.trimmed();
    if (ten.isEmpty()) throw refusal(QStringLiteral("⚠️ Nhập tên sản phẩm!"));
    const auto nhap = parse_decimal(q.gia_nhap);
    const auto ban = parse_decimal(q.gia_ban);
    if (!nhap || !ban) throw refusal(QStringLiteral("⚠️ Giá phải là số!"));
    const auto toi_thieu = parse_whole(q.ton_toi_thieu, 5);
    if (!toi_thieu) throw refusal(QStringLiteral("⚠️ Tồn tối thiểu phải là số nguyên!"));
    check_stock_limit(*toi_thieu);
    // An unreadable VAT text becomes 0 instead of a refusal.
    const double vat = parse_decimal(q.thue_vat).value_or(0);

    ProductForm form;
    form.ma_sp = q.ma_sp.trimmed();
    form.ten_sp = ten;
    form.danh_muc = q.danh_muc;
    form.don_vi = q.don_vi;
    form.gia_nhap = q.gia_nhap;
    form.gia_ban = q.gia_ban;
    // The agency price starts equal to the sale price, from the same text.
    form.gia_dai_ly = q.gia_ban;
    form.ton_toi_thieu = q.ton_toi_thieu;
    // The VAT goes in as already parsed text, so product_add's read_numbers accepts it.
    form.thue_vat = plain_number(vat);
    // The typed texts are parsed again inside; afterwards form.ma_sp holds the generated code when
    // none was typed.
    const qint64 id = product_add(form);
    return {id, form.ma_sp, ten, *ban, vat, *nhap};
}

QString price_change_author() {
    const auto& user = CURRENT_USER();
    // Returns "?" when no one is signed in or the user has no name, the same mark product_update
    // writes for an empty author.
    if (!user || user->ho_ten.isEmpty()) return QStringLiteral("?");
    return user->ho_ten;
}

int product_update(qint64 id, const ProductForm& form, const QString& author) {
    // All validation happens before the connection opens.
    require_name(form);
    const auto n = read_numbers(form);
    if (!n) throw refusal(QStringLiteral("Giá trị nhập không hợp lệ!"));

    auto db = get_db();
    WriteTx tx(db);
    // The old prices are read inside the same transaction as the update, so the history compares
    // against the prices being replaced.
    double old_prices[3];
    {
        sql::Statement old(db, "SELECT gia_nhap, gia_ban, gia_dai_ly FROM san_pham WHERE id = ?");
        old.bind(1, int64_t(id));
        // A missing id is a refusal rather than a silent no-op, and nothing is written.
        if (!old.executeStep()) throw refusal(QStringLiteral("⚠️ Sản phẩm này không còn trong dữ liệu!"));
        for (int i = 0; i < 3; ++i) old_prices[i] = real_or_zero(old.getColumn(i));
    }
    sql::Statement up(db, R"SQL(
        UPDATE san_pham SET ten_sp = ?, danh_muc = ?, don_vi = ?, gia_nhap = ?, gia_ban = ?, gia_dai_ly = ?,
                            ton_toi_thieu = ?, ghi_chu = ?, hinh_anh = ?, ma_vach = ?, lo_sx = ?, han_sd = ?,
                            thue_vat = ?
        WHERE id = ?)SQL");
    bind_form(up, 1, form, *n);
    up.bind(14, int64_t(id));
    up.exec();

    const char* fields[3] = {"gia_nhap", "gia_ban", "gia_dai_ly"};
    const double new_prices[3] = {n->gia_nhap, n->gia_ban, n->gia_dai_ly};
    int written = 0;
    sql::Statement hist(db, "INSERT INTO lich_su_gia (sp_id, truong, gia_cu, gia_moi, nguoi_thay_doi) "
                               "VALUES (?, ?, ?, ?, ?)");
    // Only the three form prices are compared, exactly as doubles. Changing gia_ban from 10000 to
    // 12000 with the others equal writes one row and returns 1.
    for (int i = 0; i < 3; ++i) {
        if (old_prices[i] == new_prices[i]) continue;
        // The one prepared statement is reused for each changed price, so it must be reset before
        // it is bound again.
        hist.reset();
        hist.bind(1, int64_t(id));
        hist.bind(2, fields[i]);
        hist.bind(3, old_prices[i]);
        hist.bind(4, new_prices[i]);
        bind_text(hist, 5, author.isEmpty() ? QStringLiteral("?") : author);
        hist.exec();
        ++written;
    }
    tx.commit();
    // Returns the number of history rows written, from 0 to 3.
    return written;
}

DeleteOutcome products_delete(const std::vector<qint64>& ids) {
    DeleteOutcome out;
    try {
        auto db = get_db();
        WriteTx tx(db);
        sql::Statement del(db, "DELETE FROM san_pham WHERE id = ?");
        // deleted counts every statement that ran without error, so an id with no row, or a
        // repeated id, also counts as deleted.
        for (qint64 id : ids) {
            del.tryReset();  // reset() would throw the previous statement's refusal again
            del.bind(1, int64_t(id));
            try {
                del.exec();
                ++out.deleted;
            } catch (const sql::Exception& e) {
                // Only foreign-key refusals are skipped. Any other failure leaves the loop for the
                // outer handler, and commit is not reached.
                if (!is_foreign_key_error(e)) throw;
                ++out.skipped;  // the failed statement alone is undone; the transaction goes on
            }
        }
        tx.commit();
    } catch (const sql::Exception& e) {
        // This also catches failures from opening the connection and from commit.
        throw store_error(e);
    }
    return out;
}

QString products_delete_question(const QStringList& names) {
    QStringList preview;
    // Lists at most ten names, each cut to 25 characters; with 13 names the list ends with "  ...
    // và 3 SP khác".
    for (int i = 0; i < names.size() && i < 10; ++i) preview << QStringLiteral("  • ") + cut_chars(names[i], 25);
    if (names.size() > 10) preview << QStringLiteral("  ... và %1 SP khác").arg(names.size() - 10);
    // The count shown is the number of names given.
    return QStringLiteral("Xóa %1 sản phẩm?\n\n%2\n\n⚠️ SP đã có trong hóa đơn sẽ bị bỏ qua.\nHành động không thể hoàn tác!")
        .arg(QString::number(names.size()), preview.join('\n'));
}

QString products_delete_status(const DeleteOutcome& outcome) {
    QString s = QStringLiteral("🗑️ Đã xóa %1 sản phẩm").arg(outcome.deleted);
    // The skipped part appears only when some product was kept.
    if (outcome.skipped > 0) s += QStringLiteral(" (%1 bị bỏ qua do có liên kết)").arg(outcome.skipped);
    return s;
}

std::vector<PriceChange> price_history(qint64 sp_id) {
    auto db = get_db();
    // Returns the 50 latest changes, newest first; changes with the same timestamp are ordered by
    // id, newest first.
    sql::Statement st(db, "SELECT truong, gia_cu, gia_moi, nguoi_thay_doi, ngay_gio FROM lich_su_gia "
                             "WHERE sp_id = ? ORDER BY ngay_gio DESC, id DESC LIMIT 50");
    st.bind(1, int64_t(sp_id));
    std::vector<PriceChange> rows;
    while (st.executeStep()) {
        rows.push_back({qtext(st.getColumn(0)), real_or_zero(st.getColumn(1)), real_or_zero(st.getColumn(2)),
                        qtext(st.getColumn(3)), qtext(st.getColumn(4))});
    }
    return rows;
}

QString price_field_label(const QString& truong) {
    static const std::pair<const char*, const char*> labels[] = {
        {"gia_nhap", "Giá nhập"}, {"gia_ban", "Giá bán"}, {"gia_dai_ly", "Giá đại lý"},
        {"gia_si", "Giá sỉ"},     {"gia_von", "Giá vốn"}, {"thue_vat", "VAT%"},
    };
    for (const auto& [key, label] : labels)
        if (truong == QLatin1String(key)) return QString::fromUtf8(label);
    // An unknown field name is shown as stored.
    return truong;
}

QString price_history_text(const QString& ten_sp, const std::vector<PriceChange>& rows) {
    // The title is underlined with 45 '=' characters; each change follows as three lines and a
    // blank line.
    QString text = QStringLiteral("📜 LỊCH SỬ GIÁ: ") + ten_sp + '\n' + QString(45, '=') + "\n\n";
    for (const PriceChange& r : rows) {
        text += QStringLiteral("⏰ ") + r.ngay_gio + '\n';
        text += QStringLiteral("  ") + price_field_label(r.truong) + QStringLiteral(": ") + format_money(r.gia_cu) +
                QStringLiteral(" → ") + format_money(r.gia_moi) + '\n';
        text += QStringLiteral("  👤 ") + (r.nguoi_thay_doi.isEmpty() ? QStringLiteral("?") : r.nguoi_thay_doi) + "\n\n";
    }
    return text;
}

int export_products_csv(const QString& path) {
    // The first line is the header, which the returned count leaves out.
    QStringList lines{QString::fromUtf8(PRODUCTS_CSV_HEADER)};
    {
        // The connection belongs to this block and closes before the file is written.
        auto db = get_db();
        sql::Statement st(db, "SELECT id, ma_sp, ten_sp, danh_muc, don_vi, gia_nhap, gia_ban, thue_vat, ton_kho, "
                                 "ton_toi_thieu, ngay_tao FROM san_pham ORDER BY +ten_sp, id");
        while (st.executeStep()) {
            // Codes, names, categories and units go through csv_quoted and the creation date
            // through csv_field; prices and VAT go through decimal_text, so 15000 is written as
            // "15000.0".
            lines << csv_join({QString::number(st.getColumn(0).getInt64()), csv_quoted(qtext(st.getColumn(1))),
                               csv_quoted(qtext(st.getColumn(2))), csv_quoted(qtext(st.getColumn(3))),
                               csv_quoted(qtext(st.getColumn(4))), decimal_text(real_or_zero(st.getColumn(5))),
                               decimal_text(real_or_zero(st.getColumn(6))), decimal_text(real_or_zero(st.getColumn(7))),
                               QString::number(st.getColumn(8).getInt64()),
                               QString::number(st.getColumn(9).getInt64()), csv_field(qtext(st.getColumn(10)))});
        }
    }
    write_csv_file(path, lines);
    // Counts data rows only: an empty catalogue gives 0.
    return int(lines.size()) - 1;
}

// The name carries today's date as today_iso gives it.
QString products_csv_default_name() { return QStringLiteral("san_pham_") + today_iso() + QStringLiteral(".csv"); }

}  // namespace kova
