// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

class QVcolorList;

// Whether a measured list can be compared: as a print in Ink Test and G7
// Verify, or as a colour standard. Both need the patches' device values (to
// find the solids, overprints, paper and ramps) and their colour values
// (what is compared). A print needs the device values of its inks, CMY at
// least (a print without black is compared in what it has); a standard
// needs CMYK, as it stands for every ink of a print. A list that lacks
// either is refused with a message naming its file and what it lacks, never
// compared with zeros.
namespace EvaluationSets {

enum class Lack {
    Nothing,
    DeviceValues, // no device values at all (no field names, or colour values only)
    CMYKvalues,   // device values of another space, e.g. RGB
    ColourValues, // device values only: a layout, not a measurement
};

Lack lackOf(const QVcolorList& list);

// Why a print cannot be compared in Ink Test or G7 Verify; "" when it can.
// A list without device values is left to noDeviceValuesMessage. RGB
// device values are refused: they would be read as inks; so are those of
// fewer than three colours.
QString sampleProblem(const QVcolorList& list, const QString& fileName);

// Ink Test's and G7 Verify's refusal of a file without device values: the
// message, and the file on its second line.
QString noDeviceValuesMessage(const QString& fileName);
// The same refusal of a file that could not be read (after the reader's own
// message): it may hold device values, but none were taken.
QString unreadFileMessage(const QString& fileName);

// A print as Ink Test takes it: a P2P target whose rows are in another order
// in the order of the layout its device values (or sample ids) match; one
// that no layout places (CMY values only, say) finds its ramps by device
// values, as any other chart. Null for null.
std::shared_ptr<QVcolorList> laidOutPrint(std::shared_ptr<QVcolorList> print);

// Why a colour standard cannot serve; "" when it can. `why` is the reader's
// refusal when the file could not be read (then `list` is null).
QString standardProblem(const QString& standardName, const QString& fileName, const QVcolorList* list,
                        const QString& readError = QString());

} // namespace EvaluationSets
