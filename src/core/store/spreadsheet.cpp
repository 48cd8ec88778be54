#include "core/store/spreadsheet.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <memory>
#include <zip.h>

#include "core/store/csv_writer.h"

namespace kova {

namespace {

// ---------------------------------------------------------------- CSV

// Comma-separated records with double-quote quoting, as spreadsheet programs write them.
// Lenient like common readers: a quote inside an unquoted field is literal, text after a
// closing quote is appended, an unterminated quote runs to the end of the file.
class CsvScanner {
public:
    explicit CsvScanner(QStringView text) : s_(text) {}

    // Next record, each field trimmed; an empty line gives no fields. False at the end of input.
    bool next(QStringList& out) {
        out.clear();
        const qsizetype n = s_.size();
        if (i_ >= n) return false;
        for (;;) {
            if (i_ < n && s_[i_] == u'"') {
                QString buf;
                ++i_;
                for (;;) {
                    const qsizetype q = s_.indexOf(u'"', i_);
                    if (q < 0) {
                        buf += s_.mid(i_);
                        i_ = n;
                        break;
                    }
                    buf += s_.mid(i_, q - i_);
                    i_ = q + 1;
                    if (i_ < n && s_[i_] == u'"') {
                        buf += u'"';
                        ++i_;
                        continue;
                    }
                    break;
                }
                const qsizetype end = field_end(i_);
                buf += s_.mid(i_, end - i_);
                i_ = end;
                out.append(QStringView(buf).trimmed().toString());
            } else {
                const qsizetype end = field_end(i_);
                if (out.isEmpty() && end == i_ && (end >= n || s_[end] != u',')) {
                    skip_line_end();  // empty line
                    return true;
                }
                out.append(s_.mid(i_, end - i_).trimmed().toString());
                i_ = end;
            }
            if (i_ >= n) return true;
            if (s_[i_] == u',') {
                ++i_;
                continue;
            }
            skip_line_end();
            return true;
        }
    }

private:
    qsizetype field_end(qsizetype from) const {
        const QChar* p = s_.data();
        const qsizetype n = s_.size();
        while (from < n) {
            const char16_t c = p[from].unicode();
            if (c == u',' || c == u'\n' || c == u'\r') break;
            ++from;
        }
        return from;
    }
    void skip_line_end() {
        if (i_ < s_.size() && s_[i_] == u'\r') ++i_;
        if (i_ < s_.size() && s_[i_] == u'\n') ++i_;
    }

    QStringView s_;
    qsizetype i_ = 0;
};

QString decode_csv(const QByteArray& bytes) {
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArrayView body = bom ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(body);
    if (!utf8.hasError()) return text;
    // Latin-1 takes any byte sequence. A leading byte-order mark is still not data.
    return QString::fromLatin1(body);
}

bool all_blank(const QStringList& row) {
    for (const QString& cell : row)
        if (!cell.isEmpty()) return false;
    return true;
}

// ---------------------------------------------------------------- XLSX

const QString kMainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kStrictNs = QStringLiteral("http://purl.oclc.org/ooxml/spreadsheetml/main");
constexpr int kMaxColumns = 16384;  // XFD

struct XlsxFailure {
    QString what;
};

[[noreturn]] void fail(const QString& what) { throw XlsxFailure{what}; }

[[noreturn]] void too_large(const char* part, qint64 cap) {
    fail(QStringLiteral("%1 quá lớn khi giải nén (hơn %2 MB)").arg(QLatin1String(part)).arg(cap / (1024 * 1024)));
}

// One inflated zip entry as a sequential device, so the XML reader pulls it in blocks.
// The size is counted as it is inflated; the header's claim is not trusted.
class ZipPartDevice final : public QIODevice {
public:
    enum class Fault { None, TooLarge, Corrupt, LongText };

    // `run_cap`: the most bytes allowed between two tags. The XML reader holds a text or a tag
    // whole before it hands it on, so one endless cell would be taken into memory before any
    // count of characters could refuse it.
    ZipPartDevice(zip_file_t* file, qint64 cap, qint64 run_cap) : file_(file), cap_(cap), run_cap_(run_cap) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~ZipPartDevice() override { zip_fclose(file_); }
    bool isSequential() const override { return true; }
    Fault fault() const { return fault_; }
    qint64 cap() const { return cap_; }

protected:
    qint64 readData(char* data, qint64 maxlen) override {
        for (;;) {
            if (fault_ != Fault::None || eof_) return -1;
            const zip_int64_t got = zip_fread(file_, data, static_cast<zip_uint64_t>(maxlen));
            if (got < 0) {
                fault_ = Fault::Corrupt;
                return -1;
            }
            if (got == 0) {
                eof_ = true;
                return -1;
            }
            total_ += got;
            if (total_ > cap_) {
                fault_ = Fault::TooLarge;
                return -1;
            }
            const qint64 kept = squeeze_whitespace(data, got);
            if (kept < 0) return -1;
            if (kept > 0) return kept;
        }
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // The XML reader gathers a run of whitespace into one token before it can skip it, so a part
    // inflated to hundreds of megabytes of blanks would be held in memory whole. Runs are cut to
    // a length no real cell text reaches. Whitespace bytes never occur inside a UTF-8 sequence.
    qint64 squeeze_whitespace(char* data, qint64 n) {
        static constexpr qint64 kMaxRun = 4096;
        qint64 out = 0;
        for (qint64 i = 0; i < n; ++i) {
            const char c = data[i];
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                if (++blank_run_ > kMaxRun) continue;
            } else {
                blank_run_ = 0;
            }
            if (c == '<') {
                since_tag_ = 0;
            } else if (++since_tag_ > run_cap_) {
                fault_ = Fault::LongText;
                return -1;
            }
            data[out++] = c;
        }
        return out;
    }

    zip_file_t* file_;
    qint64 cap_;
    qint64 run_cap_;
    qint64 blank_run_ = 0;
    qint64 since_tag_ = 0;
    qint64 total_ = 0;
    bool eof_ = false;
    Fault fault_ = Fault::None;
};

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

ZipHandle open_package(const QString& path) {
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (z) return ZipHandle(z);
    switch (code) {
    case ZIP_ER_NOENT:
        fail(QStringLiteral("không tìm thấy file"));
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        fail(QStringLiteral("không mở được file"));
    default:
        fail(QStringLiteral("file không phải bảng tính .xlsx (gói zip) hoặc đã bị hỏng"));
    }
}

// Opens a part by name (part names are case-insensitive in a package); null when absent. The
// inflation cap depends on the stored size: spreadsheet XML compresses well, but not a thousand
// to one, so a part that claims or reaches more is refused at once instead of after seconds.
std::unique_ptr<ZipPartDevice> open_part(zip_t* z, const char* name, const detail::XlsxLimits& limits) {
    const zip_int64_t index = zip_name_locate(z, name, ZIP_FL_NOCASE);
    if (index < 0) return nullptr;
    zip_stat_t st;
    zip_stat_init(&st);
    qint64 cap = limits.max_part_bytes;
    if (zip_stat_index(z, static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_COMP_SIZE)) {
        const qint64 stored = qint64(st.comp_size);
        cap = std::min(cap, std::max(limits.ratio_floor_bytes, stored * limits.max_ratio));
        if ((st.valid & ZIP_STAT_SIZE) && qint64(st.size) > cap) too_large(name, cap);
    }
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(index), 0);
    if (!f) fail(QStringLiteral("không giải nén được %1").arg(QLatin1String(name)));
    // A cell of the longest text written with the longest escapes (&#x10FFFF; is ten bytes for
    // two characters) stays well under this.
    return std::make_unique<ZipPartDevice>(f, cap, limits.max_cell_chars * 12);
}

[[noreturn]] void cell_too_long(const detail::XlsxLimits& limits) {
    fail(QStringLiteral("có ô dài hơn %1 ký tự").arg(limits.max_cell_chars));
}

// What the text kept so far costs, checked before each piece is added: one cell's text is at
// most Excel's own limit, and all the text kept together stays within a budget.
class TextBudget {
public:
    explicit TextBudget(const detail::XlsxLimits& limits) : limits_(limits) {}
    void append(QString& cell, QStringView more) {
        if (cell.size() + more.size() > limits_.max_cell_chars) cell_too_long(limits_);
        used_ += more.size();
        if (used_ > limits_.max_text_chars)
            fail(QStringLiteral("bảng tính có quá nhiều chữ (hơn %1 ký tự)").arg(limits_.max_text_chars));
        cell += more;
    }

private:
    const detail::XlsxLimits& limits_;
    qint64 used_ = 0;
};

// Elements nested deeper than any spreadsheet part needs are refused as they open: the XML
// reader keeps every open element.
class Depth {
public:
    explicit Depth(int max) : max_(max) {}
    void open() {
        if (++depth_ > max_) fail(QStringLiteral("nội dung XML lồng nhau quá sâu"));
    }
    void close() { --depth_; }

private:
    int max_;
    int depth_ = 0;
};

// Turns a reader or device failure into the reason shown to the user.
void check_stream(const QXmlStreamReader& xml, ZipPartDevice& dev, const char* name, const detail::XlsxLimits& limits) {
    // Damaged compressed data often shows first as broken XML; read on to name the real cause.
    if (xml.hasError() && dev.fault() == ZipPartDevice::Fault::None) {
        char scratch[16384];
        while (dev.read(scratch, sizeof scratch) > 0) {
        }
    }
    switch (dev.fault()) {
    case ZipPartDevice::Fault::TooLarge:
        too_large(name, dev.cap());
    case ZipPartDevice::Fault::LongText:
        cell_too_long(limits);
    case ZipPartDevice::Fault::Corrupt:
        fail(QStringLiteral("dữ liệu nén của %1 bị hỏng hoặc không đầy đủ").arg(QLatin1String(name)));
    case ZipPartDevice::Fault::None:
        break;
    }
    if (xml.hasError())
        fail(QStringLiteral("nội dung XML của %1 bị lỗi (dòng %2, cột %3)")
                 .arg(QLatin1String(name))
                 .arg(xml.lineNumber())
                 .arg(xml.columnNumber()));
}

bool in_sheet_ns(const QXmlStreamReader& xml) {
    const QStringView ns = xml.namespaceUri();
    return ns == kMainNs || ns == kStrictNs;
}

// Texts of every string item. Phonetic guides (rPh) are reading hints shown above East-Asian
// text, not part of the value, so their runs are left out.
QStringList read_shared_strings(zip_t* z, const detail::XlsxLimits& limits, TextBudget& budget) {
    static const char* kName = "xl/sharedStrings.xml";
    QStringList out;
    auto dev = open_part(z, kName, limits);
    if (!dev) return out;

    QXmlStreamReader xml(dev.get());
    Depth depth(limits.max_depth);
    bool in_si = false, in_t = false;
    int phonetic = 0;
    QString text;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            depth.open();
            if (!in_sheet_ns(xml)) break;
            if (xml.name() == u"si") {
                in_si = true;
                phonetic = 0;
                text.clear();
            } else if (in_si && xml.name() == u"rPh") {
                ++phonetic;
            } else if (in_si && phonetic == 0 && xml.name() == u"t") {
                in_t = true;
            }
            break;
        case QXmlStreamReader::EndElement:
            depth.close();
            if (!in_sheet_ns(xml)) break;
            if (xml.name() == u"t") {
                in_t = false;
            } else if (xml.name() == u"rPh") {
                if (phonetic > 0) --phonetic;
            } else if (in_si && xml.name() == u"si") {
                if (out.size() >= limits.max_shared_strings)
                    fail(QStringLiteral("bảng tính có quá nhiều chuỗi (hơn %1)").arg(limits.max_shared_strings));
                out.append(text);
                in_si = false;
            }
            break;
        case QXmlStreamReader::Characters:
            if (in_t) budget.append(text, xml.text());
            break;
        default:
            break;
        }
    }
    check_stream(xml, *dev, kName, limits);
    return out;
}

// "AB12" → 27. A reference must be letters then digits; columns end at XFD.
int column_of(QStringView ref) {
    qsizetype end = ref.size();
    while (end > 0 && ref[end - 1].unicode() >= u'0' && ref[end - 1].unicode() <= u'9') --end;
    if (end == 0) fail(QStringLiteral("ô có địa chỉ không hợp lệ '%1'").arg(ref));
    int col = 0;
    for (qsizetype i = 0; i < end; ++i) {
        char16_t c = ref[i].unicode();
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
        if (c < u'A' || c > u'Z') fail(QStringLiteral("ô có địa chỉ không hợp lệ '%1'").arg(ref));
        col = col * 26 + (c - u'A' + 1);
        if (col > kMaxColumns)
            fail(QStringLiteral("ô '%1' nằm ngoài giới hạn %2 cột").arg(ref).arg(kMaxColumns));
    }
    return col - 1;
}

// A row as read: only the cells that hold text, and how far its references reached.
struct SparseRow {
    std::vector<std::pair<int, QString>> cells;  // column order as in the file
    int extent = 0;                              // highest referenced column + 1
};

SheetData read_first_sheet(zip_t* z, const QStringList& shared, const detail::XlsxLimits& limits,
                           TextBudget& budget) {
    static const char* kName = "xl/worksheets/sheet1.xml";
    auto dev = open_part(z, kName, limits);
    if (!dev) fail(QStringLiteral("không có trang tính %1").arg(QLatin1String(kName)));

    // Rows are handed back dense (gaps as ''), but only as wide as the sheet's text reaches: empty
    // cells referenced further out (formatting, a stray far reference) add nothing. The gaps a
    // row will need are counted as the rows arrive, so a sheet of sparse far values is refused
    // before it is spread out, and memory follows the cells that hold something.
    // A row kept costs at least one cell, so rows of nothing cannot pile up for free either.
    std::vector<SparseRow> rows;
    qint64 values = 0, gaps = 0;
    int width = 0;  // highest column holding text + 1, over the whole sheet
    const auto row_gaps = [&](const SparseRow& r) {
        return std::max(1, std::min(r.extent, width)) - qint64(r.cells.size());
    };
    const auto check_size = [&](qint64 pending) {
        const qint64 allowed_gaps = std::max(limits.min_gap_allowance, values * limits.gap_cells_per_value);
        if (values + pending + gaps > limits.max_cells || gaps > allowed_gaps)
            fail(QStringLiteral("bảng tính quá lớn hoặc quá thưa (hơn %1 ô, trong đó %2 ô trống)")
                     .arg(std::min(values + pending + gaps, limits.max_cells))
                     .arg(gaps));
    };

    SparseRow row;
    bool in_row = false, in_cell = false, in_v = false, in_is = false, in_is_t = false;
    bool has_v = false, has_is = false;
    int phonetic = 0, col = -1, prev_col = -1;
    QString type, v_text, is_text;

    QXmlStreamReader xml(dev.get());
    Depth depth(limits.max_depth);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            depth.open();
            if (!in_sheet_ns(xml)) break;
            const QStringView name = xml.name();
            if (!in_row && name == u"row") {
                in_row = true;
                row = SparseRow();
                prev_col = -1;
            } else if (in_row && !in_cell && name == u"c") {
                in_cell = true;
                const QXmlStreamAttributes attrs = xml.attributes();
                const QStringView ref = attrs.value(QLatin1String("r"));
                // Without a reference a cell follows the one before it.
                col = ref.isEmpty() ? prev_col + 1 : column_of(ref);
                if (col >= kMaxColumns) fail(QStringLiteral("hàng có nhiều hơn %1 cột").arg(kMaxColumns));
                type = attrs.value(QLatin1String("t")).toString();
                has_v = has_is = false;
                v_text.clear();
                is_text.clear();
            } else if (in_cell && !in_is && name == u"v") {
                in_v = has_v = true;
            } else if (in_cell && name == u"is") {
                in_is = has_is = true;
                phonetic = 0;
            } else if (in_is && name == u"rPh") {
                ++phonetic;
            } else if (in_is && phonetic == 0 && name == u"t") {
                in_is_t = true;
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            depth.close();
            if (!in_sheet_ns(xml)) break;
            const QStringView name = xml.name();
            if (in_v && name == u"v") {
                in_v = false;
            } else if (in_is_t && name == u"t") {
                in_is_t = false;
            } else if (in_is && name == u"rPh") {
                if (phonetic > 0) --phonetic;
            } else if (in_is && name == u"is") {
                in_is = false;
            } else if (in_cell && name == u"c") {
                in_cell = false;
                QString value;
                if (type == u"s") {
                    bool ok = false;
                    const qlonglong idx = QStringView(v_text).trimmed().toLongLong(&ok);
                    if (has_v && ok && idx >= 0 && idx < shared.size()) value = shared[idx];
                } else if (type == u"inlineStr" && has_is) {
                    value = is_text;
                } else if (has_v) {
                    value = v_text;
                }
                if (!value.isEmpty()) {
                    // Counted as it arrives: one row may repeat a reference without end.
                    check_size(qint64(row.cells.size()) + 1);
                    row.cells.emplace_back(col, std::move(value));
                    width = std::max(width, col + 1);
                }
                prev_col = col;
                row.extent = std::max(row.extent, col + 1);
            } else if (in_row && name == u"row") {
                in_row = false;
                if (row.extent > 0) {
                    // The sheet's width only grows, so this count never overstates the final one.
                    values += qint64(row.cells.size());
                    gaps += row_gaps(row);
                    check_size(0);
                    rows.push_back(std::move(row));
                }
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (in_v) budget.append(v_text, xml.text());
            else if (in_is_t) budget.append(is_text, xml.text());
            break;
        default:
            break;
        }
    }
    check_stream(xml, *dev, kName, limits);

    // Rows read before the sheet grew wider get their share of gaps now.
    gaps = 0;
    for (const SparseRow& r : rows) gaps += row_gaps(r);
    check_size(0);

    SheetData out;
    QList<QStringList> dense;
    dense.reserve(qsizetype(rows.size()));
    for (SparseRow& r : rows) {
        QStringList cells(std::min(r.extent, width));
        for (auto& [c, v] : r.cells)
            if (c < cells.size()) cells[c] = std::move(v);  // a repeated reference keeps the last text
        dense.append(std::move(cells));
        r = SparseRow();
    }
    if (!dense.isEmpty()) {
        out.header = dense.takeFirst();
        out.rows = std::move(dense);
    }
    return out;
}

QString excel_error_text(const QString& why) {
    return QStringLiteral("Không thể đọc file Excel: %1\nHãy lưu file dưới dạng .csv (UTF-8) và thử lại!").arg(why);
}

}  // namespace

namespace detail {

SheetData read_csv(const QString& filepath) {
    const auto refuse = [&] {
        return SpreadsheetError(QStringLiteral("Không thể đọc file %1.\nHãy kiểm tra file còn tồn tại và bạn có quyền đọc.")
                                    .arg(QFileInfo(filepath).fileName()));
    };
    QFile f(filepath);
    if (!f.open(QIODevice::ReadOnly)) throw refuse();
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) throw refuse();
    const QString text = decode_csv(bytes);

    SheetData out;
    CsvScanner scan(text);
    QStringList record;
    if (!scan.next(record)) return out;
    const auto unguard = [](QStringList& cells) {
        for (QString& c : cells) c = csv_unguarded(c);
    };
    unguard(record);
    out.header = record;
    while (scan.next(record)) {
        if (all_blank(record)) continue;
        unguard(record);
        out.rows.append(record);
    }
    return out;
}

SheetData read_xlsx(const QString& filepath, const detail::XlsxLimits& limits) {
    try {
        ZipHandle z = open_package(filepath);
        TextBudget budget(limits);
        const QStringList shared = read_shared_strings(z.get(), limits, budget);
        return read_first_sheet(z.get(), shared, limits, budget);
    } catch (const XlsxFailure& e) {
        throw SpreadsheetError(excel_error_text(e.what));
    } catch (const std::bad_alloc&) {
        throw SpreadsheetError(excel_error_text(QStringLiteral("không đủ bộ nhớ để đọc bảng tính")));
    }
}

}  // namespace detail

SheetData read_excel_csv(const QString& filepath) {
    const QString ext = QFileInfo(filepath).suffix().toLower();
    if (ext == u"csv") return detail::read_csv(filepath);
    if (ext == u"xlsx" || ext == u"xls") return detail::read_xlsx(filepath);
    return {};
}

std::map<QString, int> auto_map_columns(const QStringList& headers,
                                        const std::vector<std::pair<QString, QStringList>>& standard_cols) {
    // NFC so that headings typed with combining accents (as some systems save them) still match.
    const auto fold = [](const QString& s) { return s.trimmed().toLower().normalized(QString::NormalizationForm_C); };
    QStringList folded;
    folded.reserve(headers.size());
    for (const QString& h : headers) folded.append(fold(h));

    std::map<QString, int> out;
    for (const auto& [name, aliases] : standard_cols) {
        for (const QString& alias : aliases) {
            const QString a = fold(alias);
            if (a.isEmpty()) continue;
            int found = -1;
            for (int i = 0; i < folded.size(); ++i) {
                if (folded[i].contains(a)) {  // equality is containment too
                    found = i;
                    break;
                }
            }
            if (found >= 0) {
                out[name] = found;
                break;
            }
        }
    }
    return out;
}

}  // namespace kova
