/*
 * Runs the product register page: a table model that shows product rows and pulls more of them
 * page by page as the view scrolls, plus the mixin that builds the page, fills the detail form and
 * handles adding, updating, deleting, exporting, price history, label printing and quick category
 * entry. register_operations must run first, because it stores the App that every later step uses,
 * and build_sanpham must run before the other operations do anything. read_list gives the model a
 * pager closure; the view calls fetchMore, which asks that closure for the next block of rows.
 * Selecting a row loads it into the form through sp_edit_id_, the form's fields sit in fields_
 * under their column names, and listed_at_ records the store stamp of the last unfiltered list so
 * an unchanged store is not read again.
 */
#include "core/printing/print_documents.h"
#include "ui/printing/label_dialog.h"
#include "ui/masterdata/product_page.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/common/errors.h"
#include "core/masterdata/categories.h"
#include "core/masterdata/form_values.h"
#include "core/masterdata/lookup.h"
#include "core/masterdata/product_pager.h"
#include "core/masterdata/stock_level.h"
#include "core/store/csv_writer.h"
#include "core/store/money.h"
#include "ui/masterdata/page_parts.h"
#include "ui/shell/autocomplete.h"
#include "ui/shell/dialogs.h"

namespace kova::ui {

// ================================================================ model

namespace {
// Column order of the table; headings() and widths() list their entries in this order, and N_COLS
// (11) is the column count.
enum Col { ID, MA, TEN, DANH_MUC, DVT, GIA_NHAP, GIA_BAN, VAT, TON, TOI_THIEU, MA_VACH, N_COLS };
}

// Built once on first call; entry i is the heading of Col i, and headerData indexes it by section.
const QStringList& ProductTableModel::headings() {
    static const QStringList h{"ID",      "Mã SP", "Tên SP", "Danh mục", "ĐVT",    "Giá nhập",
                               "Giá bán", "VAT%",  "Tồn",    "Tối thiểu", "Mã vạch"};
    return h;
}

// Base widths, one per Col entry in the same order; they are given both to make_tree and to
// set_base_widths.
const std::vector<int>& ProductTableModel::widths() {
    static const std::vector<int> w{35, 80, 150, 80, 40, 95, 95, 50, 50, 60, 85};
    return w;
}

// The row and stock colours are read once here, so data() returns stored values instead of looking
// up a colour for each cell.
ProductTableModel::ProductTableModel(QObject* parent)
    : QAbstractTableModel(parent),
      even_(color("row_even")),
      odd_(color("row_odd")),
      low_(color("warning")),
      out_(color("danger")) {}

// A flat table: a valid parent stands for a row, and rows have no children, so it reports zero
// rows and zero columns for it.
int ProductTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int ProductTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : N_COLS; }

// Callers keep row within rows_; data() checks the index before calling. Prices go through
// format_money and VAT through vat_percent_text, so the cell shows formatted text and not the
// stored number.
QString ProductTableModel::text(int row, int column) const {
    const ProductListRow& r = rows_[size_t(row)];
    switch (column) {
    case ID: return QString::number(r.id);
    case MA: return r.ma_sp;
    case TEN: return r.ten_sp;
    case DANH_MUC: return r.danh_muc;
    case DVT: return r.don_vi;
    case GIA_NHAP: return format_money(r.gia_nhap);
    case GIA_BAN: return format_money(r.gia_ban);
    case VAT: return vat_percent_text(r.thue_vat);
    case TON: return QString::number(r.ton_kho);
    case TOI_THIEU: return QString::number(r.ton_toi_thieu);
    case MA_VACH: return r.ma_vach;
    default: return {};
    }
}

// Background alternates by row index, for example row 3 gets odd_. The text colour comes from
// stock_level on the row's stock and minimum: Out gives the danger colour, Low the warning colour,
// and Normal an empty value so the view's default colour applies.
QVariant ProductTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        return index.row() % 2 == 0 ? even_ : odd_;
    case Qt::ForegroundRole: {
        const ProductListRow& r = rows_[size_t(index.row())];
        switch (stock_level(r.ton_kho, r.ton_toi_thieu)) {
        case StockLevel::Out: return out_;
        case StockLevel::Low: return low_;
        case StockLevel::Normal: return {};
        }
        // Reached only for a StockLevel value outside the three handled cases.
        return {};
    }
    default:
        return {};
    }
}

// Only horizontal headers within 0..N_COLS-1 have content; vertical headers and other sections
// give an empty value.
QVariant ProductTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= N_COLS) return {};
    if (role == Qt::DisplayRole) return headings()[section];
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

// Replacing the rows also drops any pager, so a list set this way is never extended by fetchMore.
void ProductTableModel::set_rows(std::vector<ProductListRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    next_page_ = nullptr;
    endResetModel();
}

// The first page is read at once and shown through set_rows, which clears next_page_. The pager
// must be stored after that call, or set_rows would erase it and the list would stop after its
// first page.
void ProductTableModel::set_pages(std::function<std::vector<ProductListRow>()> next_page) {
    std::vector<ProductListRow> first = next_page();
    set_rows(std::move(first));
    next_page_ = std::move(next_page);
}

// More rows can be fetched only for the root and only while a pager is still held.
bool ProductTableModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && next_page_; }

// An empty page ends paging for good. Otherwise the rows are appended after the current ones: with
// 50 rows shown and a page of 20, rows 50 to 69 are inserted.
void ProductTableModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    std::vector<ProductListRow> page = next_page_();
    if (page.empty()) {
        next_page_ = nullptr;
        return;
    }
    const int at = int(rows_.size());
    beginInsertRows({}, at, at + int(page.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    endInsertRows();
}

// Keeps reading pages until one comes back empty, because that is what clears next_page_; it then
// holds every row the pager yields.
void ProductTableModel::fetch_all() {
    while (next_page_) fetchMore({});
}

// ================================================================ page

namespace {

// Form fields in the order of the form's grid: (column name, caption, width).
struct FieldSpec {
    const char* column;
    const char* caption;
};

}  // namespace

// app_ is stored before anything is registered, because every operation relies on it. Through
// register_page_operations, only the page's build operation runs before the page exists; the
// others do nothing until then.
void ProductMixin::register_operations(App& app) {
    app_ = &app;
    const std::pair<const char*, void (ProductMixin::*)()> ops[] = {
        {"build_sanpham", &ProductMixin::build_sanpham},
        {"load_sanpham", &ProductMixin::load_sanpham},
        {"load_sanpham_all", &ProductMixin::load_sanpham_all},
        {"_load_danhmuc_list", &ProductMixin::_load_danhmuc_list},
        {"_on_danhmuc_changed", &ProductMixin::_on_danhmuc_changed},
        {"sp_select_to_form", &ProductMixin::sp_select_to_form},
        {"_sp_clear_form", &ProductMixin::_sp_clear_form},
        {"sp_add", &ProductMixin::sp_add},
        {"sp_update", &ProductMixin::sp_update},
        {"sp_delete", &ProductMixin::sp_delete},
        {"sp_export_csv", &ProductMixin::sp_export_csv},
        {"_sp_price_history", &ProductMixin::_sp_price_history},
        {"_quick_add_danhmuc", &ProductMixin::_quick_add_danhmuc},
    };
    register_page_operations(app, "sanpham", this, ops);
}

// The frame comes from the app under the "sanpham" key. The event filter on the page container
// gives it its Enter and Escape keys.
void ProductMixin::build_sanpham() {
    QWidget* frame = app_->page_frame(QStringLiteral("sanpham"));
    QVBoxLayout* column = nullptr;
    page_ = make_page_container(frame, &column);
    page_->installEventFilter(this);

    column->addWidget(make_title(page_, QStringLiteral("📦 QUẢN LÝ SẢN PHẨM")));

    // Search row.
    auto* search_row = new QHBoxLayout();
    QLabel* search_caption = make_form_label(page_, QStringLiteral("🔍 Tìm:"));
    search_row->addWidget(search_caption);
    // Picking a suggestion reruns the search, wrapped in guarded like the other event handlers on
    // this page.
    search_ = new AutocompleteEntry(page_, _ac_query_sanpham, [this](const QString&) { guarded([this] { load_sanpham(); }); },
                                    28, FONT_LABEL(), QStringLiteral("Gõ để tìm sản phẩm..."));
    search_->setObjectName("sp_search_entry");
    link_caption(search_caption, search_);
    search_row->addWidget(search_);
    search_row->addWidget(make_btn(page_, QStringLiteral("🔍 Tìm"), [this] { load_sanpham(); }, "primary", 10));
    search_row->addWidget(make_btn(page_, QStringLiteral("📋 Xem tất cả"), [this] { load_sanpham_all(); }, "info", 12));
    search_row->addStretch(1);
    column->addLayout(search_row);
    // The search field is also registered with the app under its object name.
    app_->set_field(QStringLiteral("sp_search_entry"), search_);

    // Table: the kit's view over the lean product model.
    Table tree = make_tree(page_, ProductTableModel::headings(), ProductTableModel::widths(), Qt::AlignCenter,
                          QStringLiteral("Danh sách sản phẩm"));
    tree_ = tree.view;
    tree_->setObjectName("sp_tree");
    // The product model replaces the one make_tree created. That model is deleted only after
    // setModel, so the view never keeps a pointer to a deleted model. The new model is a child of
    // tree_.
    model_ = new ProductTableModel(tree_);
    tree_->setModel(model_);
    delete tree.model;
    tree_->set_base_widths(ProductTableModel::widths());
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Both a selection change and a double click load the first selected row into the form.
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { guarded([this] { sp_select_to_form(); }); });
    connect(tree_, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { sp_select_to_form(); }); });
    column->addWidget(tree.container, 1);

    // Detail form.
    QGroupBox* box = make_detail_frame(page_, QStringLiteral(" 📝 Chi tiết sản phẩm "), "sp_detail_frame");
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // Each field is stored in fields_ under its column name, which read_form, write_form and the
    // clear step use. add_form_pair puts the label in column 2*pair and the field in 2*pair+1; for
    // example ten_sp at pair 1 uses columns 2 and 3.
    auto entry = [&](const char* column_name, const char* caption, int row, int pair, int width = 22) {
        const QString cap = QString::fromUtf8(caption) + ':';
        StyledEntry* e = make_form_entry(box, cap, width);
        fields_[QString::fromLatin1(column_name)] = e;
        add_form_pair(grid, row, pair, make_form_label(box, cap), e);
    };
    entry("ma_sp", "Mã SP", 0, 0);
    entry("ten_sp", "Tên SP", 0, 1);
    {
        // The drop-down stays a sibling of its caption, so a screen reader finds the caption labelling it.
        auto* h = new QHBoxLayout();
        h->setSpacing(4);
        // Until _load_danhmuc_list runs at the end of the build, the only entry is
        // DEFAULT_CATEGORY. Only a user's pick (activated) changes the VAT; setting the text in
        // code does not.
        danh_muc_ = make_readonly_combo(box, QStringLiteral("Danh mục:"), {QString::fromLatin1(DEFAULT_CATEGORY)}, 16);
        connect(danh_muc_, &QComboBox::activated, this, [this] { guarded([this] { _on_danhmuc_changed(); }); });
        h->addWidget(danh_muc_);
        h->addWidget(make_btn(box, QStringLiteral("➕"), [this] { _quick_add_danhmuc(); }, "info", 2));
        // Placed by hand at columns 4 and 5, which is pair 2 of row 0, because the field side here
        // is a layout holding the drop-down and its add button.
        grid->addWidget(link_caption(make_form_label(box, QStringLiteral("Danh mục:")), danh_muc_), 0, 4);
        grid->addLayout(h, 0, 5, Qt::AlignLeft | Qt::AlignVCenter);
    }
    {
        // A wrapper widget lets add_form_pair take the entry and its browse button as one field.
        // The focus proxy passes focus given to the cell on to the entry; it lands at pair 3,
        // columns 6 and 7.
        auto* cell = new QWidget(box);
        auto* h = new QHBoxLayout(cell);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(4);
        StyledEntry* img = make_form_entry(cell, QStringLiteral("Hình ảnh:"), 18);
        fields_["hinh_anh"] = img;
        h->addWidget(img);
        cell->setFocusProxy(img);
        h->addWidget(make_btn(cell, QStringLiteral("📁"), [this] { _choose_image(); }, "info", 2));
        add_form_pair(grid, 0, 3, make_form_label(box, QStringLiteral("Hình ảnh:")), cell);
    }
    entry("don_vi", "ĐVT", 1, 0);
    entry("gia_nhap", "Giá nhập", 1, 1);
    entry("gia_ban", "Giá bán", 1, 2);
    entry("gia_dai_ly", "Giá đại lý", 2, 0);
    entry("ton_toi_thieu", "Tồn tối thiểu", 2, 1);
    entry("ghi_chu", "Ghi chú", 2, 2);
    entry("ma_vach", "Mã vạch", 3, 0);
    entry("lo_sx", "Lô SX", 3, 1);
    entry("han_sd", "Hạn SD", 3, 2);
    QStringList vats;
    for (const char* v : VAT_CHOICES) vats << QString::fromLatin1(v);
    vat_ = make_readonly_combo(box, QStringLiteral("VAT%:"), vats, 5);
    add_form_pair(grid, 3, 3, make_form_label(box, QStringLiteral("VAT%:")), vat_);
    // Column 8 lies past the last field column (7); giving it the spare width keeps the label and
    // field pairs packed to the left.
    grid->setColumnStretch(8, 1);
    column->addWidget(box);

    // Buttons.
    auto* buttons = new QHBoxLayout();
    // Each button calls the given member function on this page.
    const auto button = [&](const char* text, const char* color_name, int width, void (ProductMixin::*fn)()) {
        buttons->addWidget(make_btn(page_, QString::fromUtf8(text), [this, fn] { (this->*fn)(); },
                                    QString::fromLatin1(color_name), width));
    };
    button("➕ Thêm (Enter)", "success", 16, &ProductMixin::sp_add);
    button("✏️ Cập nhật", "primary", 14, &ProductMixin::sp_update);
    button("🗑️ Xóa", "danger", 10, &ProductMixin::sp_delete);
    // Refresh goes through reload_sanpham_all, which forgets the stamp so that the list is always
    // read again.
    button("🔄 Làm mới", "info", 12, &ProductMixin::reload_sanpham_all);
    button("📤 Xuất CSV", "teal", 12, &ProductMixin::sp_export_csv);
    buttons->addWidget(make_btn(page_, QStringLiteral("📥 Import Excel"),
                                [this] { open_import(*app_, "sanpham", [this] { load_sanpham_all(); }); },
                                "gold", 14));
    button("📜 Lịch sử giá", "info", 14, &ProductMixin::_sp_price_history);
    button("🏷️ In tem", "pink", 10, &ProductMixin::_sp_print_labels);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Categories are loaded last, when both danh_muc_ and vat_ already exist.
    _load_danhmuc_list();
}

// Returning true consumes the key; every other event goes on to the base filter.
bool ProductMixin::eventFilter(QObject* watched, QEvent* event) {
    // The page's own keys act only while the page itself holds the focus, never while the
    // user types into one of its fields.
    if (watched == page_ && event->type() == QEvent::KeyPress && page_->hasFocus()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded([this] { sp_add(); });
            return true;
        }
        if (key == Qt::Key_Escape) {
            guarded([this] { _sp_clear_form(); });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// The number reported is the pager's total count of matches, not the number of rows loaded so far.
void ProductMixin::load_sanpham() {
    const qint64 found = read_list();
    status(*app_, QStringLiteral("✅ Tìm thấy %1 sản phẩm").arg(found), "success");
}

// The pager is shared with the closure, so it outlives this call for as long as the model keeps
// the closure. A failing read is caught by guarded and gives an empty page, which ends paging.
// Only an unfiltered list records the stamp; a filtered one clears it, so that load_sanpham_all
// reads again.
qint64 ProductMixin::read_list() {
    // Stamped before the read: a write that lands during it makes the next visit read again.
    const StoreStamp stamp = store_stamp();
    auto pager = std::make_shared<ProductPager>(search_->get());
    model_->set_pages([pager] {
        std::vector<ProductListRow> rows;
        guarded([&] { rows = pager->next(PRODUCT_PAGE_ROWS); });
        return rows;
    });
    if (search_->get().trimmed().isEmpty()) listed_at_ = stamp;
    else listed_at_.reset();
    return pager->count();
}

// The list is read again only if the last unfiltered list's stamp no longer matches the store. For
// example, a search in between clears listed_at_, so the next call reads. The search text is
// cleared and the categories reloaded in every case.
void ProductMixin::load_sanpham_all() {
    const bool unchanged = listed_at_ && *listed_at_ == store_stamp();
    search_->set(QString());
    _load_danhmuc_list();
    if (!unchanged) read_list();
    status(*app_, QStringLiteral("📦 Đã load danh sách sản phẩm"), "success");
}

// Forgetting the stamp forces load_sanpham_all to read the list even when nothing has changed.
void ProductMixin::reload_sanpham_all() {
    listed_at_.reset();
    load_sanpham_all();
}

// Shows a fixed list; set_rows drops the pager, so no more pages follow.
void ProductMixin::_populate_sp_tree(std::vector<ProductListRow> rows) { model_->set_rows(std::move(rows)); }

// Rebuilds both the drop-down entries and the name-to-VAT map from one pass over
// category_choices(). reset_combo_items keeps the current category when it is still in the list.
void ProductMixin::_load_danhmuc_list() {
    QStringList names;
    category_vat_.clear();
    for (const auto& [name, vat] : category_choices()) {
        names << name;
        category_vat_[name] = vat;
    }
    reset_combo_items(danh_muc_, names);
}

// A category not in the map, for example a stored name shown through set_combo_text, gives
// vat_choice(0).
void ProductMixin::_on_danhmuc_changed() {
    auto it = category_vat_.find(danh_muc_->currentText());
    vat_->setCurrentText(vat_choice(it == category_vat_.end() ? 0 : it->second));
}

// Sorted ascending, so front() is the topmost selected row and names and ids follow the table's
// order.
std::vector<int> ProductMixin::selected_rows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : tree_->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Collects the raw texts; any parsing or checking is left to the store calls that receive the
// form. Every name looked up here is created in build_sanpham.
ProductForm ProductMixin::read_form() const {
    ProductForm f;
    f.ma_sp = fields_.at("ma_sp")->text();
    f.ten_sp = fields_.at("ten_sp")->text();
    f.danh_muc = danh_muc_->currentText();
    f.don_vi = fields_.at("don_vi")->text();
    f.gia_nhap = fields_.at("gia_nhap")->text();
    f.gia_ban = fields_.at("gia_ban")->text();
    f.gia_dai_ly = fields_.at("gia_dai_ly")->text();
    f.ton_toi_thieu = fields_.at("ton_toi_thieu")->text();
    f.ghi_chu = fields_.at("ghi_chu")->text();
    f.ma_vach = fields_.at("ma_vach")->text();
    f.lo_sx = fields_.at("lo_sx")->text();
    f.han_sd = fields_.at("han_sd")->text();
    f.hinh_anh = fields_.at("hinh_anh")->text();
    f.thue_vat = vat_->currentText();
    return f;
}

// The category goes through set_combo_text, so a stored category that is not among the entries
// still shows.
void ProductMixin::write_form(const ProductForm& f) {
    fields_.at("ma_sp")->setText(f.ma_sp);
    fields_.at("ten_sp")->setText(f.ten_sp);
    fields_.at("don_vi")->setText(f.don_vi);
    fields_.at("gia_nhap")->setText(f.gia_nhap);
    fields_.at("gia_ban")->setText(f.gia_ban);
    fields_.at("gia_dai_ly")->setText(f.gia_dai_ly);
    fields_.at("ton_toi_thieu")->setText(f.ton_toi_thieu);
    fields_.at("ghi_chu")->setText(f.ghi_chu);
    fields_.at("ma_vach")->setText(f.ma_vach);
    fields_.at("lo_sx")->setText(f.lo_sx);
    fields_.at("han_sd")->setText(f.han_sd);
    fields_.at("hinh_anh")->setText(f.hinh_anh);
    set_combo_text(danh_muc_, f.danh_muc);
    vat_->setCurrentText(f.thue_vat);
}

// Only the first selected row is loaded. If the product cannot be read, both the form and
// sp_edit_id_ stay as they were.
void ProductMixin::sp_select_to_form() {
    const std::vector<int> rows = selected_rows();
    if (rows.empty()) return;
    const qint64 id = model_->row(rows.front()).id;
    const auto p = product_get(id);
    if (!p) return;
    sp_edit_id_ = id;
    write_form(product_to_form(*p));
}

// Forgetting sp_edit_id_ makes update and price history warn until a row is selected again.
void ProductMixin::_sp_clear_form() {
    for (auto& [name, field] : fields_) field->clear();
    set_combo_text(danh_muc_, QString::fromLatin1(DEFAULT_CATEGORY));
    vat_->setCurrentText(QStringLiteral("0"));
    sp_edit_id_.reset();
    status(*app_, QStringLiteral("🧹 Đã xóa form"), "text_light");
}

// The exception is re-thrown, so the caller's guarded wrapper reports it and the form keeps the
// user's input.
void ProductMixin::sp_add() {
    ProductForm f = read_form();
    try {
        product_add(f);
    } catch (...) {
        fields_.at("ma_sp")->setText(f.ma_sp);  // a generated code stays in view
        throw;
    }
    // The name is taken before the form is cleared, for the status message.
    const QString ten = f.ten_sp.trimmed();
    load_sanpham();
    _sp_clear_form();
    refresh_dashboard(*app_);
    status(*app_, QStringLiteral("✅ Đã thêm sản phẩm '%1'").arg(ten), "success");
}

// Updating needs a row that has been loaded into the form, plus the user's confirmation; the
// author of a price change is passed with the form.
void ProductMixin::sp_update() {
    if (!sp_edit_id_) {
        dialogs().warning(QStringLiteral("Cảnh báo"), QStringLiteral("Vui lòng chọn 1 dòng trước!"));
        return;
    }
    if (!dialogs().ask_yes_no(QStringLiteral("Xác nhận"), QStringLiteral("Cập nhật sản phẩm này?"))) return;
    product_update(*sp_edit_id_, read_form(), price_change_author());
    load_sanpham();
    _sp_clear_form();
    status(*app_, QStringLiteral("✅ Đã cập nhật sản phẩm!"), "success");
}

// One label per selected product; an empty selection passes an empty list to the dialog.
void ProductMixin::_sp_print_labels() {
    std::vector<std::pair<qint64, int>> wanted;
    for (int r : selected_rows()) wanted.emplace_back(model_->row(r).id, 1);
    open_label_dialog(*app_, product_label_items(wanted));
}

// Names and ids are read from the model before the confirmation and the reload, because
// load_sanpham replaces the rows.
void ProductMixin::sp_delete() {
    const std::vector<int> rows = selected_rows();
    if (rows.empty()) {
        dialogs().warning(QStringLiteral("Cảnh báo"), QStringLiteral("Chọn ít nhất 1 sản phẩm để xóa!"));
        return;
    }
    QStringList names;
    std::vector<qint64> ids;
    for (int r : rows) {
        names << model_->row(r).ten_sp;
        ids.push_back(model_->row(r).id);
    }
    if (!dialogs().ask_yes_no(QStringLiteral("Xác nhận"), products_delete_question(names))) return;
    // A failure deletes nothing: its box is all the user sees, the page stays as it was.
    const DeleteOutcome outcome = products_delete(ids);
    _sp_clear_form();
    load_sanpham();
    refresh_dashboard(*app_);
    status(*app_, products_delete_status(outcome), "danger");
}

void ProductMixin::sp_export_csv() {
    const QString path = dialogs().choose_save_file(QStringLiteral("Xuất danh sách sản phẩm"),
                                                    QStringLiteral("CSV files (*.csv)"),
                                                    csv_export_dir() + '/' + products_csv_default_name());
    if (path.isEmpty()) return;
    // The count comes from export_products_csv, which writes to the chosen path itself rather than
    // from the rows in view.
    const int n = export_products_csv(path);
    status(*app_, QStringLiteral("📤 Đã xuất %1 sản phẩm ra %2").arg(n).arg(QFileInfo(path).fileName()), "success");
}

void ProductMixin::_sp_price_history() {
    if (!sp_edit_id_) {
        dialogs().warning(QStringLiteral("Chưa chọn"), QStringLiteral("⚠️ Chọn sản phẩm trước!"));
        return;
    }
    // The history is the edited product's, so its own stored name heads it.
    const auto product = product_get(*sp_edit_id_);
    const QString ten = product ? product->ten_sp : QString();
    const std::vector<PriceChange> rows = price_history(*sp_edit_id_);
    if (rows.empty()) {
        dialogs().info(QStringLiteral("📜 Lịch sử giá"), QStringLiteral("'%1' chưa có lịch sử thay đổi giá.").arg(ten));
        return;
    }
    // A modeless window owned by the app window and deleted when closed, so each call makes a new
    // one.
    auto* dlg = new QDialog(app_);
    dlg->setObjectName("sp_price_history_dialog");
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(QStringLiteral("📜 Lịch sử giá - ") + ten);
    fit_window(dlg, QSize(500, 400));
    auto* col = new QVBoxLayout(dlg);
    auto* text = new QPlainTextEdit(dlg);
    text->setAccessibleName(QStringLiteral("Lịch sử giá"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QFont mono(QStringLiteral("Courier New"), 9);
    mono.setStyleHint(QFont::Monospace);
    text->setFont(mono);
    text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #ffffff; color: %1; padding: 10px; }").arg(color_hex("text")));
    text->setPlainText(price_history_text(ten, rows));
    col->addWidget(text, 1);
    auto* close = new QPushButton(QStringLiteral("❌ Đóng"), dlg);
    close->setAccessibleName(close->text());
    close->setFont(FONT_SMALL());
    close->setFlat(true);
    close->setAutoDefault(false);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #ffffff; border: none; padding: 4px 12px; }")
                             .arg(color_hex("danger")));
    connect(close, &QPushButton::clicked, dlg, &QDialog::close);
    col->addWidget(close, 0, Qt::AlignCenter);
    dlg->show();
}

// Application-modal and deleted on close; the name field gets the focus after the dialog is shown.
void ProductMixin::_quick_add_danhmuc() {
    auto* dlg = new QDialog(app_);
    dlg->setObjectName("quick_add_danhmuc");
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(QStringLiteral("➕ Thêm Danh mục"));
    dlg->setFixedSize(320, 150);
    dlg->setWindowModality(Qt::ApplicationModal);
    auto* col = new QVBoxLayout(dlg);
    auto* heading = new QLabel(QStringLiteral("➕ THÊM DANH MỤC MỚI"), dlg);
    heading->setFont(FONT_SUBTITLE());
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(color_hex("primary")));
    heading->setAlignment(Qt::AlignCenter);
    col->addWidget(heading);
    auto* row = new QHBoxLayout();
    StyledEntry* name = make_form_entry(dlg, QStringLiteral("Tên DM:"), 22);
    row->addWidget(link_caption(make_form_label(dlg, QStringLiteral("Tên DM:")), name));
    row->addWidget(name);
    col->addLayout(row);
    // Shared by the save button and Return in the name field. After a successful save, the list is
    // reloaded before the new category is selected, so it is already one of the entries.
    const auto save = [this, dlg, name] {
        guarded([&] {
            const QString ten = name->text().trimmed();
            try {
                category_quick_add(ten);
            } catch (const UserError&) {
                if (!ten.isEmpty()) dlg->close();  // a store failure ends the dialog; an empty name does not
                throw;
            }
            dlg->close();
            _load_danhmuc_list();
            set_combo_text(danh_muc_, ten);
            status(*app_, QStringLiteral("✅ Đã thêm danh mục: %1").arg(ten), "success");
        });
    };
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(make_btn(dlg, QStringLiteral("💾 Lưu"), save, "success", 10));
    buttons->addWidget(make_btn(dlg, QStringLiteral("❌ Hủy"), [dlg] { dlg->close(); }, "danger", 8));
    buttons->addStretch(1);
    col->addLayout(buttons);
    connect(name, &QLineEdit::returnPressed, dlg, save);
    dlg->show();
    name->setFocus();
}

// The chooser opens in the folder of the current image, or in the home folder when the field is
// empty.
void ProductMixin::_choose_image() {
    const QString current = fields_.at("hinh_anh")->text().trimmed();
    const QString start = current.isEmpty() ? QDir::homePath() : QFileInfo(current).absolutePath();
    const QString path = dialogs().choose_open_file(QStringLiteral("Chọn hình ảnh"),
                                                    QStringLiteral("Images (*.png *.jpg *.jpeg *.gif)"), start);
    // Cancelling keeps what the field held.
    if (!path.isEmpty()) fields_.at("hinh_anh")->setText(path);
}

}  // namespace kova::ui
