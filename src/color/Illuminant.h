// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "color/nColor.h"

#include <QString>

#include <memory>

class cCurve;

// A named light source: its spectral power distribution (380 nm onward in
// 10 nm steps), its XYZ normalised to Y = 1 and its colour temperature.
// Every colour definition record holds one as the white of its L*a*b*.
class cIlluminant
{
public:
    QString name = QStringLiteral("D50");
    // Shared: the registry's D50 or D65 curve, or the caller's curve object.
    std::shared_ptr<cCurve> spectralCurve;
    // The white point, set through its X, Y, Z; Y = 1.
    nColor3 XYZ;

    // "D50" with the registry's D50 curve and the fixed white 0.9642944, 1,
    // 0.8251038 (not computed from the curve).
    cIlluminant();
    virtual ~cIlluminant() = default;

    // A copy with its own XYZ and its own copy of the curve.
    virtual std::shared_ptr<cIlluminant> clone() const;
    // Correlated colour temperature in kelvin of XYZ; -1 when none.
    virtual double colorTemp();
    // colorTemp() as "###,###" followed by "K" (e.g. "6,504K"); "n/a" when none.
    virtual QString colorTempStr();
    // Takes the curve object itself and recomputes XYZ with the 2-degree
    // observer; a null curve (or one without values) changes nothing.
    virtual void setCurve(std::shared_ptr<cCurve> curve);
    // "D50" or "D65" (any letter case): the registry's curve of that name and
    // XYZ computed from it with the 2-degree observer; any other name changes
    // nothing.
    virtual void setIlluminant(QStringView illuminantName);
};
