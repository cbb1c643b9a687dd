// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/ColorDefRecord.h"

#include "color/CMS.h"
#include "color/ColorGlobals.h"
#include "color/Illuminant.h"

namespace {

bool isSpace(const QString& space, QStringView name)
{
    // The trailing blank is part of a signature, so "Lab" does not equal "Lab ".
    return space.compare(name, Qt::CaseInsensitive) == 0;
}

bool isCIE(const QString& space)
{
    return isSpace(space, u"Lab ") || isSpace(space, u"XYZ ");
}

QString displaySpace(const QString& space, const QString& deviceSpace, const QString& cieSpace)
{
    // A device space is shown as deviceSpace(), which prefers destSpace. Anything else shows
    // CIEdisplaySpace. Example: source "CMYK" and dest "Lab " show "CMYK" and CIEdisplaySpace.
    if (space.isEmpty())
        return QString();
    if (ColorGlobals::isDeviceSpace(space))
        return deviceSpace;
    return cieSpace;
}

} // namespace

cColorDefRecord::cColorDefRecord() : wtpt(std::make_shared<cIlluminant>())
{
    // Every new record takes the 2-degree curves from the global registry, so the first record
    // made also makes those curves.
    cCMS& cms = ColorGlobals::gCMS();
    ObsX = cms.stdObs2x();
    ObsY = cms.stdObs2y();
    ObsZ = cms.stdObs2z();
}

cColorDefRecord::cColorDefRecord(QVcolorList* list) : cColorDefRecord()
{
    myList = list;
}

std::shared_ptr<cColorDefRecord> cColorDefRecord::clone() const
{
    auto copy = std::make_shared<cColorDefRecord>();
    clone(*copy);
    return copy;
}

void cColorDefRecord::clone(cColorDefRecord& target) const
{
    target.CIEdisplaySpace = CIEdisplaySpace;
    target.sourceSpace = sourceSpace;
    target.destSpace = destSpace;
    target.showSpectralCurve = showSpectralCurve;
    target.ObsName = ObsName;
    target.ObsX = ObsX;
    target.ObsY = ObsY;
    target.ObsZ = ObsZ;
    // The observer pointers are copied, so both records use the same curves. The white point is
    // cloned so that the target has its own; a null one stays null.
    target.wtpt = wtpt ? wtpt->clone() : nullptr;
}

std::int32_t cColorDefRecord::sourceChannelNum()
{
    // The count is redone only when the space differs from the one last counted. Example: "CMYK"
    // gives 4 and is then cached; changing to "Lab " counts again and gives 3.
    if (sourceSpace != sourceSpaceOld) {
        srcChannelNum = ColorGlobals::channelNum(sourceSpace);
        sourceSpaceOld = sourceSpace;
    }
    return srcChannelNum;
}

std::int32_t cColorDefRecord::destChannelNum()
{
    if (destSpace != destSpaceOld) {
        dstChannelNum = ColorGlobals::channelNum(destSpace);
        destSpaceOld = destSpace;
    }
    return dstChannelNum;
}

std::int32_t cColorDefRecord::devChannelNum()
{
    // destSpace is checked first. Once found, the count is never reset, even if both spaces change
    // later. While neither side is a device space it stays -1 and is checked again on the next
    // call.
    if (devChannels == -1) {
        if (ColorGlobals::isDeviceSpace(destSpace))
            devChannels = ColorGlobals::channelNum(destSpace);
        else if (ColorGlobals::isDeviceSpace(sourceSpace))
            devChannels = ColorGlobals::channelNum(sourceSpace);
    }
    return devChannels;
}

QString cColorDefRecord::deviceSpace() const
{
    if (ColorGlobals::isDeviceSpace(destSpace))
        return destSpace;
    if (ColorGlobals::isDeviceSpace(sourceSpace))
        return sourceSpace;
    return QString();
}

QString cColorDefRecord::sourceDisplaySpace() const
{
    return displaySpace(sourceSpace, deviceSpace(), CIEdisplaySpace);
}

QString cColorDefRecord::destDisplaySpace() const
{
    return displaySpace(destSpace, deviceSpace(), CIEdisplaySpace);
}

std::int32_t cColorDefRecord::sourceDisplayChannelNum()
{
    const QString d = sourceDisplaySpace();
    // The cache is keyed on the display space, not the raw space. With TAC shown, a device side
    // gains one column: source "CMYK" gives 5.
    if (d != sourceDisplaySpaceOld) {
        srcDisplayChannelNum = ColorGlobals::channelNum(d);
        if (showTAC && sourceTypeIS(u"device"))
            srcDisplayChannelNum += 1;
        sourceDisplaySpaceOld = d;
    }
    return srcDisplayChannelNum;
}

std::int32_t cColorDefRecord::destDisplayChannelNum()
{
    const QString d = destDisplaySpace();
    if (d != destDisplaySpaceOld) {
        dstDisplayChannelNum = ColorGlobals::channelNum(d);
        if (showTAC && destTypeIS(u"device"))
            dstDisplayChannelNum += 1;
        destDisplaySpaceOld = d;
    }
    return dstDisplayChannelNum;
}

bool cColorDefRecord::sourceTypeIS(QStringView kind) const
{
    return kind.compare(isCIE(sourceSpace) ? u"CIE" : u"device", Qt::CaseInsensitive) == 0;
}

bool cColorDefRecord::destTypeIS(QStringView kind) const
{
    return kind.compare(isCIE(destSpace) ? u"CIE" : u"device", Qt::CaseInsensitive) == 0;
}

void cColorDefRecord::setDeviceDisplaySpace(QStringView name)
{
    // Clearing the cached names forces a recount on the next call. The counts are zeroed because
    // an empty display space equals the cleared name, so it is never recounted and must read 0.
    showTAC = name.compare(u"TAC", Qt::CaseInsensitive) == 0;
    dstDisplayChannelNum = 0;
    srcDisplayChannelNum = 0;
    sourceDisplaySpaceOld.clear();
    destDisplaySpaceOld.clear();
}

void cColorDefRecord::setObserver(QStringView name)
{
    cCMS& cms = ColorGlobals::gCMS();
    // The match is exact, so "2°" or " 10" changes nothing.
    if (name == u"2") {
        ObsName = QStringLiteral("2°");
        ObsX = cms.stdObs2x();
        ObsY = cms.stdObs2y();
        ObsZ = cms.stdObs2z();
    } else if (name == u"10") {
        ObsName = QStringLiteral("10°");
        ObsX = cms.stdObs10x();
        ObsY = cms.stdObs10y();
        ObsZ = cms.stdObs10z();
    }
}

void cColorDefRecord::setIlluminant(QStringView name)
{
    if (wtpt)
        wtpt->setIlluminant(name);
}
