#pragma once
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace kova {

// The shop logo (logo_path of the shop profile) as "data:image/png;base64,..." for HTML pages,
// at most 150 pixels wide; '' when there is no usable logo. Never throws.
QString get_logo_base64();

// An image as "data:image/png;base64,..."; '' for a null image or when it cannot be written.
QString png_data_uri(const QImage& image);

// The shop logo shrunk to fit within max_size (aspect ratio kept, never enlarged), ready for
// display; nothing when there is no usable logo. Never throws.
std::optional<QImage> get_logo_tk_image(QSize max_size = QSize(120, 80));

// An image shrunk to fit within max_size (aspect ratio kept, never enlarged); nothing for an
// empty image.
std::optional<QImage> fit_image(const QImage& image, QSize max_size);

// Reads any image the program can read (PNG, JPEG, GIF, BMP) and writes it as PNG to the standard
// logo file, replacing the one there. Returns that path. An image that cannot be read or written
// is refused as "Lỗi" / "Không thể đọc file ảnh:\n{error}", the previous file kept.
QString import_logo(const QString& image_path);

// Separable Lanczos-3 resampling to exactly `size`, on premultiplied colour so that transparent
// pixels lend no colour to their neighbours. Returns a null image for a null source or an empty size.
QImage lanczos_resize(const QImage& src, QSize size);

// The largest size within `box` with the aspect ratio of `image_size`, never larger than the image.
QSize fit_within(QSize image_size, QSize box);

}  // namespace kova
