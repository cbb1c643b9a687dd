// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

// Numbers as text, the same way everywhere in the program and independent of
// the user's locale.
//
// Number masks: "0" is a digit that is always shown, "#" a digit shown only
// when significant, "." the decimal point, "," groups the integer digits by
// thousands. A leading "-" shows a minus sign for negative numbers only, a
// leading "+" shows the sign of every number; a mask without either shows the
// magnitude alone. Other characters are copied as they stand.
//
//   format(0.5, "#.00") == ".50"     format(-0.37, "-#.00") == "-.37"
//   format(2, "#.0") == "2.0"        format(1234, "#,###") == "1,234"
//
// Rounding is half away from zero on the shortest decimal text that reads back
// as the same double, so 0.285 with two places gives "0.29" as a user expects.
// A value that rounds to zero never shows a sign ("-0"), and a mask that
// would print no digit at all for it prints "0".
namespace NumberText {

QString format(double value, QStringView mask);
// format(value, mask) appended to `out`: a writer of many numbers makes no
// string per number.
void appendFormatted(QString& out, double value, QStringView mask);

// A mask read once, for a writer that formats many numbers with it:
// append(out, value) appends exactly what format(value, mask) gives.
class Mask
{
public:
    explicit Mask(QStringView mask);
    void append(QString& out, double value) const;

private:
    QString m_prefix;
    QString m_suffix;
    char16_t m_sign = 0;
    int m_minIntDigits = 0;
    bool m_grouping = false;
    bool m_hasPoint = false;
    int m_minFracDigits = 0;
    int m_maxFracDigits = 0;
};

// The default number text: integers as plain decimal digits; reals in the
// shortest form that reads back as exactly the same double.
QString toText(double value);
QString toText(std::int64_t value);
inline QString toText(int value) { return toText(static_cast<std::int64_t>(value)); }

// Reads the number at the start of a text (leading blanks and tabs, sign,
// digits, decimal point, exponent); a text that does not begin with a number
// reads as 0.
double val(QStringView text);

// True when the text starts with a number as val reads it (after blanks
// and tabs, a sign, then a digit or a decimal point and a digit): "37.5",
// "-2", ".5" and "5%" do; "", "abc", "-" and "." do not.
bool startsWithNumber(QStringView text);

// The integer of val(text), truncated toward zero and clamped to 32 bits.
std::int32_t valInt(QStringView text);

} // namespace NumberText
