// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

#include <optional>

// Numbers in fields of outside text, for the readers of the colour classes.
namespace TextFields {

// The number at the start of a field (after blanks and tabs): sign, digits,
// decimal point, exponent, read as NumberText::val reads it. Nothing when the
// field does not begin with a number or the number is not finite.
std::optional<double> leadingNumber(QStringView field);

} // namespace TextFields
