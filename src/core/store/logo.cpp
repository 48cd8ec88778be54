/*
 * Reads the shop logo from the logo_path entry of the shop profile, scales it with a two-pass
 * Lanczos-3 filter and hands it out either as a PNG data URI for HTML or as an image fitted to a
 * box; it also imports a new logo file. read_logo is the only reader: a missing entry, missing
 * file, unreadable image or exception all give nothing, so the getters never throw. fit_within
 * picks the target size, and lanczos_resize resamples one axis at a time using the per-pixel
 * weight lists that make_taps builds.
 */
#include "core/store/logo.h"

#include <QBuffer>
#include <QDir>
#include <QSaveFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/common/errors.h"
#include "core/store/config.h"
#include "core/store/shop_info.h"

namespace kova {
namespace {

// Three lobes: the kernel is zero wherever |x| is 3 or more.
constexpr double LOBES = 3.0;
constexpr int HTML_LOGO_WIDTH = 150;

double sinc(double x) {
    // The limit of sin(πx)/(πx) at 0 is 1; this also avoids 0/0.
    if (x == 0.0) return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double lanczos(double x) { return std::abs(x) < LOBES ? sinc(x) * sinc(x / LOBES) : 0.0; }

// For one output position along an axis: the first source index it reads and the weights of the
// consecutive source samples from there on, summing to 1.
struct Taps {
    int first = 0;
    std::vector<double> weights;
};

// Example: shrinking 300 to 150 gives scale 2, stretch 2 and support 6. Output pixel 0 has its
// centre at 1.0, reads source pixels 0 to 6, and weighs each at lanczos((i + 0.5 − 1) / 2).
std::vector<Taps> make_taps(int src_len, int dst_len) {
    const double scale = double(src_len) / dst_len;
    // When shrinking, the kernel is stretched over the source so that every source pixel counts
    // and fine detail averages out instead of aliasing.
    const double stretch = std::max(1.0, scale);
    const double support = LOBES * stretch;
    std::vector<Taps> taps(dst_len);
    for (int x = 0; x < dst_len; ++x) {
        // Pixel i spans source positions i to i+1, so its centre is i + 0.5; this is the same
        // frame the weights below use.
        const double center = (x + 0.5) * scale;  // in source pixel edges
        // The window is clipped at the image edges. Normalising afterwards scales up the remaining
        // weights so that border pixels keep their brightness.
        const int lo = std::max(0, int(std::floor(center - support)));
        const int hi = std::min(src_len, int(std::ceil(center + support)));
        Taps& t = taps[x];
        t.first = lo;
        double sum = 0.0;
        for (int i = lo; i < hi; ++i) {
            const double w = lanczos((i + 0.5 - center) / stretch);
            t.weights.push_back(w);
            sum += w;
        }
        if (sum == 0.0) {  // cannot happen for a positive length, but never divide by it
            t.first = std::clamp(int(center), 0, src_len - 1);
            t.weights.assign(1, 1.0);
            continue;
        }
        // The weights can be negative in the outer lobes. Dividing by their sum still keeps a flat
        // area exactly flat.
        for (double& w : t.weights) w /= sum;
    }
    return taps;
}

// The negative lobes can overshoot past 0..255 at sharp edges, so the value is rounded and then
// clamped.
int to_byte(double v) { return int(std::clamp(std::lround(v), 0L, 255L)); }

std::optional<QImage> read_logo() {
    try {
        const auto info = get_shop_info();
        const auto it = info.find(QStringLiteral("logo_path"));
        // An entry that is absent, empty or not a regular file counts as having no logo.
        if (it == info.end() || it->second.isEmpty() || !QFileInfo(it->second).isFile())
            return std::nullopt;
        QImageReader reader(it->second);
        // Applies the orientation recorded in the file, for example a JPEG's EXIF rotation.
        reader.setAutoTransform(true);
        QImage img = reader.read();
        if (img.isNull()) return std::nullopt;
        return img;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

QImage lanczos_resize(const QImage& src, QSize size) {
    if (src.isNull() || size.width() <= 0 || size.height() <= 0) return {};
    // ARGB32 lets every scanline be read as QRgb values, whatever the source format was.
    const QImage in = src.convertToFormat(QImage::Format_ARGB32);
    const int sw = in.width(), sh = in.height();
    const int dw = size.width(), dh = size.height();
    const bool alpha = src.hasAlphaChannel();

    // Premultiplied channels in 0..255, 4 per pixel (a, r, g, b).
    std::vector<double> pixels(size_t(sw) * sh * 4);
    for (int y = 0; y < sh; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        double* out = &pixels[size_t(y) * sw * 4];
        for (int x = 0; x < sw; ++x) {
            const QRgb p = line[x];
            // A source without alpha is treated as fully opaque, so premultiplying leaves its
            // colours unchanged.
            const double a = alpha ? qAlpha(p) : 255.0;
            const double k = a / 255.0;
            out[4 * x + 0] = a;
            out[4 * x + 1] = qRed(p) * k;
            out[4 * x + 2] = qGreen(p) * k;
            out[4 * x + 3] = qBlue(p) * k;
        }
    }

    // Horizontal pass: sw×sh → dw×sh.
    const std::vector<Taps> htaps = make_taps(sw, dw);
    std::vector<double> mid(size_t(dw) * sh * 4);
    for (int y = 0; y < sh; ++y) {
        const double* row = &pixels[size_t(y) * sw * 4];
        double* out = &mid[size_t(y) * dw * 4];
        for (int x = 0; x < dw; ++x) {
            const Taps& t = htaps[x];
            double acc[4] = {0, 0, 0, 0};
            for (size_t i = 0; i < t.weights.size(); ++i) {
                // This index stays inside the row, because make_taps clamps each window to [0,
                // src_len).
                const double* p = row + size_t(t.first + int(i)) * 4;
                const double w = t.weights[i];
                for (int c = 0; c < 4; ++c) acc[c] += w * p[c];
            }
            std::copy(acc, acc + 4, out + size_t(x) * 4);
        }
    }

    // Vertical pass: dw×sh → dw×dh, then back to straight colour.
    const std::vector<Taps> vtaps = make_taps(sh, dh);
    QImage result(dw, dh, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A null result means the allocation failed; the caller receives the same null image as for
    // bad input.
    if (result.isNull()) return {};
    for (int y = 0; y < dh; ++y) {
        const Taps& t = vtaps[y];
        QRgb* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < dw; ++x) {
            double acc[4] = {0, 0, 0, 0};
            for (size_t i = 0; i < t.weights.size(); ++i) {
                const double* p = &mid[(size_t(t.first + int(i)) * dw + x) * 4];
                const double w = t.weights[i];
                for (int c = 0; c < 4; ++c) acc[c] += w * p[c];
            }
            if (!alpha) {
                line[x] = qRgb(to_byte(acc[1]), to_byte(acc[2]), to_byte(acc[3]));
                continue;
            }
            const int a = to_byte(acc[0]);
            // At zero coverage the colour cannot be recovered, so the pixel becomes transparent
            // black.
            if (a == 0) {
                line[x] = qRgba(0, 0, 0, 0);
                continue;
            }
            // Colour and alpha went through the same weights, so their ratio is the weighted colour.
            const double k = 255.0 / acc[0];
            line[x] = qRgba(to_byte(acc[1] * k), to_byte(acc[2] * k), to_byte(acc[3] * k), a);
        }
    }
    return result;
}

QSize fit_within(QSize image_size, QSize box) {
    const int w = image_size.width(), h = image_size.height();
    if (w <= 0 || h <= 0 || box.width() <= 0 || box.height() <= 0) return {};
    // Only shrinks: an image that already fits is returned at its own size.
    if (w <= box.width() && h <= box.height()) return image_size;
    const double aspect = double(w) / h;
    int x = box.width(), y = box.height();
    // Of the two whole numbers around the exact side, take the one whose aspect ratio is closer.
    auto pick = [](double exact, auto error) {
        const int lo = std::max(1, int(std::floor(exact)));
        const int hi = std::max(1, int(std::ceil(exact)));
        return error(lo) <= error(hi) ? lo : hi;
    };
    // Example: a 200×300 image in a 120×80 box. Since 120/80 ≥ 2/3, the height limits, and the
    // exact width is 53.33. Width 53 gives aspect 0.6625 and 54 gives 0.675; 53 is closer to
    // 0.667, so the result is 53×80.
    if (double(x) / y >= aspect)
        x = pick(y * aspect, [&](int n) { return std::abs(aspect - double(n) / y); });
    else
        y = pick(x / aspect, [&](int n) { return std::abs(aspect - double(x) / n); });
    // Rounding up could go one pixel past the image's own side; the min keeps the result within
    // it.
    return QSize(std::min(x, w), std::min(y, h));
}

QString get_logo_base64() {
    const std::optional<QImage> logo = read_logo();
    if (!logo) return QString();
    QImage img = *logo;
    if (img.width() > HTML_LOGO_WIDTH) {
        // The height is computed in 64-bit to avoid overflow and kept at least 1. For example,
        // 600×200 becomes 150×50.
        const int h = std::max(1, int(qint64(img.height()) * HTML_LOGO_WIDTH / img.width()));
        img = lanczos_resize(img, QSize(HTML_LOGO_WIDTH, h));
        if (img.isNull()) return QString();
    }
    return png_data_uri(img);
}

QString png_data_uri(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG bytes go into the in-memory buffer; a null image, a failed open or a failed encode
    // each give ''.
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return QString();
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

std::optional<QImage> fit_image(const QImage& image, QSize max_size) {
    const QSize size = fit_within(image.size(), max_size);
    if (size.isEmpty()) return std::nullopt;
    // An image that already fits is returned as is, without resampling.
    if (size == image.size()) return image;
    QImage img = lanczos_resize(image, size);
    if (img.isNull()) return std::nullopt;
    return img;
}

std::optional<QImage> get_logo_tk_image(QSize max_size) {
    const std::optional<QImage> logo = read_logo();
    if (!logo) return std::nullopt;
    return fit_image(*logo, max_size);
}

QString import_logo(const QString& image_path) {
    QImageReader reader(image_path);
    reader.setAutoTransform(true);
    const QImage img = reader.read();
    if (img.isNull())
        throw UserError(QStringLiteral("Lỗi"), QStringLiteral("Không thể đọc file ảnh:\n%1").arg(reader.errorString()));
    const QString dest = logo_file_path();
    // The folder is created first; if that fails, the open below fails and reports it.
    QDir().mkpath(QFileInfo(dest).absolutePath());
    // Written whole under a temporary name, so a failed write keeps the previous logo.
    QSaveFile out(dest);
    // commit() replaces the target only after every byte was written; on failure the temporary
    // file is discarded.
    if (!out.open(QIODevice::WriteOnly) || !img.save(&out, "PNG") || !out.commit())
        throw UserError(QStringLiteral("Lỗi"), QStringLiteral("Không thể đọc file ảnh:\n%1").arg(out.errorString()));
    return dest;
}

}  // namespace kova
