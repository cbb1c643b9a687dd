// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

// The charts' backdrop pictures, drawn in memory. The chart stretches a
// backdrop over its plot area, so each covers exactly the range its chart
// shows.
namespace backdrops {

// Density curves: a quiet fade that darkens towards the upper right, where
// densities are high.
QImage density(int width = 256, int height = 256);
// Gray balance: a neutral band along the middle, where balance is good.
QImage grayBalance(int width = 256, int height = 256);
// Tone value increase: a soft rise towards the middle tones.
QImage toneValueIncrease(int width = 256, int height = 256);
// The a*b* plane at a fixed lightness, a* and b* from -range to +range
// (a* to the right, b* upwards), through CIELAB (D50) to sRGB, washed
// towards white by `wash` (0 full colour, 1 white) so data stays readable.
// `chroma` scales a* and b* before the conversion: below 1 it keeps the
// plane's far reaches inside the sRGB gamut, so hues shade smoothly instead
// of clipping to flat patches.
QImage abPlane(int size = 256, double lightness = 82, double range = 110, double wash = 0.35, double chroma = 0.45);

} // namespace backdrops
