/*
 * Builds the software-update page: a scroll area placed inside the app's "capnhat" page frame,
 * holding a fixed card with the current version, a server card whose contents are rebuilt for each
 * state, a check button, a progress line and a changelog card. UpdateMixin drives it by calling
 * show_checking before a check, then on_update_result or on_update_error, then show_download_ui
 * and the progress and status methods during a download, and finally show_install_result. Every
 * rebuild of the server card goes through reset_server_info, which detaches the previous widgets
 * and deletes them later. The download widgets are held through QPointer, so progress calls that
 * arrive after those widgets are deleted are skipped.
 */
#include "ui/update/update_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "ui/shell/app.h"
#include "ui/shell/widget_kit.h"
#include "ui/trading/trading_parts.h"
#include "ui/update/update.h"

namespace kova::ui {

using update::Manifest;

namespace {

const QString APP_FULL_NAME = QStringLiteral("KOVA - Phần Mềm Quản Lý Bán Hàng");

// The selector is scoped to one object name because QLabel derives from QFrame, and a bare
// "QFrame" rule would also style every label inside. For example, frame_style("update_badge",
// "#fef2f2", c) gives "QFrame#update_badge { background: #fef2f2; border: 1px solid c; }".
QString frame_style(const QString& name, const QString& background, const QString& border) {
    return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; }").arg(name, background, border);
}

// Turns on wrapping and caps the width, so long text such as a failure detail breaks into lines
// instead of widening the card. It returns the same label so it can wrap a make_label call inline.
QLabel* wrapped(QLabel* label, int width) {
    label->setWordWrap(true);
    label->setMaximumWidth(width);
    return label;
}

}  // namespace

// The base class parents the page to the app's frame for "capnhat". The page then adds itself to a
// zero-margin layout on that frame so that it fills it. With widgetResizable set and the
// horizontal bar off, content_ follows the viewport width, and wrapped labels break instead of
// scrolling sideways.
UpdatePage::UpdatePage(App& app, UpdateMixin& unit)
    : QScrollArea(app.page_frame(QStringLiteral("capnhat"))), app_(app), unit_(unit) {
    setObjectName("update_page");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* outer = new QVBoxLayout(parentWidget());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(this);

    content_ = new QWidget(this);
    content_->setObjectName("update_content");
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(10);
    column->addWidget(make_label(content_, QStringLiteral("🔄 CẬP NHẬT PHẦN MỀM"), FONT_TITLE(), color_hex("text")));
    column->addWidget(make_label(content_, QStringLiteral("Kiểm tra và tự động cập nhật phiên bản mới nhất "),
                                 FONT_SMALL(), color_hex("text_light")));

    // Out-parameter that make_card fills with the new card's column layout, so rows can be added
    // under the title.
    QVBoxLayout* body = nullptr;
    column->addWidget(make_card(QStringLiteral("📦 PHIÊN BẢN HIỆN TẠI"), "primary", &body));
    add_row(body, QStringLiteral("🏷️  Tên ứng dụng:"), APP_FULL_NAME);
    add_row(body, QStringLiteral("📌  Phiên bản:"), "v" + update::VERSION);
    add_row(body, QStringLiteral("🔢  Build:"), QString::number(update::BUILD));

    QVBoxLayout* server_body = nullptr;
    column->addWidget(make_card(QStringLiteral("🌐 THÔNG TIN MÁY CHỦ"), "info", &server_body));
    // An inner frame with its own layout lets the server card be emptied and refilled without
    // touching the card's title label.
    server_info_ = new QFrame(content_);
    server_info_->setObjectName("_server_info_frame");
    auto* info_column = new QVBoxLayout(server_info_);
    info_column->setContentsMargins(0, 0, 0, 0);
    server_body->addWidget(server_info_);
    info_column->addWidget(make_label(server_info_,
                                      QStringLiteral("Nhấn nút \"Kiểm tra cập nhật\" bên dưới để lấy thông tin..."),
                                      FONT_SMALL(), color_hex("text_muted")));

    KButton* check = make_btn(content_, QStringLiteral("🔍 Kiểm tra cập nhật"), [this] { unit_.on_check_update_click(); },
                              "primary", 22, make_font(11, true));
    check_btn_ = check->button();
    check_btn_->setObjectName("update_check_btn");
    column->addWidget(check, 0, Qt::AlignLeft);

    // Hidden until show_checking. Both the result and the error hide it again.
    progress_line_ = make_label(content_, QString(), FONT_LABEL(), color_hex("info"));
    progress_line_->setObjectName("update_progress_line");
    progress_line_->hide();
    column->addWidget(progress_line_);

    // Stays hidden until a result arrives that has changelog lines. make_card puts the title label
    // at index 0 of changelog_body_, and on_update_result clears only the items after it.
    changelog_card_ = make_card(QStringLiteral("📋 THAY ĐỔI (CHANGELOG)"), "text", &changelog_body_);
    changelog_card_->setObjectName("update_changelog_card");
    changelog_card_->setStyleSheet(frame_style("update_changelog_card", color_hex("white"), color_hex("border")));
    changelog_card_->hide();
    column->addWidget(changelog_card_);
    column->addStretch(1);
    setWidget(content_);
}

QFrame* UpdatePage::make_card(const QString& title, const QString& color, QVBoxLayout** body) {
    auto* card = new QFrame(content_);
    // The number counts every QFrame already under content_, including this new card and any
    // labels. Each call sees more frames than the one before, so each card gets its own name and
    // its scoped style applies only to that card.
    const QString name = QStringLiteral("update_card_%1").arg(content_->findChildren<QFrame*>().size());
    card->setObjectName(name);
    card->setStyleSheet(frame_style(name, color_hex("white"), color_hex("border")));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    column->addWidget(make_label(card, title, FONT_SUBTITLE(), color_hex(color)));
    *body = column;
    return card;
}

void UpdatePage::add_row(QVBoxLayout* body, const QString& label, const QString& value, const QString& color) {
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    QWidget* parent = body->parentWidget();
    QLabel* caption = make_label(parent, label, make_font(10, true), color_hex("text_light"));
    // A minimum of about 18 average characters keeps the value column of all rows in one card
    // roughly aligned.
    caption->setMinimumWidth(caption->fontMetrics().averageCharWidth() * 18);
    row->addWidget(caption);
    // The value gets stretch 1 and takes the remaining width. An empty color falls back to the
    // "text" color.
    QLabel* shown = make_label(parent, value, FONT_LABEL(), color.isEmpty() ? color_hex("text") : color);
    link_caption(caption, shown);
    shown->setAccessibleName(value);
    row->addWidget(shown, 1);
    body->addLayout(row);
}

// All badges share the object name "update_badge", so one scoped style covers each of them. The
// border uses the same color as the text.
QFrame* UpdatePage::add_badge(QVBoxLayout* body, const QString& text, const QString& background, const QString& color) {
    auto* badge = new QFrame(body->parentWidget());
    badge->setObjectName("update_badge");
    badge->setStyleSheet(frame_style("update_badge", background, color));
    auto* inner = new QVBoxLayout(badge);
    inner->setContentsMargins(12, 8, 12, 8);
    inner->addWidget(make_label(badge, text, make_font(12, true), color));
    body->addWidget(badge);
    return badge;
}

QVBoxLayout* UpdatePage::reset_server_info() {
    // The layout is the QVBoxLayout set in the constructor, so the static_cast holds.
    auto* column = static_cast<QVBoxLayout*>(server_info_->layout());
    // Row layouts only arrange widgets parented to the frame; those go below.
    while (QLayoutItem* item = column->takeAt(0)) delete item;
    for (QWidget* w : server_info_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A button of this card may be the one whose click brought us here: hide and detach it now,
        // delete it once the click has returned.
        w->hide();
        // Detaching removes the widget from server_info_'s children at once, so it stops drawing
        // in the card. A rebuild that runs before the deferred delete also starts from an empty
        // frame.
        w->setParent(nullptr);
        w->deleteLater();
    }
    return column;
}

void UpdatePage::show_checking() {
    set_live_text(progress_line_, QStringLiteral("⏳ Đang kết nối đến máy chủ..."));
    progress_line_->show();
}

// The server card is rebuilt from the manifest. An upgrade is offered only when the server build
// is strictly greater. For example, build_value 105 against current_build 104 shows the
// new-version badge and both buttons, while 104 against 104 shows the up-to-date badge.
void UpdatePage::on_update_result(const Manifest& m, long long current_build) {
    progress_line_->hide();
    QVBoxLayout* body = reset_server_info();
    add_row(body, QStringLiteral("🏷️  Tên ứng dụng:"), m.app_name);
    add_row(body, QStringLiteral("📌  Phiên bản server:"), "v" + m.version);
    add_row(body, QStringLiteral("🔢  Build server:"), m.build_text());
    if (m.force_update)
        add_row(body, QStringLiteral("⚠️  Bắt buộc:"), QStringLiteral("CÓ ✅"), color_hex("danger"));
    else
        add_row(body, QStringLiteral("⚠️  Bắt buộc:"), QStringLiteral("Không ❌"));

    if (m.build_value() > current_build) {
        add_badge(body,
                  QStringLiteral("🆕 CÓ PHIÊN BẢN MỚI: v%1 (build %2) → v%3 (build %4)")
                      .arg(update::VERSION)
                      .arg(current_build)
                      .arg(m.version, m.build_text()),
                  "#fef2f2", color_hex("danger"));
        auto* buttons = new QHBoxLayout();
        // The manifest is captured by value, so the button still has it after the page is rebuilt.
        buttons->addWidget(make_btn(server_info_, QStringLiteral("⚡ Tự động cập nhật v%1").arg(m.version),
                                    [this, m] { unit_.start_auto_update(m); }, "success", 24, make_font(11, true)));
        const QString url = m.download_url;
        buttons->addWidget(make_btn(server_info_, QStringLiteral("💾 Tải file .deb"),
                                    [this, url] {
                                        // With an empty download URL the click does nothing.
                                        if (!url.isEmpty()) unit_.open_download(url);
                                    },
                                    "primary", 16, FONT_BUTTON(), "outlined"));
        buttons->addStretch(1);
        body->addLayout(buttons);
        if (m.force_update)
            body->addWidget(make_label(server_info_, QStringLiteral("⚠️ Bắt buộc cập nhật!"), make_font(10, true),
                                       color_hex("danger")));
    } else {
        add_badge(body, QStringLiteral("✅ BẠN ĐANG DÙNG PHIÊN BẢN MỚI NHẤT"), "#f0fdf4", color_hex("success"));
    }

    // takeAt(1) is called again each pass because the items shift down after each removal. The
    // title label at index 0 is left in place.
    while (QLayoutItem* item = changelog_body_->takeAt(1)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    for (const QString& line : m.changelog) {
        auto* row = new QHBoxLayout();
        row->addWidget(make_label(changelog_card_, QStringLiteral("•"), FONT_LABEL(), color_hex("primary")));
        QLabel* text = make_label(changelog_card_, line, FONT_LABEL(), color_hex("text"));
        text->setWordWrap(true);
        row->addWidget(text, 1);
        changelog_body_->addLayout(row);
    }
    // The card shows only when the manifest has at least one changelog line.
    changelog_card_->setVisible(!m.changelog.isEmpty());
}

void UpdatePage::on_update_error(const QString& failure) {
    progress_line_->hide();
    QVBoxLayout* body = reset_server_info();
    add_badge(body, QStringLiteral("❌ KHÔNG THỂ KẾT NỐI MÁY CHỦ"), "#fef2f2", color_hex("danger"));
    // The failure text is cut to 150 characters and wrapped at 500 px, so the card stays narrow.
    body->addWidget(wrapped(make_label(server_info_, QStringLiteral("Lỗi: ") + failure.left(150), FONT_SMALL(),
                                       color_hex("text_muted")),
                            500));
}

// The changelog and progress line are hidden, and the server card is replaced by a title, a 0–100
// bar, a progress line and an empty status line. The tooltip keeps the package path at hand
// without widening the card.
void UpdatePage::show_download_ui(const QString& path) {
    progress_line_->hide();
    changelog_card_->hide();
    QVBoxLayout* body = reset_server_info();
    body->addWidget(make_label(server_info_, QStringLiteral("📥 ĐANG TẢI BẢN CẬP NHẬT"), FONT_SUBTITLE(),
                               color_hex("primary")));
    bar_ = new QProgressBar(server_info_);
    bar_->setObjectName("update_download_bar");
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setFixedWidth(400);
    bar_->setTextVisible(false);
    bar_->setAccessibleName(QStringLiteral("Tiến độ tải"));
    body->addWidget(bar_);
    download_line_ = make_label(server_info_, QStringLiteral("Đang kết nối..."), FONT_LABEL(), color_hex("text_light"));
    download_line_->setObjectName("update_download_line");
    download_line_->setToolTip(path);
    body->addWidget(download_line_);
    download_status_ = make_label(server_info_, QString(), FONT_SMALL(), color_hex("text_muted"));
    download_status_->setObjectName("update_download_status");
    body->addWidget(download_status_);
}

// Each pointer is checked because these calls can arrive when no download card exists, or after a
// rebuild has deleted it. QProgressBar ignores a value outside 0–100.
void UpdatePage::update_download_progress(int percent, qint64 received, qint64 total) {
    if (bar_) bar_->setValue(percent);
    if (download_line_) set_live_text(download_line_, update::progress_line(received, total, percent));
    if (download_status_) set_live_text(download_status_, QStringLiteral("Đang tải... vui lòng đợi"));
}

// With no known total, the bar is left at its current value and only the byte count and status
// text change.
void UpdatePage::update_download_progress_unknown(qint64 received) {
    if (download_line_) set_live_text(download_line_, update::progress_line_unknown(received));
    if (download_status_) set_live_text(download_status_, QStringLiteral("Đang tải... (không rõ kích thước)"));
}

void UpdatePage::update_download_status(const QString& text) {
    if (download_status_) set_live_text(download_status_, text);
}

// The server card is replaced by a result card. On success it shows the installed version from
// detail, plus restart and later buttons. On failure it shows detail (cut to 300 characters, or a
// fallback when empty), a retry button that starts a new check, and a manual download button only
// when manual_url is not empty.
void UpdatePage::show_install_result(bool ok, const QString& detail, const QString& manual_url) {
    QVBoxLayout* outer = reset_server_info();
    auto* card = new QFrame(server_info_);
    card->setObjectName("update_result_card");
    card->setStyleSheet(frame_style("update_result_card", color_hex("white"), color_hex("border")));
    auto* body = new QVBoxLayout(card);
    body->setContentsMargins(16, 12, 16, 12);
    outer->addWidget(card);
    auto* buttons = new QHBoxLayout();
    if (ok) {
        body->addWidget(make_label(card, QStringLiteral("✅ CẬP NHẬT THÀNH CÔNG!"), make_font(14, true),
                                   color_hex("success")), 0, Qt::AlignHCenter);
        QLabel* text = make_label(card,
                                  QStringLiteral("Phiên bản %1 đã được cài đặt.\nVui lòng KHỞI ĐỘNG LẠI ứng dụng để áp dụng.")
                                      .arg(detail),
                                  FONT_LABEL(), color_hex("text"));
        text->setAlignment(Qt::AlignHCenter);
        body->addWidget(text, 0, Qt::AlignHCenter);
        buttons->addStretch(1);
        buttons->addWidget(make_btn(card, QStringLiteral("🔄 Khởi động lại ngay"), [this] { unit_.restart_app(); },
                                    "success", 22, make_font(11, true)));
        // The later button does nothing, so the result card stays until the next rebuild.
        buttons->addWidget(make_btn(card, QStringLiteral("⏰ Để sau"), [] {}, "primary", 12, FONT_BUTTON(), "outlined"));
        buttons->addStretch(1);
    } else {
        body->addWidget(make_label(card, QStringLiteral("❌ CẬP NHẬT THẤT BẠI"), make_font(14, true), color_hex("danger")));
        QLabel* text = wrapped(make_label(card, detail.isEmpty() ? QStringLiteral("Không rõ lỗi") : detail.left(300),
                                          FONT_SMALL(), color_hex("text_muted")),
                               420);
        text->setObjectName("update_failure_detail");
        text->setAlignment(Qt::AlignLeft);
        body->addWidget(text);
        buttons->addWidget(make_btn(card, QStringLiteral("🔄 Thử lại"), [this] { unit_.on_check_update_click(); },
                                    "primary", 15));
        if (!manual_url.isEmpty())
            buttons->addWidget(make_btn(card, QStringLiteral("🌐 Tải thủ công"),
                                        [this, manual_url] { unit_.open_download(manual_url); }, "warning", 15,
                                        FONT_BUTTON(), "outlined"));
        buttons->addStretch(1);
    }
    body->addLayout(buttons);
}

// angleDelta counts 120 per standard notch, and the integer division drops partial steps. For
// example, y = 240 gives 2 notches and moves the bar up 2 × singleStep. A touchpad delta of 40
// gives 0 and falls through to the default handling.
void UpdatePage::wheelEvent(QWheelEvent* event) {
    // One line per notch, whatever the desktop's wheel setting.
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0) return QScrollArea::wheelEvent(event);
    verticalScrollBar()->setValue(verticalScrollBar()->value() - notches * verticalScrollBar()->singleStep());
    event->accept();
}

}  // namespace kova::ui
