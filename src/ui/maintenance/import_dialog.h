#pragma once
#include <QDialog>
#include <QList>
#include <QStringList>
#include <memory>
#include <vector>

#include "core/maintenance/import.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kova::ui {

class App;

// The import of one entity: file chooser (opening in the folder of the last file chosen while it
// exists, else the user's documents folder), reading (off the UI thread, with a busy bar), then the
// mapping dialog, shown modal over the window. Returns without a dialog when the user cancels
// or the file is refused.
void import_dialog(App& app, const QString& key);

// The mapping, preview and import of a file already read. The import runs in steps between
// which the window keeps painting and answering; "❌ Đóng" or closing the window while it runs
// abandons it and nothing is stored.
class ImportDialog : public QDialog {
    Q_OBJECT
public:
    ImportDialog(App& app, const ImportEntity& entity, const QString& file_name, QStringList headers,
                 QList<QStringList> rows, QWidget* parent);
    ~ImportDialog() override;

    bool running() const { return job_ != nullptr; }
    QProgressBar* progress() const { return progress_; }
    QLabel* progress_line() const { return progress_line_; }

    // _do_import: checks the mapping and starts the import.
    void do_import();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build(const QString& file_name);
    void run_step();
    void finish();

    App& app_;
    const ImportEntity& entity_;
    QStringList headers_;
    QList<QStringList> rows_;
    std::vector<QComboBox*> choices_;
    QProgressBar* progress_ = nullptr;
    QLabel* progress_line_ = nullptr;
    QPushButton* import_button_ = nullptr;
    std::unique_ptr<ImportJob> job_;
};

}  // namespace kova::ui
