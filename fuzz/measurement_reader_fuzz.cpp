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
#include <span>
#include <vector>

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
        // The values as the list holds them, and the patch's own curve made
        // from them.
        const std::span<const double> values = patch->spec.values();
        for (const double v : values)
            sum += v;
        if (patch->spec && i == list.colorCount0()) {
            const std::vector<double> held(values.begin(), values.end());
            check(patch->spec->curveArray1D == held);
        }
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
