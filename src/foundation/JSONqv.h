// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/JSONvalue.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Reading and writing JSON text, and path queries on the values read.
//
// The reader is lenient and never raises an error: it checks only what it
// needs to move on, and what it cannot read reads as nothing (null).
//  - Objects become JSONdictionary (names ignore case; a repeated name keeps
//    the last value), arrays cJSONarray, numbers without "." or exponent a
//    64-bit integer (a real when beyond that range), other numbers a real,
//    strings UTF-8 text.
//  - A wrong separator (an element not followed by "," or the closing
//    bracket, a name not followed by ":") makes the array or object being
//    read nothing as a whole; the enclosing one keeps that nothing and reads
//    on after the wrong character.
//  - Numbers may begin or end with "." and may be a lone "-" (integer 0); an
//    exponent letter without digits means exponent 0. Reals are rounded
//    correctly from their decimal digits.
//  - true, false and null are recognised by their first letter (any case);
//    the next 3, 4 or 3 characters are read and not checked. Escape letters
//    and the exponent letter ignore case too.
//  - Whatever follows the first complete value is ignored.
// Limits: nesting deeper than maxDepth makes the whole text read as nothing;
// a text that ends inside a value reads as nothing for every array and object
// still open. The reader keeps no state between calls.
//
// The writer writes compact JSON without blanks; a text that equals the
// default number text of its own number is written as a bare number.
//
// Thread contract: all functions are reentrant; values shared between
// threads must not be changed while they are read.
namespace JSONqv {

// Deepest nesting of arrays and objects read or written.
constexpr int maxDepth = 512;

// Why a text read as nothing, beyond the lenient rules above.
enum class ReadProblem { None, TooDeep, EndOfText };

// One JSON value from the start of a UTF-8 text.
JSONvalue parse(QByteArrayView utf8, ReadProblem* problem = nullptr);
JSONvalue parse(const QString& text, ReadProblem* problem = nullptr);
// One value read from `position` on, leaving `position` just after it.
JSONvalue ReadTerm(QByteArrayView utf8, qsizetype& position, ReadProblem* problem = nullptr);
// Moves `position` past blanks, tabs, CR and LF.
void SkipWhitespace(QByteArrayView utf8, qsizetype& position);

// The JSON text of a value. Arrays and objects nested deeper than maxDepth,
// and reals that are not finite, are written as null.
QString toString(const JSONvalue& value);
// The text with JSON escapes for LF, CR, double quote, backslash, slash, tab,
// form feed and backspace; other characters stand as they are. No quotes.
QString EncodeAsCString(QStringView text);

// Path queries: steps separated by ".", each a member name optionally
// followed by an array index in brackets ("a.b[2].c"). On an array the name
// is not looked at; "_key" and "_value" give the first member's name and
// value when no member has that name. Anything that selects nothing gives
// nothing.
JSONvalue JSONget(QStringView path, const JSONvalue& value);
// The selected value as text: a text as it is, an integer or a real as its
// default number text, anything else "".
QString JSONgetString(QStringView path, const JSONvalue& value);

} // namespace JSONqv
