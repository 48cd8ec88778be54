/*
 * Holds the built-in manual as data and turns it into a scrolling page of cards. GUIDE_SECTIONS
 * builds the eleven sections once, on its first call, including the shortcut lines that
 * function_key_lines derives from the function-key bindings. build_guide reads the sections in
 * order and gives each one an outlined card with a title, a rule and one wrapped label per line.
 * register_operations must run first, because it keeps the App that build_guide asks for the page
 * frame.
 */
#include "ui/system/guide_page.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/masterdata/page_parts.h"
#include "ui/shell/function_keys.h"
#include "ui/shell/theme.h"
#include "ui/system/system_parts.h"

namespace kova::ui {

namespace {

// "F1-F12     → Chuyển tab chính", then "F1=Tổng quan, F2=Sản Phẩm, …" six keys a line (a line
// that has to wrap is squeezed on a short screen): the keys as they are bound.
QStringList function_key_lines() {
    // FUNCTION_KEYS() must not be empty, since front() and back() on an empty list are undefined.
    const auto& keys = FUNCTION_KEYS();
    // Only the first and last names form the range; for example, F1 and F12 give "F1-F12".
    const QString range = keys.front().name() + "-" + keys.back().name();
    // Padding to 10 characters puts the arrow in the same column as the other shortcut lines.
    // "Ctrl+B" plus five spaces is also 11 characters before its arrow, the same as the padded
    // range plus one space.
    QStringList out{range.leftJustified(10) + " → Chuyển tab chính"};
    QStringList pairs;
    for (const FunctionKey& f : keys) {
        pairs << f.name() + "=" + f.page_text;
        // A full group of six is flushed through the comma operator. With twelve keys this gives
        // two lines of six and nothing left over.
        if (pairs.size() == 6) out << pairs.join(", "), pairs.clear();
    }
    // A remainder becomes its own shorter line, so eight keys give lines of six and two.
    if (!pairs.isEmpty()) out << pairs.join(", ");
    return out;
}

}  // namespace

const std::vector<GuideSection>& GUIDE_SECTIONS() {
    // Built on the first call and kept for the life of the program. function_key_lines runs only
    // then, so the shortcut section shows the bindings as they were at that moment.
    static const std::vector<GuideSection> sections = {
        {"🚀 BẮT ĐẦU NHANH",
         {"1. Đăng nhập bằng tài khoản admin với mật khẩu quản trị đã đặt ở lần chạy đầu tiên",
          "2. Vào Hệ Thống → 🏪 Cửa hàng để nhập tên, địa chỉ và số điện thoại của cửa hàng",
          "3. Vào Hệ Thống → 📂 Danh mục SP để tạo các danh mục sản phẩm",
          "4. Thêm sản phẩm với danh mục, giá nhập và giá bán",
          "5. Thêm khách hàng và nhà cung cấp",
          "6. Bắt đầu Nhập hàng & Bán hàng!"}},
        {"📦 SẢN PHẨM",
         {"• Xem danh sách, tìm kiếm, thêm, sửa và xóa sản phẩm",
          "• Để trống mã SP thì phần mềm tự sinh mã (VD: SP0001)",
          "• Chọn danh mục trong danh sách, bấm ➕ để thêm nhanh danh mục mới",
          "• VAT% tự điền theo danh mục đã chọn",
          "• Mỗi sản phẩm có giá nhập, giá bán lẻ và giá đại lý",
          "• Tồn tối thiểu: tồn kho xuống tới mức này sẽ có cảnh báo",
          "• Enter = Thêm, Escape = Xóa form",
          "• Nhập sản phẩm từ file Excel và xuất danh sách ra file"}},
        {"📥 NHẬP HÀNG",
         {"• Danh sách đơn nhập có lọc theo ngày và ô tìm kiếm",
          "• Bấm \"➕ Thêm Đơn Nhập\" → chọn nhà cung cấp → thêm hàng vào giỏ",
          "• Bấm vào sản phẩm ở lưới bên trái để mở ô nhập số lượng và giá",
          "• Nút [-]/[+] và con lăn chuột để tăng giảm số lượng",
          "• Bấm \"💵 Thanh Toán\" → nhập số tiền trả nhà cung cấp → Lưu",
          "• Tồn kho tự động tăng khi nhập hàng",
          "• Đơn nhập có thể sửa, xóa, xem và in lại",
          "• Trả tiền còn nợ nhà cung cấp sau, ngay từ danh sách đơn nhập"}},
        {"📤 BÁN HÀNG",
         {"• Danh sách đơn bán có lọc theo ngày và ô tìm kiếm",
          "• Bấm \"➕ Thêm Đơn Bán\" để mở màn hình bán hàng (POS)",
          "• Tìm theo mã hoặc tên sản phẩm, nhấn Enter để thêm vào giỏ",
          "• Bấm vào sản phẩm ở lưới để mở ô nhập số lượng",
          "• Chọn khách hàng hoặc để Khách lẻ",
          "• Giảm giá theo phần trăm trên tổng đơn hàng",
          "• Bấm \"💵 Thanh Toán\" → nhập số tiền khách đưa:",
          "  - Đưa thiếu → tự ghi công nợ",
          "  - Đưa thừa → hiện tiền thừa trả khách",
          "• Khách trả nợ sau, ngay từ danh sách đơn bán",
          "• Tồn kho tự động giảm khi bán hàng",
          "• Đơn bán có thể sửa, xóa, xem và in lại"}},
        {"📊 TỒN KHO & THỐNG KÊ",
         {"• Trang Tồn kho: lọc hàng sắp hết và hết hàng",
          "• Thống kê trong Hệ Thống: doanh thu, lợi nhuận, số đơn hàng",
          "• 📊 Tổng quan: xem nhanh tình hình kinh doanh"}},
        {"👥 KHÁCH HÀNG & NHÀ CUNG CẤP",
         {"• Danh sách khách hàng với số điện thoại, địa chỉ, email",
          "• Nhà cung cấp quản lý trong Hệ Thống",
          "• Loại khách hàng: Khách lẻ, Khách sỉ, Đại lý",
          "• Bán cho khách 'Đại lý' sẽ tự lấy giá đại lý",
          "• Nhập khách hàng và nhà cung cấp từ file Excel"}},
        {QString::fromUtf8("\U0001F9D1\u200D\U0001F4BC NHÂN VIÊN & PHÂN QUYỀN"),
         {"• Nhân viên trong Hệ Thống: họ tên, chức vụ, lương, hoa hồng",
          "• Tài khoản đăng nhập quản lý ở mục Users",
          "• Các vai trò: Admin, Quản lý, Thu ngân, Kho",
          "• Tài khoản mặc định: admin"}},
        {"⚙️ CẤU HÌNH",
         {"• Thông tin cửa hàng: tên, địa chỉ, điện thoại, chân trang hóa đơn",
          "• Danh mục sản phẩm với VAT mặc định",
          "• Loại khách hàng với mức giá áp dụng"}},
        {"🖨️ IN HÓA ĐƠN",
         {"• Nhấn đúp vào đơn hàng để xem hóa đơn",
          "• 6 mẫu in: Hiện đại, Cổ điển, Tối giản, Dark, Chuyên nghiệp, K80",
          "• Khổ giấy: A4, A5, A6, A7, K80 (máy in nhiệt)",
          "• Bấm \"💾 Lưu\" để lưu hóa đơn thành file HTML"}},
        {"⌨️ PHÍM TẮT",
         function_key_lines() + QStringList{
          "Ctrl+B     → Backup database",
          "Ctrl+S     → Xuất CSV",
          "Ctrl+F     → Tìm kiếm nhanh",
          "Enter      → Thêm / Xác nhận",
          "Escape     → Xóa form / Đóng popup",
          "Delete     → Xóa dòng đã chọn",
          "Double-click → Xem chi tiết / Sửa"}},
        {"💡 MẸO",
         {"• Ô số lượng có nút [-]/[+] và dùng được con lăn chuột",
          "• Bấm vào sản phẩm trên lưới để thêm nhanh vào giỏ",
          "• Sửa đơn hàng sẽ tự điều chỉnh tồn kho",
          "• Xóa đơn hàng sẽ hoàn lại tồn kho",
          "• VAT tính theo từng sản phẩm và hiện trên hóa đơn",
          "• Hết hàng hiện màu đỏ, sắp hết hiện màu cam",
          "• Cửa sổ bán/nhập hàng rộng 1400x900"}},
    };
    return sections;
}

void GuideMixin::register_operations(App& app) {
    app_ = &app;
    // Only the build is exposed; the page has no actions of its own.
    app.register_operation(QStringLiteral("build_guide"), [this] { build_guide(); });
}

void GuideMixin::build_guide() {
    QWidget* frame = app_->page_frame(QStringLiteral("guide"));
    // The scroll area fills the page frame with no margin. This expects the frame to have no
    // layout yet, since Qt does not replace an existing one.
    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(frame);
    scroll->setObjectName("guide_scroll");
    scroll->setAccessibleName(QStringLiteral("Hướng dẫn sử dụng"));
    // A resizable widget makes the content as wide as the viewport, so word-wrapped lines break at
    // the visible width instead of widening the page.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no horizontal bar and a vertical bar that is always shown, the viewport width does not
    // jump when the content grows taller than the window.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    content->setObjectName("guide_content");
    // The ID selector keeps this background on the content widget itself; a plain QWidget rule
    // would also reach every card and label inside it.
    content->setStyleSheet(QStringLiteral("QWidget#guide_content { background: %1; }").arg(color_hex("bg_main")));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 12, 20, 12);
    column->setSpacing(4);
    column->addWidget(colored_label(content, QStringLiteral("📖 HƯỚNG DẪN SỬ DỤNG"), FONT_TITLE(), "primary"));
    column->addWidget(colored_label(content, QStringLiteral("KOVA v%1 - Phần mềm Quản lý Bán hàng").arg(KOVA_VERSION), FONT_SMALL(),
                                  "text_muted"));
    int index = 0;
    for (const GuideSection& section : GUIDE_SECTIONS()) {
        auto* card = new QFrame(content);
        // Each card gets its own numbered name, starting at guide_card_0, so its ID-selector style
        // sheet paints only that frame and not the labels inside it.
        card->setObjectName(QStringLiteral("guide_card_%1").arg(index++));
        // The section title becomes the card's accessible name, so a screen reader announces which
        // section it is in.
        card->setAccessibleName(section.title);
        card->setStyleSheet(QStringLiteral("QFrame#%1 { background: #ffffff; border: 1px solid %2; }")
                                .arg(card->objectName(), color_hex("border")));
        auto* lines = new QVBoxLayout(card);
        lines->setContentsMargins(12, 8, 12, 5);
        lines->setSpacing(2);
        QLabel* title = colored_label(card, section.title, make_font(13, true), "primary");
        title->setObjectName("guide_title");
        lines->addWidget(title);
        // A frame one pixel high, painted in the border colour, serves as the rule under the
        // title.
        auto* rule = new QFrame(card);
        rule->setFixedHeight(1);
        rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(color_hex("border")));
        lines->addWidget(rule);
        for (const QString& text : section.lines) {
            QLabel* line = colored_label(card, text, make_font(10), "text");
            line->setObjectName("guide_line");
            line->setWordWrap(true);
            // Lines on a wide window break at 800 pixels instead of spanning the window; below
            // that width they wrap at the viewport.
            line->setMaximumWidth(800);
            lines->addWidget(line);
        }
        column->addWidget(card);
    }
    // The stretch keeps the cards packed at the top when together they are shorter than the
    // viewport.
    column->addStretch(1);
    // The content's layout is already in place before setWidget, which QScrollArea needs for the
    // content to show.
    scroll->setWidget(content);
}

}  // namespace kova::ui
