// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

class cSessionDocRoot;
class QVcolorList;

// Colour values of single patches as a report asks for them: a patch named
// by a keyword ("C", "cyan", "HR_cmy", "paper" ...) in a colour list, an aim
// of the run's gray, or a measured gray patch against its G7 aim. Keywords
// and kinds are compared ignoring case; numbers are written "-#.00".
//
// Values that do not exist answer "n/a", never a number that looks real: a
// keyword outside the table, a patch the list does not hold, a density the
// patch was not measured with, an aim the run cannot give.
namespace ReportLookups {

inline constexpr char16_t kNotAvailable[] = u"n/a";

// The device-value code of a patch keyword ("FF" for cyan, "00" for paper),
// or "" for a word outside the table.
QString patchCode(QStringView keyword);

// Value `kind` of the keyword's patch in `list`: "L", "a", "b", "dens" /
// "densRel" (against the list's own paper, same filter), "densAbs",
// "densAbs_statusOnly"; with a reference list also "dL" (reference minus
// patch), "dE" and "dF" between the reference patch and the patch. "" when
// there is no list or the keyword or kind is empty.
QString lookupReportVal(QStringView name, QStringView kind, const QVcolorList* list,
                        const QVcolorList* referenceList);

// Aim `kind` ("L", "a", "b") of the run's paper or G7 gray patch `name`.
QString lookupReportVal_Aim(const cSessionDocRoot& run, QStringView name, QStringView kind);

// Measured minus aim of one of the run's gray patches: channel set "CMY" or
// "K", point "HC", "HR" or "SC", kind "dE", "dL" or "dF". The missing-value
// mark (ColorGlobals::kMissingValue) when the patch, the point or the G7 aim
// does not exist (a run never calculated by the G7 method has none).
double lookupNPDCcompare(const cSessionDocRoot& run, QStringView channelSet, QStringView point,
                         QStringView kind);

// A value as the report writes it: "-#.00", or "n/a" for the missing mark.
QString reportNumber(double value);

} // namespace ReportLookups
