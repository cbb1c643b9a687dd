// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
// The measurement readers alone on arbitrary bytes: CGATS text and its
// dialects (chosen by content), and JSON colour sets for text that begins
// with "{". A read either gives a list whose every patch can be asked for
// its name, device values and colour, or fails with a message and an empty
// list. The list operations and the written copy have their own target
// (measurement_roundtrip); this one leaves them out so that it tries many
// more inputs a second on the readers, where outside bytes arrive.
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "measurement/QVcolorList.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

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
    if (size > 256 * 1024)
        return 0;
    const QByteArrayView text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (size > 0 && data[0] == '{') {
        QVcolorList json;
        QString error;
        if (json.readFromJSON(text, &error))
            inspect(json);
        else
            check(json.colorCount0() == -1);
    }

    QVcolorList list;
    QString error;
    if (!list.readText(text, QStringLiteral("fuzz.txt"), &error)) {
        check(list.colorCount0() == -1 && !error.isEmpty());
        return 0;
    }
    inspect(list);
    return 0;
}
