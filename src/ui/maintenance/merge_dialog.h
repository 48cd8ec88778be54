#pragma once
#include <QDialog>
#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "core/maintenance/merge.h"
#include "ui/shell/table_view.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace kova::ui {

class App;

// Opens the merge dialog over the window; administrators only.
void load_db_dialog(App& app);

// Copying rows from another store file: choose, scan, pick tables and a mode, copy. The copy
// runs in steps between which the window keeps answering; "❌ Đóng" while it runs abandons it
// and the store stays as it was.
class MergeDialog : public QDialog {
    Q_OBJECT
public:
    MergeDialog(App& app, QWidget* parent);
    ~MergeDialog() override;

    void _select_db_file();
    void _scan_db(const QString& path);
    void _toggle_all(bool flag);
    // Flips one table's flag (a click on its row).
    void toggle_row(int row);
    void _execute_import();
    bool running() const { return job_ != nullptr; }

    const std::map<QString, bool>& db_check_vars() const { return flags_; }
    QProgressBar* progress() const { return progress_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void show_rows();
    void set_info(const QString& text);
    void run_step();
    void finish();
    void fail(const std::exception& e);
    MergeMode chosen_mode() const;

    App& app_;
    QString path_;
    QLineEdit* path_field_ = nullptr;
    QLabel* info_ = nullptr;
    QLabel* progress_line_ = nullptr;
    QProgressBar* progress_ = nullptr;
    Table db_tree_;
    std::vector<QRadioButton*> modes_;
    std::vector<ScannedTable> scanned_;
    std::map<QString, bool> flags_;
    std::unique_ptr<MergeJob> job_;
};

}  // namespace kova::ui
