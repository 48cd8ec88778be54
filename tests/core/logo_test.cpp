/*
 * Tests the shop logo pipeline and the resampler behind it. A logo is written into the temporary
 * home, and its path is stored under "logo_path" with save_shop_info. get_logo_base64 and
 * get_logo_tk_image must then return scaled copies of it. They must return "" or std::nullopt when
 * the path, the file or the store cannot be used. The second group calls lanczos_resize directly
 * on solid colours, same-size copies, step edges, fine stripes, transparent areas and invalid
 * sizes. The fixture runs init_database first, because the logo path is read back from the store.
 */
#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cmath>

#include "core/store/db.h"
#include "core/store/logo.h"
#include "core/store/schema.h"
#include "core/store/shop_info.h"
#include "support/temp_home.h"

namespace kova {
namespace {

// An opaque colour that every scaled logo must keep exactly inside its solid areas.
const QRgb TEAL = qRgb(20, 140, 150);

// The format defaults to ARGB32 so that the resize tests can feed in translucent colours without
// losing alpha.
QImage solid(QSize size, QRgb colour, QImage::Format format = QImage::Format_ARGB32) {
    QImage img(size, format);
    img.fill(colour);
    return img;
}

class LogoTest : public test::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        init_database();
    }
    // Only stores the path, whatever it points at; NoUsableLogoGivesNothing relies on this to
    // point the setting at missing files, broken files and a directory.
    void use_logo(const QString& path) { save_shop_info({{"logo_path", path}}); }
    // Writes a PNG into the temporary home and points the setting at it; a failed save ends this
    // helper through ASSERT_TRUE, and the calling test then fails on its own checks.
    void use_logo_image(const QImage& img) {
        const QString path = home() + "/logo.png";
        ASSERT_TRUE(img.save(path, "PNG"));
        use_logo(path);
    }
    // Returns a null image both for a wrong prefix and for a bad payload:
    // AbortOnBase64DecodingErrors yields an empty array, so QImage::fromData fails, and the isNull
    // check in the test covers both.
    static QImage decode_data_address(const QString& address) {
        const QString head = "data:image/png;base64,";
        if (!address.startsWith(head)) return {};
        const QByteArray png = QByteArray::fromBase64(address.mid(head.size()).toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        return QImage::fromData(png, "PNG");
    }
};

TEST_F(LogoTest, SizesForHtmlWindowAndSidebar) {
    struct Case {
        QSize image, html, window, sidebar;
    };
    // The expected sizes fit a width bound of 150 for the HTML copy, a 120x80 box for the window
    // copy and the 42x42 box for the sidebar. Example: 300x100 becomes 150x50, 120x40 and 42x14.
    // For 100x300 the window height is limited to 80, so the width is 100*80/300 = 26.7, rounded
    // to 27. For 1000x3 the height of 0.45 would round to 0 but stays at 1.
    const QList<Case> cases = {
        {{300, 100}, {150, 50}, {120, 40}, {42, 14}},
        {{100, 300}, {100, 300}, {27, 80}, {14, 42}},
        {{50, 30}, {50, 30}, {50, 30}, {42, 25}},  // never enlarged
        {{1000, 3}, {150, 1}, {120, 1}, {42, 1}},  // never shrunk to nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.image.width() << "x" << c.image.height());
        use_logo_image(solid(c.image, TEAL));

        const QImage html = decode_data_address(get_logo_base64());
        ASSERT_FALSE(html.isNull());
        EXPECT_EQ(html.size(), c.html);
        // The centre pixel is checked so that any softening at the image border cannot affect this
        // colour check.
        EXPECT_EQ(html.pixel(html.width() / 2, html.height() / 2), TEAL);

        const auto window = get_logo_tk_image();
        ASSERT_TRUE(window.has_value());
        EXPECT_EQ(window->size(), c.window);
        // The window copy's corner must also be exactly TEAL, so resizing must not darken the
        // borders.
        EXPECT_EQ(window->pixel(0, 0), TEAL);

        const auto sidebar = get_logo_tk_image(QSize(42, 42));
        ASSERT_TRUE(sidebar.has_value());
        EXPECT_EQ(sidebar->size(), c.sidebar);
    }
}

TEST_F(LogoTest, NoUsableLogoGivesNothing) {
    // write_file returns the full path of the file it creates under the temporary home.
    const QString garbage = write_file("not_an_image.png", "this is not a picture");
    // Encodes a valid PNG in memory and keeps only its first third, so the file starts like a PNG
    // but its data breaks off.
    const QString truncated_png = [&] {
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        solid({200, 200}, TEAL).save(&buf, "PNG");
        return write_file("cut.png", png.left(png.size() / 3));
    }();
    // Covers an empty path, a missing file, text named .png, a truncated PNG and a directory
    // (home()); every one must give "" and nullopt.
    const QStringList paths = {"", home() + "/missing.png", garbage, truncated_png, home()};
    for (const QString& path : paths) {
        use_logo(path);
        EXPECT_EQ(get_logo_base64(), "") << path.toStdString();
        EXPECT_EQ(get_logo_tk_image(), std::nullopt) << path.toStdString();
    }
}

// The inner block lets the database handle go before the logo functions run; with the cau_hinh
// table dropped, they must return empty values instead of throwing.
TEST_F(LogoTest, BrokenStoreGivesNothingInsteadOfFailing) {
    {
        auto db = get_db();
        db.exec("DROP TABLE cau_hinh");
    }
    EXPECT_EQ(get_logo_base64(), "");
    EXPECT_EQ(get_logo_tk_image(), std::nullopt);
}

TEST(LanczosResize, SolidColourStaysThatColour) {
    // The colours include a half-transparent one and one with alpha 3, so any rounding through
    // alpha would show up as a changed colour.
    const QList<QRgb> colours = {TEAL, qRgba(200, 100, 50, 128), qRgba(255, 255, 255, 3)};
    // The targets cover shrinking, odd sizes, 1x1, enlarging (700x230) and the source's own size.
    const QList<QSize> targets = {{150, 50}, {37, 11}, {1, 1}, {700, 230}, {300, 100}};
    for (QRgb colour : colours) {
        for (QSize target : targets) {
            const QImage out = lanczos_resize(solid({300, 100}, colour), target);
            ASSERT_EQ(out.size(), target);
            for (int y = 0; y < out.height(); ++y)
                for (int x = 0; x < out.width(); ++x)
                    ASSERT_EQ(out.pixel(x, y), colour) << x << "," << y << " → " << target.width();
        }
    }
}

TEST(LanczosResize, SameSizeKeepsEveryPixel) {
    // Every pixel gets a different colour, so a same-size resize that shifts or blends anything
    // shows up.
    QImage img(23, 17, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgba(x * 11, y * 15, (x * y) % 256, 255));
    const QImage out = lanczos_resize(img, img.size());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ASSERT_EQ(out.pixel(x, y), img.pixel(x, y));
}

// A vertical edge between two greys: flat areas keep their value exactly, the transition is short,
// and the overshoot beside it stays small.
TEST(LanczosResize, StepEdgeStaysSharpWithLittleRinging) {
    // DARK and LIGHT leave a margin of 64 on either side, so the checks allowing up to 16 of
    // overshoot cannot hit the 0 or 255 limits.
    constexpr int DARK = 64, LIGHT = 192;
    struct Case {
        int src_w, dst_w;
    };
    for (const Case c : {Case{120, 50}, Case{120, 37}, Case{20, 70}}) {
        SCOPED_TRACE(testing::Message() << c.src_w << " → " << c.dst_w);
        QImage img(c.src_w, 6, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                // Every source width is even, so the edge lies exactly at src_w/2 and maps to
                // dst_w/2 in the output.
                const int v = x < c.src_w / 2 ? DARK : LIGHT;
                img.setPixel(x, y, qRgb(v, v, v));
            }
        const QImage out = lanczos_resize(img, QSize(c.dst_w, 6));
        ASSERT_EQ(out.size(), QSize(c.dst_w, 6));
        const double edge = c.dst_w / 2.0;  // where the edge lands in the output
        // Three times the enlargement factor (at least 1), plus a one-pixel margin. Example:
        // 120→50 gives 3*1+1 = 4, while 20→70 gives 3*3.5+1 = 11.5 pixels.
        const double reach = 3.0 * std::max(1.0, double(c.dst_w) / c.src_w) + 1;  // kernel half-width
        for (int y = 0; y < out.height(); ++y) {
            int previous = 0;
            for (int x = 0; x < out.width(); ++x) {
                const int v = qGray(out.pixel(x, y));
                // Red equal to blue shows that the grey stays neutral after filtering.
                EXPECT_EQ(qRed(out.pixel(x, y)), qBlue(out.pixel(x, y)));
                // Distance from the pixel's centre to the edge; pixels farther away than reach
                // must hold exactly the flat value.
                const double dist = x + 0.5 - edge;
                if (std::abs(dist) > reach) {
                    EXPECT_EQ(v, dist < 0 ? DARK : LIGHT) << "x=" << x;
                }
                EXPECT_GE(v, DARK - 16) << "x=" << x;
                EXPECT_LE(v, LIGHT + 16) << "x=" << x;
                // Rising overall: ringing may dip a little, never undo the edge.
                if (x > 0) {
                    EXPECT_GE(v, previous - 16) << "x=" << x;
                }
                previous = v;
            }
            // The pixels either side of the edge are on the way between the two greys.
            const int left = qGray(out.pixel(int(std::ceil(edge)) - 1, y));
            const int right = qGray(out.pixel(int(std::floor(edge)), y));
            EXPECT_LT(left, LIGHT);
            EXPECT_GT(right, DARK);
            EXPECT_LE(left, right);
        }
    }
}

// Stripes finer than the output pixels must average to grey rather than alias into bands.
TEST(LanczosResize, ShrinkingAveragesFineDetail) {
    // Alternating black and white columns, shrunk by 2.5 source pixels per output pixel, must
    // average to about 127.5.
    QImage img(250, 4, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const QImage out = lanczos_resize(img, QSize(100, 4));
    // The outermost pixels see a lopsided share of the stripes (their footprint starts on black or
    // ends on white), so only the inner ones must be an even grey.
    for (int x = 1; x + 1 < out.width(); ++x) {
        const int v = qGray(out.pixel(x, 1));
        EXPECT_NEAR(v, 127.5, 8) << "x=" << x;
    }
}

// Transparent pixels have a colour nobody sees; it must not bleed into visible neighbours.
TEST(LanczosResize, TransparentPixelsLendNoColour) {
    // The left half is fully transparent green and the right half is opaque red; any green in a
    // visible output pixel means the hidden colour leaked.
    QImage img(100, 10, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, x < 50 ? qRgba(0, 255, 0, 0) : qRgba(255, 0, 0, 255));
    // Both a shrink and an enlargement are checked, since the filter's footprint differs between
    // the two.
    for (QSize target : {QSize(37, 10), QSize(150, 15)}) {
        const QImage out = lanczos_resize(img, target);
        ASSERT_TRUE(out.hasAlphaChannel());
        int partly_visible = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                const QRgb p = out.pixel(x, y);
                // Fully transparent pixels carry no visible colour, so only pixels with some alpha
                // are checked.
                if (qAlpha(p) == 0) continue;
                if (qAlpha(p) < 255) ++partly_visible;
                ASSERT_EQ(qGreen(p), 0) << x << "," << y;
                ASSERT_EQ(qRed(p), 255) << x << "," << y;
            }
        EXPECT_GT(partly_visible, 0);  // the edge itself is soft
        EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
        // The far right column lies wholly in the opaque half and must stay pure opaque red.
        EXPECT_EQ(out.pixel(target.width() - 1, 0), qRgba(255, 0, 0, 255));
    }
}

TEST(LanczosResize, NothingToResizeGivesNullImage) {
    // A null input, a zero width and a negative height each give a null image instead of a resize.
    EXPECT_TRUE(lanczos_resize(QImage(), QSize(10, 10)).isNull());
    EXPECT_TRUE(lanczos_resize(solid({10, 10}, TEAL), QSize(0, 10)).isNull());
    EXPECT_TRUE(lanczos_resize(solid({10, 10}, TEAL), QSize(10, -1)).isNull());
}

}  // namespace
}  // namespace kova
