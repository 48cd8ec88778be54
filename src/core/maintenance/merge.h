#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace kova {

// Copying rows from another store file of the same schema into the open one. The other file is
// only read. Copied rows get new local ids, and every column that refers to another table's row
// is turned into the local id of the row it meant: the row copied for it, or the local row it
// matched by its key. A row whose reference finds no such row is left out and reported.

struct MergeTable {
    const char* table;
    QString label;
    const char* key;       // match key, nullptr when rows are never matched
    bool opt_in = false;   // the shop's settings and accounts: copied only when the user ticks them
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

// What the other file holds, read only after the file passed its check (it opens read-only,
// passes integrity_check and holds at least one of the tables above). Throws UserError "Lỗi":
// "❌ File không tồn tại!" for an empty path or a missing file, "❌ Lỗi đọc file: {reason}" when
// it cannot be read or fails the check.
MergeScan scan_db(const QString& path);
// Whether a scanned table starts ticked: it has rows and is not opt_in.
bool ticked_by_default(const ScannedTable& t);
// "✅ Tìm thấy {n} bảng | Tổng {rows} dòng dữ liệu | File: {name} ({KB} KB)"
QString scan_info_text(const MergeScan& scan);
// The list's row texts: the count "{n} dòng" and the key or "(không có)".
QString scanned_rows_text(const ScannedTable& t);
QString scanned_key_text(const ScannedTable& t);

// The yes/no question before copying.
QString merge_question(int tables, const QString& file_name, MergeMode mode);

// The shop's identity in cau_hinh: the profile printed on every document and the account that
// receives bank transfers. The row copy never writes these keys; a group is written only after
// the user agreed to its own question, which shows the old and the new values.
enum class IdentityGroup { ShopProfile, BankAccount };
struct IdentityChange {
    QString key, label;
    std::optional<QString> local;  // nothing when the key is not stored here
    QString other;
};
struct IdentityChanges {
    IdentityGroup group;
    QString title;  // "⚙️ Thông tin cửa hàng", "🏦 Tài khoản ngân hàng"
    std::vector<IdentityChange> changes;
};
// What copying cau_hinh from the file in `mode` would change of the shop's identity, group by
// group; groups without a change are left out. A key missing here would be added in any mode, a
// different value replaced only in mode update. Throws UserError "Lỗi" when the file cannot be
// read, StoreError when the store in use cannot.
std::vector<IdentityChanges> identity_changes(const QString& path, MergeMode mode);
// The separate question for one group, every key with its old and new value.
QString identity_question(const IdentityChanges& c);

struct MergeOutcome {
    qint64 inserted = 0, updated = 0, skipped = 0;
    QStringList errors;    // "  • {table}: {what}"
    QStringList left_out;  // "  • {what was not copied and why}"
};
// "✅ Xong! Thêm {inserted} | Cập nhật {updated} | Bỏ qua {skipped}"
QString merge_progress_text(const MergeOutcome& o);
// The result box text with up to five error lines, then what was left out.
QString merge_result_text(const MergeOutcome& o);

// One merge in progress: the other file is checked as for scan_db, the store in use is saved as
// a safety copy ("kova_truoc_gop_…", save_safety_copy), then the local store is written in one
// transaction while the rows are copied in steps. Nothing is stored until commit(); destroying
// the job before rolls everything back. User accounts whose name exists locally and
// administrator accounts are never copied, in any mode; of the shop's identity only the groups
// in `identity` are written. What was left out is listed in the outcome.
class MergeJob {
public:
    // Throws UserError ("Lỗi") when the other file cannot be read or fails its check, or when the
    // safety copy cannot be made; StoreError when the local store cannot be opened or is busy.
    // Nothing is changed then.
    MergeJob(const QString& path, const QStringList& tables, MergeMode mode,
             const std::vector<IdentityGroup>& identity = {});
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

MergeOutcome merge_db(const QString& path, const QStringList& tables, MergeMode mode,
                      const std::vector<IdentityGroup>& identity = {});

}  // namespace kova
