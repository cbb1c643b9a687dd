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
// IT8.7/4 chart — use it in Ink Test or as a colour standard", ...; "" for
// Kind::Other.
QString description(const QVcolorList& list);

// The patches carry CMYK device values (four channels or more, not RGB), as
// a calibration, Ink Test and verification need.
bool hasCMYKdeviceValues(const QVcolorList& list);

} // namespace ChartRecognition
