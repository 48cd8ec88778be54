#pragma once
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

// The product barcodes printed on labels: EAN-13 where the product code is one, Code 128 for
// every other code of printable ASCII.

namespace kova {

// The check digit of the first 12 digits of an EAN-13 (digits only, 12 of them), or -1.
int ean13_check_digit(const QString& first12);
// 13 digits whose last is the check digit of the others.
bool is_valid_ean13(const QString& code);

// A barcode as its modules, left to right: '1' a bar module, '0' a space; no quiet zones.
struct Barcode {
    QString modules;
    QString text;  // printed under it
    bool ean13 = false;
};
// EAN-13 of a valid code: guards 101, six digits in the parity of the first, 01010, six, 101.
std::optional<Barcode> ean13_barcode(const QString& code);
// Code 128 in code set B with its check symbol; nothing for an empty text or one with a
// character outside ASCII 32 to 126 (such a code cannot be scanned back as it is).
std::optional<Barcode> code128_barcode(const QString& text);
// EAN-13 when the code is a valid one, else Code 128; nothing when neither can carry it.
std::optional<Barcode> product_barcode(const QString& code);

// Draws the bars into the area (white quiet zones of 10 modules either side included, whole
// device pixels per module when the area allows it) and the text under them in the lower part.
void draw_barcode(QPainter& painter, const QRectF& area, const Barcode& code);

}  // namespace kova
