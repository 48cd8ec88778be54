#pragma once
#include <QString>

namespace kova {

// A one-line field holds one line: each run of control characters (C0 including tab and line
// breaks, DEL, C1) and line or paragraph separators becomes one space, so pasted text cannot
// hide a line break or a bell inside a name that tables, receipts and exports show on one line.
// Format characters (right-to-left marks, zero-width joiners of emoji) are kept.
QString one_line(const QString& text);

}  // namespace kova
