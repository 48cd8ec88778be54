#include "ui/shell/widget_kit.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/shell/dialogs.h"

namespace kova::ui {

// ================================================================ colour helpers

std::array<int, 3> hex_to_rgb(const QString& hex) {
    const QString digits = hex.startsWith(u'#') ? hex.mid(1) : hex;
    if (digits.size() != 6) return {0, 0, 0};
    std::array<int, 3> out{};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        out[size_t(i)] = digits.mid(i * 2, 2).toInt(&ok, 16);
        if (!ok) return {0, 0, 0};
    }
    return out;
}

QString rgb_to_hex(double r, double g, double b) {
    const auto channel = [](double v) {
        if (!std::isfinite(v)) return 0;
        return std::clamp(int(std::trunc(v)), 0, 255);
    };
    return QStringLiteral("#%1%2%3")
        .arg(channel(r), 2, 16, QChar(u'0'))
        .arg(channel(g), 2, 16, QChar(u'0'))
        .arg(channel(b), 2, 16, QChar(u'0'));
}

QString interpolate_color(const QString& c1, const QString& c2, double t) {
    const auto a = hex_to_rgb(c1);
    const auto b = hex_to_rgb(c2);
    return rgb_to_hex(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t);
}

QString resolve_color(const QString& name_or_hex, const QString& fallback) {
    if (name_or_hex.startsWith(u'#')) return name_or_hex;
    if (has_color(name_or_hex)) return color_hex(name_or_hex);
    return fallback;
}

// ================================================================ styles

namespace {

enum class Arrow { Up, Down, Left, Right };

// Style sheets take arrow pictures only from files; draw them in our colours once per process.
QString arrow_file(Arrow dir, const QString& hex, int w, int h) {
    static QTemporaryDir folder;
    if (!folder.isValid()) return {};
    const QString name = QStringLiteral("%1/arrow_%2_%3_%4x%5.png")
                             .arg(folder.path())
                             .arg(int(dir))
                             .arg(hex.mid(1))
                             .arg(w)
                             .arg(h);
    if (QFileInfo::exists(name)) return name;
    const int scale = 2;  // crisp on high-density screens too
    QImage img(w * scale, h * scale, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(hex));
    const double W = img.width(), H = img.height();
    QPainterPath path;
    switch (dir) {
    case Arrow::Down: path.moveTo(0, 0); path.lineTo(W, 0); path.lineTo(W / 2, H); break;
    case Arrow::Up: path.moveTo(0, H); path.lineTo(W, H); path.lineTo(W / 2, 0); break;
    case Arrow::Right: path.moveTo(0, 0); path.lineTo(0, H); path.lineTo(W, H / 2); break;
    case Arrow::Left: path.moveTo(W, 0); path.lineTo(W, H); path.lineTo(0, H / 2); break;
    }
    path.closeSubpath();
    p.drawPath(path);
    p.end();
    img.save(name, "PNG");
    return name;
}

}  // namespace

QString app_style_sheet() {
    const auto c = [](const char* name) { return color_hex(QString::fromLatin1(name)); };
    const QString muted = c("text_light");
    QString css;
    // Tabs: flat, the selected one in primary and slightly larger than its neighbours.
    css += QStringLiteral(
               "QTabWidget::pane { border: none; background: %1; }"
               "QTabBar::tab { background: %2; color: %3; padding: 10px 20px; margin-top: 4px;"
               " font: bold 10pt \"Segoe UI\"; border: none; }"
               "QTabBar::tab:selected { background: %4; color: #ffffff; margin-top: 0px; padding-top: 14px;"
               " margin-left: -4px; margin-right: -4px; }"
               "QTabBar::tab:first:selected { margin-left: 0px; }"
               "QTabBar::tab:last:selected { margin-right: 0px; }")
               .arg(c("bg_main"), c("bg_card"), c("text_light"), c("primary"));
    // Tables: rows in FONT_TABLE on white, bold flat headings, selection in the tree colours.
    css += QStringLiteral(
               "QTableView { background: %1; color: %2; border: none; font: 9pt \"Segoe UI\";"
               " gridline-color: %3; selection-background-color: %4; selection-color: %5; outline: 0; }"
               "QHeaderView { background: %6; border: none; }"
               "QHeaderView::section { background: %6; color: %7; font: bold 10pt \"Segoe UI\";"
               " padding: 10px 12px; border: none; border-bottom: 1px solid %3; border-right: 1px solid %3; }"
               "QTableCornerButton::section { background: %6; border: none; }")
               .arg(c("white"), c("text"), c("tree_border"), c("tree_selected_bg"), c("tree_selected_fg"),
                    c("tree_header_bg"), c("tree_header_fg"));
    // Scroll bars: trough in bg_main, 14-px arrows, `border` under the mouse or pressed.
    css += QStringLiteral(
               "QScrollBar:vertical { background: %1; width: 14px; margin: 14px 0px 14px 0px; border: none; }"
               "QScrollBar:horizontal { background: %1; height: 14px; margin: 0px 14px 0px 14px; border: none; }"
               "QScrollBar::handle { background: %2; border: 1px solid %3; border-radius: 3px; margin: 1px; }"
               "QScrollBar::handle:vertical { min-height: 24px; }"
               "QScrollBar::handle:horizontal { min-width: 24px; }"
               "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %3; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"
               "QScrollBar::add-line, QScrollBar::sub-line { background: %1; border: none;"
               " subcontrol-origin: margin; }"
               "QScrollBar::add-line:hover, QScrollBar::sub-line:hover,"
               " QScrollBar::add-line:pressed, QScrollBar::sub-line:pressed { background: %3; }"
               "QScrollBar::add-line:vertical { height: 14px; subcontrol-position: bottom; }"
               "QScrollBar::sub-line:vertical { height: 14px; subcontrol-position: top; }"
               "QScrollBar::add-line:horizontal { width: 14px; subcontrol-position: right; }"
               "QScrollBar::sub-line:horizontal { width: 14px; subcontrol-position: left; }"
               "QScrollBar::up-arrow { image: url(%4); width: 8px; height: 5px; }"
               "QScrollBar::down-arrow { image: url(%5); width: 8px; height: 5px; }"
               "QScrollBar::left-arrow { image: url(%6); width: 5px; height: 8px; }"
               "QScrollBar::right-arrow { image: url(%7); width: 5px; height: 8px; }")
               .arg(c("bg_main"), c("border_light"), c("border"), arrow_file(Arrow::Up, muted, 8, 5),
                    arrow_file(Arrow::Down, muted, 8, 5), arrow_file(Arrow::Left, muted, 5, 8),
                    arrow_file(Arrow::Right, muted, 5, 8));
    // Drop-down lists: FONT_LABEL, 4 x 2 padding, the arrow in primary.
    css += QStringLiteral(
               "QComboBox { font: 10pt \"Segoe UI\"; padding: 2px 4px; border: 1px solid %1; background: %2;"
               " color: %3; min-height: 22px; }"
               "QComboBox:focus, QComboBox:on { border: 1px solid %4; }"
               "QComboBox:disabled { color: %5; background: %6; }"
               "QComboBox::drop-down { border: none; width: 20px; subcontrol-origin: padding;"
               " subcontrol-position: center right; }"
               "QComboBox::down-arrow { image: url(%7); width: 10px; height: 6px; }"
               "QComboBox QAbstractItemView { background: %2; color: %3; border: 1px solid %1;"
               " selection-background-color: %8; selection-color: %9; outline: 0; }")
               .arg(c("border"), c("white"), c("text"), c("primary"), c("text_muted"), c("bg_main"),
                    arrow_file(Arrow::Down, c("primary"), 10, 6), c("tree_selected_bg"), c("tree_selected_fg"));
    // Section frames (group boxes) in FONT_SUBTITLE.
    css += QStringLiteral(
               "QGroupBox { font: bold 11pt \"Segoe UI\"; color: %1; border: 1px solid %2; margin-top: 14px;"
               " padding-top: 8px; }"
               "QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0px 4px; }"
               "QToolTip { color: %1; background: %3; border: 1px solid %2; }")
               .arg(c("text"), c("border"), c("white"));
    return css;
}

void setup_styles(QApplication& app) {
    install_font_substitutions();
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    // Labels and frames draw no background of their own: they sit on bg_main (window colour)
    // on a page and on white inside a card, as each place needs.
    QPalette pal = app.style()->standardPalette();
    pal.setColor(QPalette::Window, color("bg_main"));
    pal.setColor(QPalette::WindowText, color("text"));
    pal.setColor(QPalette::Base, color("white"));
    pal.setColor(QPalette::AlternateBase, color("row_even"));
    pal.setColor(QPalette::Text, color("text"));
    pal.setColor(QPalette::Button, color("bg_card"));
    pal.setColor(QPalette::ButtonText, color("text"));
    pal.setColor(QPalette::Highlight, color("tree_selected_bg"));
    pal.setColor(QPalette::HighlightedText, color("tree_selected_fg"));
    pal.setColor(QPalette::PlaceholderText, color("text_muted"));
    pal.setColor(QPalette::ToolTipBase, color("white"));
    pal.setColor(QPalette::ToolTipText, color("text"));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, color("text_muted"));
    app.setPalette(pal);
    app.setFont(FONT_LABEL());
    app.setStyleSheet(app_style_sheet());
}

// ================================================================ table model

TableModel::TableModel(QStringList columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)),
      alignments_(size_t(columns_.size()), Qt::AlignCenter) {}

int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int TableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QStringView TableModel::cell(int row, int column) const {
    const int cols = int(columns_.size());
    if (row < 0 || row >= int(rows_.size()) || column < 0 || column >= cols) return {};
    const size_t at = size_t(row) * size_t(cols) + size_t(column);
    const quint32 begin = column == 0 ? 0 : ends_[at - 1];
    return QStringView(rows_[size_t(row)].text).mid(begin, ends_[at] - begin);
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size()) || index.column() >= int(columns_.size())) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return cell(index.row(), index.column()).toString();
    case Qt::TextAlignmentRole:
        return int(alignments_[size_t(index.column())]);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        // The tag configured last wins, as with the old toolkit's tag priority.
        const quint32 mask = rows_[size_t(index.row())].tags;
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
    if (role == Qt::TextAlignmentRole) return int(alignments_[size_t(section)]);
    return {};
}

int TableModel::column_index(const QString& heading) const { return int(columns_.indexOf(heading)); }

void TableModel::set_alignment(Qt::Alignment alignment) {
    for (int i = 0; i < int(columns_.size()); ++i) set_column_alignment(i, alignment);
}

void TableModel::set_column_alignment(int column, Qt::Alignment alignment) {
    if (column < 0 || column >= int(alignments_.size())) return;
    if (!(alignment & Qt::AlignVertical_Mask)) alignment |= Qt::AlignVCenter;
    alignments_[size_t(column)] = alignment;
    if (!rows_.empty()) emit dataChanged(index(0, column), index(int(rows_.size()) - 1, column), {Qt::TextAlignmentRole});
    emit headerDataChanged(Qt::Horizontal, column, column);
}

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
    if (background.isValid()) tags_[size_t(bit)].background = background;
    if (foreground.isValid()) tags_[size_t(bit)].foreground = foreground;
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, int(columns_.size()) - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole});
}

std::optional<QColor> TableModel::tag_background(const QString& tag) const {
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

qsizetype text_size(QAnyStringView v) {
    // UTF-8 and Latin-1 never need more UTF-16 units than bytes.
    return v.size();
}
qsizetype text_size(const QString& v) { return v.size(); }

void append_text(QString& out, QAnyStringView v) {
    v.visit([&](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView> || std::is_same_v<decltype(view), QLatin1StringView>)
            out.append(view);
        else
            out.append(QString::fromUtf8(view.data(), view.size()));
    });
}
void append_text(QString& out, const QString& v) { out.append(v); }

}  // namespace

template <typename Range>
void TableModel::append_entry(std::vector<Entry>& rows, std::vector<quint32>& ends, const Range& values,
                              quint32 tags, const QVariant& id) const {
    const size_t cols = size_t(columns_.size());
    Entry e;
    qsizetype total = 0;
    size_t n = 0;
    for (const auto& v : values) {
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
    e.text.squeeze();
    e.id = id;
    e.tags = tags;
    rows.push_back(std::move(e));
}

TableModel::Builder::Builder(TableModel& model, qsizetype expected_rows) : model_(&model) {
    rows_.reserve(size_t(std::max<qsizetype>(expected_rows, 0)));
    ends_.reserve(rows_.capacity() * size_t(model.columns_.size()));
}
TableModel::Builder::Builder(Builder&&) noexcept = default;
TableModel::Builder& TableModel::Builder::operator=(Builder&&) noexcept = default;
TableModel::Builder::~Builder() = default;

TableModel::Builder& TableModel::Builder::add(std::initializer_list<QAnyStringView> values,
                                              std::initializer_list<QAnyStringView> tags, const QVariant& id) {
    quint32 mask = 0;
    for (QAnyStringView t : tags)
        if (const int bit = model_->tag_bit(t); bit >= 0) mask |= quint32(1) << bit;
    model_->append_entry(rows_, ends_, values, mask, id);
    return *this;
}

TableModel::Builder& TableModel::Builder::add(const TableRow& row) {
    model_->append_entry(rows_, ends_, row.values, model_->mask_of(row.tags), row.id);
    return *this;
}

void TableModel::Builder::commit() {
    std::vector<Entry> old_rows;
    std::vector<quint32> old_ends;
    model_->beginResetModel();
    old_rows.swap(model_->rows_);
    old_ends.swap(model_->ends_);
    model_->rows_.swap(rows_);
    model_->ends_.swap(ends_);
    model_->endResetModel();
    // The old rows are freed here, after the view already shows the new ones.
}

TableModel::Builder TableModel::builder(qsizetype expected_rows) { return Builder(*this, expected_rows); }

void TableModel::set_rows(std::vector<TableRow> rows) {
    Builder b(*this, qsizetype(rows.size()));
    for (const TableRow& r : rows) b.add(r);
    b.commit();
}

int TableModel::append_row(const TableRow& row) {
    const int at = int(rows_.size());
    const quint32 mask = mask_of(row.tags);
    beginInsertRows({}, at, at);
    append_entry(rows_, ends_, row.values, mask, row.id);
    endInsertRows();
    return at;
}

void TableModel::set_row(int row, const TableRow& value) {
    if (row < 0 || row >= int(rows_.size())) return;
    std::vector<Entry> one;
    std::vector<quint32> ends;
    append_entry(one, ends, value.values, mask_of(value.tags), value.id);
    rows_[size_t(row)] = std::move(one.front());
    std::copy(ends.begin(), ends.end(), ends_.begin() + ptrdiff_t(size_t(row) * columns_.size()));
    emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
}

void TableModel::remove_row(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    const auto first = ends_.begin() + ptrdiff_t(size_t(row) * columns_.size());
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

TreeView::TreeView(QWidget* parent) : QTableView(parent) {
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
    vh->setDefaultSectionSize(34);
    QHeaderView* hh = horizontalHeader();
    hh->setSectionResizeMode(QHeaderView::Interactive);
    hh->setHighlightSections(false);
    hh->setStretchLastSection(false);
    hh->setSectionsClickable(false);
}

void TreeView::set_base_widths(std::vector<int> widths) {
    base_widths_ = std::move(widths);
    fit_columns();
}

void TreeView::fit_columns() {
    const int n = model() ? model()->columnCount() : 0;
    if (n == 0) return;
    std::vector<int> w(size_t(n), 100);
    for (int i = 0; i < n && i < int(base_widths_.size()); ++i) w[size_t(i)] = std::max(base_widths_[size_t(i)], 1);
    long long sum = 0;
    for (int x : w) sum += x;
    const int avail = viewport()->width();
    if (avail > sum) {
        // Share the extra width in proportion, the last column taking the rounding rest.
        int used = 0;
        for (int i = 0; i < n - 1; ++i) {
            w[size_t(i)] = int(w[size_t(i)] * (long long)avail / sum);
            used += w[size_t(i)];
        }
        w[size_t(n - 1)] = avail - used;
    }
    for (int i = 0; i < n; ++i) horizontalHeader()->resizeSection(i, w[size_t(i)]);
}

void TreeView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fit_columns();
}

std::optional<int> TreeView::selected_row() const {
    if (!selectionModel()) return std::nullopt;
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    return rows.first().row();
}

void TreeView::select_row(int row) {
    if (!model() || row < 0 || row >= model()->rowCount()) {
        clearSelection();
        return;
    }
    selectRow(row);
    scrollTo(model()->index(row, 0));
}

Tree make_tree(QWidget* parent, const QStringList& columns, const std::vector<int>& widths, Qt::Alignment anchor,
               const QString& accessible_name) {
    Tree t;
    t.container = new QWidget(parent);
    auto* grid = new QGridLayout(t.container);
    grid->setContentsMargins(5, 2, 5, 2);
    grid->setSpacing(0);
    t.view = new TreeView(t.container);
    t.model = new TableModel(columns, t.view);
    t.model->set_alignment(anchor);
    t.model->tag_configure(TAG_ODD, color("row_odd"), {});
    t.model->tag_configure(TAG_EVEN, color("row_even"), {});
    t.model->tag_configure(TAG_SAPHET, {}, color("warning"));
    t.model->tag_configure(TAG_HETHANG, {}, color("danger"));
    t.model->tag_configure(TAG_CONHANG, {}, color("success"));
    t.view->setModel(t.model);
    t.view->set_base_widths(widths);
    if (!accessible_name.isEmpty()) t.view->setAccessibleName(accessible_name);
    grid->addWidget(t.view, 0, 0);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    return t;
}

// ================================================================ button

KButton::KButton(QWidget* parent, const QString& text, std::function<void()> command, const QString& color_name,
                 int width_chars, const QFont& font, const QString& variant)
    : QWidget(parent), command_(std::move(command)) {
    const QString family = has_color(color_name) ? color_name : QStringLiteral("primary");
    const QString base = color_hex(family);
    const QString dark = has_color(family + "_dark") ? color_hex(family + "_dark") : base;
    const QString hover = has_color(family + "_hover") ? color_hex(family + "_hover") : dark;
    if (variant == QLatin1String("outlined")) {
        rest_ = color_hex("white");
        fg_ = base;
        pressed_bg_ = color_hex("accent");
        pressed_fg_ = dark;
        hover_ = color_hex("accent");
        border_ = base;
    } else if (variant == QLatin1String("ghost")) {
        rest_ = color_hex("bg_main");
        fg_ = base;
        pressed_bg_ = color_hex("hover");
        pressed_fg_ = dark;
        hover_ = color_hex("hover");
    } else {
        rest_ = base;
        fg_ = QStringLiteral("#ffffff");
        pressed_bg_ = dark;
        pressed_fg_ = QStringLiteral("#ffffff");
        hover_ = hover;
    }
    current_ = target_ = rest_;

    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    // "&" is shown as typed ("Lưu & Thêm"), not taken as a keyboard mnemonic.
    button_ = new QPushButton(QString(text).replace(QLatin1Char('&'), QLatin1String("&&")), this);
    button_->setFont(font);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setFlat(true);
    // Enter in a dialog's field must never press a kit button by surprise.
    button_->setAutoDefault(false);
    button_->setDefault(false);
    button_->setAccessibleName(text);
    button_->setMinimumWidth(QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) * width_chars + 28);
    lay->addWidget(button_);
    setFocusProxy(button_);

    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &KButton::run_step);
    watched_ = button_.data();
    button_->installEventFilter(this);
    connect(button_, &QPushButton::clicked, this, [this] {
        // A copy: the command may close the window that owns this button.
        const std::function<void()> cmd = command_;
        if (cmd) guarded(cmd);
    });
    apply_style();
}

QString KButton::text() const {
    return button_.isNull() ? QString() : button_->text().replace(QLatin1String("&&"), QLatin1String("&"));
}

void KButton::set_text(const QString& text) {
    if (button_.isNull()) return;
    button_->setText(QString(text).replace(QLatin1Char('&'), QLatin1String("&&")));
    button_->setAccessibleName(text);
}

void KButton::set_command(std::function<void()> command) { command_ = std::move(command); }

bool KButton::animation_pending() const { return timer_->isActive(); }

bool KButton::advance_animation() {
    if (!timer_->isActive()) return false;
    timer_->stop();
    run_step();
    return true;
}

bool KButton::eventFilter(QObject* watched, QEvent* event) {
    // While the button is being torn down (it still gets a last Leave) it is no longer a
    // QPushButton: qobject_cast says so, and the animation leaves it alone.
    if (watched == watched_ && qobject_cast<QPushButton*>(watched)) {
        if (event->type() == QEvent::Enter)
            animate_to(hover_);
        else if (event->type() == QEvent::Leave)
            animate_to(rest_);
    }
    return QWidget::eventFilter(watched, event);
}

void KButton::animate_to(const QString& target) {
    timer_->stop();  // the pending step of the previous animation never runs
    target_ = target;
    step_ = 0;
    run_step();
}

void KButton::run_step() {
    if (button_.isNull()) return;
    // Each step covers a growing share of what remains: 1/5, 2/5, ... 5/5, landing on the target.
    current_ = interpolate_color(current_, target_, double(step_ + 1) / ANIMATION_STEPS);
    apply_style();
    ++step_;
    if (step_ < ANIMATION_STEPS) timer_->start(ANIMATION_STEP_MS);
}

void KButton::apply_style() {
    if (button_.isNull()) return;
    const QString border = border_.isEmpty() ? QStringLiteral("none") : QStringLiteral("1px solid ") + border_;
    button_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: %3; padding: 7px 14px; }"
                       "QPushButton:pressed { background: %4; color: %5; }"
                       "QPushButton:disabled { background: %6; color: %7; }")
            .arg(current_, fg_, border, pressed_bg_, pressed_fg_, color_hex("border_light"), color_hex("text_muted")));
}

KButton* make_btn(QWidget* parent, const QString& text, std::function<void()> command, const QString& color,
                  int width_chars, const QFont& font, const QString& variant) {
    return new KButton(parent, text, std::move(command), color, width_chars, font, variant);
}

// ================================================================ entry field

StyledEntry::StyledEntry(QWidget* parent, int width_chars, const QFont& font, const QString& placeholder)
    : QLineEdit(parent), width_chars_(std::max(width_chars, 1)) {
    setFont(font);
    // Text colours through the palette: a style-sheet colour would also repaint the placeholder.
    setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; padding: 3px 4px; }"
                                 "QLineEdit:focus { border: 1px solid %3; }"
                                 "QLineEdit:disabled { background: %4; }")
                      .arg(color_hex("white"), color_hex("border"), color_hex("primary"), color_hex("bg_main")));
    QPalette pal = palette();
    pal.setColor(QPalette::Text, color("text"));
    pal.setColor(QPalette::Disabled, QPalette::Text, color("text_muted"));
    pal.setColor(QPalette::PlaceholderText, color("text_muted"));
    setPalette(pal);
    if (!placeholder.isEmpty()) setPlaceholderText(placeholder);
}

QSize StyledEntry::sizeHint() const {
    QSize s = QLineEdit::sizeHint();
    s.setWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * width_chars_ + 12);
    return s;
}

QSize StyledEntry::minimumSizeHint() const {
    QSize s = QLineEdit::minimumSizeHint();
    s.setWidth(std::min(s.width(), sizeHint().width()));
    return s;
}

StyledEntry* make_entry_styled(QWidget* parent, int width_chars, const QFont& font, const QString& placeholder) {
    return new StyledEntry(parent, width_chars, font, placeholder);
}

// ================================================================ quantity field

namespace {

QPushButton* qty_button(QWidget* parent, const QString& text, const QString& bg, const QString& pressed,
                        const QFont& font) {
    auto* b = new QPushButton(text, parent);
    b->setFont(font);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAccessibleName(text);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #ffffff; border: none; padding: 1px 5px; }"
                                    "QPushButton:pressed { background: %2; }")
                         .arg(bg, pressed));
    b->setMinimumWidth(QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) * 2 + 10);
    return b;
}

}  // namespace

QtySpinBox::QtySpinBox(QWidget* parent, int min_val, int max_val, int step, int width_chars, const QFont& font,
                       const QFont& btn_font)
    : QWidget(parent), min_(std::min(min_val, max_val)), max_(std::max(min_val, max_val)), step_(std::max(step, 1)) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    minus_ = qty_button(this, QStringLiteral("−"), color_hex("danger"), QStringLiteral("#dc2626"), btn_font);
    field_ = new StyledEntry(this, width_chars, font, {});
    field_->setAlignment(Qt::AlignCenter);
    field_->setText(QStringLiteral("1"));
    field_->setAccessibleName(QStringLiteral("Số lượng"));
    plus_ = qty_button(this, QStringLiteral("+"), color_hex("success"), QStringLiteral("#059669"), btn_font);
    lay->addWidget(minus_);
    lay->addWidget(field_);
    lay->addWidget(plus_);
    connect(minus_, &QPushButton::clicked, this, &QtySpinBox::step_down);
    connect(plus_, &QPushButton::clicked, this, &QtySpinBox::step_up);
    for (QWidget* w : {static_cast<QWidget*>(minus_), static_cast<QWidget*>(field_), static_cast<QWidget*>(plus_)})
        w->installEventFilter(this);
    setFocusProxy(field_);
}

QString QtySpinBox::text() const { return field_->text(); }
void QtySpinBox::set_text(const QString& text) { field_->setText(text); }

long long QtySpinBox::value() const {
    bool ok = false;
    const long long v = field_->text().trimmed().toLongLong(&ok);
    return ok ? v : 1;
}

// Both directions keep the result within [min, max], even with a step above 1 or a typed value
// outside the range.
void QtySpinBox::step_down() {
    const long long v = value();
    if (v > min_) set_text(QString::number(std::clamp<long long>(v - step_, min_, max_)));
}

void QtySpinBox::step_up() {
    const long long v = value();
    if (v < max_) set_text(QString::number(std::clamp<long long>(v + step_, min_, max_)));
}

bool QtySpinBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (dy > 0)
            step_up();
        else if (dy < 0)
            step_down();
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QtySpinBox* make_qty_spinbox(QWidget* parent, int min_val, int max_val, int step, int width_chars, const QFont& font,
                             const QFont& btn_font) {
    return new QtySpinBox(parent, min_val, max_val, step, width_chars, font, btn_font);
}

// ================================================================ card

Card::Card(QWidget* parent, const QString& icon, const QString& title, const QString& value, const QString& color_name,
           const std::map<QString, QString>& colormap)
    : QWidget(parent) {
    const auto pick = [&](const char* key, const QString& fallback) {
        auto it = colormap.find(QString::fromLatin1(key));
        return it == colormap.end() ? fallback : resolve_color(it->second, fallback);
    };
    const QString accent = resolve_color(color_name, color_hex("primary"));
    const QString bg = pick("bg", color_hex("white"));
    const QString fg = pick("fg", accent);
    const QString border = pick("border", color_hex("border"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 4, 6, 4);
    inner_ = new QFrame(this);
    inner_->setObjectName(QStringLiteral("cardInner"));
    inner_->setStyleSheet(QStringLiteral("QFrame#cardInner { background: %1; border: 1px solid %2; }").arg(bg, border));
    outer->addWidget(inner_);

    auto* col = new QVBoxLayout(inner_);
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);
    auto* bar = new QFrame(inner_);
    bar->setObjectName(QStringLiteral("cardBar"));
    bar->setFixedHeight(4);
    bar->setStyleSheet(QStringLiteral("QFrame#cardBar { background: %1; border: none; }").arg(accent));
    col->addWidget(bar);

    auto* head = new QHBoxLayout;
    head->setContentsMargins(14, 10, 14, 0);
    head->setSpacing(0);
    icon_ = new QLabel(icon, inner_);
    icon_->setFont(make_font(20));
    title_ = new QLabel(QStringLiteral("  ") + title, inner_);
    title_->setFont(FONT_CARD());
    title_->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color_hex("text_light")));
    icon_->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    head->addWidget(icon_);
    head->addWidget(title_, 1);
    col->addLayout(head);

    value_ = new QLabel(value, inner_);
    value_->setFont(FONT_BIG());
    value_->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(fg));
    value_->setContentsMargins(16, 2, 16, 12);
    value_->setAccessibleName(title);
    col->addWidget(value_);
    col->addStretch(1);

    // Cards of a row share its width equally, whatever their texts.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(140);
}

void Card::set_value(const QString& text) { value_->setText(text); }

Card* make_card(QGridLayout* grid, const QString& icon, const QString& title, const QString& value,
                const QString& color, int row, int col, const std::map<QString, QString>& colormap) {
    auto* card = new Card(grid->parentWidget(), icon, title, value, color, colormap);
    grid->addWidget(card, row, col);
    grid->setColumnStretch(col, 1);
    return card;
}

Card* make_card(QWidget* parent, const QString& icon, const QString& title, const QString& value,
                const QString& color, int row, int col, const std::map<QString, QString>& colormap) {
    if (!parent->layout()) {
        auto* grid = new QGridLayout(parent);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
    }
    if (auto* grid = qobject_cast<QGridLayout*>(parent->layout()))
        return make_card(grid, icon, title, value, color, row, col, colormap);
    auto* card = new Card(parent, icon, title, value, color, colormap);
    parent->layout()->addWidget(card);
    return card;
}

}  // namespace kova::ui
