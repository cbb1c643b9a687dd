// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/ChartRecognition.h"

#include "color/ColorDefRecord.h"
#include "color/ColorGlobals.h"
#include "measurement/QVcolorList.h"
#include "measurement/SinglaneExtraction.h"

namespace ChartRecognition {

bool hasCMYKdeviceValues(const QVcolorList& list)
{
    const QString space = list.myCDR ? list.myCDR->sourceSpace : QString();
    return space.compare(u"RGB ", Qt::CaseInsensitive) != 0 && ColorGlobals::channelNum(space) >= 4;
}

bool hasColourValues(const QVcolorList& list)
{
    const QString dest = list.myCDR ? list.myCDR->destSpace : QString();
    return dest.compare(u"XYZ ", Qt::CaseInsensitive) == 0 || dest.compare(u"Lab ", Qt::CaseInsensitive) == 0;
}

Kind kindOf(const QVcolorList& list)
{
    if (list.isP2P())
        return Kind::P2P;
    if (list.myCDR && list.myCDR->sourceSpace.compare(u"RGB ", Qt::CaseInsensitive) == 0)
        return Kind::RGB;
    if (!hasCMYKdeviceValues(list))
        return Kind::Other;
    switch (list.colorCount0() + 1) {
    case 1617:
        return Kind::IT874;
    case 1485:
        return Kind::ECI2002;
    case 928:
        return Kind::IT873;
    default:
        return Kind::Other;
    }
}

QString description(const QVcolorList& list)
{
    switch (kindOf(list)) {
    case Kind::P2P:
        return QStringLiteral("a P2P calibration target");
    case Kind::IT874:
        return QStringLiteral(
            "an IT8.7/4 chart \u2014 use it in Ink Test, G7 Verify or as a colour standard");
    case Kind::ECI2002:
        return QStringLiteral(
            "an ECI2002 chart \u2014 use it in Ink Test, G7 Verify or as a colour standard");
    case Kind::IT873:
        return QStringLiteral(
            "an IT8.7/3 chart \u2014 use it in Ink Test, G7 Verify or as a colour standard");
    case Kind::RGB:
        return QStringLiteral("an RGB chart \u2014 its RGB device values cannot calibrate a press, and Ink Test "
                              "and verification need CMYK values");
    case Kind::Other:
        break;
    }
    return QString();
}

QString refusedAs(QVcolorList& list)
{
    const int patches = list.colorCount0() + 1;
    const bool colour = hasColourValues(list);
    if (!colour && hasCMYKdeviceValues(list) && (!list.myCDR || list.myCDR->destSpace.trimmed().isEmpty())) {
        const QString layout = cSinglaneExtraction::matchingP2PLayout(list);
        if (!layout.isEmpty())
            return QStringLiteral("a %1 layout without measurements (device values only) \u2014 print the target, "
                                  "measure it and open the measurement file")
                .arg(layout);
        return QStringLiteral("a list of %1 CMYK patches without colour values (no L*a*b*, XYZ or spectral "
                              "data) \u2014 it can serve nowhere in the program; open the file of their "
                              "measurements instead")
            .arg(patches);
    }
    if (list.isP2P() && !list.p2pProblem().isEmpty())
        return QStringLiteral("a P2P target whose rows are in an order the program cannot read: they match none "
                              "of the P2P25, P2P23 and P2P51 layouts, and read in the file's order, %1 \u2014 open "
                              "the measurements in the target's own row or column order")
            .arg(list.p2pProblem());
    if (kindOf(list) != Kind::P2P)
        if (const QString kind = description(list); !kind.isEmpty())
            return kind;
    if (colour && !list.isP2P() && hasCMYKdeviceValues(list))
        return QStringLiteral("a chart of %1 CMYK patches with colour values but no P2P target \u2014 use it in "
                              "Ink Test or G7 Verify, which need no P2P target")
            .arg(patches);
    return QString();
}

} // namespace ChartRecognition
