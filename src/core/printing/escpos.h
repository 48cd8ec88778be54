#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

// Thermal receipt printers that speak ESC/POS, driven without a driver: the receipt goes as a
// raster image (so Vietnamese prints on printers without a Vietnamese code page), then the paper
// is cut; the cash drawer on the printer's kick-out port opens for payments that include cash.

namespace kova {

// Printer dots across the printable width of a roll at 203 dpi: 384 on 58 mm, 576 on 80 mm.
int roll_dots(const QString& roll);  // "K58" or "K80" (anything else: K80)
double roll_printable_mm(const QString& roll);  // 48 or 72

// The picture as the printer's black dots: a dot is black where the picture is darker than
// middle grey. Width padded to whole bytes with white.
QImage to_dots(const QImage& picture);

// The printer's commands for one receipt: initialise (ESC @); with open_drawer the kick-out pulse
// on pin 2 (ESC p 0 25 250) before anything prints, so the drawer opens while the receipt comes
// out; the picture in bands of at most 255 dot rows (GS v 0); feed 4 lines (ESC d 4) past the
// cutter; a partial cut (GS V 66 0).
QByteArray escpos_receipt(const QImage& picture, bool open_drawer);

// Writes the bytes to a printer port: a device file (/dev/usb/lp0, a file) or "host:port" on the
// network (port 9100 the usual). Throws std::runtime_error with the Vietnamese reason when the
// port cannot be opened or takes not everything within 10 s.
void send_to_port(const QString& port, const QByteArray& bytes);

// The receipt page laid out for the roll ("K58" or "K80") as the printer's dots.
QImage receipt_picture(const QString& html, const QString& roll);
// The receipt printed on the ESC/POS printer at the port, copies one after another (the drawer
// opens with the first). Throws std::runtime_error as send_to_port does.
void print_raw_receipt(const QString& html, const QString& roll, const QString& port, bool open_drawer, int copies);

}  // namespace kova
