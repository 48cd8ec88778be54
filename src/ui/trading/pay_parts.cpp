/*
 * Supplies the payment-method controls shared by the payment dialogs. MODE_BUTTONS is the one
 * table giving each mode its caption and F-key. MethodPicker builds its buttons from that table
 * and reads it again in take_key, so a mode left out (Split without with_split) has no button and
 * its key is refused. The picker's only state is the checked button of an exclusive QButtonGroup
 * whose ids are the PayMode values. TransferQr reads the shop's bank account once when it is made,
 * and on each show_for rebuilds the VietQR payload and image or shows a hint caption instead.
 */
#include "ui/trading/pay_parts.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/store/money.h"
#include "ui/shell/widget_kit.h"
#include "ui/trading/trading_parts.h"

namespace kova::ui {

namespace {

// One picker button: its mode (also its group id), caption and shortcut key.
struct ModeButton {
    PayMode mode;
    const char* text;
    int key;
};
const ModeButton MODE_BUTTONS[] = {
    {PayMode::Cash, "💵 Tiền mặt (F2)", Qt::Key_F2},
    {PayMode::Transfer, "🏦 Chuyển khoản (F3)", Qt::Key_F3},
    {PayMode::Wallet, "📱 Ví điện tử (F4)", Qt::Key_F4},
    {PayMode::Split, "➗ Chia nhiều PT (F5)", Qt::Key_F5},
};

}  // namespace

// Cash breaks out to the shared return, so a value outside the three cases also yields Cash.
PayMode pay_mode_of(PayMethod method) {
    switch (method) {
    case PayMethod::Transfer: return PayMode::Transfer;
    case PayMethod::Wallet: return PayMode::Wallet;
    case PayMethod::Cash: break;
    }
    return PayMode::Cash;
}

MethodPicker::MethodPicker(QWidget* parent, bool with_split) : QWidget(parent) {
    setObjectName("method_picker");
    // Two to a row: the captions stay whole in the narrow payment dialogs.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    for (const ModeButton& m : MODE_BUTTONS) {
        if (m.mode == PayMode::Split && !with_split) continue;
        auto* b = new QPushButton(QString::fromUtf8(m.text), this);
        b->setAccessibleName(b->text());
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);  // the amount keeps the keyboard
        b->setFont(make_font(9, true));
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
                                        " padding: 5px 6px; } QPushButton:checked { background: %2; color: #ffffff; }")
                             .arg(color_hex("accent"), color_hex("primary"), color_hex("border")));
        b->setMinimumWidth(b->sizeHint().width());
        // Placement from the count so far: the first button goes to (0,0), the second to (0,1),
        // the third to (1,0) and the fourth to (1,1). Without Split, three buttons fill two rows.
        grid->addWidget(b, int(buttons_.size()) / 2, int(buttons_.size()) % 2);
        // The mode's enum value is the group id, which mode() and the idToggled handler turn back
        // into a PayMode.
        group_->addButton(b, int(m.mode));
        buttons_[m.mode] = b;
    }
    // Cash always gets a button, so at() finds it. Checking it here makes mode() valid from the
    // start instead of converting a checkedId() of -1.
    buttons_.at(PayMode::Cash)->setChecked(true);
    // This is connected after the initial check, so the Cash default emits no changed. An
    // exclusive group toggles the old button off and the new one on, and only the on toggle emits.
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked) emit changed(PayMode(id));
    });
}

PayMode MethodPicker::mode() const { return PayMode(group_->checkedId()); }

void MethodPicker::set_mode(PayMode mode) {
    // A mode without a button (Split on a picker built without it) is ignored and the current mode
    // stays.
    if (QPushButton* b = button(mode)) b->setChecked(true);
}

bool MethodPicker::take_key(int key) {
    for (const ModeButton& m : MODE_BUTTONS)
        if (m.key == key && buttons_.count(m.mode)) {
            set_mode(m.mode);
            return true;
        }
    return false;
}

QPushButton* MethodPicker::button(PayMode mode) const {
    const auto it = buttons_.find(mode);
    return it == buttons_.end() ? nullptr : it->second;
}

PayMethod MethodPicker::method() const {
    if (mode() == PayMode::Transfer) return PayMethod::Transfer;
    if (mode() == PayMode::Wallet) return PayMethod::Wallet;
    return PayMethod::Cash;
}

TransferQr::TransferQr(QWidget* parent) : QWidget(parent) {
    setObjectName("transfer_qr");
    try {
        account_ = shop_bank_account();
    } catch (const std::exception&) {
        account_.reset();  // an unreadable profile shows the hint, never stops a payment
    }
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    image_ = new QLabel(this);
    image_->setObjectName("transfer_qr_image");
    image_->setAlignment(Qt::AlignCenter);
    image_->setAccessibleName(QStringLiteral("VietQR"));
    col->addWidget(image_, 0, Qt::AlignHCenter);
    caption_ = make_label(this, QString(), FONT_SMALL(), color_hex("info"));
    caption_->setObjectName("transfer_qr_caption");
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setWordWrap(true);
    caption_->setFixedWidth(380);
    col->addWidget(caption_, 0, Qt::AlignHCenter);
}

void TransferQr::show_for(double amount, const QString& note) {
    // Every call starts from no code: the payload stays empty and the image hidden unless all
    // three checks below pass.
    payload_.clear();
    image_->clear();
    image_->hide();
    if (!account_) {
        set_live_text(caption_, QStringLiteral("⚠️ Chưa có tài khoản nhận chuyển khoản: nhập mã BIN ngân hàng và số tài "
                                               "khoản ở trang 🏪 Thông tin cửa hàng."));
        return;
    }
    // The test uses the amount rounded to whole dong, so an amount that rounds to 0 also gets the
    // hint.
    if (!(round_dong(amount) > 0)) {
        set_live_text(caption_, QStringLiteral("💡 Nhập số tiền chuyển khoản để hiện mã VietQR."));
        return;
    }
    try {
        payload_ = vietqr_payload(*account_, amount, note);
    } catch (const UserError& e) {
        set_live_text(caption_, e.text());
        return;
    }
    const QImage img = qr_image(payload_, 4);
    image_->setPixmap(QPixmap::fromImage(img));
    image_->setFixedSize(img.size());
    image_->show();
    set_live_text(caption_, QStringLiteral("📱 Quét mã VietQR: %1 | Nội dung: %2")
                                .arg(format_money(round_dong(amount)), transfer_note(note)));
}

}  // namespace kova::ui
