// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/Illuminant.h"

#include "color/CMS.h"
#include "color/ColorGlobals.h"
#include "color/Curve.h"
#include "foundation/NumberText.h"

cIlluminant::cIlluminant() : spectralCurve(ColorGlobals::gCMS().D50curve())
{
    XYZ.setX(ColorMath::kD50White.X);
    XYZ.setY(ColorMath::kD50White.Y);
    XYZ.setZ(ColorMath::kD50White.Z);
}

std::shared_ptr<cIlluminant> cIlluminant::clone() const
{
    auto copy = std::make_shared<cIlluminant>();
    copy->name = name;
    XYZ.cloneCopy(copy->XYZ);
    // The curve is cloned so that changing the copy's curve leaves the registry's shared D50 or
    // D65 curve untouched.
    copy->spectralCurve = spectralCurve ? spectralCurve->clone() : nullptr;
    return copy;
}

double cIlluminant::colorTemp()
{
    // The temperature comes from the white point alone; the curve is not consulted.
    return ColorGlobals::colorTemp(XYZ.X(), XYZ.Y(), XYZ.Z());
}

QString cIlluminant::colorTempStr()
{
    const double t = colorTemp();
    if (t < 0.0)
        return QStringLiteral("n/a");
    return NumberText::format(t, u"###,###") + QStringLiteral("K");
}

void cIlluminant::setCurve(std::shared_ptr<cCurve> curve)
{
    if (!curve)
        return;
    nColor3 white;
    // Curve and white are replaced together, and only after the white was computed, so a failure
    // leaves both as they were.
    if (!curve->calcCIEilluminant(2, white))
        return;
    spectralCurve = std::move(curve);
    XYZ = white;
}

void cIlluminant::setIlluminant(QStringView illuminantName)
{
    cCMS& cms = ColorGlobals::gCMS();
    std::shared_ptr<cCurve> curve;
    if (illuminantName.compare(u"D50", Qt::CaseInsensitive) == 0) {
        name = QStringLiteral("D50");
        curve = cms.D50curve();
    } else if (illuminantName.compare(u"D65", Qt::CaseInsensitive) == 0) {
        name = QStringLiteral("D65");
        curve = cms.D65curve();
    } else {
        // Unknown names return before the name is touched.
        return;
    }
    // Here the name and curve are stored before the computation, so if it fails they change while
    // XYZ keeps the previous white.
    spectralCurve = curve;
    nColor3 white;
    if (curve->calcCIEilluminant(2, white))
        XYZ = white;
}
