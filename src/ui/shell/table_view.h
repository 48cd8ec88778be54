#pragma once
#include <QAbstractTableModel>
#include <QAnyStringView>
#include <QColor>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace kova::ui {

// Row tags every table knows (pages tag row i "even" when i is even, else "odd").
inline constexpr const char* TAG_ODD = "odd";          // background row_odd
inline constexpr const char* TAG_EVEN = "even";        // background row_even
inline constexpr const char* TAG_SAPHET = "saphet";    // text warning
inline constexpr const char* TAG_HETHANG = "hethang";  // text danger
inline constexpr const char* TAG_CONHANG = "conhang";  // text success

struct TableRow {
    QStringList values;  // one text per column, shown as given
    QStringList tags;    // names of configured tags; unknown names are registered without colours
    QVariant id;         // the page's own handle for the row (e.g. a store id); never shown
};

// A lean table model: each row keeps its texts in one string with the cell ends beside it, plus a
// tag set and an id, so a hundred thousand rows cost a hundred thousand small allocations, not a
// list and a string per cell. Filling (set_rows or a Builder) is one model reset.
class TableModel : public QAbstractTableModel {
    Q_OBJECT
    struct Entry;

public:
    explicit TableModel(QStringList columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const QStringList& columns() const { return columns_; }
    // Column position of a heading, or -1.
    int column_index(const QString& heading) const;
    void set_alignment(Qt::Alignment alignment);  // every column
    void set_column_alignment(int column, Qt::Alignment alignment);

    // Colours of a tag (an invalid colour leaves that role alone). At most 32 tags per model.
    void tag_configure(const QString& tag, const QColor& background, const QColor& foreground);
    std::optional<QColor> tag_background(const QString& tag) const;
    std::optional<QColor> tag_foreground(const QString& tag) const;

    // Collects rows away from the view; commit() shows them all with one reset. Missing cells are
    // empty, cells beyond the columns are dropped.
    //   auto b = model->builder(n);
    //   b.add({ma, ten, format_money(gia)}, {i % 2 ? "odd" : "even"}, id);
    //   b.commit();
    class Builder {
    public:
        Builder(Builder&&) noexcept;
        Builder& operator=(Builder&&) noexcept;
        ~Builder();
        Builder& add(std::initializer_list<QAnyStringView> values, std::initializer_list<QAnyStringView> tags = {},
                     const QVariant& id = {});
        Builder& add(const TableRow& row);
        Builder& add(const QStringList& values, QAnyStringView tag, const QVariant& id = {});
        int size() const { return int(rows_.size()); }
        void commit();

    private:
        friend class TableModel;
        Builder(TableModel& model, qsizetype expected_rows);
        TableModel* model_;
        std::vector<Entry> rows_;
        std::vector<quint32> ends_;
    };
    Builder builder(qsizetype expected_rows = 0);

    void set_rows(std::vector<TableRow> rows);
    // Rows past those committed, given a page at a time as the view scrolls down (the view asks
    // through canFetchMore / fetchMore); an empty page ends them. The next reset drops the source.
    void set_more_rows(std::function<std::vector<TableRow>()> more);
    // The rows row_at(0) … row_at(count - 1), made `per_fetch` at a time: the first part now, the
    // rest as the view scrolls. For a list of known length whose rows cost more to make than to hold.
    void set_rows_in_parts(size_t count, std::function<TableRow(size_t)> row_at, size_t per_fetch);
    bool has_more_rows() const { return bool(more_); }
    void fetch_all();  // e.g. before every row is exported
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    int append_row(const TableRow& row);  // returns its position
    void set_row(int row, const TableRow& value);
    void remove_row(int row);
    void clear();

    int row_count() const { return int(rows_.size()); }
    QStringList values(int row) const;
    QStringView cell(int row, int column) const;
    QString value(int row, int column) const { return cell(row, column).toString(); }
    QString value(int row, const QString& heading) const { return value(row, column_index(heading)); }
    QStringList tags(int row) const;
    bool has_tag(int row, const QString& tag) const;
    QVariant id(int row) const;
    std::optional<int> find_id(const QVariant& id) const;

private:
    struct Tag {
        QString name;
        QColor background, foreground;
    };
    struct Entry {
        QString text;  // the row's cells one after another
        QVariant id;
        quint32 tags = 0;
    };
    int tag_bit(QAnyStringView name);
    template <typename Range>
    void append_entry(std::vector<Entry>& rows, std::vector<quint32>& ends, const Range& values, quint32 tags,
                      const QVariant& id) const;
    quint32 mask_of(const QStringList& names);

    QStringList columns_;
    std::vector<Qt::Alignment> alignments_;
    std::vector<Tag> tags_;
    std::vector<Entry> rows_;
    std::vector<quint32> ends_;  // columnCount() entries per row: where each cell ends in its row's text
    std::function<std::vector<TableRow>()> more_;
};

// The table view of make_tree: 34-px rows of one height, single-row selection, no editing. Its
// columns keep the given widths, widened where a heading, or a figure or code of the first rows
// (amount, count, percentage, date, invoice or product code) would be cut, and share any extra
// width in proportion to them.
class TableView : public QTableView {
    Q_OBJECT
public:
    explicit TableView(QWidget* parent = nullptr);
    void set_base_widths(std::vector<int> widths);
    const std::vector<int>& base_widths() const { return base_widths_; }
    std::optional<int> selected_row() const;
    void select_row(int row);  // also scrolls it into view

    // A short line over the table while its model has no rows: what is missing and what to press.
    // Empty text: no line. Clicks go through it to the table.
    void set_empty_text(const QString& text);
    QLabel* empty_label() const { return empty_; }
    void setModel(QAbstractItemModel* model) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit_columns();
    void update_empty();
    void measure_figures();
    std::vector<int> base_widths_;
    std::vector<int> figure_widths_;  // per column: the widest figure or code among the first rows
    QLabel* empty_ = nullptr;
    std::vector<QMetaObject::Connection> model_watch_;  // the model's row changes, for the empty line
};

struct Table {
    QWidget* container = nullptr;  // what the caller places; holds the view with 5 x 2 px margins
    TableView* view = nullptr;
    TableModel* model = nullptr;
};

// The kit's table maker (the name every page knows): a TableView on a fresh TableModel with the row
// tags above configured. Headings double as column identifiers; widths in pixels, one per column
// (missing: 100).
Table make_tree(QWidget* parent, const QStringList& columns, const std::vector<int>& widths,
                Qt::Alignment anchor = Qt::AlignCenter, const QString& accessible_name = {});

}  // namespace kova::ui
