// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <span>

// Device-value codes: up to six device channels, one byte each, packed into
// the low 48 bits of an unsigned 64-bit number, channel 1 most significant.
// A byte is the channel's amount of colourant: percent * 2.55 (the IEEE
// product with the double nearest 2.55) rounded half away from zero, after
// clamping to 0..100; with the RGB flag, 255 minus the level rounded, after
// clamping to 0..255 (so 0 is always "no ink"). Channels after the sixth are
// ignored, missing ones count 0. A value that is not a number counts 0.
//
// Text form: 12 upper-case hexadecimal digits, two per channel. Input text
// may be shorter ("FF000000" names the first channels), in either letter case
// and with blanks anywhere.
namespace UPCcodes {

std::uint64_t calculateUPC(bool isRGB, std::span<const double> values);
QString UPCasHex(std::uint64_t code);
// Without blanks, completed with "0" on the right to 12 characters (case kept;
// a longer text is not shortened).
QString cleanUPChex(QStringView text);
std::uint64_t hexToUPC(QStringView text);
// Value of a hexadecimal text; blanks are removed and any character that is
// not a hexadecimal digit counts as the digit 0. Only the low 64 bits of a
// text longer than 16 digits are kept.
std::uint64_t hexToDecimal(QStringView text);
std::uint64_t bitwiseAnd48(std::uint64_t a, std::uint64_t b);
// high when v > high, else low when v < low, else v.
double constrainUPC(double value, std::uint64_t low, double high);
QString padString(QStringView text, QStringView filler, int width);

} // namespace UPCcodes
