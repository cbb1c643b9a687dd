// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/UPCcodes.h"

#include <cmath>

namespace {

std::uint64_t channelByte(bool isRGB, double value)
{
    if (std::isnan(value))
        return 0;
    if (isRGB)
        return 255u - static_cast<std::uint64_t>(std::round(UPCcodes::constrainUPC(value, 0, 255.0)));
    return static_cast<std::uint64_t>(std::round(UPCcodes::constrainUPC(value, 0, 100.0) * 2.55));
}

QString withoutBlanks(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c != u' ')
            out += c;
    return out;
}

// The value of a hexadecimal digit; 0 for any other character.
std::uint64_t hexDigit(char16_t u)
{
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return 10 + (u - u'a');
    if (u >= u'A' && u <= u'F')
        return 10 + (u - u'A');
    return 0;
}

} // namespace

std::uint64_t UPCcodes::calculateUPC(bool isRGB, std::span<const double> values)
{
    std::uint64_t code = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        const std::uint64_t byte = i < values.size() ? channelByte(isRGB, values[i]) : 0;
        code += byte << (8 * (5 - i));
    }
    return code;
}

QString UPCcodes::UPCasHex(std::uint64_t code)
{
    // Lists search for patches by this text, one patch after the other: no
    // number formatting, one allocation.
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    QString text(12, Qt::Uninitialized);
    QChar* out = text.data();
    for (int n = 1; n <= 6; ++n) {
        const int shift = 8 * (6 - n);
        const auto byte = static_cast<unsigned>(bitwiseAnd48(code, std::uint64_t{255} << shift) >> shift);
        *out++ = QChar(kDigits[byte >> 4]);
        *out++ = QChar(kDigits[byte & 15u]);
    }
    return text;
}

QString UPCcodes::cleanUPChex(QStringView text)
{
    return padString(withoutBlanks(text), u"0", 12);
}

std::uint64_t UPCcodes::hexToUPC(QStringView text)
{
    // hexToDecimal(cleanUPChex(text)) without the two texts between: every
    // list searches by codes, the ramp curves alone sixteen times. Padding
    // with "0" on the right to twelve digits is a shift by four bits a digit.
    std::uint64_t value = 0;
    int digits = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ')
            continue;
        value = (value << 4) | hexDigit(u);
        ++digits;
    }
    for (; digits < 12; ++digits)
        value <<= 4;
    return value;
}

std::uint64_t UPCcodes::hexToDecimal(QStringView text)
{
    std::uint64_t value = 0;
    for (QChar c : withoutBlanks(text)) {
        const char16_t u = c.unicode();
        value = (value << 4) | hexDigit(u);
    }
    return value;
}

std::uint64_t UPCcodes::bitwiseAnd48(std::uint64_t a, std::uint64_t b)
{
    return a & b;
}

double UPCcodes::constrainUPC(double value, std::uint64_t low, double high)
{
    if (value > high)
        return high;
    if (value < static_cast<double>(low))
        return static_cast<double>(low);
    return value;
}

QString UPCcodes::padString(QStringView text, QStringView filler, int width)
{
    QString out = text.toString();
    const qsizetype missing = width - text.size();
    for (qsizetype i = 0; i < missing; ++i)
        out += filler;
    return out;
}
