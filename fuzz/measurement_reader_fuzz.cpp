// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement readers alone on arbitrary bytes: CGATS text and its
// dialects (chosen by content), and JSON colour sets for text that begins
// with "{". A read either gives a list whose every patch can be asked for
// its name, device values and colour, or fails with a message and an empty
// list. The list operations and the written copy have their own target
// (measurement_roundtrip); this one leaves them out so that it tries many
// more inputs a second on the readers, where outside bytes arrive.
#include "MeasurementInput.h"
#include "color/Curve.h"
#include "color/QVcolor.h"

#include <cstdint>

namespace {

constexpr auto check = checkMeasurement;

// Touches every value the reader stored, so that the sanitizers watch each.
void inspect(QVcolorList& list)
{
    double sum = 0.0;
    for (int i = 0; i <= list.colorCount0(); ++i) {
        const auto patch = list.colorN(i);
        check(patch != nullptr);
        sum += static_cast<double>(patch->name.size());
        for (int ch = 1; ch <= 4; ++ch)
            sum += patch->c(0, ch);
        if (patch->spec)
            for (const double v : patch->spec->curveArray1D)
                sum += v;
    }
    volatile double sink = sum;
    (void)sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QVcolorList list;
    readMeasurementInput(data, size, list, inspect);
    return 0;
}
