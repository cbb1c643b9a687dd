// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

class QVcolorList;

// Whether a measured list can be compared: as a print in Ink Test and G7
// Verify, or as a colour standard. Both need the patches' device values (to
// find the solids, overprints, paper and ramps) and their colour values
// (what is compared). A print needs the device values of its inks, CMY at
// least (a print without black is compared in what it has); RGB values are
// the inks of an RGB-driven printer, as the device codes read them (255 - v
// levels of 2.55 % each), and are compared as those CMY amounts. A standard
// needs CMYK, as it stands for every ink of a print. A list that lacks
// either is refused with one message naming its file and what it lacks,
// never compared with zeros.
namespace EvaluationSets {

enum class Lack {
    Nothing,
    DeviceValues, // no device values at all (no field names, or colour values only)
    CMYKvalues,   // device values of another space, e.g. RGB
    ColourValues, // device values only: a layout, not a measurement
};

Lack lackOf(const QVcolorList& list);

// Why a print cannot be compared in Ink Test or G7 Verify; "" when it can.
// A list without device values is left to noDeviceValuesMessage. Device
// values of fewer than three colours are refused: they would be read as
// inks they are not.
QString sampleProblem(const QVcolorList& list, const QString& fileName);

// Ink Test's and G7 Verify's refusal of a list without device values, in
// the terms of what it holds: colour measurements (`colourValues`) or not
// even those.
QString noDeviceValuesMessage(const QString& fileName, bool colourValues = true);
// Their refusal of a file that could not be read: the reader's reason
// (`readError`, or that the file could not be read), naming the file.
QString unreadFileMessage(const QString& path, const QString& readError);

// The print as its inks: a print whose device values are RGB becomes a new
// list of the same patches (names, sample ids, colour values, spectra,
// layout) whose device values are the CMY ink amounts they stand for, each
// (255 - v) / 2.55 % of the value v clamped to 0..255, so that every code,
// ramp and figure is that of the CMY print. Any other print is returned as
// it is; null for null.
std::shared_ptr<QVcolorList> inkPrintOf(std::shared_ptr<QVcolorList> print);
// The ink amount in percent that an RGB device value stands for.
double inkAmountOfRGB(double value);
// Works out, where the print is read, the colour spreads its places have
// as Ink Test and G7 Verify take it (as its inks): the window that takes
// it later finds them made (QVcolorList::prepareColourSpreads).
void prepareColourSpreads(const std::shared_ptr<QVcolorList>& print);

// A print as Ink Test takes it: as its inks (inkPrintOf); a P2P target
// in any row order in the order of the layout its device values (or sample
// ids) match; one that no layout places (CMY values only, say) finds its
// ramps by device values, as any other chart. *caution names the readings
// of a print that fills a P2P layout and land on no place of it, and its
// places whose readings disagree in colour
// (cSinglaneExtraction::placementCaution); "" when there are none. Null
// for null.
std::shared_ptr<QVcolorList> laidOutPrint(std::shared_ptr<QVcolorList> print, QString* caution = nullptr);

// Why a colour standard cannot serve; "" when it can. `why` is the reader's
// refusal when the file could not be read (then `list` is null).
QString standardProblem(const QString& standardName, const QString& fileName, const QVcolorList* list,
                        const QString& readError = QString());

} // namespace EvaluationSets
