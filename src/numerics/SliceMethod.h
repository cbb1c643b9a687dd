// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>

// How a gray-balance slice finds its neutral point (cSurface::lookup). The
// text names are parsed where text enters (the session file, the run's
// options, the preferences); the calculation itself only sees the value.
enum class SliceMethod : std::uint8_t {
    Pinwheel,    // "pinwheel", also "pinwheelAvg" (avgPinwheel chooses the blocks)
    HalfAverage, // "halfAverage"
    Extremes,    // "extremes"
    CenterPatch, // "centerPatch"
    Closest,     // "closest"
    Quads,       // "quads"
};

namespace SliceMethods {

// The names parse() accepts, in their usual spelling.
const QStringList& names();
// The method of a name, compared without regard to letter case; nullopt for
// any other text (also ""), with "Unknown gray-slice lookup method "<text>"."
// in *error.
std::optional<SliceMethod> parse(QStringView text, QString* error = nullptr);
// The usual name of a method ("pinwheel" for Pinwheel).
QString name(SliceMethod method);

// The application's default method, held by the installed AppServices.
SliceMethod applicationDefault();
void setApplicationDefault(SliceMethod method);

} // namespace SliceMethods
