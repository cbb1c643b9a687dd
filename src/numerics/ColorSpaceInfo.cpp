// SPDX-License-Identifier: GPL-3.0-or-later
#include "numerics/ColorSpaceInfo.h"

#include "color/ColorDefRecord.h"
#include "numerics/NumericsError.h"

ColorSpaceInfo::ColorSpaceInfo(cColorDefRecord& cdr, const QString& direction)
{
    // The direction is matched ignoring case, so "Src2Dest" works too. The two branches mirror
    // each other: only which patch side feeds the inputs and which the outputs is swapped.
    if (direction.compare(u"src2dest", Qt::CaseInsensitive) == 0) {
        indexSrc = 0;
        // The stored value is the last channel index, not the count: a source with 3 channels
        // gives dSrc = 2.
        dSrc = cdr.sourceChannelNum() - 1;
        csSrc = getCSCode(cdr.sourceSpace);
        indexDest = 1;
        dDest = cdr.destChannelNum() - 1;
        csDest = getCSCode(cdr.destSpace);
    } else if (direction.compare(u"dest2src", Qt::CaseInsensitive) == 0) {
        indexSrc = 1;
        dSrc = cdr.destChannelNum() - 1;
        csSrc = getCSCode(cdr.destSpace);
        indexDest = 0;
        dDest = cdr.sourceChannelNum() - 1;
        csDest = getCSCode(cdr.sourceSpace);
    } else {
        // Any other direction, an empty string included, throws, so no object is ever built with
        // the default members.
        ThrowException(QStringLiteral("Constructor"),
                       QStringLiteral("Unknown transformdir '") + direction + QLatin1Char('\''));
    }
}

bool ColorSpaceInfo::Compatible(const ColorSpaceInfo& other) const
{
    return csDest == other.csDest && csSrc == other.csSrc;
}

std::int32_t ColorSpaceInfo::getCSCode(QStringView space)
{
    // The tests run in this order, so a name holding both "Lab" and "RGB" gets 3. A name holding
    // none of the four gets -1.
    if (space.contains(u"Lab", Qt::CaseInsensitive))
        return 3;
    if (space.contains(u"RGB", Qt::CaseInsensitive))
        return 6;
    if (space.contains(u"XYZ", Qt::CaseInsensitive))
        return 7;
    if (space.contains(u"CMYK", Qt::CaseInsensitive))
        return 0;
    return -1;
}

QString ColorSpaceInfo::getString(std::int32_t code)
{
    switch (code) {
    case 0:
        return QStringLiteral("CMYK");
    case 1:
        return QStringLiteral("dLab");
    case 2:
        return QStringLiteral("dLCH");
    case 3:
        return QStringLiteral("Lab ");
    case 4:
        return QStringLiteral("LCH");
    case 5:
        return QStringLiteral("Luv ");
    case 6:
        return QStringLiteral("RGB ");
    case 7:
        return QStringLiteral("XYZ ");
    case 8:
        return QStringLiteral("Yxy ");
    // Codes outside 0..8, -1 included, give an empty QString.
    default:
        return QString();
    }
}

void ColorSpaceInfo::ThrowException(const QString& method, const QString& message)
{
    throw NumericsError(QStringLiteral("ColorSpaceInfo"), method, message);
}
