#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/store/sql.h"

namespace kova {

// Adding many products, categories, suppliers or customers from a spreadsheet. Rows are only
// ever added, never changed; every row goes in or is reported, and the whole import is one
// transaction.

struct ImportColumn {
    QString name;          // the standard column as the dialog shows it ("Tên SP")
    QStringList aliases;   // lower-case headings that name it, tried in order
};

struct ImportEntity {
    QString key;    // 'sanpham', 'danhmuc', 'ncc', 'khachhang'
    QString title;  // "📦 Import Sản phẩm từ Excel/CSV"
    std::vector<ImportColumn> columns;
    QStringList required;
};

// The configuration for an entity key; nullptr for any other key.
const ImportEntity* import_entity(const QString& key);

// The icon before " Import" in the title ("📦"), for the file chooser's title.
QString import_entity_icon(const ImportEntity& entity);

// The standard column → file column positions proposed by the alias lists, -1 where nothing
// matched, in the entity's column order.
std::vector<int> proposed_mapping(const ImportEntity& entity, const QStringList& headers);
// Required columns that a mapping leaves at -1, in the entity's order.
QStringList unmapped_required(const ImportEntity& entity, const std::vector<int>& mapping);

// The drop-down's first entry, for a column left out.
inline const char* const SKIP_CHOICE = "(bỏ qua)";
// The mapping the drop-downs describe: each choice the position of the first heading with that
// text, -1 for "(bỏ qua)" or a text that is no heading.
std::vector<int> mapping_from_choices(const QStringList& headers, const QStringList& choices);
// Throws UserError "Lỗi" naming the first required column mapped to -1.
void require_mapped(const ImportEntity& entity, const std::vector<int>& mapping);

// Refusals of a file before the dialog opens, as UserError "Lỗi": no headings, headings only.
void check_sheet_has_rows(const QStringList& headers, const QList<QStringList>& rows);

// The first-row summary line of the dialog.
QString import_file_line(const QString& file_name, qsizetype rows, qsizetype columns);
// The warning about required columns the alias lists did not find; empty when none is missing.
QString missing_columns_text(const QStringList& missing, const QStringList& headers);

struct ImportOutcome {
    int imported = 0;
    int skipped = 0;       // a required value was empty
    QStringList errors;    // "Dòng {n}: …", in file order
};

// "✅ Import thành công: …" with the skipped and error counts.
QString import_summary(const ImportOutcome& outcome);
// The whole result box text: the summary and up to 15 error lines.
QString import_result_text(const ImportOutcome& outcome);
// "✅ Import {key}: {n} dòng thành công"
QString import_status_text(const QString& key, const ImportOutcome& outcome);

// An import at least this long saves the store in use as a safety copy
// ("kova_truoc_import_…", save_safety_copy) before it writes.
inline constexpr int LARGE_IMPORT_ROWS = 1000;

// One import in progress on its own connection and transaction, worked through in steps so a
// window can show progress between them. Nothing is stored until commit(); destroying the job
// before that rolls everything back. Row numbers in messages count the heading line as 1.
class ImportJob {
public:
    // Opens the store and begins the write (the safety copy first, for a large import).
    // Throws StoreError when the store cannot be opened or is busy, UserError "Lỗi" when the
    // safety copy cannot be made; nothing is written then.
    ImportJob(const ImportEntity& entity, QList<QStringList> rows, std::vector<int> mapping);
    ~ImportJob();
    ImportJob(const ImportJob&) = delete;
    ImportJob& operator=(const ImportJob&) = delete;

    qsizetype total() const;
    qsizetype done() const;
    // Imports up to max_rows further rows; true when every row has been handled. A row the store
    // refuses (a constraint) is listed and the import goes on; a failure of the store itself (a
    // full disk, a read/write error) throws StoreError, the whole import is rolled back, and every
    // later step or commit throws the same.
    bool step(qsizetype max_rows);
    // Handles what is left, commits once and returns the counts. Throws StoreError when the
    // commit fails (nothing is then stored).
    ImportOutcome commit();

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The whole import at once.
ImportOutcome import_rows(const ImportEntity& entity, QList<QStringList> rows, std::vector<int> mapping);

}  // namespace kova
