/*
 * Holds table data for list pages and shows it in a read-only view that selects whole rows.
 * TableModel packs each row's cells into one QString. The flat ends_ vector holds the end offset
 * of every cell, one column count per row, row after row. Each row also carries a 32-bit mask of
 * named tags, whose colours become row backgrounds and text colours. Rows arrive in one of three
 * ways: all at once through a Builder filled apart from the model and swapped in by commit, one at
 * a time, or in pages that fetchMore pulls from the more_ callback. TableView watches its model's
 * signals to show an empty-list hint, measure the widest figure in the first 200 rows and size the
 * columns. make_tree puts the two together with the usual tags.
 */
#include "ui/shell/table_view.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <algorithm>
#include <memory>

#include "ui/shell/theme.h"

namespace kova::ui {

// ================================================================ table model

TableModel::TableModel(QStringList columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)),
      alignments_(size_t(columns_.size()), Qt::AlignCenter) {}

// Only the invalid root has rows or columns, which keeps the model flat.
int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int TableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

namespace {

// Money lines up on its last digit in every list, whatever the column's own alignment.
constexpr Qt::Alignment MONEY_ALIGNMENT = Qt::AlignRight | Qt::AlignVCenter;
// Any cell ending in "VNĐ" counts as money, e.g. "1.500 VNĐ".
bool is_money(QStringView text) { return text.endsWith(u"VNĐ"); }

// A number, amount, percentage, date or time, or a code (invoice, product, barcode): read as one
// item, so a cut one ("100000…", "HDX-2025-01-01-99…") reads as another.
bool is_figure(QStringView text) {
    // The suffix and one sign are stripped first. The rest must then start with a digit and hold
    // only digits and , . : / - or spaces. "-12,5%" and "1.500 VNĐ" pass; "12a" and "%5" do not.
    text = text.trimmed();
    if (text.endsWith(u"VNĐ"))
        text = text.chopped(3).trimmed();
    else if (text.endsWith(u'%'))
        text.chop(1);
    if (text.startsWith(u'-') || text.startsWith(u'+')) text = text.mid(1);
    if (text.isEmpty() || !text.front().isDigit()) return false;
    for (QChar c : text)
        if (!c.isDigit() && !QStringView(u",.:/- ").contains(c)) return false;
    return true;
}

bool is_code(QStringView text) {
    // A code is 1 to 40 characters of letters, digits and - _ . / with at least one digit.
    // "HDX-2025" passes; "ABC" and "A B1" do not.
    if (text.isEmpty() || text.size() > 40) return false;
    bool digit = false;
    for (QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (!(c.isLetter() || c == u'-' || c == u'_' || c == u'.' || c == u'/'))
            return false;
    }
    return digit;
}

// Texts that must not be cut; measure_figures widens columns so that they fit.
bool shown_whole(QStringView text) { return is_figure(text) || is_code(text); }

// Rows looked at for the widest figure of a column: enough for what the page shows first, few
// enough that a list of a hundred thousand rows does not pay for it.
constexpr int FIGURE_SAMPLE_ROWS = 200;

}  // namespace

// Example: with 3 columns, a row whose text is "abcdefg" and whose ends are 2, 5, 7 gives column 1
// the range from 2 to 5, that is "cde". Indexes out of range give an empty view.
QStringView TableModel::cell(int row, int column) const {
    const int cols = int(columns_.size());
    if (row < 0 || row >= int(rows_.size()) || column < 0 || column >= cols) return {};
    const size_t at = size_t(row) * size_t(cols) + size_t(column);
    // ends_ offsets count from the start of each row's own text, so column 0 begins at 0 and
    // column c begins at the end of column c − 1.
    const quint32 begin = column == 0 ? 0 : ends_[at - 1];
    return QStringView(rows_[size_t(row)].text).mid(begin, ends_[at] - begin);
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    // An index out of range gives an empty QVariant, as does any role not listed below.
    if (!index.isValid() || index.row() >= int(rows_.size()) || index.column() >= int(columns_.size())) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return cell(index.row(), index.column()).toString();
    case Qt::TextAlignmentRole:
        // A money cell is right-aligned whatever alignment its column has.
        return int(is_money(cell(index.row(), index.column())) ? MONEY_ALIGNMENT : alignments_[size_t(index.column())]);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        // The tag configured last wins, as with the old toolkit's tag priority.
        const quint32 mask = rows_[size_t(index.row())].tags;
        // Bits are walked from the highest down, and bit order is the order in which tag_bit first
        // saw each name. A tag with no colour for the asked role lets a lower tag's colour
        // through, so a stripe background and a text-colour tag can both show.
        for (int bit = int(tags_.size()) - 1; bit >= 0; --bit) {
            if (!(mask & (quint32(1) << bit))) continue;
            const Tag& t = tags_[size_t(bit)];
            const QColor& c = role == Qt::BackgroundRole ? t.background : t.foreground;
            if (c.isValid()) return c;
        }
        return {};
    }
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= int(columns_.size())) return {};
    if (role == Qt::DisplayRole) return columns_[section];
    // A heading of amounts stands over their last digits.
    if (role == Qt::TextAlignmentRole)
        return int(is_money(cell(0, section)) ? MONEY_ALIGNMENT : alignments_[size_t(section)]);
    return {};
}

int TableModel::column_index(const QString& heading) const { return int(columns_.indexOf(heading)); }

void TableModel::set_alignment(Qt::Alignment alignment) {
    for (int i = 0; i < int(columns_.size()); ++i) set_column_alignment(i, alignment);
}

void TableModel::set_column_alignment(int column, Qt::Alignment alignment) {
    if (column < 0 || column >= int(alignments_.size())) return;
    // A purely horizontal alignment is centred vertically: AlignLeft becomes AlignLeft |
    // AlignVCenter.
    if (!(alignment & Qt::AlignVertical_Mask)) alignment |= Qt::AlignVCenter;
    alignments_[size_t(column)] = alignment;
    // Views hear about cells only when there are rows to repaint; the header is always told.
    if (!rows_.empty()) emit dataChanged(index(0, column), index(int(rows_.size()) - 1, column), {Qt::TextAlignmentRole});
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// A new name is registered as the next bit on lookup, so every name passed in, including through
// add or mask_of, uses up one of the 32 bits. Past 32 the name is dropped with a warning and −1 is
// returned.
int TableModel::tag_bit(QAnyStringView name) {
    for (size_t i = 0; i < tags_.size(); ++i)
        if (QAnyStringView(tags_[i].name) == name) return int(i);
    if (tags_.size() >= 32) {
        qWarning("TableModel: more than 32 tags, '%s' ignored", qPrintable(name.toString()));
        return -1;
    }
    tags_.push_back({name.toString(), {}, {}});
    return int(tags_.size()) - 1;
}

quint32 TableModel::mask_of(const QStringList& names) {
    quint32 mask = 0;
    for (const QString& name : names)
        if (const int bit = tag_bit(name); bit >= 0) mask |= quint32(1) << bit;
    return mask;
}

void TableModel::tag_configure(const QString& tag, const QColor& background, const QColor& foreground) {
    const int bit = tag_bit(tag);
    if (bit < 0) return;
    // An invalid colour leaves that side as it was, so background and text colour can be set in
    // separate calls but never cleared.
    if (background.isValid()) tags_[size_t(bit)].background = background;
    if (foreground.isValid()) tags_[size_t(bit)].foreground = foreground;
    // data() reads the colours on each call, so every cell is reported as changed.
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, int(columns_.size()) - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole});
}

std::optional<QColor> TableModel::tag_background(const QString& tag) const {
    // Answers only for a tag with a valid colour on that side; a registered name alone is not
    // enough.
    for (const Tag& t : tags_)
        if (t.name == tag && t.background.isValid()) return t.background;
    return std::nullopt;
}

std::optional<QColor> TableModel::tag_foreground(const QString& tag) const {
    for (const Tag& t : tags_)
        if (t.name == tag && t.foreground.isValid()) return t.foreground;
    return std::nullopt;
}

namespace {

// Used only for reserving. For UTF-8 it can overshoot, and the squeeze in append_entry gives the
// surplus back.
qsizetype text_size(QAnyStringView v) {
    // UTF-8 and Latin-1 never need more UTF-16 units than bytes.
    return v.size();
}
qsizetype text_size(const QString& v) { return v.size(); }

void append_text(QString& out, QAnyStringView v) {
    // UTF-16 and Latin-1 views are appended directly; UTF-8 is decoded first.
    v.visit([&](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView> || std::is_same_v<decltype(view), QLatin1StringView>)
            out.append(view);
        else
            out.append(QString::fromUtf8(view.data(), view.size()));
    });
}
void append_text(QString& out, const QString& v) { out.append(v); }

}  // namespace

// Appends one row to rows and one end offset per column to ends, keeping ends.size() equal to
// rows.size() × column count. Extra values are dropped and missing ones become empty cells: with 3
// columns, {"ab", "c"} gives the text "abc" and the ends 2, 3, 3.
template <typename Range>
void TableModel::append_entry(std::vector<Entry>& rows, std::vector<quint32>& ends, const Range& values,
                              quint32 tags, const QVariant& id) const {
    const size_t cols = size_t(columns_.size());
    Entry e;
    qsizetype total = 0;
    size_t n = 0;
    for (const auto& v : values) {
        // The first pass sums sizes only for the values that will be kept, so the string is
        // allocated once.
        if (n++ == cols) break;
        total += text_size(v);
    }
    e.text.reserve(total);
    n = 0;
    for (const auto& v : values) {
        if (n == cols) break;
        append_text(e.text, v);
        ends.push_back(quint32(e.text.size()));
        ++n;
    }
    for (; n < cols; ++n) ends.push_back(quint32(e.text.size()));
    // Frees unused capacity, so each stored row's text takes only its exact size.
    e.text.squeeze();
    e.id = id;
    e.tags = tags;
    rows.push_back(std::move(e));
}

TableModel::Builder::Builder(TableModel& model, qsizetype expected_rows) : model_(&model) {
    // Reserves for the expected rows and their ends; a negative count reserves nothing.
    rows_.reserve(size_t(std::max<qsizetype>(expected_rows, 0)));
    ends_.reserve(rows_.capacity() * size_t(model.columns_.size()));
}
TableModel::Builder::Builder(Builder&&) noexcept = default;
TableModel::Builder& TableModel::Builder::operator=(Builder&&) noexcept = default;
TableModel::Builder::~Builder() = default;

TableModel::Builder& TableModel::Builder::add(std::initializer_list<QAnyStringView> values,
                                              std::initializer_list<QAnyStringView> tags, const QVariant& id) {
    quint32 mask = 0;
    // Tag names are registered on the model at once, before commit runs.
    for (QAnyStringView t : tags)
        if (const int bit = model_->tag_bit(t); bit >= 0) mask |= quint32(1) << bit;
    model_->append_entry(rows_, ends_, values, mask, id);
    return *this;
}

TableModel::Builder& TableModel::Builder::add(const QStringList& values, QAnyStringView tag, const QVariant& id) {
    const int bit = model_->tag_bit(tag);
    model_->append_entry(rows_, ends_, values, bit >= 0 ? quint32(1) << bit : 0, id);
    return *this;
}

TableModel::Builder& TableModel::Builder::add(const TableRow& row) {
    model_->append_entry(rows_, ends_, row.values, model_->mask_of(row.tags), row.id);
    return *this;
}

void TableModel::Builder::commit() {
    std::vector<Entry> old_rows;
    std::vector<quint32> old_ends;
    // The new rows are swapped in inside one reset. more_ is cleared so that a loader set for the
    // old rows cannot append to the new ones.
    model_->beginResetModel();
    model_->more_ = nullptr;
    old_rows.swap(model_->rows_);
    old_ends.swap(model_->ends_);
    model_->rows_.swap(rows_);
    model_->ends_.swap(ends_);
    model_->endResetModel();
    // The old rows are freed here, after the view already shows the new ones.
}

TableModel::Builder TableModel::builder(qsizetype expected_rows) { return Builder(*this, expected_rows); }

void TableModel::set_rows(std::vector<TableRow> rows) {
    // clear() also comes through here with no rows, which gives a reset to an empty table that
    // drops more_ as well.
    Builder b(*this, qsizetype(rows.size()));
    for (const TableRow& r : rows) b.add(r);
    b.commit();
}

void TableModel::set_more_rows(std::function<std::vector<TableRow>()> more) { more_ = std::move(more); }

void TableModel::set_rows_in_parts(size_t count, std::function<TableRow(size_t)> row_at, size_t per_fetch) {
    struct Parts {
        size_t count, per_fetch, next;
        std::function<TableRow(size_t)> row_at;
        std::vector<TableRow> take() {
            const size_t end = std::min(count, next + per_fetch);
            std::vector<TableRow> rows;
            rows.reserve(end - next);
            for (; next < end; ++next) rows.push_back(row_at(next));
            return rows;
        }
    };
    // A per_fetch of 0 is raised to 1, and the shared state lives on inside the more_ callback.
    // Example: 250 rows in parts of 100 load rows 0–99 now; fetchMore then adds 100–199 and
    // 200–249, and the next call returns nothing, which clears more_.
    auto parts = std::make_shared<Parts>(Parts{count, std::max<size_t>(per_fetch, 1), 0, std::move(row_at)});
    set_rows(parts->take());
    // set_more_rows must come after set_rows because commit clears more_.
    if (parts->next < parts->count) set_more_rows([parts] { return parts->take(); });
}

// More rows exist while a loader is set; the model is flat, so only the root can fetch.
bool TableModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && more_; }

void TableModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    const std::vector<TableRow> page = more_();
    // An empty page marks the loader's end: the loader is dropped and canFetchMore turns false.
    if (page.empty()) {
        more_ = nullptr;
        return;
    }
    const int at = int(rows_.size());
    beginInsertRows({}, at, at + int(page.size()) - 1);
    for (const TableRow& r : page) append_entry(rows_, ends_, r.values, mask_of(r.tags), r.id);
    endInsertRows();
}

void TableModel::fetch_all() {
    while (more_) fetchMore({});
}

int TableModel::append_row(const TableRow& row) {
    const int at = int(rows_.size());
    const quint32 mask = mask_of(row.tags);
    beginInsertRows({}, at, at);
    append_entry(rows_, ends_, row.values, mask, row.id);
    endInsertRows();
    // Returns the index of the new row, which is always the last one.
    return at;
}

void TableModel::set_row(int row, const TableRow& value) {
    if (row < 0 || row >= int(rows_.size())) return;
    std::vector<Entry> one;
    std::vector<quint32> ends;
    append_entry(one, ends, value.values, mask_of(value.tags), value.id);
    rows_[size_t(row)] = std::move(one.front());
    // The row's ends are overwritten in place. Its slot starts at row × column count, and
    // append_entry always writes exactly that many.
    std::copy(ends.begin(), ends.end(), ends_.begin() + ptrdiff_t(size_t(row) * columns_.size()));
    emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
}

void TableModel::remove_row(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    const auto first = ends_.begin() + ptrdiff_t(size_t(row) * columns_.size());
    // The row's column-count ends are removed with it, keeping the two vectors in step.
    ends_.erase(first, first + ptrdiff_t(columns_.size()));
    endRemoveRows();
}

void TableModel::clear() { set_rows({}); }

QStringList TableModel::values(int row) const {
    QStringList out;
    if (row < 0 || row >= int(rows_.size())) return out;
    for (int c = 0; c < int(columns_.size()); ++c) out << cell(row, c).toString();
    return out;
}

QStringList TableModel::tags(int row) const {
    QStringList out;
    if (row < 0 || row >= int(rows_.size())) return out;
    for (size_t bit = 0; bit < tags_.size(); ++bit)
        if (rows_[size_t(row)].tags & (quint32(1) << bit)) out << tags_[bit].name;
    return out;
}

bool TableModel::has_tag(int row, const QString& tag) const { return tags(row).contains(tag); }

QVariant TableModel::id(int row) const {
    if (row < 0 || row >= int(rows_.size())) return {};
    return rows_[size_t(row)].id;
}

std::optional<int> TableModel::find_id(const QVariant& id) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id) return int(i);
    return std::nullopt;
}

// ================================================================ table view

TableView::TableView(QWidget* parent) : QTableView(parent) {
    // The view is read-only and selects one whole row at a time.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setFrameShape(QFrame::NoFrame);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // One fixed row height: the view never measures rows, whatever their number.
    QHeaderView* vh = verticalHeader();
    vh->hide();
    vh->setSectionResizeMode(QHeaderView::Fixed);
    vh->setMinimumSectionSize(1);
    // Every row is 34 px high.
    vh->setDefaultSectionSize(34);
    QHeaderView* hh = horizontalHeader();
    hh->setSectionResizeMode(QHeaderView::Interactive);
    hh->setHighlightSections(false);
    hh->setStretchLastSection(false);
    // Headings are not clickable, so the view offers no sorting by heading.
    hh->setSectionsClickable(false);
}

void TableView::set_base_widths(std::vector<int> widths) {
    base_widths_ = std::move(widths);
    fit_columns();
}

void TableView::fit_columns() {
    const int n = model() ? model()->columnCount() : 0;
    if (n == 0) return;
    std::vector<int> w(size_t(n), 100);
    // Each column starts from its base width, which is 100 when none is given and at least 1. The
    // heading's size hint and the measured figure width can then only widen it.
    for (int i = 0; i < n && i < int(base_widths_.size()); ++i) w[size_t(i)] = std::max(base_widths_[size_t(i)], 1);
    // A heading is never cut: its column is at least as wide as the heading needs; nor is a figure.
    for (int i = 0; i < n; ++i) w[size_t(i)] = std::max(w[size_t(i)], horizontalHeader()->sectionSizeHint(i));
    for (int i = 0; i < n && i < int(figure_widths_.size()); ++i)
        w[size_t(i)] = std::max(w[size_t(i)], figure_widths_[size_t(i)]);
    long long sum = 0;
    for (int x : w) sum += x;
    const int avail = viewport()->width();
    // Widths are only enlarged to fill the viewport. When they need more than its width they stay
    // as they are and the horizontal scroll bar appears.
    if (avail > sum) {
        // Share the extra width in proportion, the last column taking the rounding rest.
        int used = 0;
        for (int i = 0; i < n - 1; ++i) {
            // Example: widths 100 and 200 in 450 px make the first column 100 × 450 / 300 = 150
            // and the last 450 − 150 = 300.
            w[size_t(i)] = int(w[size_t(i)] * (long long)avail / sum);
            used += w[size_t(i)];
        }
        w[size_t(n - 1)] = avail - used;
    }
    for (int i = 0; i < n; ++i) horizontalHeader()->resizeSection(i, w[size_t(i)]);
}

void TableView::measure_figures() {
    figure_widths_.clear();
    QAbstractItemModel* m = model();
    if (!m) return;
    // Only the first FIGURE_SAMPLE_ROWS rows are read, so a longer figure further down can still
    // be cut.
    const int rows = std::min(m->rowCount(), FIGURE_SAMPLE_ROWS);
    const int cols = m->columnCount();
    figure_widths_.assign(size_t(std::max(cols, 0)), 0);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int c = 0; c < cols; ++c) {
        // Digits are of one width in the fonts we use: the longest figure or code is the widest.
        QModelIndex longest;
        qsizetype longest_size = 0;
        for (int r = 0; r < rows; ++r) {
            const QModelIndex at = m->index(r, c);
            const QString text = at.data().toString();
            // Only texts that must be shown whole compete. The longest by character count wins,
            // and on a tie the first one.
            if (text.size() > longest_size && shown_whole(text)) {
                longest = at;
                longest_size = text.size();
            }
        }
        if (longest.isValid())
            figure_widths_[size_t(c)] = itemDelegateForIndex(longest)->sizeHint(option, longest).width() + 2;
    }
}

void TableView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fit_columns();
    // The hint fills the viewport less 16 px on each side and 12 px at the top and bottom.
    if (empty_) empty_->setGeometry(viewport()->rect().adjusted(16, 12, -16, -12));
}

void TableView::setModel(QAbstractItemModel* model) {
    // Connections to the previous model are cut first, so it no longer drives this view.
    for (const QMetaObject::Connection& c : model_watch_) disconnect(c);
    model_watch_.clear();
    QTableView::setModel(model);
    if (model) {
        const auto update = [this] {
            update_empty();
            measure_figures();
            fit_columns();
        };
        const auto inserted = [this](const QModelIndex&, int first, int) {
            update_empty();
            if (first >= FIGURE_SAMPLE_ROWS) return;  // a later page of a long list
            measure_figures();
            fit_columns();
        };
        model_watch_ = {connect(model, &QAbstractItemModel::modelReset, this, update),
                        connect(model, &QAbstractItemModel::rowsInserted, this, inserted),
                        connect(model, &QAbstractItemModel::rowsRemoved, this, update),
                        connect(model, &QAbstractItemModel::layoutChanged, this, update),
                        connect(model, &QAbstractItemModel::dataChanged, this,
                                [this, inserted](const QModelIndex& from, const QModelIndex& to) {
                                    // dataChanged is handled like an insert of the changed rows,
                                    // so a change past the sampled rows leaves the widths alone.
                                    inserted(from, from.row(), to.row());
                                })};
    }
    // Runs at once for the new model, or for none, without waiting for a first signal.
    update_empty();
    measure_figures();
    fit_columns();
}

void TableView::set_empty_text(const QString& text) {
    if (!empty_) {
        // The hint is created on first use as a child of the viewport, drawn over the cells.
        empty_ = new QLabel(viewport());
        empty_->setObjectName("empty_hint");
        empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        empty_->setWordWrap(true);
        empty_->setTextFormat(Qt::PlainText);
        // Mouse events pass through the hint to the view.
        empty_->setAttribute(Qt::WA_TransparentForMouseEvents);
        empty_->setFont(FONT_LABEL());
        empty_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; padding-top: 24px; }")
                                  .arg(color_hex("text_light")));
        empty_->setGeometry(viewport()->rect().adjusted(16, 12, -16, -12));
    }
    empty_->setText(text);
    empty_->setAccessibleName(text);
    update_empty();
}

void TableView::update_empty() {
    if (!empty_) return;
    // Shown only when the text is non-empty and there are no rows; set_empty_text("") therefore
    // hides it.
    empty_->setVisible(!empty_->text().isEmpty() && (!model() || model()->rowCount() == 0));
}

std::optional<int> TableView::selected_row() const {
    if (!selectionModel()) return std::nullopt;
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    // With single selection there is at most one selected row.
    return rows.first().row();
}

void TableView::select_row(int row) {
    // A row out of range, or a missing model, clears the selection.
    if (!model() || row < 0 || row >= model()->rowCount()) {
        clearSelection();
        return;
    }
    selectRow(row);
    // Scrolls so that the chosen row is in view.
    scrollTo(model()->index(row, 0));
}

Table make_tree(QWidget* parent, const QStringList& columns, const std::vector<int>& widths, Qt::Alignment anchor,
               const QString& accessible_name) {
    Table t;
    t.container = new QWidget(parent);
    auto* grid = new QGridLayout(t.container);
    grid->setContentsMargins(5, 2, 5, 2);
    grid->setSpacing(0);
    t.view = new TableView(t.container);
    // The model is a child of the view and is destroyed with it.
    t.model = new TableModel(columns, t.view);
    t.model->set_alignment(anchor);
    // Registration order fixes the tag bits. The two stripe tags take bits 0 and 1 and give
    // backgrounds only; the next three give text colours only, so a row can show a stripe and a
    // text colour together.
    t.model->tag_configure(TAG_ODD, color("row_odd"), {});
    t.model->tag_configure(TAG_EVEN, color("row_even"), {});
    t.model->tag_configure(TAG_SAPHET, {}, color("warning"));
    t.model->tag_configure(TAG_HETHANG, {}, color("danger"));
    t.model->tag_configure(TAG_CONHANG, {}, color("success"));
    // The tags are configured before setModel, so the first measure and fit already see them.
    // set_base_widths then fits again with the given widths.
    t.view->setModel(t.model);
    t.view->set_base_widths(widths);
    if (!accessible_name.isEmpty()) t.view->setAccessibleName(accessible_name);
    grid->addWidget(t.view, 0, 0);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    return t;
}

}  // namespace kova::ui
