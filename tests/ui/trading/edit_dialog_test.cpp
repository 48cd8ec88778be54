/*
 * Drives InvoiceEditDialog through the logged-in main window against a real store. The invoices
 * are written by the real sale and purchase postings, and the dialog is opened the way the list
 * pages open it. Helpers act on widgets found by accessible name: typing a code into the add row,
 * double-clicking a line to get the "Sửa dòng" dialog, and applying a quantity and price there.
 * Results are read both from the table (shown_rows) and from the store (rows, sales_lines, debts,
 * dump_store). Comparing two dumps proves that a refused or cancelled save wrote nothing. Scripted
 * dialogs answer each question and record every box.
 */
#include "ui/trading/edit_dialog.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "core/store/db.h"
#include "core/trading/postings.h"
#include "core/trading/returns.h"
#include "ui/masterdata/page_fixture.h"
#include "ui/shell/autocomplete.h"

namespace kova {
namespace {

// The main window logged in, with invoices written by the real postings and the edit dialog
// opened the way the list pages open it. Widgets are found by their accessible names.
class EditDialogTest : public test::PageTest {
protected:
    // Inserts the product, then sets its VAT with a separate UPDATE; the VAT defaults to 0.
    static qint64 product(const QString& ma, const QString& ten, double gia_ban, qint64 ton_kho, double vat = 0) {
        const qint64 id = add_product(ma, ten, gia_ban, ton_kho);
        exec(QString("UPDATE san_pham SET thue_vat = %1 WHERE id = %2").arg(vat).arg(id));
        return id;
    }
    // Reads the product back, so the line's code, name and VAT match the store; the id must be one
    // added before.
    static CartLine line(qint64 sp_id, qint64 qty, double price) {
        const auto p = find_product(sp_id);
        return make_cart_line(p->id, p->ma_sp, p->ten_sp, qty, price, p->thue_vat);
    }
    static SaveResult sale(const Cart& cart, double discount_pct = 0, double paid = 0) {
        // Each call inserts a new customer and takes MAX(id) as its id, so every sale has its own
        // customer, named "Chị Lan", with the note "ghi chú".
        exec("INSERT INTO khach_hang (ten_kh) VALUES ('Chị Lan')");
        const qint64 kh = text("SELECT MAX(id) FROM khach_hang").toLongLong();
        return save_sale({cart, {kh, "Chị Lan"}, discount_pct, "ghi chú", paid});
    }
    static SaveResult purchase(const Cart& cart, double paid = 0) {
        // Same pattern for suppliers; a purchase is stored with an empty note.
        exec("INSERT INTO nha_cung_cap (ten_ncc) VALUES ('Cty Hòa Phát')");
        const qint64 ncc = text("SELECT MAX(id) FROM nha_cung_cap").toLongLong();
        return save_purchase({cart, {ncc, "Cty Hòa Phát"}, "", paid});
    }

    // The product page is opened only on the first call in a test. Calls are cleared so that boxes
    // shown while opening don't count, and the result can be nullptr.
    ui::InvoiceEditDialog* open_edit(InvoiceKind kind, const QString& ma_hd) {
        if (!opened_) open("sanpham");
        opened_ = true;
        dlg_ = ui::open_invoice_edit_dialog(app(), kind, ma_hd);
        dialogs_->clear_calls();
        return dlg_;
    }
    ui::InvoiceEditDialog& dlg() const { return *dlg_; }

    using test::PageTest::press;
    void press(const QString& button_text) const { press(dlg_, button_text); }

    // Types a code (and a price) into the add row and presses Return in the search field.
    void add_code(const QString& code, const QString& qty = "1", const QString& price = "") const {
        // An empty price leaves the add row to decide the price itself; the Return key in the
        // search field is what performs the add.
        dlg_->quantity_box()->set_text(qty);
        named_in<QLineEdit>(dlg_, "Giá")->setText(price);
        dlg_->search_field()->set(code);
        QTest::keyClick(dlg_->search_field()->line_edit(), Qt::Key_Return);
    }
    // Double-clicks a line and returns the "Sửa dòng" dialog it opened.
    ui::KeyDialog* edit_line(int row) const {
        QAbstractItemView* view = dlg_->line_view();
        // Column 2 is the name column. The single click selects the row first, then the
        // double-click opens the line dialog.
        const QRect r = view->visualRect(view->model()->index(row, 2));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
        return line_dialog();
    }
    ui::KeyDialog* line_dialog() const {
        // The line dialog is found by its object name and only while visible, so a dialog that has
        // closed reads as nullptr.
        for (auto* d : dlg_->findChildren<ui::KeyDialog*>("edit_line_dialog"))
            if (d->isVisible()) return d;
        return nullptr;
    }
    // Sets the line dialog's fields and presses "✅ Áp dụng".
    static void apply(ui::KeyDialog* d, const QString& qty, const QString& price) {
        // The ASSERT returns only from this helper; the test goes on, and its later checks then
        // fail.
        ASSERT_NE(d, nullptr);
        named_in<QLineEdit>(d, "SL")->setText(qty);
        named_in<QLineEdit>(d, "Giá")->setText(price);
        press(d, "✅ Áp dụng");
    }

    // Lines as the table shows them: "STT|Mã SP|Tên SP|SL|Đơn giá|VAT%|Tiền VAT|T.Tiền".
    QStringList shown_rows() const {
        QStringList out;
        for (int r = 0; r < dlg_->line_model()->row_count(); ++r) out << dlg_->line_model()->values(r).join('|');
        return out;
    }

    // Rows of a query, columns joined by '|'.
    static QStringList rows(const QString& sql) {
        // Steps through the query and turns each column to text, so REAL columns read like
        // "50000.0" in the expected strings.
        auto db = get_db();
        sql::Statement q(db, sql.toStdString());
        QStringList out;
        while (q.executeStep()) {
            QStringList cols;
            for (int i = 0; i < q.getColumnCount(); ++i) cols << qtext(q.getColumn(i));
            out << cols.join('|');
        }
        return out;
    }
    static QStringList sales_lines(qint64 id) {
        return rows(QString("SELECT sp_id, so_luong, don_gia, thanh_tien, vat_pct, tien_thue FROM chi_tiet_xuat "
                            "WHERE hd_xuat_id = %1 ORDER BY id").arg(id));
    }
    static QStringList purchase_lines(qint64 id) {
        return rows(QString("SELECT sp_id, so_luong, don_gia, thanh_tien, vat_pct, tien_thue FROM chi_tiet_nhap "
                            "WHERE hd_nhap_id = %1 ORDER BY id").arg(id));
    }
    static qint64 stock(qint64 sp_id) { return text(QString("SELECT ton_kho FROM san_pham WHERE id = %1").arg(sp_id)).toLongLong(); }
    static QStringList debts() {
        return rows("SELECT loai, doi_tac_id, so_tien, da_tra, trang_thai, ghi_chu FROM cong_no ORDER BY id");
    }
    // Everything an edit-save touches, whole rows.
    static QStringList dump_store() {
        QStringList out;
        // Each table name goes in front of its rows, so rows that moved from one table to another
        // still make the dumps differ.
        for (const char* table : {"hoa_don_xuat", "chi_tiet_xuat", "hoa_don_nhap", "chi_tiet_nhap", "san_pham", "cong_no",
                                  "thu_chi"})
            out << table << rows(QString("SELECT * FROM %1 ORDER BY id").arg(table));
        return out;
    }

    QPointer<ui::InvoiceEditDialog> dlg_;
    bool opened_ = false;
};

TEST_F(EditDialogTest, OpensOverTheMainWindowWithTheStoredLines) {
    const qint64 a = product("A", "Áo thun cổ tròn cotton 100% màu xanh navy", 100000, 10, 10);
    const qint64 b = product("B", "Bút bi", 20000, 5);
    // Two lines with a 10 % invoice discount: A at 50,000 × 2 with 10 % VAT, and B at 20,000 × 1.
    const SaveResult s = sale({line(a, 2, 50000), line(b, 1, 20000)}, 10);
    exec("INSERT INTO nha_cung_cap (ten_ncc) VALUES ('Cty Hòa Phát')");
    // The supplier just inserted is taken to be id 1. The fractional price 12,500.5 exercises
    // rounding on screen.
    const SaveResult p = save_purchase({{line(b, 4, 12500.5)}, {1, "Cty Hòa Phát"}, "", 0});

    struct Case {
        InvoiceKind kind;
        QString ma_hd, object_name, title, heading;
        QStringList rows;
        QString goods, vat, total;
    };
    const std::vector<Case> cases = {
        {InvoiceKind::Sales, s.ma_hd, "ban_edit_popup", "✏️ Sửa đơn bán - " + s.ma_hd,
         "✏️ SỬA ĐƠN BÁN " + s.ma_hd + " | KH: Chị Lan",
         {"1|A|Áo thun cổ tròn cotton 100% màu xanh navy|2|50,000 VNĐ|10%|10,000 VNĐ|100,000 VNĐ",
          "2|B|Bút bi|1|20,000 VNĐ|0%|0 VNĐ|20,000 VNĐ"},
         // The invoice discount is not applied here.
         "Tổng tiền hàng: 120,000 VNĐ", "Tổng tiền thuế: 10,000 VNĐ", "Tổng cộng (có VAT): 130,000 VNĐ  |  2 món"},
        {InvoiceKind::Purchase, p.ma_hd, "nhap_edit_popup", "✏️ Sửa đơn nhập - " + p.ma_hd,
         "✏️ SỬA ĐƠN NHẬP " + p.ma_hd + " | NCC: Cty Hòa Phát",
         {"1|B|Bút bi|4|12,501 VNĐ|0%|0 VNĐ|50,002 VNĐ"},  // 12,500.5 rounds up, as stored amounts do
         "Tổng tiền hàng: 50,002 VNĐ", "Tổng tiền thuế: 0 VNĐ", "Tổng cộng (có VAT): 50,002 VNĐ  |  1 món"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object_name.toStdString());
        ui::InvoiceEditDialog* d = open_edit(c.kind, c.ma_hd);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->objectName(), c.object_name);
        EXPECT_EQ(d->windowTitle(), c.title);
        // The dialog opens at a fixed size of 1300 by 700, window-modal over the main window.
        EXPECT_EQ(d->size(), QSize(1300, 700));
        EXPECT_EQ(d->parentWidget(), &app());
        EXPECT_EQ(d->windowModality(), Qt::WindowModal);
        EXPECT_EQ(d->heading_label()->text(), c.heading);
        EXPECT_EQ(shown_rows(), c.rows);
        EXPECT_EQ(d->goods_label()->text(), c.goods);
        EXPECT_EQ(d->vat_label()->text(), c.vat);
        EXPECT_EQ(d->total_label()->text(), c.total);

        EXPECT_EQ(d->focusWidget(), d->search_field()->line_edit());
        EXPECT_EQ(d->search_field()->line_edit()->placeholderText(), "Gõ mã/tên SP...");
        EXPECT_EQ(named_in<QLineEdit>(d, "Mã SP"), d->search_field()->line_edit());
        EXPECT_EQ(named_in<QLineEdit>(d, "SL")->text(), "1");
        EXPECT_EQ(named_in<QLineEdit>(d, "Giá")->text(), "");
        for (const char* name : {"➕ Thêm", "🗑️ Xóa dòng", "💾 LƯU", "❌ Hủy"})
            EXPECT_NE(named_in<QPushButton>(d, name), nullptr) << name;
        auto* table = named_in<QAbstractItemView>(d, "Chi tiết đơn");
        ASSERT_NE(table, nullptr);
        QStringList headings;
        for (int i = 0; i < table->model()->columnCount(); ++i) headings << table->model()->headerData(i, Qt::Horizontal).toString();
        EXPECT_EQ(headings.join('|'), "STT|Mã SP|Tên SP|SL|Đơn giá|VAT%|Tiền VAT|T.Tiền (chưa VAT)");
        EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);

        // The line dialog: the name cut to 30 characters, the line's quantity and its price.
        ui::KeyDialog* l = edit_line(0);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->windowTitle(), "Sửa dòng");
        EXPECT_EQ(l->size(), QSize(300, 160));
        EXPECT_EQ(l->parentWidget(), d);
        // The first cart line is the one the line dialog was opened on, so its stored quantity
        // should prefill "SL".
        const auto* first = &d->cart()[0];
        EXPECT_EQ(named_in<QLineEdit>(l, "SL")->text(), QString::number(first->so_luong));
        // A price with a fraction is offered whole as stored, so applying a new quantity keeps it.
        EXPECT_EQ(named_in<QLineEdit>(l, "Giá")->text(), c.kind == InvoiceKind::Sales ? "50000" : "12500.5");
        QStringList texts;
        for (QLabel* lab : l->findChildren<QLabel*>()) texts << lab->text();
        EXPECT_TRUE(texts.contains(c.kind == InvoiceKind::Sales ? "Áo thun cổ tròn cotton 100% mà" : "Bút bi"))
            << texts.join(" / ").toStdString();
        press(l, "❌ Hủy");
        EXPECT_EQ(line_dialog(), nullptr);

        // Escape does not throw corrections away; the window's close button does.
        QTest::keyClick(d->search_field()->line_edit(), Qt::Key_Escape);
        EXPECT_TRUE(d->isVisible());
        d->close();
        settle();
        EXPECT_TRUE(dlg_.isNull());
    }
    // Across both kinds, opening, editing and closing raised no box at all.
    EXPECT_TRUE(dialogs_->calls.empty());
}

TEST_F(EditDialogTest, UnknownNumberIsReportedAndOpensNothing) {
    const qint64 a = product("A", "Áo", 100, 10);
    const SaveResult s = sale({line(a, 1, 100)});
    // A sales number is no purchase number.
    for (const auto& [kind, ma_hd] : std::vector<std::pair<InvoiceKind, QString>>{
             {InvoiceKind::Sales, "HDX-2026-03-09-9999"}, {InvoiceKind::Purchase, s.ma_hd}, {InvoiceKind::Sales, ""}}) {
        if (!opened_) open("sanpham");
        opened_ = true;
        dialogs_->clear_calls();
        // Three numbers, none of which opens anything: an unknown sales number, a real sales
        // number asked for as a purchase, and an empty number.
        EXPECT_EQ(ui::open_invoice_edit_dialog(app(), kind, ma_hd), nullptr) << ma_hd.toStdString();
        EXPECT_EQ(last_box(), "error|Lỗi|❌ Không tìm thấy đơn!");
        EXPECT_TRUE(app().findChildren<ui::InvoiceEditDialog*>().isEmpty());
    }
}

TEST_F(EditDialogTest, SalesQuantityChangeIsSavedWithTheDiscountRateKept) {
    const qint64 a = product("A", "Áo thun", 100000, 10, 10);
    const qint64 b = product("B", "Bút bi", 20000, 5);
    // 120,000 of goods at 10 % off, VAT 9,000: payable 117,000, 50,000 paid at the counter.
    const SaveResult s = sale({line(a, 2, 50000), line(b, 1, 20000)}, 10, 50000);
    int list_reloads = 0;
    open_edit(InvoiceKind::Sales, s.ma_hd);
    // The reload writes its own status. The status check at the end shows that the save's message
    // is set after the reload.
    app().register_operation("refresh_ban_tab", [&] {  // reloads write their own status, as the list does
        ++list_reloads;
        app().set_status("📤 Đã load 1 đơn bán hàng", "#10b981");
    });

    apply(edit_line(0), "3", "50000");
    EXPECT_EQ(line_dialog(), nullptr);
    EXPECT_EQ(shown_rows()[0], "1|A|Áo thun|3|50,000 VNĐ|10%|15,000 VNĐ|150,000 VNĐ");
    EXPECT_EQ(dlg().total_label()->text(), "Tổng cộng (có VAT): 185,000 VNĐ  |  2 món");
    // 10 − 2 sold before; the edit changes stock only when saved.
    EXPECT_EQ(stock(a), 8);  // nothing stored yet

    dialogs_->answer_yes_no(true);
    press("💾 LƯU");
    ASSERT_EQ(dialogs_->count("ask_yes_no"), 1);
    EXPECT_EQ(dialogs_->last("ask_yes_no")->title, "⚠️ Xác nhận");
    EXPECT_EQ(dialogs_->last("ask_yes_no")->text, "Lưu thay đổi cho " + s.ma_hd + "?\nTồn kho sẽ được điều chỉnh.");
    settle();
    EXPECT_TRUE(dlg_.isNull());
    EXPECT_EQ(list_reloads, 1);

    EXPECT_EQ(sales_lines(s.id), (QStringList{QString("%1|3|50000.0|150000.0|10.0|15000.0").arg(a),
                                              QString("%1|1|20000.0|20000.0|0.0|0.0").arg(b)}));
    // A goes to 10 − 3 = 7 and B stays at 5 − 1 = 4 after the save.
    EXPECT_EQ(stock(a), 7);
    EXPECT_EQ(stock(b), 4);
    // Goods 170,000 at the stored 10 %: discount 17,000, net 153,000, VAT 13,500, payable 166,500.
    EXPECT_EQ(rows(QString("SELECT tong_tien, giam_gia, tien_thue, da_thanh_toan, ghi_chu FROM hoa_don_xuat WHERE id = %1")
                       .arg(s.id)),
              QStringList{"153000.0|17000.0|13500.0|50000.0|ghi chú"});
    // The stored invoice VAT rate is 13,500 / 153,000 ≈ 8.8235 %.
    EXPECT_NEAR(text(QString("SELECT thue_vat FROM hoa_don_xuat WHERE id = %1").arg(s.id)).toDouble(), 8.8235, 1e-3);
    // 166,500 owed with 50,000 paid leaves the debt partly paid (dang_tra).
    EXPECT_EQ(debts(), QStringList{"khach_hang|1|166500.0|50000.0|dang_tra|HĐ " + s.ma_hd});
    // The edit adds no cash row; only the original 50,000 taken at the counter remains.
    EXPECT_EQ(rows("SELECT so_tien, nguon FROM thu_chi"), QStringList{"50000.0|ban_hang"});
    EXPECT_EQ(status_text(), "✅ Đã lưu thay đổi đơn " + s.ma_hd);
}

TEST_F(EditDialogTest, SalesStockIsCheckedWhenAddingAndRaisingBeforeAnythingIsGivenBack) {
    const qint64 a = product("A", "Áo thun", 100000, 5);
    const SaveResult s = sale({line(a, 5, 100000)});
    // The whole stock was sold, so nothing is left to add from.
    ASSERT_EQ(stock(a), 0);
    open_edit(InvoiceKind::Sales, s.ma_hd);
    const QStringList before = shown_rows();

    // Adding one more unit is refused, because 0 are left.
    add_code("A", "1");
    EXPECT_EQ(last_box(), "error|⚠️ Vượt tồn kho|'Áo thun' chỉ còn 0!");
    EXPECT_EQ(shown_rows(), before);

    dialogs_->clear_calls();
    ui::KeyDialog* l = edit_line(0);
    // Raising 5 to 6 needs one unit from stock. It is refused, and the line dialog stays open.
    apply(l, "6", "100000");
    EXPECT_EQ(last_box(), "error|⚠️ Vượt tồn kho|'Áo thun' chỉ còn 0!");
    EXPECT_EQ(line_dialog(), l);  // still open for another try
    EXPECT_EQ(shown_rows(), before);

    // Lowering needs no stock; a new price applies to the line.
    apply(l, "4", "90000");
    EXPECT_EQ(line_dialog(), nullptr);
    EXPECT_EQ(shown_rows(), QStringList{"1|A|Áo thun|4|90,000 VNĐ|0%|0 VNĐ|360,000 VNĐ"});
    dialogs_->answer_yes_no(true);
    press("💾 LƯU");
    // 0 left, plus 5 given back, minus 4 taken gives 1.
    EXPECT_EQ(stock(a), 1);
    EXPECT_EQ(sales_lines(s.id), QStringList{QString("%1|4|90000.0|360000.0|0.0|0.0").arg(a)});
}

TEST_F(EditDialogTest, AddingAProductAlreadyOnTheInvoiceMakesASecondLine) {
    const qint64 a = product("A", "Áo thun", 100000, 10, 10);
    const SaveResult s = sale({line(a, 2, 50000)});
    open_edit(InvoiceKind::Sales, s.ma_hd);

    // The same product with its own quantity and price becomes a separate line. Its VAT is 10 % of
    // 135,000 = 13,500.
    add_code("A", "3", "45000");
    EXPECT_EQ(shown_rows(), (QStringList{"1|A|Áo thun|2|50,000 VNĐ|10%|10,000 VNĐ|100,000 VNĐ",
                                         "2|A|Áo thun|3|45,000 VNĐ|10%|13,500 VNĐ|135,000 VNĐ"}));
    // The add row is ready for the next product.
    EXPECT_EQ(dlg().search_field()->get(), "");
    EXPECT_EQ(named_in<QLineEdit>(&dlg(), "Giá")->text(), "");
    EXPECT_EQ(dlg().quantity_box()->text(), "1");
    EXPECT_EQ(dlg().focusWidget(), dlg().search_field()->line_edit());

    // Stock counts both lines: 8 left, 5 on the invoice; 3 more fit, a fourth does not.
    add_code("A", "4");
    EXPECT_EQ(last_box(), "error|⚠️ Vượt tồn kho|'Áo thun' chỉ còn 8!");
    EXPECT_EQ(shown_rows().size(), 2);

    dialogs_->answer_yes_no(true);
    press("💾 LƯU");
    settle();
    EXPECT_TRUE(dlg_.isNull());
    EXPECT_EQ(sales_lines(s.id), (QStringList{QString("%1|2|50000.0|100000.0|10.0|10000.0").arg(a),
                                              QString("%1|3|45000.0|135000.0|10.0|13500.0").arg(a)}));
    // 8 − 3 for the added line gives 5.
    EXPECT_EQ(stock(a), 5);
    // Goods 235,000 plus VAT 23,500 = 258,500. Nothing was paid, so the debt stays unpaid
    // (chua_tra).
    EXPECT_EQ(debts(), QStringList{"khach_hang|1|258500.0|0.0|chua_tra|HĐ " + s.ma_hd});
}

TEST_F(EditDialogTest, DeletingEveryLineCannotBeSaved) {
    const qint64 a = product("A", "Áo thun", 100000, 10);
    const qint64 b = product("B", "Bút bi", 20000, 5);
    const SaveResult s = sale({line(a, 2, 50000), line(b, 1, 20000)});
    const QStringList store = dump_store();
    open_edit(InvoiceKind::Sales, s.ma_hd);

    // With no row selected, the delete button leaves both lines.
    dlg().line_view()->clearSelection();
    press("🗑️ Xóa dòng");  // nothing selected: nothing happens
    EXPECT_EQ(shown_rows().size(), 2);

    dlg().line_view()->select_row(1);
    // The Delete key removes the selected line just as the button does.
    QTest::keyClick(dlg().line_view(), Qt::Key_Delete);
    EXPECT_EQ(shown_rows(), QStringList{"1|A|Áo thun|2|50,000 VNĐ|0%|0 VNĐ|100,000 VNĐ"});
    dlg().line_view()->select_row(0);
    press("🗑️ Xóa dòng");
    EXPECT_TRUE(shown_rows().isEmpty());
    EXPECT_EQ(dlg().total_label()->text(), "Tổng cộng (có VAT): 0 VNĐ  |  0 món");

    press("💾 LƯU");  // refused before the question (an unexpected question would fail the test)
    EXPECT_EQ(last_box(), "warning|Trống|⚠️ Đơn không có SP!");
    EXPECT_EQ(dialogs_->count("ask_yes_no"), 0);
    EXPECT_TRUE(dlg().isVisible());
    // A refused save leaves every table exactly as dumped before opening.
    EXPECT_EQ(dump_store(), store);
}

TEST_F(EditDialogTest, CancelOrAnsweringNoStoresNothing) {
    const qint64 a = product("A", "Áo thun", 100000, 10, 10);
    const qint64 b = product("B", "Bút bi", 20000, 5);
    const SaveResult s = sale({line(a, 2, 50000), line(b, 1, 20000)}, 10, 50000);
    const QStringList store = dump_store();

    // Edits line A, adds a second B, then deletes the original B at row 1, which leaves two lines.
    const auto make_changes = [&] {
        apply(edit_line(0), "4", "55000");
        add_code("B", "2");
        dlg().line_view()->select_row(1);
        press("🗑️ Xóa dòng");
        ASSERT_EQ(shown_rows().size(), 2);
    };

    // "No" to the question: the dialog stays with its corrections.
    open_edit(InvoiceKind::Sales, s.ma_hd);
    make_changes();
    const QStringList changed = shown_rows();
    // "No" to the save question keeps the corrections on screen and leaves the store untouched.
    dialogs_->answer_yes_no(false);
    press("💾 LƯU");
    EXPECT_EQ(dialogs_->count("ask_yes_no"), 1);
    EXPECT_TRUE(dlg().isVisible());
    EXPECT_EQ(shown_rows(), changed);
    EXPECT_EQ(dump_store(), store);

    // "❌ Hủy" throws them away; opening again shows the stored lines.
    press("❌ Hủy");
    settle();
    EXPECT_TRUE(dlg_.isNull());
    EXPECT_EQ(dump_store(), store);
    open_edit(InvoiceKind::Sales, s.ma_hd);
    EXPECT_EQ(shown_rows(), (QStringList{"1|A|Áo thun|2|50,000 VNĐ|10%|10,000 VNĐ|100,000 VNĐ",
                                         "2|B|Bút bi|1|20,000 VNĐ|0%|0 VNĐ|20,000 VNĐ"}));
}

// Stock starts at 0, so each product's stock comes only from this purchase.
TEST_F(EditDialogTest, PurchaseTakesFewerUnitsOutNotBelowZeroAndAcceptsMore) {
    const qint64 a = product("A", "Áo thun", 100000, 0, 10);
    const qint64 b = product("B", "Bút bi", 20000, 0);
    const qint64 c = product("C", "Cặp da", 300000, 0);
    const SaveResult p = purchase({line(a, 10, 30000), line(b, 5, 10000)}, 100000);
    exec(QString("UPDATE san_pham SET ton_kho = 3 WHERE id = %1").arg(a));  // 7 of A sold since
    ASSERT_EQ(stock(b), 5);
    int list_reloads = 0;
    open_edit(InvoiceKind::Purchase, p.ma_hd);
    app().register_operation("refresh_nhap_tab", [&] { ++list_reloads; });

    apply(edit_line(0), "4", "30000");  // 6 fewer, only 3 left to take out
    apply(edit_line(1), "2", "10000");  // 3 fewer
    add_code("C", "7", "150000");       // no stock check for purchases
    apply(edit_line(2), "9", "150000");
    EXPECT_EQ(shown_rows()[2], "3|C|Cặp da|9|150,000 VNĐ|0%|0 VNĐ|1,350,000 VNĐ");

    dialogs_->answer_yes_no(true);
    press("💾 LƯU");
    settle();
    EXPECT_TRUE(dlg_.isNull());
    EXPECT_EQ(list_reloads, 1);
    // A had only 3 left, so taking out 6 stops at 0 instead of going below. B ends at 5 − 3 = 2,
    // and C at 0 + 9 = 9.
    EXPECT_EQ(stock(a), 0);
    EXPECT_EQ(stock(b), 2);
    EXPECT_EQ(stock(c), 9);
    EXPECT_EQ(purchase_lines(p.id), (QStringList{QString("%1|4|30000.0|120000.0|10.0|12000.0").arg(a),
                                                 QString("%1|2|10000.0|20000.0|0.0|0.0").arg(b),
                                                 QString("%1|9|150000.0|1350000.0|0.0|0.0").arg(c)}));
    // Goods 1,490,000 + VAT 12,000 = 1,502,000, of which 100,000 was paid.
    EXPECT_EQ(rows(QString("SELECT tong_tien, tien_thue, da_thanh_toan FROM hoa_don_nhap WHERE id = %1").arg(p.id)),
              QStringList{"1490000.0|12000.0|100000.0"});
    // 1,502,000 owed with 100,000 paid leaves the debt partly paid.
    EXPECT_EQ(debts(), QStringList{"nha_cung_cap|1|1502000.0|100000.0|dang_tra|HĐ " + p.ma_hd});
}

TEST_F(EditDialogTest, PricesThatAreNotAboveZeroAreRefusedInBothTwins) {
    const qint64 a = product("A", "Áo thun", 100000, 50);
    product("F", "Quà tặng", 0, 50);  // no selling price to fall back on
    const SaveResult s = sale({line(a, 1, 100000)});
    exec("INSERT INTO nha_cung_cap (ten_ncc) VALUES ('Cty Hòa Phát')");
    const SaveResult p = save_purchase({{line(a, 1, 60000)}, {1, "Cty Hòa Phát"}, "", 0});

    for (const auto& [kind, ma_hd] : std::vector<std::pair<InvoiceKind, QString>>{{InvoiceKind::Sales, s.ma_hd},
                                                                                   {InvoiceKind::Purchase, p.ma_hd}}) {
        const bool sales = kind == InvoiceKind::Sales;
        SCOPED_TRACE(sales ? "sales" : "purchase");
        open_edit(kind, ma_hd);
        const QStringList before = shown_rows();
        // Text that is not a number, zero, a negative number and an out-of-range number are all
        // refused for both kinds.
        QStringList bad = {"abc", "0", "-5", "1e999"};
        if (!sales) bad << "";  // a purchase line needs a typed price
        for (const QString& price : bad) {
            dialogs_->clear_calls();
            add_code("A", "1", price);
            EXPECT_EQ(last_box(), "error|Lỗi|⚠️ Đơn giá không hợp lệ!") << price.toStdString();
            EXPECT_EQ(shown_rows(), before) << price.toStdString();
            EXPECT_EQ(dlg().search_field()->get(), "A");  // kept for a correction
        }
        if (sales) {
            dialogs_->clear_calls();
            add_code("F", "1", "");
            EXPECT_EQ(last_box(), "error|Lỗi|⚠️ Đơn giá không hợp lệ!");
            EXPECT_EQ(shown_rows(), before);
            // For sales, an empty price falls back to the product's selling price. Product F has
            // none, so it was refused above.
            add_code("A", "1", "");  // empty takes gia_ban
            EXPECT_EQ(shown_rows().last(), "2|A|Áo thun|1|100,000 VNĐ|0%|0 VNĐ|100,000 VNĐ");
        }
        add_code("A", "2", "75000.5");
        // A fractional typed price is stored as typed, not rounded.
        EXPECT_EQ(dlg().cart().back().don_gia, 75000.5);
        const QStringList good = shown_rows();

        // The line dialog refuses the same way, leaving the line as it was.
        ui::KeyDialog* l = edit_line(0);
        for (const auto& [qty, price] : std::vector<std::pair<QString, QString>>{
                 {"1", "0"}, {"1", "-1"}, {"1", "abc"}, {"0", "100"}, {"1.5", "100"}}) {
            dialogs_->clear_calls();
            apply(l, qty, price);
            EXPECT_EQ(last_box(), "error|Lỗi|⚠️ Giá trị không hợp lệ!") << qty.toStdString() << " " << price.toStdString();
            EXPECT_EQ(line_dialog(), l);
        }
        EXPECT_EQ(shown_rows(), good);
        dlg().close();
        settle();
    }
}

TEST_F(EditDialogTest, StockTakenMeanwhileRefusesTheSaveAndKeepsTheDialog) {
    const qint64 a = product("A", "Áo thun", 100000, 10);
    const SaveResult s = sale({line(a, 2, 100000)});
    open_edit(InvoiceKind::Sales, s.ma_hd);
    // Raising 2 to 6 needs 4 more, which the 8 in stock covered when the line was checked.
    apply(edit_line(0), "6", "100000");  // 8 in stock when checked
    // Stock is cut to 1 behind the dialog's back, so the check made at save time sees less than
    // the line did.
    exec(QString("UPDATE san_pham SET ton_kho = 1 WHERE id = %1").arg(a));  // sold elsewhere meanwhile
    const QStringList store = dump_store();

    dialogs_->answer_yes_no(true);
    press("💾 LƯU");
    // 1 left plus the 2 given back.
    EXPECT_EQ(last_box(), "error|⚠️ Vượt tồn kho|'Áo thun' chỉ còn 3!");
    EXPECT_TRUE(dlg().isVisible());
    EXPECT_EQ(dump_store(), store);

    // 3 needs only one more than the 2 given back. With 1 in stock it fits, and stock ends at 0.
    apply(edit_line(0), "3", "100000");
    dialogs_->answer_yes_no(true);
    press("💾 LƯU");
    settle();
    EXPECT_TRUE(dlg_.isNull());
    EXPECT_EQ(stock(a), 0);
}

TEST_F(EditDialogTest, RemovingALineThatWentBackToTheSupplierIsRefusedAndKeepsTheDialog) {
    const qint64 a = product("A", "Áo thun", 100000, 0);
    const qint64 b = product("B", "Bút bi", 5000, 0);
    const SaveResult p = purchase({line(a, 10, 80000), line(b, 5, 4000)});
    save_supplier_return(p.id);  // all of it went back
    open_edit(InvoiceKind::Purchase, p.ma_hd);
    // Deletes line A, all 10 of which were returned to the supplier.
    dlg().line_view()->select_row(0);
    press("🗑️ Xóa dòng");
    ASSERT_EQ(shown_rows().size(), 1);
    const QStringList store = dump_store();

    dialogs_->answer_yes_no(true);
    press("💾 LƯU");
    EXPECT_EQ(last_box(), "error|⚠️ Đã trả hàng|'Áo thun' đã được trả lại 10 theo phiếu trả!\n"
                          "Số lượng trên đơn không thể ít hơn 10.");
    EXPECT_TRUE(dlg().isVisible());
    EXPECT_EQ(dump_store(), store);
    // The refused save also leaves A's stock at 0.
    EXPECT_EQ(stock(a), 0);
    dlg().close();
}

TEST_F(EditDialogTest, OtherSaveFailuresAreShownAndEndTheDialog) {
    const qint64 a = product("A", "Áo thun", 100000, 10);
    const SaveResult gone = sale({line(a, 1, 100000)});
    const SaveResult busy = sale({line(a, 1, 100000)});
    int list_reloads = 0;

    // The invoice was deleted from its list meanwhile.
    open_edit(InvoiceKind::Sales, gone.ma_hd);
    app().register_operation("refresh_ban_tab", [&] { ++list_reloads; });
    apply(edit_line(0), "2", "100000");
    // Deletes the invoice from under the open dialog, so the save can no longer find it.
    delete_invoices(InvoiceKind::Sales, {gone.id});
    dialogs_->answer_yes_no(true);
    press("💾 LƯU");
    EXPECT_EQ(last_box(), "error|Lỗi|❌ Không tìm thấy đơn!");
    settle();
    EXPECT_TRUE(dlg_.isNull());
    // A save that fails this way still closes the dialog and reloads the list once.
    EXPECT_EQ(list_reloads, 1);

    // The store is held by another program: nothing is written.
    open_edit(InvoiceKind::Sales, busy.ma_hd);
    apply(edit_line(0), "2", "100000");
    const QStringList store = dump_store();
    {
        // While the lock holder is in scope the store is held for writing, so the save meets a
        // busy database.
        test::WriteLockHolder lock;
        dialogs_->answer_yes_no(true);
        press("💾 LƯU");
    }
    ASSERT_EQ(dialogs_->count("error"), 1);
    EXPECT_EQ(dialogs_->last("error")->title, "Lỗi");
    EXPECT_TRUE(dialogs_->last("error")->text.startsWith("⚠️ Database đang bận, thử lại sau."));
    settle();
    EXPECT_TRUE(dlg_.isNull());
    // The busy failure also ends the dialog and reloads the list, a second time in this test.
    EXPECT_EQ(list_reloads, 2);
    EXPECT_EQ(dump_store(), store);
}

}  // namespace
}  // namespace kova
