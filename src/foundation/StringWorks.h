// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/RGBColor.h"

#include <QString>
#include <QStringView>

// Small text operations shared across the program. "Ignoring case" means the
// program's ordinary text comparison (Qt::CaseInsensitive); "exact" compares
// character by character with letter case.
namespace StringWorks {

bool beginsWith(QStringView text, QStringView prefix);   // ignoring case; empty prefix -> true
bool endsWith(QStringView text, QStringView suffix);     // ignoring case; empty suffix -> true
bool contains(QStringView text, QStringView find);       // exact
int inStrCount(QStringView text, QStringView find);      // exact, non-overlapping

// Carriage return <-> the two characters "\r" (decoding also takes "\R").
QString encodeCRs(QStringView text);
QString decodeCRs(QStringView text);

// The text up to its last "."; unchanged without a "."; "" when the only "."
// is the first character.
QString stripSuffix(QStringView text);
// ":" -> "-", then "/" -> "_".
QString cleanForFilename(QStringView text);
// Every line end (CR, LF or CR LF) -> "<br>" followed by a CR.
QString asSmartHTML(QStringView text);

// The value of one hexadecimal digit (a character code, either case), or -1.
int hexDigitValue(char32_t c);
// Six upper-case hexadecimal digits, red, green, blue.
QString asHex(const RGBColor& color);
// Bytes 1-2, 3-4, 5-6 as red, green, blue; a pair that does not start with a
// hexadecimal digit reads as 0.
RGBColor colorFromHex(QStringView text);

// The field between the first and the second ":" (or after the only ":");
// "" without a ":".
QString LdID_recIDonly(QStringView identifier);

// Writes the contents into a new file "file<random>.<suffix>" in the system's
// temporary folder, created exclusively (never a guessed name that another
// process could have placed). Returns its path, or "" when it could not be
// made. The caller removes the file.
QString asTempFile(const QString& contents, const QString& suffix);

// CGATS field names of a colour space's channels joined by tabs, one name per
// channel ("Lab " -> "Lab_L\tLab_a\tLab_b", "6CLR" -> "6CLR_1\t...\t6CLR_6");
// any other text comes back unchanged.
QString spaceToCGATSspace(QStringView space);
// "nm380\tnm390\t...\tnm730" (36 names).
QString specToCGATSspace();

} // namespace StringWorks

namespace Serializing {
// Two upper-case hexadecimal digits for 0..255 ("0A", "FF").
QString hex2(int value);
}
