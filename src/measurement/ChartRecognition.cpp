// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/ChartRecognition.h"

#include "color/ColorDefRecord.h"
#include "color/ColorGlobals.h"
#include "measurement/QVcolorList.h"

namespace ChartRecognition {

bool hasCMYKdeviceValues(const QVcolorList& list)
{
    const QString space = list.myCDR ? list.myCDR->sourceSpace : QString();
    return space.compare(u"RGB ", Qt::CaseInsensitive) != 0 && ColorGlobals::channelNum(space) >= 4;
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
        return QStringLiteral("an IT8.7/4 chart \u2014 use it in Ink Test or as a colour standard");
    case Kind::ECI2002:
        return QStringLiteral("an ECI2002 chart \u2014 use it in Ink Test or as a colour standard");
    case Kind::IT873:
        return QStringLiteral("an IT8.7/3 chart \u2014 use it in Ink Test or as a colour standard");
    case Kind::RGB:
        return QStringLiteral("an RGB chart \u2014 its RGB device values cannot calibrate a press, and Ink Test "
                              "and verification need CMYK values");
    case Kind::Other:
        break;
    }
    return QString();
}

} // namespace ChartRecognition
