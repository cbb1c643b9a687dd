// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Views into the mask: a mask is parsed on every call, so nothing is copied.
struct MaskParts
{
    QStringView prefix;    // literal text before the number
    QStringView suffix;    // literal text after the number
    QChar sign;            // '-', '+' or none
    int minIntDigits = 0;  // count of '0' before the decimal point
    bool grouping = false; // ',' in the integer part
    bool hasPoint = false;
    int minFracDigits = 0; // count of '0' after the point
    int maxFracDigits = 0; // count of '0' and '#' after the point
};

bool isMaskChar(QChar c)
{
    return c == u'#' || c == u'0' || c == u',' || c == u'.';
}

MaskParts parseMask(QStringView mask)
{
    MaskParts m;
    qsizetype i = 0;
    if (i < mask.size() && (mask[i] == u'-' || mask[i] == u'+'))
        m.sign = mask[i++];
    const qsizetype prefixStart = i;
    while (i < mask.size() && !isMaskChar(mask[i]))
        ++i;
    m.prefix = mask.mid(prefixStart, i - prefixStart);
    bool afterPoint = false;
    for (; i < mask.size() && isMaskChar(mask[i]); ++i) {
        const QChar c = mask[i];
        if (c == u'.') {
            if (afterPoint)
                break;
            afterPoint = true;
            m.hasPoint = true;
        } else if (afterPoint) {
            if (c == u'0') {
                ++m.minFracDigits;
                ++m.maxFracDigits;
            } else if (c == u'#') {
                ++m.maxFracDigits;
            }
        } else if (c == u'0') {
            ++m.minIntDigits;
        } else if (c == u',') {
            m.grouping = true;
        }
    }
    m.suffix = mask.mid(i);
    return m;
}

// Decimal digits of |value| and the position of the decimal point:
// value = 0.d1d2d3... x 10^pointPos. A double needs at most 17 digits.
struct Decimal
{
    std::array<char, 24> buffer{};
    int count = 0;
    int pointPos = 0;
    std::string_view digits() const { return {buffer.data(), static_cast<std::size_t>(count)}; }
};

Decimal shortestDecimal(double magnitude)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    const auto e = text.find('e');
    Decimal d;
    for (std::size_t k = 0; k < e; ++k)
        if (text[k] != '.')
            d.buffer[static_cast<std::size_t>(d.count++)] = text[k];
    std::size_t k = e + 1;
    const bool negative = text[k] == '-';
    if (text[k] == '-' || text[k] == '+')
        ++k;
    int exponent = 0;
    for (; k < text.size(); ++k)
        exponent = exponent * 10 + (text[k] - '0');
    d.pointPos = (negative ? -exponent : exponent) + 1;
    return d;
}

// Whether a number text out of the range of a double ("[-]digits[.digits]
// [e[+-]digits]") is too small rather than too large. The digits count as
// much as the exponent: "0.000...1" without any exponent is tiny, and
// "1000...0e-50" is not.
bool isTiny(std::string_view s)
{
    const std::size_t e = s.find('e');
    const std::string_view mantissa = s.substr(0, e);
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos)
        return true;
    std::int64_t exponent = 0;
    if (e != std::string_view::npos) {
        // Saturated far beyond any double, so the sum below stays defined.
        constexpr std::int64_t cap = 1'000'000'000'000;
        bool negative = false;
        std::size_t k = e + 1;
        if (k < s.size() && (s[k] == '-' || s[k] == '+'))
            negative = s[k++] == '-';
        for (; k < s.size(); ++k)
            exponent = std::min(exponent * 10 + (s[k] - '0'), cap);
        if (negative)
            exponent = -exponent;
    }
    // The number is 0.d... x 10^(lead + exponent), d its first significant digit.
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const auto lead = first < point ? static_cast<std::int64_t>(point - first)
                                    : -static_cast<std::int64_t>(first - point - 1);
    return lead + exponent <= 0;
}

} // namespace

namespace {

// Where the text of one number is put together: on the stack for any usual
// number, on the heap only for a huge value or a mask of very many digits.
class NumberBuffer
{
public:
    explicit NumberBuffer(std::size_t size)
    {
        if (size > sizeof m_local) {
            m_heap.resize(size);
            m_data = m_heap.data();
        }
    }
    NumberBuffer(const NumberBuffer&) = delete;
    NumberBuffer& operator=(const NumberBuffer&) = delete;
    char* data() { return m_data; }

private:
    char m_local[256];
    std::vector<char> m_heap;
    char* m_data = m_local;
};

void appendNumber(QString& out, double value, const MaskParts& m)
{
    if (std::isnan(value)) {
        out += QLatin1StringView("nan");
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? QLatin1StringView("-inf") : QLatin1StringView("inf");
        return;
    }

    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    // Zero has no digits; its point sits before the (missing) first one.
    const Decimal d = magnitude != 0.0 ? shortestDecimal(magnitude) : Decimal{};
    const int places = m.maxFracDigits;

    // Digits kept: everything left of the point plus `places`, with one
    // place in front for a carry. Then the fraction when it needs zeros
    // after the point, then the text.
    const int keep = d.pointPos + places;
    const std::size_t keepRoom = static_cast<std::size_t>(std::max(keep, 0)) + 2;
    const auto placeCount = static_cast<std::size_t>(places);
    const std::size_t intRoom = keepRoom + static_cast<std::size_t>(std::max(m.minIntDigits, 0));
    NumberBuffer buffer(keepRoom + placeCount + 1 + intRoom * 4 / 3 + placeCount + 8);
    char* kept = buffer.data() + 1;
    std::size_t keptCount = 0;
    int pointPos = d.pointPos;
    bool roundUp = false;
    if (keep < 0) {
        pointPos = -places; // all zero
    } else {
        keptCount = static_cast<std::size_t>(keep);
        for (int k = 0; k < keep; ++k)
            kept[k] = k < d.count ? d.buffer[static_cast<std::size_t>(k)] : '0';
        roundUp = keep < d.count && d.buffer[static_cast<std::size_t>(keep)] >= '5';
    }
    // Half away from zero.
    if (roundUp) {
        std::ptrdiff_t k = static_cast<std::ptrdiff_t>(keptCount) - 1;
        while (k >= 0 && kept[k] == '9')
            kept[k--] = '0';
        if (k >= 0) {
            ++kept[k];
        } else {
            --kept;
            kept[0] = '1';
            ++keptCount;
            ++pointPos;
        }
    }
    // The kept digits run from 10^(pointPos-1) down; the fraction has
    // exactly `places` digits.
    std::string_view intDigits;
    std::string_view fracDigits;
    char* const fracStart = buffer.data() + keepRoom;
    if (pointPos > 0) {
        const auto intCount = static_cast<std::size_t>(pointPos);
        intDigits = std::string_view(kept, intCount);
        fracDigits = std::string_view(kept + intCount, keptCount - intCount);
    } else {
        const auto zeros = static_cast<std::size_t>(-pointPos);
        std::memset(fracStart, '0', zeros);
        std::memcpy(fracStart + zeros, kept, keptCount);
        fracDigits = std::string_view(fracStart, zeros + keptCount);
    }
    while (!intDigits.empty() && intDigits.front() == '0')
        intDigits.remove_prefix(1);
    const bool isZero = intDigits.empty() && fracDigits.find_first_not_of('0') == std::string_view::npos;
    std::size_t fracCount = fracDigits.size();
    while (static_cast<int>(fracCount) > m.minFracDigits && fracCount > 0 && fracDigits[fracCount - 1] == '0')
        --fracCount;

    if (m.sign == u'-' && negative && !isZero)
        out += u'-';
    else if (m.sign == u'+')
        out += (negative && !isZero) ? u'-' : u'+';
    out += m.prefix;

    char* const textStart = fracStart + placeCount + 1;
    char* t = textStart;
    const std::size_t pad =
        static_cast<std::size_t>(std::max(m.minIntDigits - static_cast<int>(intDigits.size()), 0));
    const std::size_t intCount = pad + intDigits.size();
    const auto digitAt = [&](std::size_t k) { return k < pad ? '0' : intDigits[k - pad]; };
    const std::size_t lead = intCount % 3;
    for (std::size_t k = 0; k < intCount; ++k) {
        if (m.grouping && intCount > 3 && k != 0 && (k + 3 - lead) % 3 == 0)
            *t++ = ',';
        *t++ = digitAt(k);
    }
    if (m.hasPoint && fracCount > 0) {
        *t++ = '.';
        std::memcpy(t, fracDigits.data(), fracCount);
        t += fracCount;
    }
    if (t == textStart)
        *t++ = '0';
    out += QLatin1StringView(textStart, static_cast<qsizetype>(t - textStart));
    out += m.suffix;
}

} // namespace

QString NumberText::format(double value, QStringView mask)
{
    const MaskParts m = parseMask(mask);
    // One string, its room reserved for the usual number.
    QString out;
    out.reserve(24 + m.prefix.size() + m.maxFracDigits + m.suffix.size());
    appendNumber(out, value, m);
    return out;
}

void NumberText::appendFormatted(QString& out, double value, QStringView mask)
{
    appendNumber(out, value, parseMask(mask));
}

NumberText::Mask::Mask(QStringView mask)
{
    const MaskParts m = parseMask(mask);
    m_prefix = m.prefix.toString();
    m_suffix = m.suffix.toString();
    m_sign = m.sign.unicode();
    m_minIntDigits = m.minIntDigits;
    m_grouping = m.grouping;
    m_hasPoint = m.hasPoint;
    m_minFracDigits = m.minFracDigits;
    m_maxFracDigits = m.maxFracDigits;
}

void NumberText::Mask::append(QString& out, double value) const
{
    MaskParts m;
    m.prefix = m_prefix;
    m.suffix = m_suffix;
    m.sign = QChar(m_sign);
    m.minIntDigits = m_minIntDigits;
    m.grouping = m_grouping;
    m.hasPoint = m_hasPoint;
    m.minFracDigits = m_minFracDigits;
    m.maxFracDigits = m_maxFracDigits;
    appendNumber(out, value, m);
}

QString NumberText::toText(double value)
{
    if (value == 0.0)
        return QStringLiteral("0"); // also for -0.0
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
}

QString NumberText::toText(std::int64_t value)
{
    return QString::number(value);
}

double NumberText::val(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    std::string s;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        if (text[i] == u'-')
            s.push_back('-');
        ++i;
    }
    bool anyDigit = false;
    auto digits = [&] {
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            s.push_back(static_cast<char>(text[i].unicode()));
            anyDigit = true;
            ++i;
        }
    };
    digits();
    if (i < n && text[i] == u'.') {
        s.push_back('.');
        ++i;
        digits();
    }
    if (!anyDigit)
        return 0.0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        std::string exp = "e";
        if (j < n && (text[j] == u'-' || text[j] == u'+'))
            exp.push_back(static_cast<char>(text[j++].unicode()));
        if (j < n && text[j] >= u'0' && text[j] <= u'9') {
            while (j < n && text[j] >= u'0' && text[j] <= u'9')
                exp.push_back(static_cast<char>(text[j++].unicode()));
            s += exp;
        }
    }
    double result = 0.0;
    const char* first = s.data();
    const auto res = std::from_chars(first, s.data() + s.size(), result);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow reads as the largest magnitude, underflow as zero.
        const bool neg = s.front() == '-';
        if (isTiny(s))
            return neg ? -0.0 : 0.0;
        return neg ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    }
    return result;
}

std::int32_t NumberText::valInt(QStringView text)
{
    const double v = std::trunc(val(text));
    if (!(v >= static_cast<double>(std::numeric_limits<std::int32_t>::min())))
        return std::numeric_limits<std::int32_t>::min();
    if (v > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

bool NumberText::startsWithNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    const auto digit = [&](qsizetype at) { return at < text.size() && text[at] >= u'0' && text[at] <= u'9'; };
    return digit(i) || (i < text.size() && text[i] == u'.' && digit(i + 1));
}
