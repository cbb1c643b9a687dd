// SPDX-License-Identifier: GPL-3.0-or-later
// The text readers of a patch (device values, L*a*b*, XYZ, spectra in both
// forms, device-value codes) on arbitrary text. The first byte picks the
// field layout of the spectral reader; the rest is the text.
#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "color/UPCcodes.h"
#include "measurement/QVcolorList.h"

#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 64 * 1024)
        return 0;
    const std::uint8_t layout = data[0];
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    static QVcolorList* list = [] {
        auto* l = new QVcolorList;
        l->myCDR->sourceSpace = QStringLiteral("CMYK");
        l->myCDR->destSpace = QStringLiteral("XYZ ");
        return l;
    }();
    QVcolor patch(list->myCDR);
    patch.setupSource();
    patch.setupDest();

    patch.defineAsDeviceString(text);
    patch.defineAsLab(text);
    patch.defineAsXYZ(text, (layout & 1) ? 100.0 : 1.0);
    patch.defineAsSpecString(text);
    patch.defineAsSpecString(text, 1 + (layout & 7), 30 + (layout >> 3) % 16, 380 + 10 * ((layout >> 4) % 4),
                             (layout & 1) ? 100.0 : 1.0);
    (void)patch.format(0, u"", u"", u"");
    (void)patch.format(2, u"specLD", u"", u"");
    (void)patch.asDensity(-1, true);
    (void)UPCcodes::UPCasHex(UPCcodes::hexToUPC(text));
    list->myCDR->destSpace = QStringLiteral("XYZ ");
    return 0;
}
