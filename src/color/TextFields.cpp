// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/TextFields.h"

#include "foundation/NumberText.h"

#include <cmath>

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
    if (!std::isfinite(v) || std::fabs(v) >= 1.7e308)
        return std::nullopt;
    return v;
}
