#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QObject>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/masterdata/products.h"
#include "core/store/store_stamp.h"
#include "ui/shell/app.h"

class QComboBox;
class QDialog;
class QLineEdit;

namespace kova::ui {

class AutocompleteEntry;
class StyledEntry;
class TableView;

// The product list: rows formatted only when a cell is painted, read a page at a time as the view
// scrolls, so a refresh of a hundred thousand products costs one page and little more.
class ProductTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static const QStringList& headings();
    static const std::vector<int>& widths();

    explicit ProductTableModel(QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void set_rows(std::vector<ProductListRow> rows);
    // Shows the first page of `next_page` at once; later pages come as the view scrolls (through
    // canFetchMore / fetchMore) until a page is empty. set_rows drops the source.
    void set_pages(std::function<std::vector<ProductListRow>()> next_page);
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Reads every page still to come (e.g. before every row is selected or exported).
    void fetch_all();
    const ProductListRow& row(int i) const { return rows_[size_t(i)]; }
    int row_count() const { return int(rows_.size()); }
    // The text a cell shows.
    QString text(int row, int column) const;

private:
    std::vector<ProductListRow> rows_;
    std::function<std::vector<ProductListRow>()> next_page_;
    QColor even_, odd_, low_, out_;
};

class ProductMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;

    void build_sanpham();
    void load_sanpham();
    // The whole list; skipped while the store is as it was when the whole list was last read.
    void load_sanpham_all();
    // The whole list, read again whatever the store (changes by another program included).
    void reload_sanpham_all();
    void _load_danhmuc_list();
    void _on_danhmuc_changed();
    void _populate_sp_tree(std::vector<ProductListRow> rows);
    void sp_select_to_form();
    void _sp_clear_form();
    void sp_add();
    void sp_update();
    void sp_delete();
    void sp_export_csv();
    void _sp_price_history();
    // "🏷️ In tem": the label dialog for the selected products, one label each to start with.
    void _sp_print_labels();
    void _quick_add_danhmuc();
    void _choose_image();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads the list for the search text into the table (the first page; the rest as it scrolls);
    // returns how many products match.
    qint64 read_list();
    ProductForm read_form() const;
    void write_form(const ProductForm& f);
    std::vector<int> selected_rows() const;

    App* app_ = nullptr;
    QWidget* page_ = nullptr;
    AutocompleteEntry* search_ = nullptr;
    TableView* tree_ = nullptr;
    ProductTableModel* model_ = nullptr;
    std::map<QString, StyledEntry*> fields_;  // by column name
    QComboBox* danh_muc_ = nullptr;
    QComboBox* vat_ = nullptr;
    std::map<QString, double> category_vat_;
    std::optional<qint64> sp_edit_id_;
    // The store as the whole list was last read; a visit while it is the same skips the re-read.
    std::optional<StoreStamp> listed_at_;
};

}  // namespace kova::ui
