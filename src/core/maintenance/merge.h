#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace kova {

// Copying rows from another store file of the same schema into the open one. The other file is
// only read. Copied rows get new local ids, and every column that refers to another table's row
// is turned into the local id of the row it meant: the row copied for it, or the local row it
// matched by its key. A row whose reference finds no such row is left out and reported.

struct MergeTable {
    const char* table;
    QString label;
    const char* key;  // match key, nullptr when rows are never matched
};

// Every table a merge may copy, parents before the rows that refer to them.
const std::vector<MergeTable>& merge_tables();
const MergeTable* merge_table(const QString& table);

enum class MergeMode { Skip, Update, All };
struct MergeModeInfo {
    MergeMode mode;
    QString label;
};
// The three modes in the order the dialog offers them; skip first (the default).
const std::vector<MergeModeInfo>& merge_modes();
QString merge_mode_label(MergeMode mode);

struct ScannedTable {
    const MergeTable* table;
    qint64 rows = 0;
};
struct MergeScan {
    std::vector<ScannedTable> tables;  // the known tables the file holds, in copy order
    qint64 total_rows = 0;
    QString file_name;
    qint64 file_bytes = 0;
};

// What the other file holds. Throws UserError "Lỗi": "❌ File không tồn tại!" for an empty path
// or a missing file, "❌ Lỗi đọc file: {error}" when it cannot be read as a store.
MergeScan scan_db(const QString& path);
// "✅ Tìm thấy {n} bảng | Tổng {rows} dòng dữ liệu | File: {name} ({KB} KB)"
QString scan_info_text(const MergeScan& scan);
// The list's row texts: the count "{n} dòng" and the key or "(không có)".
QString scanned_rows_text(const ScannedTable& t);
QString scanned_key_text(const ScannedTable& t);

// The yes/no question before copying.
QString merge_question(int tables, const QString& file_name, MergeMode mode);

struct MergeOutcome {
    qint64 inserted = 0, updated = 0, skipped = 0;
    QStringList errors;  // "  • {table}: {what}"
};
// "✅ Xong! Thêm {inserted} | Cập nhật {updated} | Bỏ qua {skipped}"
QString merge_progress_text(const MergeOutcome& o);
// The result box text with up to five error lines.
QString merge_result_text(const MergeOutcome& o);

// One merge in progress: the day's backup is taken, then the local store is written in one
// transaction while the rows are copied in steps. Nothing is stored until commit(); destroying
// the job before rolls everything back. User accounts whose name exists locally are never
// copied, in any mode.
class MergeJob {
public:
    // Throws UserError ("Lỗi") when the other file cannot be read, StoreError when the local
    // store cannot be opened or is busy.
    MergeJob(const QString& path, const QStringList& tables, MergeMode mode);
    ~MergeJob();
    MergeJob(const MergeJob&) = delete;
    MergeJob& operator=(const MergeJob&) = delete;

    qint64 total() const;  // rows of the chosen tables in the other file
    qint64 done() const;
    // Copies up to max_rows further rows; true when every chosen table is done. A row the store
    // refuses (a code used here) is counted as skipped; a failure of the store (a full disk, a
    // read/write error) throws StoreError, and one reading the other file UserError "❌ Lỗi đọc
    // file: …": the run then ends whole, rolled back, and every later call throws the same.
    bool step(qint64 max_rows);
    // Copies what is left and commits once. Throws as step() does, or StoreError when the commit
    // fails (nothing is then stored).
    MergeOutcome commit();

private:
    struct State;
    std::unique_ptr<State> s_;
};

MergeOutcome merge_db(const QString& path, const QStringList& tables, MergeMode mode);

}  // namespace kova
