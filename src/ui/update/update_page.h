#pragma once
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QString>

#include "core/update/update_rules.h"

class QFrame;
class QPushButton;
class QVBoxLayout;

namespace kova::ui {

class App;
class UpdateMixin;

// The update page (System sub-page "capnhat"): current version, the server card that shows the
// check result, the download card or the result card in turn, the check button, the progress line
// and the changelog card. It only shows things; the checks and the installation belong to
// UpdateMixin, which calls these methods on the UI thread.
class UpdatePage : public QScrollArea {
    Q_OBJECT
public:
    UpdatePage(App& app, UpdateMixin& unit);

    // "⏳ Đang kết nối đến máy chủ..." while a page check runs.
    void show_checking();
    void on_update_result(const update::Manifest& manifest, long long current_build);
    void on_update_error(const QString& failure);
    void show_download_ui(const QString& path);
    void update_download_progress(int percent, qint64 received, qint64 total);
    void update_download_progress_unknown(qint64 received);
    void update_download_status(const QString& text);
    // manual_url: the kept manifest's package address, offered on failure when not empty.
    void show_install_result(bool ok, const QString& detail, const QString& manual_url);

    UpdateMixin& unit() const { return unit_; }
    QPushButton* check_button() const { return check_btn_; }
    QLabel* progress_line() const { return progress_line_; }
    QFrame* changelog_card() const { return changelog_card_; }
    QFrame* server_info() const { return server_info_; }
    QProgressBar* progress_bar() const { return bar_; }
    QLabel* download_line() const { return download_line_; }
    QLabel* download_status() const { return download_status_; }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QFrame* make_card(const QString& title, const QString& color, QVBoxLayout** body);
    // Empties the server card (widgets whose click is still running go later) and returns its layout.
    QVBoxLayout* reset_server_info();
    void add_row(QVBoxLayout* body, const QString& label, const QString& value, const QString& color = {});
    QFrame* add_badge(QVBoxLayout* body, const QString& text, const QString& background, const QString& color);

    App& app_;
    UpdateMixin& unit_;
    QWidget* content_ = nullptr;
    QFrame* server_info_ = nullptr;
    QPushButton* check_btn_ = nullptr;
    QLabel* progress_line_ = nullptr;
    QFrame* changelog_card_ = nullptr;
    QVBoxLayout* changelog_body_ = nullptr;
    QPointer<QProgressBar> bar_;
    QPointer<QLabel> download_line_;
    QPointer<QLabel> download_status_;
};

}  // namespace kova::ui
