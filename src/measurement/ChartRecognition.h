// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QVcolorList;

// What a measured list is as a chart, told by its patch count and device
// space, and where the program can use it: for the message that refuses a
// file as a calibration target, and for a summary of many files opened.
namespace ChartRecognition {

enum class Kind {
    P2P,     // a P2P calibration target (QVcolorList::isP2P)
    IT874,   // 1617 patches with CMYK device values
    ECI2002, // 1485 patches with CMYK device values
    IT873,   // 928 patches with CMYK device values
    RGB,     // any chart with RGB device values
    Other,
};

Kind kindOf(const QVcolorList& list);

// The kind as a phrase for a message: "a P2P calibration target", "an
// IT8.7/4 chart — use it in Ink Test, G7 Verify or as a colour standard", ...; "" for
// Kind::Other.
QString description(const QVcolorList& list);
// The phrase of an RGB chart, whatever its layout.
QString rgbChartDescription();

// The patches carry CMYK device values (four channels or more, not RGB), as
// a calibration, Ink Test and verification need.
bool hasCMYKdeviceValues(const QVcolorList& list);

// The patches carry the device values of inks: cyan, magenta and yellow at
// least (CMY, CMYK, or more channels), or RGB, whose values stand for cyan,
// magenta and yellow (the device codes read v as 255 - v); not one or two
// channels. A comparison of inks and paper finds its solids and ramps by
// them.
bool hasInkDeviceValues(const QVcolorList& list);

// The patches carry colour values (XYZ or L*a*b*, from spectra too): the
// list is a measurement, not a layout.
bool hasColourValues(const QVcolorList& list);

// What a list refused as a calibration target holds and where it can be
// used, as words after "is": a P2P layout without measurements, CMYK patches
// without colour values, a P2P target (by its first patch, or by its count
// and kinds of patch) whose rows no layout places, with the first patch out
// of place in the file's order (p2pProblemInOwnOrder), a chart of another
// known kind (description), or CMYK patches with colour values but no P2P
// target; "" when nothing more can be said (no device values at all, say).
// `list` is searched for the P2P layouts and read as one in its own order;
// its layout is left as it was.
QString refusedAs(QVcolorList& list);

} // namespace ChartRecognition
