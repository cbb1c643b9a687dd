// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/PhotoshopCurvesWriter.h"

#include "export/OutputCurveSampler.h"

#include <QtEndian>

#include <cmath>
#include <cstdint>

namespace {

// Only the low 16 bits of value are written, most significant byte first.
void putWord(QByteArray& out, std::int32_t value)
{
    char be[2];
    qToBigEndian(static_cast<std::uint16_t>(value), be);
    out.append(be, 2);
}

} // namespace

QByteArray PhotoshopCurvesWriter::build(const cCurveExportInput& input, QString* error)
{
    auto sampler = cOutputCurveSampler::make(input, cOutputCurveSampler::Source::Output, error);
    if (!sampler)
        return {};

    QByteArray out;
    // The size is 7 header words plus, per ink, 1 count word and 16 pairs of words: (7 + 4 × 33) ×
    // 2 = 278 bytes.
    out.reserve(278);
    // Version 1 and 5 curves, then the composite curve's 2 points, (0,0) and (255,255).
    for (std::int32_t word : {1, 5, 2, 0, 0, 255, 255})
        putWord(out, word);
    for (int channel = 0; channel < 4; ++channel) {
        // The number of points in this ink's curve.
        putWord(out, 16);
        for (int j = 0; j < 16; ++j) {
            // The sampler clamps the curve to 0..255, so the stored output
            // stays in 0..255 and never wraps in its 16-bit field.
            const double v = sampler->level(channel, 255.0 - 17.0 * j);
            putWord(out, static_cast<std::int32_t>(std::trunc(255.0 - v)));
            putWord(out, 17 * j);
        }
    }
    // Checked after every sample, so a single failed lookup (stored as 255 - 0 = 255) discards the
    // whole file.
    if (sampler->failed(error))
        return {};
    return out;
}

ExportResult PhotoshopCurvesWriter::exportOutputCurvesAsPScurves(const cCurveExportInput& input,
                                                                 const QString& path)
{
    return CurveExportFiles::buildAndWrite(path, [&](QString* e) { return build(input, e); });
}
