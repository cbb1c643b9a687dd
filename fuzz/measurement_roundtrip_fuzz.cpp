// SPDX-License-Identifier: GPL-3.0-or-later
// A read measurement list and its written copy, on arbitrary bytes: what the
// readers (CGATS text and its dialects, JSON colour sets for text that begins
// with "{") accept must survive the list operations that follow a read, and a
// written copy must read back with the same patches, names, device values and
// spectra. The readers alone have their own, much faster target
// (measurement_reader).
#include "MeasurementInput.h"
#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/QVcolor.h"

#include <cmath>
#include <cstdint>
#include <span>

namespace {

constexpr auto check = checkMeasurement;

void exercise(QVcolorList& list)
{
    list.setupP2P();
    for (int i = 0; i < 16; ++i)
        (void)list.grayBalcurves(i);
    (void)list.slicePoints(u"G1");
    (void)list.slicePoints(u"G7");
    (void)list.selectByUPChex(0, u"FFFFFF", u"", u"overprint");
    (void)list.primariesSecondaries();
    // A list extracted by its own codes has its device values in its order
    // (a code read more than once stands for the mean of its readings).
    const auto same = list.extractUsingUPC(&list);
    check(same && same->colorCount0() == list.colorCount0());
    for (int i = 0; i <= list.colorCount0(); ++i)
        check(same->colorN(i)->asUPC(0) == list.colorN(i)->asUPC(0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QVcolorList list;
    if (!readMeasurementInput(data, size, list, exercise))
        return 0;
    if (list.colorCount0() < 0)
        return 0;
    QString error;
    // Device values in the list's own space: RGB values (0 to 255) written
    // as CMYK percentages would be refused when read back.
    const QString device = list.myCDR->sourceSpace.isEmpty() ? QStringLiteral("CMYK") : list.myCDR->sourceSpace;
    const std::optional<QByteArray> written =
        list.measurementText(true, device, true, QStringLiteral("Lab "), true, &error);
    // Only values the reader would refuse (derived ones can grow beyond
    // what was read) keep a list from being written, and they are named.
    if (!written) {
        check(error.contains(QStringLiteral("not a number or larger than")));
        return 0;
    }
    QVcolorList back;
    check(back.readText(*written, QStringLiteral("back.txt"), &error));
    check(back.colorCount0() == list.colorCount0());
    // Values come back to the written precision: device values with two
    // decimals, spectra with six (when the list's samples are factors, so the
    // copy is read on the same scale).
    bool factors = true;
    for (int i = 0; i <= list.colorCount0(); ++i)
        for (double v : list.colorN(i)->spec.values())
            factors = factors && v <= 1.2;
    const auto near = [](double a, double b, double tolerance) {
        return std::fabs(a - b) <= tolerance + 1e-12 * std::fabs(a);
    };
    for (int i = 0; i <= list.colorCount0(); ++i) {
        const QVcolor& a = *list.colorN(i);
        const QVcolor& b = *back.colorN(i);
        check(b.name == a.name);
        for (int ch = 1; ch <= 4; ++ch)
            check(near(a.c(0, ch), b.c(0, ch), 0.0050001));
        const std::span<const double> sa = a.spec.values(), sb = b.spec.values();
        if (factors)
            for (std::size_t k = 0; k < sa.size() && k < sb.size(); ++k)
                check(near(sa[k], sb[k], 5.0001e-7));
    }
    return 0;
}
