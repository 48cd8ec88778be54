#pragma once
#include <QString>

// The short form of money and counts, beside format_money (money.cpp), for a figure that has no
// room to be shown whole: a card too narrow for it, a chart label.

namespace kova {

// Whole units below 1,000 ("950"), then thousands "k", millions "tr" and billions "tỷ" with a
// decimal comma, two decimals below 10 and one from 10 up, trailing zeros dropped ("587,74 k",
// "654,6 tr", "2,95 tỷ", "2 tỷ"); from 1,000 tỷ on, whole tỷ without separators ("2951 tỷ"). A
// decimal part never has three digits, so it cannot be read as a thousands group. NaN and
// infinities give "0".
QString short_amount(double val);

// A figure text ("2,951,410,124 VNĐ", "12,345 đơn") with its leading number in short form
// ("2,95 tỷ VNĐ", "12,3 k đơn"); a text that does not begin with a number stays as it is.
QString shorten_figure(const QString& text);

}  // namespace kova
