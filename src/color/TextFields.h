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

// A field that is one number and nothing else: an optional sign, digits with
// an optional decimal point (a point needs a digit on one side: "5.", ".5"),
// an optional exponent ("e" or "E", an optional sign, digits), and a finite
// value. Nothing when anything else is there: blanks, letters ("0.4x",
// "nan", "inf"), a second point, an empty field, a value beyond a double.
std::optional<double> wholeNumber(QStringView field);

} // namespace TextFields
