// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/TextFields.h"

#include "foundation/NumberText.h"

#include <cmath>

// Only the shape of the start is checked: blanks or tabs, one sign, one point, then a digit is
// needed. So ".5" and "-.5" pass, while "-", "." and "e5" fail. The field is then read by
// NumberText::val.
std::optional<double> TextFields::leadingNumber(QStringView field)
{
    qsizetype i = 0;
    while (i < field.size() && (field[i] == u' ' || field[i] == u'\t'))
        ++i;
    if (i < field.size() && (field[i] == u'-' || field[i] == u'+'))
        ++i;
    if (i < field.size() && field[i] == u'.')
        ++i;
    if (i >= field.size() || field[i] < u'0' || field[i] > u'9')
        return std::nullopt;
    const double v = NumberText::val(field);
    // Values that are not finite or whose size is 1.7e308 or more are refused as well.
    if (!std::isfinite(v) || std::fabs(v) >= 1.7e308)
        return std::nullopt;
    return v;
}

std::optional<double> TextFields::wholeNumber(QStringView field)
{
    const auto digit = [&field](qsizetype at) {
        return at < field.size() && field[at] >= u'0' && field[at] <= u'9';
    };
    qsizetype i = 0;
    if (i < field.size() && (field[i] == u'-' || field[i] == u'+'))
        ++i;
    qsizetype digits = 0;
    while (digit(i)) {
        ++i;
        ++digits;
    }
    if (i < field.size() && field[i] == u'.') {
        ++i;
        while (digit(i)) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < field.size() && (field[i] == u'e' || field[i] == u'E')) {
        ++i;
        if (i < field.size() && (field[i] == u'-' || field[i] == u'+'))
            ++i;
        if (!digit(i))
            return std::nullopt;
        while (digit(i))
            ++i;
    }
    if (i != field.size())
        return std::nullopt;
    bool ok = false;
    const double v = field.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}
