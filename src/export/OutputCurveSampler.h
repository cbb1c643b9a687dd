// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/CurveExportInput.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class cCurve;

// The four output curves of an export, resolved once: magenta and yellow
// fall back to cyan while gray balance is off, the display curves to the
// point curves, and every value read is clamped to the ink range 0..255.
class cOutputCurveSampler
{
public:
    enum class Source { Output, Display };
    enum Channel { Cyan = 0, Magenta = 1, Yellow = 2, Black = 3 };

    // nullopt, with a message for the user, when a curve the export needs is
    // missing or empty, or a curve or output control point is not a number.
    static std::optional<cOutputCurveSampler> make(const cCurveExportInput& input, Source source,
                                                   QString* error);

    // The channel's curve value at x, clamped to 0..255.
    double level(int channel, double x);
    // The text formats' value at an output control point x: level / 2.55, or
    // (level - x) / 2.55 with `asDelta`.
    double percent(int channel, double x, bool asDelta);

    // True once a lookup gave no number (a curve with overflowing values),
    // with the message for the user in *error; the writer then refuses to
    // write.
    bool failed(QString* error) const;

    static QString channelName(int channel); // "Cyan", "Magenta", "Yellow", "Black"

private:
    explicit cOutputCurveSampler(const std::array<cCurve*, 4>& curves) : m_curves(curves) {}

    std::array<cCurve*, 4> m_curves{};
    bool m_failed = false;
};

// Helpers the writers share.
namespace CurveExportFiles {

// The message of an export that found no usable curves or values.
QString invalidCurvesMessage();

// Writes the bytes to the path through SafeFileWriter: the file appears whole or
// not at all, and an existing file is replaced only by a complete one.
ExportResult writeFile(const QString& path, const QByteArray& bytes);

// What every writer's export does: nothing for an empty path (the save
// dialog was cancelled); otherwise the bytes `build` makes, written through
// writeFile, or build's message when it made none.
ExportResult buildAndWrite(const QString& path, const std::function<QByteArray(QString* error)>& build);

// The general number form: at most seven significant digits, no trailing
// zeros, no trailing point, never an exponent ("33.33333", "25", "-0.5").
QString generalNumber(double value);

// The input's export time, or the current local time.
QDateTime exportTime(const cCurveExportInput& input);

} // namespace CurveExportFiles
