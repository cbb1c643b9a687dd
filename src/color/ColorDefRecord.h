// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

class cCurve;
class cIlluminant;
class QVcolorList;

// In which colour spaces the values of a set of patches are and how they are
// to be seen: source (device) and destination (CIE, for measurements) spaces
// as 4-character ICC signatures, the display settings of the list views, the
// observer's colour-matching curves, the white point of L*a*b* and the kind
// of measurement.
//
// One record is shared (std::shared_ptr) by a measurement list, all its
// patches and every clone of them: a change is seen by all. Space names are
// compared without regard to letter case. Channel counts follow the spaces
// through cached copies, so the message of an unknown space is shown once
// per change, not once per call.
class cColorDefRecord
{
public:
    QString CIEdisplaySpace = QStringLiteral("Lab ");
    // 0 or 1: a reflective sample; 2: an illuminant's emission spectrum.
    std::int32_t colorType = 0;
    QString destSpace;
    QString devDisplaySpace = QStringLiteral("device");
    // Non-owning back reference to the list that made the record; the list
    // clears it when it goes away.
    QVcolorList* myList = nullptr;
    QString ObsName = QStringLiteral("2°");
    std::shared_ptr<cCurve> ObsX, ObsY, ObsZ; // shared with the standards registry
    bool showSpectralCurve = true;
    bool showTAC = false;
    QString sourceSpace;
    std::shared_ptr<cIlluminant> wtpt; // its XYZ is the white of L*a*b*

    // Defaults: 2-degree observer of the registry, a D50 white point.
    cColorDefRecord();
    explicit cColorDefRecord(QVcolorList* list);

    // A new record with CIEdisplaySpace, both spaces, showSpectralCurve, the
    // observer (same curves) and a copy of the white point of this one.
    std::shared_ptr<cColorDefRecord> clone() const;
    // The same fields copied into `target`; its other fields stay.
    void clone(cColorDefRecord& target) const;

    std::int32_t sourceChannelNum();
    std::int32_t destChannelNum();
    // Channel count of the device side, fixed once found; -1 until a device
    // space is set on either side.
    std::int32_t devChannelNum();
    // destSpace when it is a device space, else sourceSpace when it is one, else "".
    QString deviceSpace() const;
    QString sourceDisplaySpace() const;
    QString destDisplaySpace() const;
    std::int32_t sourceDisplayChannelNum();
    std::int32_t destDisplayChannelNum();
    // "Lab " and "XYZ " are "CIE"; every other space (the empty one too) is "device".
    bool sourceTypeIS(QStringView kind) const;
    bool destTypeIS(QStringView kind) const;
    // "TAC" switches the total-area-coverage column on, anything else off.
    void setDeviceDisplaySpace(QStringView name);
    // "2" or "10"; anything else changes nothing.
    void setObserver(QStringView name);
    // "D50" or "D65"; anything else changes nothing.
    void setIlluminant(QStringView name);

private:
    QString sourceSpaceOld, destSpaceOld, sourceDisplaySpaceOld, destDisplaySpaceOld;
    std::int32_t srcChannelNum = 0, dstChannelNum = 0;
    std::int32_t srcDisplayChannelNum = 0, dstDisplayChannelNum = 0;
    std::int32_t devChannels = -1;
};
